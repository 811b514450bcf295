#pragma once
// Sharing lyrics with the household's lyrics service: the record (LRCLIB's fields trackName,
// artistName, albumName, duration, plainLyrics, syncedLyrics) sent as POST /api/publish with
// the account of the lyrics settings as HTTP Basic authentication. Synchronous on the calling
// thread.
#include <string>

#include "lyrics/lyrics_search.h"

namespace vl {

class LyricsModel;
class PlayerEngine;
struct PlaylistEntry;

struct PublishRecord {
    std::wstring track, artist, album;
    double duration = -1.0;      // seconds; < 0 unknown (sent as null)
    std::wstring plainLyrics;    // the lines without times
    std::wstring syncedLyrics;   // LRC text; empty for lyrics without times
    // A record without text is sent only when the user says the song has none: both texts
    // empty is how the services store an instrumental.
    bool instrumental = false;
};

// Why the record may not be sent ("" when it may): no lyrics and not said to be instrumental.
std::string PublishRecordRefusal(const PublishRecord& record);

// The record of loaded lyrics: the LRC text as the lines are shown (offset and adjustments in
// the times), the plain lines, and the names given.
PublishRecord RecordOfLyrics(const LyricsModel& model, const std::wstring& track, const std::wstring& artist,
                             const std::wstring& album, double duration);
// What sharing the lyrics shown as the entry's would send: the song's names as the list shows
// them (the lyrics' own names where its tags have none), and the length of the file the engine
// plays when that is the entry's, else the one it was listed with.
PublishRecord RecordToShare(const PlaylistEntry& entry, const LyricsModel& shown, PlayerEngine& engine);
std::string PublishRecordJson(const PublishRecord& record);
// A refusal for people: "HTTP 401: " and the start of the answer's body.
std::string PublishAnswerText(long status, const std::string& body);
std::string WithoutTrailingLineEnds(std::string text);

// Sends the record; true when the service stored it (201). message says what happened, for
// people ("no account", "HTTP 401: ...", the connection's failure).
bool PublishLyrics(const LyricsAccount& account, const PublishRecord& record, std::string& message);

}  // namespace vl
