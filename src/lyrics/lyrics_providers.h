#pragma once
// Where lyrics are looked up, in order: each provider a kind and a base address.
//   classic  the lyrics service's own protocol (bootstrap page, search, grave-accent lines)
//   lrclib   the JSON API of LRCLIB (/api/get, /api/search), which versolune-lyricsd speaks too
// Kept as the settings text "LyricsProviders", one "KIND URL" a line; without it, classic at
// "LyricsServer" and then the public LRCLIB. "AutoLyrics" (on by default) lets the player look
// the lyrics of a song up by itself when it has none.
#include <string>
#include <vector>

namespace vl {

enum class LyricsProviderKind { kClassic, kLrclib };

struct LyricsProvider {
    LyricsProviderKind kind = LyricsProviderKind::kClassic;
    std::wstring url;
    bool operator==(const LyricsProvider& o) const { return kind == o.kind && url == o.url; }
};

constexpr const wchar_t* kPublicLrclib = L"https://lrclib.net";

const wchar_t* LyricsProviderKindName(LyricsProviderKind kind);  // "classic", "lrclib"
bool ParseLyricsProviderKind(const std::wstring& name, LyricsProviderKind& kind);
// "KIND URL" or "KIND=URL"; false for an unknown kind or an address that is not http(s).
bool ParseLyricsProvider(const std::wstring& text, LyricsProvider& out);
// One provider a line (or separated by ';'); blank lines and lines that do not read are skipped.
std::vector<LyricsProvider> ParseLyricsProviderList(const std::wstring& text);
std::wstring FormatLyricsProviderList(const std::vector<LyricsProvider>& providers);
std::vector<LyricsProvider> DefaultLyricsProviders(const std::wstring& classicServer);

// From the settings; when "LyricsProviders" is missing, VERSOLUNE_LYRICS_PROVIDERS when it is
// set, else the default. An empty list means none: nothing is ever asked.
std::vector<LyricsProvider> LoadLyricsProviders();
bool SaveLyricsProviders(const std::vector<LyricsProvider>& providers);
bool LoadAutoLyrics();
bool SaveAutoLyrics(bool on);

}  // namespace vl
