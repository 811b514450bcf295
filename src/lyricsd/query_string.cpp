/*
 * Splits a request target's query, after its first '?', at '&' into fields, and each field at its
 * first '=' into a name and a value, both decoded from '+' and %-escapes. Any decoding error, or
 * more than kMaxQueryFields fields, leaves error set and no fields at all.
 */
#include "lyricsd/query_string.h"

#include "platform/text.h"

namespace vl::lyricsd {

namespace {

int Hex(char c) { return HexDigitValue(static_cast<unsigned char>(c)); }

// Decodes one name or value; false on a broken escape, a NUL or a result over the bound.
bool Decode(const std::string& in, size_t begin, size_t end, std::string& out, std::string& error) {
    out.clear();
    for (size_t i = begin; i < end; ++i) {
        char c = in[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%') {
            // An escape needs two hex digits before end, so "%4" at a field's end fails rather
            // than reading into the next field.
            if (end - i < 3 || Hex(in[i + 1]) < 0 || Hex(in[i + 2]) < 0) {
                error = "bad %-escape";
                return false;
            }
            // For example "%4A" gives 4 * 16 + 10 = 74; a decoded NUL is refused below just like a
            // literal one.
            c = static_cast<char>(Hex(in[i + 1]) * 16 + Hex(in[i + 2]));
            i += 2;
        }
        if (c == '\0') {
            error = "NUL in the query";
            return false;
        }
        if (out.size() >= kMaxQueryValueBytes) {
            error = "query value too long";
            return false;
        }
        out.push_back(c);
    }
    return true;
}

}  // namespace

std::string QueryString::Get(const std::string& name) const {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

QueryString ParseQueryString(const std::string& target) {
    QueryString q;
    size_t pos = target.find('?');
    if (pos == std::string::npos) return q;
    ++pos;
    size_t count = 0;
    while (pos <= target.size()) {
        size_t end = target.find('&', pos);
        if (end == std::string::npos) end = target.size();
        // Empty fields, as in "a=1&&b=2" or after a trailing '&', are skipped and not counted.
        if (end > pos) {
            if (++count > kMaxQueryFields) {
                q.error = "too many query fields";
                break;
            }
            size_t eq = target.find('=', pos);
            // A '=' found only in a later field leaves this field a name with an empty value.
            if (eq == std::string::npos || eq > end) eq = end;
            std::string name, value;
            if (!Decode(target, pos, eq, name, q.error)) break;
            if (eq < end && !Decode(target, eq + 1, end, value, q.error)) break;
            q.fields.emplace(std::move(name), std::move(value));
        }
        pos = end + 1;
    }
    if (!q.error.empty()) q.fields.clear();
    return q;
}

}  // namespace vl::lyricsd
