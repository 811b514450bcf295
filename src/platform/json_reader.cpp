/*
 * Parses a whole JSON text into a tree of JsonValue by recursive descent. Reader walks the bytes
 * with one position. Value, Object, Array, String and Number each consume their construct and
 * leave the position just after it, and Fail records a reason with the byte offset. ParseJson
 * wraps the reader and hands back either the full tree or an empty value, never a partial one. The
 * accessors on JsonValue then pick members out by name and type, so callers need no checks of
 * their own.
 */
#include "platform/json_reader.h"

#include <locale.h>
#include <stdlib.h>

#include "platform/text.h"

namespace vl {

namespace {

// Depth is 0 for the top value and grows by one per container. Value refuses anything above 64, so
// the 66th nested bracket fails, which bounds the recursion.
constexpr int kMaxDepth = 64;

class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    bool Document(JsonValue& out) {
        SkipBlanks();
        if (!Value(out, 0)) return false;
        SkipBlanks();
        // True when the value reaches the end of the text; otherwise Fail gives false with a
        // reason.
        return pos_ == s_.size() || Fail("bytes after the value");
    }
    const std::string& Error() const { return error_; }

private:
    // Only the first reason is kept; later calls leave it as it is.
    bool Fail(const char* why) {
        if (error_.empty()) error_ = std::string(why) + " at byte " + std::to_string(pos_);
        return false;
    }
    void SkipBlanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
    }
    // compare stops at the end of the text, so "tru" at the end fails. The type Value set before
    // is dropped along with the whole tree.
    bool Literal(const char* word) {
        size_t n = std::char_traits<char>::length(word);
        if (s_.compare(pos_, n, word) != 0) return Fail("unknown word");
        pos_ += n;
        return true;
    }

    bool Value(JsonValue& out, int depth) {
        if (depth > kMaxDepth) return Fail("nested too deep");
        if (pos_ >= s_.size()) return Fail("text ends early");
        switch (s_[pos_]) {
            case '{': return Object(out, depth);
            case '[': return Array(out, depth);
            case '"': out.type = JsonValue::kString; return String(out.text);
            case 't': out.type = JsonValue::kBool; out.boolean = true; return Literal("true");
            case 'f': out.type = JsonValue::kBool; out.boolean = false; return Literal("false");
            case 'n': out.type = JsonValue::kNull; return Literal("null");
            // Any other byte is tried as a number, so a stray character fails as "bad value".
            default: return Number(out);
        }
    }

    bool Object(JsonValue& out, int depth) {
        out.type = JsonValue::kObject;
        ++pos_;
        SkipBlanks();
        if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
        for (;;) {
            SkipBlanks();
            // A trailing comma, as in {"a":1,}, reaches this test at '}' and fails.
            if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("a name was expected");
            // A repeated name is kept in text order, and Find returns its first occurrence.
            out.members.emplace_back();
            if (!String(out.members.back().name)) return false;
            SkipBlanks();
            if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("':' was expected");
            ++pos_;
            SkipBlanks();
            if (!Value(out.members.back().value, depth + 1)) return false;
            SkipBlanks();
            if (pos_ < s_.size() && s_[pos_] == ',') { ++pos_; continue; }
            if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
            return Fail("',' or '}' was expected");
        }
    }

    bool Array(JsonValue& out, int depth) {
        out.type = JsonValue::kArray;
        ++pos_;
        SkipBlanks();
        if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
        for (;;) {
            SkipBlanks();
            out.items.emplace_back();
            // In [1,] the item after the comma starts at ']', which Number refuses as "bad value".
            if (!Value(out.items.back(), depth + 1)) return false;
            SkipBlanks();
            if (pos_ < s_.size() && s_[pos_] == ',') { ++pos_; continue; }
            if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
            return Fail("',' or ']' was expected");
        }
    }

    bool Hex4(uint32_t& unit) {
        if (pos_ + 4 > s_.size()) return Fail("short \\u escape");
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            unit <<= 4;
            if (c >= '0' && c <= '9') unit |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') unit |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') unit |= static_cast<uint32_t>(c - 'A' + 10);
            else return Fail("bad \\u escape");
        }
        return true;
    }

    bool String(std::string& out) {
        ++pos_;  // the quote
        out.clear();
        for (;;) {
            if (pos_ >= s_.size()) return Fail("string ends early");
            unsigned char c = static_cast<unsigned char>(s_[pos_++]);
            if (c == '"') break;
            if (c < 0x20) return Fail("control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (pos_ >= s_.size()) return Fail("string ends early");
            char e = s_[pos_++];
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
                    uint32_t unit = 0;
                    if (!Hex4(unit)) return false;
                    if (unit >= 0xD800 && unit < 0xDC00 && s_.compare(pos_, 2, "\\u") == 0) {
                        size_t back = pos_;
                        pos_ += 2;
                        uint32_t low = 0;
                        if (!Hex4(low)) return false;
                        // When the second escape is no low surrogate, the position goes back, so
                        // that escape is read again on its own.
                        if (low >= 0xDC00 && low < 0xE000) unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        else pos_ = back;
                    }
                    // A unit that IsUnicodeScalar refuses, such as an unpaired surrogate, or a
                    // unit of 0 becomes U+FFFD, so no NUL enters the text.
                    AppendUtf8(out, IsUnicodeScalar(unit) && unit != 0 ? unit : 0xFFFD);
                    break;
                }
                default: return Fail("bad escape");
            }
        }
        // Bytes that are no UTF-8 are kept out of the program's text.
        std::wstring wide;
        // The wide result only tests validity. Invalid text is rewritten through the lenient
        // conversions.
        if (!StrictUtf8ToWide(out.data(), out.size(), wide)) out = WideToUtf8(Utf8ToWide(out));
        return true;
    }

    // Takes the longest run of number-like bytes and then requires strtod_l to consume all of it.
    // Example: "1-2" is taken whole, strtod_l stops at '-', and the result is "bad number". A lone
    // "-" or a run over 64 bytes is "bad value".
    bool Number(JsonValue& out) {
        size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        size_t digits = pos_;
        while (pos_ < s_.size() && ((s_[pos_] >= '0' && s_[pos_] <= '9') || s_[pos_] == '.' || s_[pos_] == 'e' ||
                                    s_[pos_] == 'E' || s_[pos_] == '+' || s_[pos_] == '-'))
            ++pos_;
        if (pos_ == digits || pos_ - start > 64) return Fail("bad value");
        // The "C" locale makes '.' the decimal point whatever the process locale is. The locale is
        // created only once.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        std::string number = s_.substr(start, pos_ - start);
        char* end = nullptr;
        out.type = JsonValue::kNumber;
        out.number = strtod_l(number.c_str(), &end, cLocale);
        if (end != number.c_str() + number.size()) return Fail("bad number");
        return true;
    }

    const std::string& s_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace

// A linear search that returns the first member with this name.
const JsonValue* JsonValue::Find(const std::string& key) const {
    if (type != kObject) return nullptr;
    for (const auto& m : members)
        if (m.name == key) return &m.value;
    return nullptr;
}

// Example: a member "a" holding the string "yes" gives "yes" from TextOf, the fallback from
// NumberOf, and false from FlagOf.
std::string JsonValue::TextOf(const std::string& key) const {
    const JsonValue* v = Find(key);
    return v && v->type == kString ? v->text : std::string();
}

double JsonValue::NumberOf(const std::string& key, double fallback) const {
    const JsonValue* v = Find(key);
    return v && v->type == kNumber ? v->number : fallback;
}

bool JsonValue::FlagOf(const std::string& key) const {
    const JsonValue* v = Find(key);
    return v && v->type == kBool && v->boolean;
}

// True for a member that is absent or holds null. False for every other type, including an empty
// string.
bool JsonValue::IsNullOrMissing(const std::string& key) const {
    const JsonValue* v = Find(key);
    return !v || v->type == kNull;
}

bool ParseJson(const std::string& text, JsonValue& out, std::string* error) {
    // Cleared before and after parsing, so a failed parse never leaves part of a tree behind.
    out = JsonValue();
    Reader reader(text);
    if (reader.Document(out)) return true;
    if (error) *error = reader.Error();
    out = JsonValue();
    return false;
}

}  // namespace vl
