// A JSON lyrics provider's answer over arbitrary bytes: the reader either refuses it or gives
// values whose texts are valid UTF-8, and the records come out as rows with a title.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lyrics/lrclib_client.h"
#include "platform/json_reader.h"
#include "platform/text.h"

namespace {

void CheckTexts(const vl::JsonValue& v) {
    std::wstring wide;
    if (!v.text.empty() && !vl::StrictUtf8ToWide(v.text.data(), v.text.size(), wide)) __builtin_trap();
    for (const vl::JsonValue& item : v.items) CheckTexts(item);
    for (const auto& member : v.members) CheckTexts(member.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    vl::JsonValue root;
    std::string error;
    if (vl::ParseJson(bytes, root, &error)) CheckTexts(root);
    else if (error.empty()) __builtin_trap();
    std::vector<vl::LyricsHit> hits;
    vl::ParseLrclibAnswer(bytes, hits);
    for (const vl::LyricsHit& hit : hits)
        if (!hit.record || hit.song.empty()) __builtin_trap();
    return 0;
}
