/*
 * Reads and writes the save-place setting and stores found lyrics as it says. Lyrics go into the
 * song's tags first when the place includes them. They go into a lyric file through StoreLyricFile
 * when the place asks for one or when the tags refused them.
 */
#include "lyrics/lyrics_save_place.h"

#include "lyrics/lyric_charset.h"
#include "lyrics/lyrics_tag_writer.h"
#include "platform/registry.h"
#include "settings/registry_keys.h"

namespace vl {

namespace {

constexpr const wchar_t* kSaveToValue = L"LyricsSaveTo";

}  // namespace

LyricsSavePlace LoadLyricsSavePlace() {
    RegKey key;
    int32_t value = 0;
    // A missing key or value reads as 0, and any number other than 1 or 2 reads as the file.
    if (!key.Open(HKEY_CURRENT_USER, kSettingsKey) || !key.QueryDword(kSaveToValue, value, true)) value = 0;
    return value == 1 ? LyricsSavePlace::kTags : value == 2 ? LyricsSavePlace::kFileAndTags : LyricsSavePlace::kFile;
}

bool SaveLyricsSavePlace(LyricsSavePlace place) {
    RegKey key;
    if (!key.Create(HKEY_CURRENT_USER, kSettingsKey)) return false;
    key.SetDword(kSaveToValue, static_cast<int32_t>(place));
    return key.Close();
}

LyricsOutcome StoreFoundLyrics(const std::string& bytes, const std::wstring& musicPath,
                               const std::vector<std::wstring>& targets, LyricsSavePlace place, std::wstring* stored,
                               std::string* error) {
    std::string tagError;
    const bool inTags = SavesToTags(place) && WriteLyricsIntoTags(musicPath, LyricFileText(bytes), &tagError);
    if (inTags && !SavesToFile(place)) {
        if (stored) *stored = musicPath;
        return LyricsOutcome::kOk;
    }
    const LyricsOutcome result = StoreLyricFile(bytes, targets, stored, error);
    // With tags only, this is reached only when they refused; the file then stands in and the
    // refusal is reported.
    if (result == LyricsOutcome::kOk && SavesToTags(place) && !inTags && error)
        *error = "the song's tags did not take the lyrics: " + tagError;
    return result;
}

}  // namespace vl
