/*
 * Builds the record of the lyrics being shown and sends it to the lyrics service. RecordToShare
 * settles the song's names and length from the playlist entry, the lyrics' own tags and the
 * engine, then hands them to RecordOfLyrics, which turns the model into plain and LRC text.
 * PublishLyrics checks the account and PublishRecordRefusal, serialises the record with
 * PublishRecordJson and posts it, turning any answer but 201 into a message through
 * PublishAnswerText.
 */
#include "lyrics/lyrics_publish.h"

#include "engine/player_engine.h"
#include "lyrics/lrclib_record.h"
#include "lyrics/lyrics_editor.h"
#include "lyrics/lyrics_matching.h"
#include "lyrics/lyrics_model.h"
#include "platform/http_post.h"
#include "platform/json_writer.h"
#include "platform/files.h"
#include "platform/text.h"
#include "ui/playlist.h"

namespace vl {

PublishRecord RecordOfLyrics(const LyricsModel& model, const std::wstring& track, const std::wstring& artist,
                             const std::wstring& album, double duration) {
    PublishRecord r{track, artist, album, duration, std::wstring(), std::wstring()};
    LyricsEditor editor;
    editor.LoadModel(model);
    // The record's fields name the song; the text carries only the lines.
    for (const wchar_t* key : {L"ar", L"ti", L"al", L"length", L"by"}) editor.SetIdTag(key, std::wstring());
    // The name tags are blanked only in the editor's copy, so ToLrc writes no ar/ti/al headers;
    // syncedLyrics stays empty unless at least one line carries a time stamp.
    if (editor.AnyStamped()) r.syncedLyrics = editor.ToLrc();
    // Each line ends with "\n", the last one too; a line whose text is a single space is written
    // as an empty line.
    for (int i = 0; i < model.GetLineCount(); ++i) {
        const std::wstring& text = model.GetLine(i).text;
        r.plainLyrics += (text == L" " ? std::wstring() : text) + L"\n";
    }
    return r;
}

PublishRecord RecordToShare(const PlaylistEntry& entry, const LyricsModel& shown, PlayerEngine& engine) {
    // As the list shows an entry without tags: its file name without the extension.
    std::wstring fallback = entry.title;
    if (fallback.empty()) {
        fallback = BaseName(entry.path);
        const size_t dot = fallback.find_last_of(L'.');
        // A leading dot is not taken for an extension: ".mp3" stays whole, while "song.mp3" gives
        // "song".
        if (dot != std::wstring::npos && dot > 0) fallback.erase(dot);
    }
    const LyricsQuery names = QueryForEntry(entry, fallback);
    std::wstring artist = names.singer.empty() ? shown.GetIdTag(L"ar") : names.singer;
    // The lyrics' ti tag stands in only when the entry has no title tag; otherwise the tag or the
    // file name from QueryForEntry wins.
    std::wstring title = entry.tags.title.empty() && !shown.GetIdTag(L"ti").empty() ? shown.GetIdTag(L"ti") : names.title;
    // The length of the file being played, else the one its entry was listed with.
    double seconds = TrackForEntry(entry).seconds;
    // The engine gives milliseconds, and only for the file it plays: 215340 becomes 215.34
    // seconds. A result of 0 or less keeps the listed length, and a length still not above 0 is
    // sent as unknown (-1).
    const int32_t duration = engine.GetPath() == entry.path ? engine.GetDuration() : 0;
    if (duration > 0) seconds = duration * 0.001;
    return RecordOfLyrics(shown, title, artist, entry.tags.album, seconds > 0 ? seconds : -1.0);
}

std::string PublishRecordRefusal(const PublishRecord& r) {
    // Any one of the three lets the record through: instrumental, a plain text with something
    // besides blanks, or synced text. Plain text made only of line ends is refused.
    if (r.instrumental || r.plainLyrics.find_first_not_of(L" \t\r\n") != std::wstring::npos || !r.syncedLyrics.empty())
        return std::string();
    return "the lyrics are empty; to publish the song as instrumental, say so";
}

std::string PublishRecordJson(const PublishRecord& r) {
    std::string out = "{" + LrclibNameFields(r.track, r.artist, r.album, r.duration);
    out += ",\"plainLyrics\":";
    // An instrumental sends an empty plain text and a null synced text, whatever the record holds.
    AppendJsonString(out, r.instrumental ? std::string() : WideToUtf8(r.plainLyrics));
    out += ",\"syncedLyrics\":";
    if (r.instrumental || r.syncedLyrics.empty()) out += "null";
    else AppendJsonString(out, WideToUtf8(r.syncedLyrics));
    out += '}';
    return out;
}

std::string WithoutTrailingLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string PublishAnswerText(long status, const std::string& body) {
    // Keeps at most the body's first 200 bytes, with line ends at its end dropped: 401 with "bad
    // password\n" gives "HTTP 401: bad password", and an empty body gives just "HTTP 401".
    const std::string why = WithoutTrailingLineEnds(body.substr(0, 200));
    return "HTTP " + std::to_string(status) + (why.empty() ? "" : ": " + why);
}

bool PublishLyrics(const LyricsAccount& account, const PublishRecord& record, std::string& message) {
    if (account.user.empty()) {
        message = "no account: set the user and pass with Account... of the lyrics search";
        return false;
    }
    message = PublishRecordRefusal(record);
    if (!message.empty()) return false;
    // Trailing slashes are stripped so that a server ending in '/' does not produce a doubled
    // slash before /api/publish.
    std::wstring server = account.server.empty() ? std::wstring(kDefaultLyricsServer) : account.server;
    while (!server.empty() && server.back() == L'/') server.pop_back();
    HttpPostResult answer;
    // A false return means no answer came at all; the connection's error becomes the message.
    if (!HttpPost(WideToUtf8(server) + "/api/publish", "application/json", PublishRecordJson(record),
                  WideToUtf8(account.user), WideToUtf8(account.pass), answer)) {
        message = answer.error;
        return false;
    }
    // Only 201 counts as stored; any other status, 200 included, becomes a refusal.
    if (answer.status == 201) {
        message = "shared";
        return true;
    }
    message = PublishAnswerText(answer.status, answer.body);
    return false;
}

}  // namespace vl
