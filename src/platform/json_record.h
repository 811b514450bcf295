#pragma once
// Flat JSON records (one object of strings, numbers, booleans and nulls), as the lyrics
// services exchange them: written with escaped UTF-8 strings, read strictly (RFC 8259 syntax,
// \u escapes with surrogate pairs, no nested values, no duplicate names, bounded depth of one).
#include <map>
#include <string>

namespace vl {

struct JsonValue {
    enum Kind { kNull, kBool, kNumber, kString } kind = kNull;
    std::string text;     // kString: UTF-8
    double number = 0.0;  // kNumber
    bool boolean = false; // kBool
};

using JsonRecord = std::map<std::string, JsonValue>;

// Appends utf8 as a JSON string (quotes, escapes for '"', '\\' and control characters).
void AppendJsonString(std::string& out, const std::string& utf8);

// Reads one object; false with *error saying where and why for anything else.
bool ParseJsonRecord(const std::string& text, JsonRecord& out, std::string* error);

}  // namespace vl
