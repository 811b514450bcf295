#include "lyrics/lyrics_publish.h"

#include "lyrics/lrclib_record.h"
#include "lyrics/lyrics_editor.h"
#include "lyrics/lyrics_model.h"
#include "platform/http_post.h"
#include "platform/json_writer.h"
#include "platform/text.h"

namespace vl {

PublishRecord RecordOfLyrics(const LyricsModel& model, const std::wstring& track, const std::wstring& artist,
                             const std::wstring& album, double duration) {
    PublishRecord r{track, artist, album, duration, std::wstring(), std::wstring()};
    LyricsEditor editor;
    editor.LoadModel(model);
    // The record's fields name the song; the text carries only the lines.
    for (const wchar_t* key : {L"ar", L"ti", L"al", L"length", L"by"}) editor.SetIdTag(key, std::wstring());
    if (editor.AnyStamped()) r.syncedLyrics = editor.ToLrc();
    for (int i = 0; i < model.GetLineCount(); ++i) {
        const std::wstring& text = model.GetLine(i).text;
        r.plainLyrics += (text == L" " ? std::wstring() : text) + L"\n";
    }
    return r;
}

std::string PublishRecordRefusal(const PublishRecord& r) {
    if (r.instrumental || r.plainLyrics.find_first_not_of(L" \t\r\n") != std::wstring::npos || !r.syncedLyrics.empty())
        return std::string();
    return "the lyrics are empty; to publish the song as instrumental, say so";
}

std::string PublishRecordJson(const PublishRecord& r) {
    std::string out = "{" + LrclibNameFields(r.track, r.artist, r.album, r.duration);
    out += ",\"plainLyrics\":";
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
    std::wstring server = account.server.empty() ? std::wstring(kDefaultLyricsServer) : account.server;
    while (!server.empty() && server.back() == L'/') server.pop_back();
    HttpPostResult answer;
    if (!HttpPost(WideToUtf8(server) + "/api/publish", "application/json", PublishRecordJson(record),
                  WideToUtf8(account.user), WideToUtf8(account.pass), answer)) {
        message = answer.error;
        return false;
    }
    if (answer.status == 201) {
        message = "shared";
        return true;
    }
    message = PublishAnswerText(answer.status, answer.body);
    return false;
}

}  // namespace vl
