// Published records: any body parses as a flat JSON record or fails with a reason; what parses
// holds only valid UTF-8 strings without NUL, and writes back to a record that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/json_record.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    vl::JsonRecord record;
    std::string error;
    if (!vl::ParseJsonRecord(body, record, &error)) {
        if (error.empty() || !record.empty()) std::abort();
        return 0;
    }
    std::string again = "{";
    for (const auto& [name, value] : record) {
        std::wstring check;
        if (value.kind == vl::JsonValue::kString &&
            (value.text.find('\0') != std::string::npos ||
             (!value.text.empty() && !vl::StrictUtf8ToWide(value.text.data(), value.text.size(), check))))
            std::abort();
        if (again.size() > 1) again += ',';
        vl::AppendJsonString(again, name);
        again += ':';
        if (value.kind == vl::JsonValue::kString) vl::AppendJsonString(again, value.text);
        else again += value.kind == vl::JsonValue::kNull ? "null" : value.kind == vl::JsonValue::kBool ? (value.boolean ? "true" : "false") : "0";
    }
    again += '}';
    vl::JsonRecord reread;
    if (!vl::ParseJsonRecord(again, reread, &error) || reread.size() != record.size()) std::abort();
    for (const auto& [name, value] : record)
        if (reread.at(name).kind != value.kind || reread.at(name).text != value.text) std::abort();
    return 0;
}
