#pragma once
// A reader for JSON texts from the network (the lyrics providers' answers): objects, arrays,
// strings (with \u escapes, surrogate pairs joined), numbers, true, false and null. Strings
// come out as UTF-8. Hostile input gives false with a reason, never a crash: nesting deeper
// than 64 levels, broken escapes or bytes after the value are refused.
#include <string>
#include <vector>

namespace vl {

struct JsonMember;

struct JsonValue {
    enum Type { kNull, kBool, kNumber, kString, kArray, kObject };
    Type type = kNull;
    bool boolean = false;
    double number = 0.0;
    std::string text;  // UTF-8
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;  // in the order of the text

    // The member named key of an object; null when there is none (or this is no object).
    const JsonValue* Find(const std::string& key) const;
    // The member as text, number or flag; fallback when it is missing or of another type.
    std::string TextOf(const std::string& key) const;
    double NumberOf(const std::string& key, double fallback) const;
    bool FlagOf(const std::string& key) const;
    bool IsNullOrMissing(const std::string& key) const;
};

// A named record of its own rather than a std::pair: a pair holding the type that is still being
// defined is refused by clang with libstdc++.
struct JsonMember {
    std::string name;
    JsonValue value;
};

bool ParseJson(const std::string& text, JsonValue& out, std::string* error = nullptr);

}  // namespace vl
