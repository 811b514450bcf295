#pragma once
// Where lyrics are looked up, in order: each provider a kind and a base address. The kinds are
// a table, one row each (name, description, factory); the built-in ones:
//   lrclib   the JSON API of LRCLIB (/api/get, /api/search), which versolune-lyricsd speaks too
//   classic  the lyrics service's own protocol (bootstrap page, search, grave-accent lines)
// To add a kind: one file with its LyricsProvider and factory, and its row in kKinds
// (lyrics_providers.cpp); the options page, the command line and the lookup take it from there.
//
// The list is kept as the settings text "LyricsProviders", one "KIND URL" a line; without it,
// classic at "LyricsServer" and then the public LRCLIB. "AutoLyrics" (on by default) lets the
// player look the lyrics of a song up by itself when it has none.
#include <memory>
#include <string>
#include <vector>

#include "lyrics/lyrics_provider.h"

namespace vl {

struct LyricsProviderKind {
    const wchar_t* name;      // in the settings and on the command line
    const char* description;  // one line for people
    std::unique_ptr<LyricsProvider> (*make)(const std::wstring& url, const LyricsAccount& account);
};

// The built-in kinds, then those registered, in the order the options page and the help show.
const std::vector<LyricsProviderKind>& LyricsProviderKinds();
// Adds a kind for the life of the program, before any lookup starts; false for a name taken.
bool RegisterLyricsProviderKind(const LyricsProviderKind& kind);
const LyricsProviderKind* FindLyricsProviderKind(const std::wstring& name);
// For the command line's help: a line per kind, its name and description, indented.
std::string LyricsProviderKindsHelp(size_t indent);
// The kinds' names for a message: "lrclib or classic".
std::string LyricsProviderKindNames();

struct LyricsProviderEntry {
    std::wstring kind;  // the name of its row
    std::wstring url;
    bool operator==(const LyricsProviderEntry& o) const { return kind == o.kind && url == o.url; }
};

constexpr const wchar_t* kPublicLrclib = L"https://lrclib.net";

// A provider for the entry, with the account of the lyrics settings; null for an unknown kind.
std::unique_ptr<LyricsProvider> MakeLyricsProvider(const LyricsProviderEntry& entry, const LyricsAccount& account);

// "KIND URL" or "KIND=URL"; false for an unknown kind or an address that is not http(s).
bool ParseLyricsProvider(const std::wstring& text, LyricsProviderEntry& out);
// One provider a line (or separated by ';'); blank lines and lines that do not read are skipped.
std::vector<LyricsProviderEntry> ParseLyricsProviderList(const std::wstring& text);
std::wstring FormatLyricsProviderList(const std::vector<LyricsProviderEntry>& providers);
std::vector<LyricsProviderEntry> DefaultLyricsProviders(const std::wstring& classicServer);

// From the settings; when "LyricsProviders" is missing, VERSOLUNE_LYRICS_PROVIDERS when it is
// set, else the default. An empty list means none: nothing is ever asked.
std::vector<LyricsProviderEntry> LoadLyricsProviders();
bool SaveLyricsProviders(const std::vector<LyricsProviderEntry>& providers);
bool LoadAutoLyrics();
bool SaveAutoLyrics(bool on);

}  // namespace vl
