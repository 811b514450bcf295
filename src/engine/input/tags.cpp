/*
 * Reads the ID3v1 tag in a file's last 128 bytes and keeps the genre table, along with helpers
 * that join several values of a field with "; " and split them again. ReadId3v1 opens its own
 * FileReader, checks for "TAG", and picks one encoding from all four text fields together before
 * converting each of them. JoinTagValues, FirstTagValue and SplitTagValues share the "; "
 * separator, so a single value that itself contains "; " comes back as several.
 */
#include "engine/input/tags.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/input/file_reader.h"
#include "platform/legacy_text.h"
#include "platform/text.h"

namespace vl {

namespace {

// The ID3v1 genre list with its later extensions, spelled as that list spells them.
const wchar_t* const kGenres[kGenreCount] = {
    L"Blues", L"Classic Rock", L"Country", L"Dance", L"Disco", L"Funk", L"Grunge", L"Hip-Hop",
    L"Jazz", L"Metal", L"New Age", L"Oldies", L"Other", L"Pop", L"R&B", L"Rap",
    L"Reggae", L"Rock", L"Techno", L"Industrial", L"Alternative", L"Ska", L"Death Metal", L"Pranks",
    L"Soundtrack", L"Euro-Techno", L"Ambient", L"Trip-Hop", L"Vocal", L"Jazz+Funk", L"Fusion", L"Trance",
    L"Classical", L"Instrumental", L"Acid", L"House", L"Game", L"Sound Clip", L"Gospel", L"Noise",
    L"AlternRock", L"Bass", L"Soul", L"Punk", L"Space", L"Meditative", L"Instrumental Pop",
    L"Instrumental Rock", L"Ethnic", L"Gothic", L"Darkwave", L"Techno-Industrial", L"Electronic",
    L"Pop-Folk", L"Eurodance", L"Dream", L"Southern Rock", L"Comedy", L"Cult", L"Gangsta", L"Top 40",
    L"Christian Rap", L"Pop/Funk", L"Jungle", L"Native American", L"Cabaret", L"New Wave",
    L"Psychadelic", L"Rave", L"Showtunes", L"Trailer", L"Lo-Fi", L"Tribal", L"Acid Punk", L"Acid Jazz",
    L"Polka", L"Retro", L"Musical", L"Rock & Roll", L"Hard Rock",
    // 80..147
    L"Folk", L"Folk-Rock", L"National Folk", L"Swing", L"Fast Fusion", L"Bebob", L"Latin", L"Revival",
    L"Celtic", L"Bluegrass", L"Avantgarde", L"Gothic Rock", L"Progressive Rock", L"Psychedelic Rock",
    L"Symphonic Rock", L"Slow Rock", L"Big Band", L"Chorus", L"Easy Listening", L"Acoustic", L"Humour",
    L"Speech", L"Chanson", L"Opera", L"Chamber Music", L"Sonata", L"Symphony", L"Booty Bass", L"Primus",
    L"Porn Groove", L"Satire", L"Slow Jam", L"Club", L"Tango", L"Samba", L"Folklore", L"Ballad",
    L"Power Ballad", L"Rhythmic Soul", L"Freestyle", L"Duet", L"Punk Rock", L"Drum Solo", L"Acapella",
    L"Euro-House", L"Dance Hall", L"Goa", L"Drum & Bass", L"Club-House", L"Hardcore", L"Terror",
    L"Indie", L"BritPop", L"Negerpunk", L"Polsk Punk", L"Beat", L"Christian Gangsta Rap",
    L"Heavy Metal", L"Black Metal", L"Crossover", L"Contemporary Christian", L"Christian Rock",
    L"Merengue", L"Salsa", L"Thrash Metal", L"Anime", L"Jpop", L"Synthpop",
};

// ID3v1 puts its fixed 128-byte record at the very end of the file.
constexpr int64_t kTagSize = 128;

// One fixed-width text field: ends at the first zero byte, trailing spaces dropped.
std::string FieldBytes(const uint8_t* src, size_t length) {
    // strnlen stops at length, so a field that fills all its bytes without a zero is still read
    // whole.
    std::string text(reinterpret_cast<const char*>(src), strnlen(reinterpret_cast<const char*>(src), length));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

const wchar_t* GenreName(int index) {
    // The bounds check keeps every kGenres read inside the array; a negative index is refused as
    // well.
    if (index < 0 || index >= kGenreCount) return nullptr;
    return kGenres[index];
}

void GetGenreName(int index, std::wstring& out) {
    if (const wchar_t* name = GenreName(index)) out = name;
}

void CopyText(wchar_t* dest, size_t capacity, const std::wstring& text) {
    // A capacity of 0 would make capacity - 1 wrap around, hence the early return.
    if (!dest || capacity == 0) return;
    // One place is kept for the terminator: capacity 4 with "Blues" stores "Blu".
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::wmemcpy(dest, text.data(), n);
    dest[n] = 0;
}

std::wstring JoinTagValues(const std::vector<std::wstring>& values) {
    std::wstring joined;
    for (const std::wstring& value : values) {
        // Skipping empty values keeps out doubled separators such as "A; ; B".
        if (value.empty()) continue;
        if (!joined.empty()) joined += L"; ";
        joined += value;
    }
    return joined;
}

// With no separator, find gives npos and substr returns the whole text; an empty text gives an
// empty result.
std::wstring FirstTagValue(const std::wstring& joined) { return joined.substr(0, joined.find(L"; ")); }

std::vector<std::wstring> SplitTagValues(const std::wstring& joined) {
    std::vector<std::wstring> values;
    for (size_t start = 0; start < joined.size();) {
        size_t end = joined.find(L"; ", start);
        if (end == std::wstring::npos) end = joined.size();
        // Empty parts are dropped: "A; ; B" yields "A" and "B". When end equals the size, start
        // passes the size and the loop ends.
        if (end > start) values.push_back(joined.substr(start, end - start));
        start = end + 2;
    }
    return values;
}

bool ReadId3v1(const std::wstring& path, TagInfo& tags) {
    auto reader = std::make_unique<FileReader>();
    if (!reader->Open(path)) return false;
    int64_t size = reader->GetSize();
    uint8_t tag[kTagSize];
    uint32_t got = 0;
    // The seek must land exactly 128 bytes before the end. A short file, a short read or a missing
    // "TAG" returns false with tags untouched, because tags is reset only after these checks.
    if (size < kTagSize || reader->Seek(size - kTagSize, FILE_BEGIN) != size - kTagSize ||
        !reader->Read(tag, kTagSize, got) || got < kTagSize || std::memcmp(tag, "TAG", 3) != 0) {
        reader->Close();
        return false;
    }
    reader->Close();
    tags = TagInfo{};
    // The year's four bytes (offsets 93 to 96) get a fifth zero so atoi stops there; text that is
    // not a number reads as 0.
    char year[5] = {};
    std::memcpy(year, tag + 93, 4);
    tags.year = std::atoi(year);
    // In the ID3v1.1 layout, a zero at byte 125 means byte 126 holds the track, and the comment
    // shrinks to 28 bytes.
    const bool hasTrack = tag[125] == 0;
    if (hasTrack) tags.track = tag[126];
    const std::string fields[4] = {FieldBytes(tag + 3, 30), FieldBytes(tag + 33, 30), FieldBytes(tag + 63, 30),
                                   FieldBytes(tag + 97, hasTrack ? 28 : 30)};
    // One encoding for the whole tag: the four short fields together tell it best.
    const std::string charset = TagTextCharset(fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3]);
    tags.title = CharsetToWide(charset, fields[0]);
    tags.artist = CharsetToWide(charset, fields[1]);
    tags.album = CharsetToWide(charset, fields[2]);
    tags.comment = CharsetToWide(charset, fields[3]);
    // A genre byte of 148 or more, 255 included, leaves genre empty.
    if (tag[127] < kGenreCount) tags.genre = kGenres[tag[127]];
    return true;
}

}  // namespace vl
