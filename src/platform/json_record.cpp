/*
 * Reads and writes one flat JSON object whose values are strings, numbers, true, false or null.
 * Reader keeps to strict JSON syntax and refuses nested objects and arrays, repeated names, lone
 * surrogates, NUL characters and strings that are not UTF-8. It fills a JsonRecord keyed by name.
 * AppendJsonString is the writing side: it quotes a UTF-8 string with no NUL byte so that Reader
 * reads it back unchanged.
 */
#include "platform/json_record.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace vl {

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    // The whole text must be a single object; End then checks that only blanks follow it.
    bool Record(JsonRecord& out) {
        Blank();
        if (!Take('{')) return Fail("an object must start with {");
        Blank();
        if (Take('}')) return End();
        for (;;) {
            Blank();
            std::string name;
            if (!String(name)) return false;
            // count is checked before operator[], so a second occurrence of a name is refused.
            // operator[] creates the entry the value is parsed into.
            if (out.count(name)) return Fail("the name \"" + name + "\" comes twice");
            Blank();
            if (!Take(':')) return Fail("':' expected");
            Blank();
            if (!Value(out[name])) return false;
            Blank();
            if (Take('}')) return End();
            if (!Take(',')) return Fail("',' or '}' expected");
        }
    }
    std::string error;

private:
    bool End() {
        Blank();
        return at_ == s_.size() || Fail("text after the object");
    }
    // Each failure returns straight up the calls, so the error is set only once.
    bool Fail(const std::string& why) {
        error = why + " at byte " + std::to_string(at_);
        return false;
    }
    void Blank() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
    }
    bool Take(char c) {
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool Word(const char* word) {
        size_t n = std::char_traits<char>::length(word);
        if (s_.compare(at_, n, word) != 0) return false;
        at_ += n;
        return true;
    }
    bool Value(JsonValue& v) {
        if (at_ >= s_.size()) return Fail("a value expected");
        char c = s_[at_];
        if (c == '"') {
            v.kind = JsonValue::kString;
            return String(v.text);
        }
        if (c == '{' || c == '[') return Fail("nested values are not taken");
        // null leaves the entry as operator[] created it.
        if (Word("null")) return true;
        if (Word("true") || Word("false")) {
            v.kind = JsonValue::kBool;
            // Both words end in 'e', but only "true" has 'u' before it. Example: after "false" the
            // byte before 'e' is 's', so boolean is false.
            v.boolean = s_[at_ - 1] == 'e' && s_[at_ - 2] == 'u';
            return true;
        }
        return Number(v);
    }
    bool Number(JsonValue& v) {
        size_t start = at_;
        Take('-');
        auto digits = [this] {
            size_t from = at_;
            while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
            return at_ - from;
        };
        size_t whole = digits();
        // Leading zeros are refused: "012" has three digits starting with '0' and fails, while "0"
        // and "-0.5" pass. "1." and "1e" fail below.
        if (whole == 0 || (whole > 1 && s_[at_ - whole] == '0')) return Fail("not a number");
        if (Take('.') && digits() == 0) return Fail("not a number");
        if (Take('e') || Take('E')) {
            if (!Take('+')) Take('-');
            if (digits() == 0) return Fail("not a number");
        }
        v.kind = JsonValue::kNumber;
        // The grammar checks have already fixed the span, so strtod reads all of it. A value like
        // 1e400 comes out infinite and is refused.
        v.number = std::strtod(s_.substr(start, at_ - start).c_str(), nullptr);
        return std::isfinite(v.number) || Fail("number out of range");
    }
    bool Hex4(uint32_t& out) {
        if (at_ + 4 > s_.size()) return Fail("short \\u escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[at_++];
            // d is -1 for any byte that is not a hex digit.
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return Fail("bad \\u escape");
            out = out * 16 + static_cast<uint32_t>(d);
        }
        return true;
    }
    bool String(std::string& out) {
        if (!Take('"')) return Fail("a string expected");
        size_t start = at_;
        while (at_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[at_]);
            if (c == '"') {
                ++at_;
                std::wstring check;
                // Raw bytes must be UTF-8 (escapes give only valid characters).
                if (!StrictUtf8ToWide(out.data(), out.size(), check) && !out.empty())
                    return Fail("a string is not UTF-8 (from byte " + std::to_string(start) + ")");
                return true;
            }
            if (c < 0x20) return Fail("a control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                ++at_;
                continue;
            }
            // A backslash as the last byte leaves the loop, and the result is "a string does not
            // end".
            if (++at_ >= s_.size()) break;
            char e = s_[at_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t u = 0;
                if (!Hex4(u)) return false;
                if (u >= 0xD800 && u <= 0xDBFF) {
                    uint32_t low = 0;
                    if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return Fail("a lone surrogate");
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                } else if (u >= 0xDC00 && u <= 0xDFFF) {
                    return Fail("a lone surrogate");
                }
                if (u == 0) return Fail("a NUL character in a string");
                AppendUtf8(out, u);
                break;
            }
            default: return Fail("a bad escape");
            }
        }
        return Fail("a string does not end");
    }

    const std::string& s_;
    size_t at_ = 0;
};

}  // namespace

void AppendJsonString(std::string& out, const std::string& utf8) {
    out += '"';
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof(esc), "\\u%04x", c);
                out += esc;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// Cleared before and after parsing, so a failed parse leaves an empty record.
bool ParseJsonRecord(const std::string& text, JsonRecord& out, std::string* error) {
    out.clear();
    Reader reader(text);
    if (reader.Record(out)) return true;
    if (error) *error = reader.error;
    out.clear();
    return false;
}

}  // namespace vl
