/*
 * Rereads the APEv2 tag at the end of a file from its raw bytes and rewrites the text fields whose
 * values are not valid UTF-8. ReadTextItems finds the footer, loads the item area before it and
 * collects the values of five keys. MendLegacyApeTexts pools the bad values to pick one charset
 * for the whole tag, then decodes each affected field again.
 */
#include "engine/input/ape_legacy_texts.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/input/file_reader.h"
#include "engine/input/mpeg_frames.h"
#include "engine/input/tags.h"
#include "platform/legacy_text.h"
#include "platform/text.h"

namespace vl {

namespace {

// A tag larger than this is not read again (real ones with pictures stay far below).
constexpr uint32_t kMaxTagBytes = 16u << 20;

uint32_t Little32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The values of the text items with these keys (compared without regard to case), as bytes.
const char* const kKeys[5] = {"title", "artist", "album", "comment", "genre"};

// ASCII-only case folding is applied to key alone, so name must already be lowercase, as every
// entry of kKeys is.
bool SameKey(const char* key, size_t length, const char* name) {
    if (length != std::strlen(name)) return false;
    for (size_t i = 0; i < length; ++i)
        if ((key[i] >= 'A' && key[i] <= 'Z' ? key[i] + 32 : key[i]) != name[i]) return false;
    return true;
}

// Each field's values: an item's value holds several, split by zero bytes.
bool ReadTextItems(FileReader& reader, std::vector<std::string> (&values)[5]) {
    const int64_t footer = FindApeFooter(reader);
    uint8_t head[32];
    uint32_t got = 0;
    if (footer < 0 || reader.Seek(footer, FILE_BEGIN) != footer || !reader.Read(head, 32, got) || got != 32 ||
        std::memcmp(head, "APETAGEX", 8) != 0)
        return false;
    const uint32_t size = Little32(head + 12), count = Little32(head + 16);
    // size counts the 32-byte footer plus the items before it, and those items must not start
    // before the file does.
    if (size < 32 || size > kMaxTagBytes || size - 32 > footer) return false;
    std::string items(size - 32, '\0');
    const int64_t start = footer - (size - 32);
    if (reader.Seek(start, FILE_BEGIN) != start || !reader.Read(items.data(), size - 32, got) || got != size - 32)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(items.data());
    size_t at = 0;
    // Each item is a 4-byte value length, 4-byte flags, a zero-ended key, then the value, so 9
    // bytes is the least one can take. A key with no zero, or a value running past the area, ends
    // the walk and keeps what was already read.
    for (uint32_t i = 0; i < count && items.size() - at >= 9; ++i) {
        const uint32_t length = Little32(bytes + at), flags = Little32(bytes + at + 4);
        const char* key = items.data() + at + 8;
        const size_t keyLength = strnlen(key, items.size() - at - 8);
        if (keyLength == items.size() - at - 8 || length > items.size() - at - 9 - keyLength) break;
        const size_t value = at + 9 + keyLength;
        // Flag bits 1 and 2 hold the item type, and zero marks UTF-8 text, so binary items are
        // skipped.
        if ((flags >> 1 & 3) == 0)
            for (int f = 0; f < 5; ++f)
                if (SameKey(key, keyLength, kKeys[f])) {
                    size_t from = value;
                    // The bound is inclusive so the last piece is pushed at the end: "a\0b" of
                    // length 3 gives "a" and "b", and an empty value gives one empty string.
                    for (size_t k = value; k <= value + length; ++k)
                        if (k == value + length || items[k] == '\0') {
                            values[f].push_back(items.substr(from, k - from));
                            from = k + 1;
                        }
                }
        at = value + length;
    }
    return true;
}

}  // namespace

bool MendLegacyApeTexts(const std::wstring& path, TagInfo& tags) {
    FileReader reader;
    std::vector<std::string> values[5];
    if (!reader.Open(path) || !ReadTextItems(reader, values)) return false;
    std::string legacy;
    for (const auto& field : values)
        for (const std::string& value : field)
            if (!IsValidUtf8(value)) legacy += value + " ";
    // When no value is invalid, tags stays untouched.
    if (legacy.empty()) return false;
    const std::string charset = TagTextCharset(legacy);
    std::wstring* fields[5] = {&tags.title, &tags.artist, &tags.album, &tags.comment, &tags.genre};
    for (int f = 0; f < 5; ++f) {
        std::vector<std::wstring> texts;
        bool mended = false;
        for (const std::string& value : values[f]) {
            const bool utf8 = IsValidUtf8(value);
            mended |= !utf8;
            texts.push_back(utf8 ? Utf8ToWide(value) : CharsetToWide(charset, value));
        }
        // Only a field with a bad value is rewritten, and its valid values keep their UTF-8
        // decoding.
        if (mended) *fields[f] = JoinTagValues(texts);
    }
    return true;
}

}  // namespace vl
