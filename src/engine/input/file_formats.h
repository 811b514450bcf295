#pragma once
// The file formats the player knows, in one table: for each, the extensions its files carry and
// the MIME types the desktop names it by, and who plays it (a built-in input, a plug-in that
// ships with the player, or the playlist reader). Every list of extensions or MIME types the
// programs show or compare against is asked of this table: the file dialog, a folder's scan, the
// associations page, the desktop's defaults and launcher, the lyrics service's look for the
// audio file beside a lyric file. It sits below the decoders so the lyrics service, which links
// none, reads the same table: the built-in inputs declare their formats in their own files
// (FormatFacts, on their SourceOps row), and the build copies those declarations in here.
//
// Extensions are stored lower case without the dot; every question folds the case of what it
// is asked once, here.
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace vl {

enum class FormatPlayer {
    kBuiltIn,   // one of the player's own inputs
    kPlugIn,    // a decoder plug-in shipped with the player (which declares the extensions too)
    kPlaylist,  // read by the playlist, not played
};

// Where a format's tags hold the lyrics written into them.
enum class LyricsTag {
    kNone,          // its tags take no lyrics here
    kId3v2,         // USLT and SYLT frames
    kXiphComment,   // the comment LYRICS (FLAC, Ogg Vorbis, Opus)
    kMp4Item,       // the "\xA9lyr" item
    kApeItem,       // the APE item "Lyrics" (Monkey's Audio, WavPack)
};

// How a playlist file is written.
enum class PlaylistSyntax { kNone, kM3u, kPls };

struct FileFormat {
    const char* name;
    FormatPlayer player;
    std::vector<std::string> extensions;
    // The first is the type the desktop's default application is set for; the others are the
    // aliases the launcher lists and a station's answer may carry. Empty: the desktop has no
    // type for it.
    std::vector<std::string> mimeTypes;
    LyricsTag lyricsTag = LyricsTag::kNone;
    // A built-in input takes every file with these extensions whatever it holds, so a plug-in
    // asked before it may leave them alone by the name (it is told them when it loads).
    bool takenByName = false;
    PlaylistSyntax playlist = PlaylistSyntax::kNone;  // set on the playlist rows
};

// A built-in input's format as its file declares it: constant text, so that the declaration
// needs no start-up code and the build can copy it into this table word for word.
struct FormatFacts {
    const char* name;
    const char* extensions;       // lower case, without dots, separated by spaces
    const char* mimeTypes = "";   // separated by spaces; the first as FileFormat::mimeTypes
    LyricsTag lyricsTag = LyricsTag::kNone;
    bool takenByName = false;
};

// The row of a built-in input's format.
FileFormat BuiltInFormat(const FormatFacts& facts);

// A copy of every row, in the table's order: the built-in inputs' formats, in the order of the
// engine's sources, then the playlists and the plug-ins' formats.
std::vector<FileFormat> FileFormats();
// A format not in the table, known from now on (a later row never replaces an earlier one: the
// first row with an extension answers for it).
void AddFileFormat(FileFormat format);

// Audio played by the player's own inputs (not the plug-ins' formats, not playlists).
bool IsBuiltInAudioExtension(const std::wstring& extension);
bool IsPlaylistExtension(const std::wstring& extension);
// A playlist file by its name (the last part of path): the first three characters after its last
// dot, in any case (so "m3u8" is an M3U list); kNone for any other name.
PlaylistSyntax PlaylistSyntaxOfName(const std::wstring& path);
// A MIME type (lower case, without parameters) of a playlist row.
bool IsPlaylistMimeType(const std::string& type);
// Where the tags of files with this extension take lyrics.
LyricsTag LyricsTagOfExtension(const std::wstring& extension);
// The names of the formats whose tags take lyrics, each once, in the table's order.
std::vector<std::string> LyricsTagFormatNames();
// The extensions of the rows a built-in input takes by the name alone.
std::vector<std::wstring> ExtensionsTakenByName();

// The extensions of the rows of these players, in the table's order.
std::vector<std::wstring> ExtensionsOf(std::initializer_list<FormatPlayer> players);

// The MIME type of an extension (any case), empty when it has none.
std::string MimeTypeOfExtension(const std::wstring& extension);
// The first MIME type of each row, each once, and the extensions of all rows that name it first.
struct MimeTypeExtensions {
    std::string mimeType;
    std::vector<std::wstring> extensions;
};
std::vector<MimeTypeExtensions> MainMimeTypes();
// Every MIME type of every row (aliases too), each once, in the table's order.
std::vector<std::string> AllMimeTypes();
// The same as a launcher's MimeType= value: each followed by ';'.
std::string LauncherMimeTypes();

}  // namespace vl
