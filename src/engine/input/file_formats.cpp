/*
 * Holds the format table in a function-local Registry guarded by one mutex, built on first use
 * from the built-in inputs' FormatFacts followed by OtherFormats. Every query either copies the
 * rows through FileFormats or walks them under the lock with VisitRows. WithRowOf finds the first
 * row listing a case-folded extension. AddFileFormat only appends, so earlier rows keep answering
 * for their extensions. Extensions stay narrow ASCII strings in the table and are widened only in
 * the lists returned.
 */
#include "engine/input/file_formats.h"

#include <algorithm>
#include <mutex>
#include <sstream>

namespace vl {

namespace {

#include "built_in_formats.inc"

// The formats no built-in input plays: a format FFmpeg decodes is one row here.
std::vector<FileFormat> OtherFormats() {
    using P = FormatPlayer;
    using L = LyricsTag;
    const auto M3u = PlaylistSyntax::kM3u;
    const auto Pls = PlaylistSyntax::kPls;
    // Rows left short take FileFormat's defaults: no lyrics tag, not taken by name, no playlist
    // syntax, as with AAC.
    return {
        {"M3U playlist", P::kPlaylist, {"m3u"}, {"audio/x-mpegurl", "audio/mpegurl", "application/x-mpegurl"},
         L::kNone, false, M3u},
        {"PLS playlist", P::kPlaylist, {"pls"}, {"audio/x-scpls", "audio/scpls", "application/pls+xml"}, L::kNone,
         false, Pls},
        {"FLAC", P::kPlugIn, {"flac"}, {"audio/flac", "audio/x-flac"}, L::kXiphComment},
        {"Ogg audio", P::kPlugIn, {"oga"}, {"audio/ogg"}, L::kXiphComment},
        {"MPEG-4 audio", P::kPlugIn, {"m4a", "m4b", "mp4"}, {"audio/mp4", "audio/x-m4a"}, L::kMp4Item},
        {"AAC", P::kPlugIn, {"aac"}, {"audio/aac", "audio/x-aac"}},
        {"Opus", P::kPlugIn, {"opus"}, {"audio/x-opus+ogg", "audio/opus"}, L::kXiphComment},
        {"Windows Media audio", P::kPlugIn, {"wma"}, {"audio/x-ms-wma"}},
        {"Monkey's Audio", P::kPlugIn, {"ape"}, {"audio/x-ape"}, L::kApeItem},
        {"WavPack", P::kPlugIn, {"wv"}, {"audio/x-wavpack"}, L::kApeItem},
        {"Musepack", P::kPlugIn, {"mpc"}, {"audio/x-musepack"}},
        {"True Audio", P::kPlugIn, {"tta"}, {"audio/x-tta"}},
        {"AIFF", P::kPlugIn, {"aiff", "aif", "aifc"}, {"audio/x-aiff", "audio/aiff"}},
        {"Matroska audio", P::kPlugIn, {"mka"}, {"audio/x-matroska"}},
    };
}

// Built-in rows come first, input by input, so a built-in input answers for an extension before
// any plug-in or playlist row that also lists it.
std::vector<FileFormat> Table() {
    std::vector<FileFormat> rows;
    for (std::span<const FormatFacts> input : kBuiltInFormats)
        for (const FormatFacts& facts : input) rows.push_back(BuiltInFormat(facts));
    for (FileFormat& row : OtherFormats()) rows.push_back(std::move(row));
    return rows;
}

// The words of a list separated by spaces.
std::vector<std::string> Words(const char* text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    // Extraction with >> skips runs of blanks, so doubled or trailing spaces give no empty words
    // and an empty string gives none.
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

struct Registry {
    std::mutex lock;
    std::vector<FileFormat> rows = Table();
};

Registry& TheRegistry() {
    // A function-local static is initialised once, on the first call, even when several threads
    // call at the same moment.
    static Registry registry;
    return registry;
}

// The extension folded to lower case; empty when it holds anything but ASCII (no row does).
std::string Folded(const std::wstring& extension) {
    std::string out;
    for (wchar_t c : extension) {
        // The c <= 0 test covers a signed wchar_t; a zero or non-ASCII character empties the whole
        // result so it matches no row, e.g. L"Flac" gives "flac" but a name with an accented
        // letter gives "".
        if (c <= 0 || c > 0x7f) return std::string();
        out += static_cast<char>(c >= L'A' && c <= L'Z' ? c + 32 : c);
    }
    return out;
}

// Calls visit(row) for every row, in order, under the table's lock; stops when it returns true.
template <class Visit>
void VisitRows(Visit visit) {
    Registry& registry = TheRegistry();
    // visit runs while the lock is held, and std::mutex is not recursive, so visit must not call
    // FileFormats, AddFileFormat or any query that takes this lock.
    std::lock_guard<std::mutex> hold(registry.lock);
    for (const FileFormat& row : registry.rows)
        if (visit(row)) return;
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

void AddOnce(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

FileFormat BuiltInFormat(const FormatFacts& facts) {
    return {facts.name, FormatPlayer::kBuiltIn, Words(facts.extensions), Words(facts.mimeTypes), facts.lyricsTag,
            facts.takenByName};
}

std::vector<FileFormat> FileFormats() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    return registry.rows;
}

void AddFileFormat(FileFormat format) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    // The new row goes after all others, so for an extension already listed the earlier row still
    // wins.
    registry.rows.push_back(std::move(format));
}

namespace {
// Calls take(row) with the first row that has the extension (any case), under the table's lock;
// false when none has it.
template <class Take>
bool WithRowOf(const std::wstring& extension, Take take) {
    const std::string folded = Folded(extension);
    bool found = false;
    if (!folded.empty())
        VisitRows([&](const FileFormat& row) {
            // The visit stops at the first row listing the extension, so take sees only that row.
            found = std::find(row.extensions.begin(), row.extensions.end(), folded) != row.extensions.end();
            if (found) take(row);
            return found;
        });
    return found;
}
}  // namespace

bool IsBuiltInAudioExtension(const std::wstring& extension) {
    bool builtIn = false;
    // The first row with the extension decides: when it is a plug-in row the answer is false even
    // if a later built-in row lists the same extension.
    WithRowOf(extension, [&](const FileFormat& row) { builtIn = row.player == FormatPlayer::kBuiltIn; });
    return builtIn;
}

bool IsPlaylistExtension(const std::wstring& extension) {
    bool playlist = false;
    WithRowOf(extension, [&](const FileFormat& row) { playlist = row.player == FormatPlayer::kPlaylist; });
    return playlist;
}

PlaylistSyntax PlaylistSyntaxOfName(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'/');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos) return PlaylistSyntax::kNone;
    PlaylistSyntax syntax = PlaylistSyntax::kNone;
    // At most three characters are kept, so "list.M3U8" is looked up as "M3U", folded to "m3u" and
    // gives kM3u; a name ending in a dot looks up an empty extension and gives kNone.
    WithRowOf(name.substr(dot + 1, 3), [&](const FileFormat& row) { syntax = row.playlist; });
    return syntax;
}

bool IsPlaylistMimeType(const std::string& type) {
    bool found = false;
    VisitRows([&](const FileFormat& row) {
        // Compared exactly, with no case folding, and only rows with a playlist syntax can match.
        found = row.playlist != PlaylistSyntax::kNone &&
                std::find(row.mimeTypes.begin(), row.mimeTypes.end(), type) != row.mimeTypes.end();
        return found;
    });
    return found;
}

LyricsTag LyricsTagOfExtension(const std::wstring& extension) {
    LyricsTag tag = LyricsTag::kNone;
    WithRowOf(extension, [&](const FileFormat& row) { tag = row.lyricsTag; });
    return tag;
}

std::vector<std::string> LyricsTagFormatNames() {
    std::vector<std::string> names;
    for (const FileFormat& row : FileFormats())
        if (row.lyricsTag != LyricsTag::kNone) AddOnce(names, row.name);
    return names;
}

std::vector<std::wstring> ExtensionsTakenByName() {
    std::vector<std::wstring> out;
    for (const FileFormat& row : FileFormats())
        if (row.player == FormatPlayer::kBuiltIn && row.takenByName)
            for (const std::string& extension : row.extensions) out.push_back(Wide(extension));
    return out;
}

std::vector<std::wstring> ExtensionsOf(std::initializer_list<FormatPlayer> players) {
    std::vector<std::wstring> out;
    for (const FileFormat& row : FileFormats()) {
        if (std::find(players.begin(), players.end(), row.player) == players.end()) continue;
        for (const std::string& extension : row.extensions) out.push_back(Wide(extension));
    }
    return out;
}

std::string MimeTypeOfExtension(const std::wstring& extension) {
    std::string type;
    WithRowOf(extension, [&](const FileFormat& row) {
        // A matching row with no type still ends the search, leaving the result empty even when a
        // later row gives the extension a type.
        if (!row.mimeTypes.empty()) type = row.mimeTypes.front();
    });
    return type;
}

std::vector<MimeTypeExtensions> MainMimeTypes() {
    std::vector<MimeTypeExtensions> out;
    for (const FileFormat& row : FileFormats()) {
        if (row.mimeTypes.empty()) continue;
        auto same = [&](const MimeTypeExtensions& m) { return m.mimeType == row.mimeTypes.front(); };
        auto it = std::find_if(out.begin(), out.end(), same);
        // Rows sharing a first type merge into one entry, e.g. two rows naming "audio/mp4" first
        // give one entry with both rows' extensions; entries keep the order in which their type
        // first appears.
        if (it == out.end()) it = out.insert(out.end(), MimeTypeExtensions{row.mimeTypes.front(), {}});
        for (const std::string& extension : row.extensions) it->extensions.push_back(Wide(extension));
    }
    return out;
}

std::vector<std::string> AllMimeTypes() {
    std::vector<std::string> types;
    for (const FileFormat& row : FileFormats())
        for (const std::string& type : row.mimeTypes) AddOnce(types, type);
    return types;
}

std::string LauncherMimeTypes() {
    std::string out;
    // Every type is followed by ';', the last one too, e.g. two types a and b give "a;b;".
    for (const std::string& type : AllMimeTypes()) out += type + ";";
    return out;
}

}  // namespace vl
