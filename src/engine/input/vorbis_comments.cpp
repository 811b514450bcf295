/*
 * Turns Vorbis comment texts into the seven slots the player shows, then into a TagInfo.
 * ReadOggComment is called once per comment: it matches the key against kSlotKeys without regard
 * to case, decodes the value with DecodeUtf8Value, and stores or appends it. CommentsToTags reads
 * the finished slots, so every comment must be read before it is called.
 */
#include "engine/input/vorbis_comments.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "engine/input/tags.h"

namespace vl {

namespace {

// The order must match OggCommentSlot, because slot indexes select these keys.
const char* const kSlotKeys[kOggSlotCount] = {"DATE",  "TRACKNUMBER", "TITLE",  "ARTIST",
                                              "ALBUM", "GENRE",       "COMMENT"};

int32_t LeadingNumber(const std::wstring& text) {
    // wcstol stops at the first non-digit: "2004-05-01" gives 2004, "3/12" gives 3, and text
    // without a leading number gives 0.
    long value = std::wcstol(text.c_str(), nullptr, 10);
    // long may be wider than 32 bits, so the value is clamped to the int32_t range.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

std::wstring DecodeUtf8Value(const char* text, size_t length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    std::wstring out;
    while (i < length && bytes[i] != 0) {
        const uint8_t lead = bytes[i];
        if (lead < 0x80) {
            out += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        // A stray continuation byte or an impossible lead byte ends the text.
        if (lead < 0xC0 || lead >= 0xF8) break;
        // A lead byte from 0xC0 to 0xDF takes one continuation byte, 0xE0 to 0xEF takes two, and
        // 0xF0 to 0xF7 takes three.
        const size_t extra = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        // For example, lead 0xE2 with only two bytes left gives 2 <= 2, and decoding stops.
        if (length - i <= extra) break;  // cut short by the end of the value
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for extra = 1, 2 or 3.
        uint32_t code = lead & (0x3F >> extra);
        bool ok = true;
        for (size_t k = 1; k <= extra; ++k) {
            const uint8_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (!ok) break;
        out += static_cast<wchar_t>(code);
        i += extra + 1;
    }
    return out;
}

void ReadOggComment(const char* text, size_t length, OggComments& slots) {
    if (!text) return;
    // Cutting length at the first NUL keeps the '=' search and the value length inside the text.
    length = strnlen(text, length);
    const char* equals = static_cast<const char*>(std::memchr(text, '=', length));
    if (!equals) return;
    const size_t keyLength = static_cast<size_t>(equals - text);
    for (int s = 0; s < kOggSlotCount; ++s) {
        const char* key = kSlotKeys[s];
        // Comparing lengths first stops "TITLEX" from matching "TITLE" as a prefix.
        if (std::strlen(key) != keyLength) continue;
        bool same = true;
        for (size_t k = 0; k < keyLength && same; ++k) {
            char c = text[k];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            same = c == key[k];
        }
        if (same) {
            std::wstring& slot = slots.slot[s];
            const bool firstOnly = s == kOggDate || s == kOggTrackNumber;
            // The value is what follows the key and '='.
            const std::wstring value = DecodeUtf8Value(equals + 1, length - keyLength - 1);
            // For example, ARTIST=A followed by ARTIST=B gives "A; B". A second DATE or
            // TRACKNUMBER, and empty later values, are ignored.
            if (slot.empty()) slot = value;
            else if (!firstOnly && !value.empty()) slot += L"; " + value;
            return;
        }
    }
}

void CommentsToTags(const OggComments& slots, TagInfo& tags) {
    tags.track = LeadingNumber(slots.slot[kOggTrackNumber]);
    tags.year = LeadingNumber(slots.slot[kOggDate]);
    tags.title = slots.slot[kOggTitle];
    tags.artist = slots.slot[kOggArtist];
    tags.album = slots.slot[kOggAlbum];
    tags.comment = slots.slot[kOggComment];
    tags.genre = slots.slot[kOggGenre];
}

}  // namespace vl
