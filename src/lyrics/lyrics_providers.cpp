/*
 * Holds the table of provider kinds, turns the user's provider list between text and entries, and
 * stores that list and the automatic-lookup switch under the settings key of HKEY_CURRENT_USER.
 * KindList starts as a copy of kKinds and grows through RegisterLyricsProviderKind. Lookups, help
 * text and MakeLyricsProvider all find kinds there by exact, case-sensitive name. An entry is a
 * known kind name, one separator and an http or https address. LoadLyricsProviders takes the
 * stored list first, then an environment variable, then the built-in defaults.
 */
#include "lyrics/lyrics_providers.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <iterator>

#include "lyrics/lyrics_search.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/trimmed_text.h"
#include "settings/registry_keys.h"

namespace vl {

namespace {

constexpr const wchar_t* kProvidersValue = L"LyricsProviders";
constexpr const wchar_t* kAutoValue = L"AutoLyrics";
constexpr uint32_t kProvidersBytes = 16384;

}  // namespace

// The factories, each in its kind's own file.
std::unique_ptr<LyricsProvider> MakeLrclibLyricsProvider(const std::wstring& url, const LyricsAccount& account);
std::unique_ptr<LyricsProvider> MakeClassicLyricsProvider(const std::wstring& url, const LyricsAccount& account);

namespace {

const LyricsProviderKind kKinds[] = {
    {L"lrclib", "LRCLIB's JSON API, as versolune-lyricsd speaks it", MakeLrclibLyricsProvider},
    {L"classic", "the lyrics service's own search protocol", MakeClassicLyricsProvider},
};

// A function-local static, so the list exists on first use and registrations can append to it,
// which the const kKinds array cannot take.
std::vector<LyricsProviderKind>& KindList() {
    static std::vector<LyricsProviderKind> kinds(std::begin(kKinds), std::end(kKinds));
    return kinds;
}

bool IsWebAddress(const std::wstring& url) {
    for (const wchar_t* scheme : {L"http://", L"https://"}) {
        std::wstring s(scheme);
        if (url.size() > s.size() && url.compare(0, s.size(), s) == 0) return true;
    }
    return false;
}

}  // namespace

const std::vector<LyricsProviderKind>& LyricsProviderKinds() { return KindList(); }

bool RegisterLyricsProviderKind(const LyricsProviderKind& kind) {
    // Rejects a missing or empty name, a missing factory, and a name already listed, so each name
    // maps to one kind.
    if (!kind.name || !*kind.name || !kind.make || FindLyricsProviderKind(kind.name)) return false;
    KindList().push_back(kind);
    return true;
}

const LyricsProviderKind* FindLyricsProviderKind(const std::wstring& name) {
    for (const LyricsProviderKind& k : KindList())
        if (name == k.name) return &k;
    return nullptr;
}

std::string LyricsProviderKindsHelp(size_t indent) {
    size_t width = 0;
    for (const LyricsProviderKind& k : KindList()) width = std::max(width, WideToUtf8(k.name).size());
    std::string out;
    for (const LyricsProviderKind& k : KindList()) {
        std::string name = WideToUtf8(k.name);
        // Names are padded to the longest UTF-8 name plus two, so descriptions line up: with
        // "lrclib" (6) and "classic" (7) the width is 7, giving three and two blanks.
        out += std::string(indent, ' ') + name + std::string(width + 2 - name.size(), ' ') + k.description + "\n";
    }
    return out;
}

std::string LyricsProviderKindNames() {
    std::string out;
    for (const LyricsProviderKind& k : KindList()) out += (out.empty() ? "" : " or ") + WideToUtf8(k.name);
    return out;
}

std::unique_ptr<LyricsProvider> MakeLyricsProvider(const LyricsProviderEntry& entry, const LyricsAccount& account) {
    const LyricsProviderKind* kind = FindLyricsProviderKind(entry.kind);
    return kind ? kind->make(entry.url, account) : nullptr;
}

bool ParseLyricsProvider(const std::wstring& text, LyricsProviderEntry& out) {
    std::wstring line = Trimmed(text);
    size_t split = line.find_first_of(L" \t=");
    if (split == std::wstring::npos) return false;
    LyricsProviderEntry p;
    p.kind = line.substr(0, split);
    if (!FindLyricsProviderKind(p.kind)) return false;
    p.url = Trimmed(line.substr(split + 1));
    while (!p.url.empty() && p.url.back() == L'/') p.url.pop_back();
    // out is left untouched whenever parsing fails.
    if (!IsWebAddress(p.url) || p.url.find_first_of(L" \t") != std::wstring::npos) return false;
    out = p;
    return true;
}

std::vector<LyricsProviderEntry> ParseLyricsProviderList(const std::wstring& text) {
    std::vector<LyricsProviderEntry> out;
    size_t start = 0;
    // The <= also reads the piece after the last separator. Empty pieces, such as the one between
    // "\r" and "\n" or an empty text, fail to parse and are dropped, as is any malformed entry.
    while (start <= text.size()) {
        size_t end = text.find_first_of(L"\r\n;", start);
        if (end == std::wstring::npos) end = text.size();
        LyricsProviderEntry p;
        if (ParseLyricsProvider(text.substr(start, end - start), p)) out.push_back(p);
        start = end + 1;
    }
    return out;
}

std::wstring FormatLyricsProviderList(const std::vector<LyricsProviderEntry>& providers) {
    std::wstring out;
    // Writes "kind address" lines, which ParseLyricsProviderList splits and reads back.
    for (const LyricsProviderEntry& p : providers) out += p.kind + L" " + p.url + L"\n";
    return out;
}

std::vector<LyricsProviderEntry> DefaultLyricsProviders(const std::wstring& classicServer) {
    std::vector<LyricsProviderEntry> out;
    LyricsProviderEntry classic;
    // The classic entry comes first, and only when the account's server is a valid address; the
    // LRCLIB entry is always added.
    if (ParseLyricsProvider(L"classic " + classicServer, classic)) out.push_back(classic);
    out.push_back(LyricsProviderEntry{L"lrclib", kPublicLrclib});
    return out;
}

std::vector<LyricsProviderEntry> LoadLyricsProviders() {
    RegKey key;
    std::wstring text;
    // A stored value wins even when it parses to an empty list.
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey) && key.QueryString(kProvidersValue, text, kProvidersBytes))
        return ParseLyricsProviderList(text);
    // The environment may give the default instead (tests make it empty: no public service).
    if (const char* env = std::getenv("VERSOLUNE_LYRICS_PROVIDERS")) return ParseLyricsProviderList(Utf8ToWide(env));
    LyricsAccount account;
    LoadLyricsAccount(account);
    return DefaultLyricsProviders(account.server);
}

bool SaveLyricsProviders(const std::vector<LyricsProviderEntry>& providers) {
    RegKey key;
    if (!key.Create(HKEY_CURRENT_USER, kSettingsKey)) return false;
    // The result of SetString is not checked; success rests on Close alone.
    key.SetString(kProvidersValue, FormatLyricsProviderList(providers));
    return key.Close();
}

bool LoadAutoLyrics() {
    RegKey key;
    int32_t on = 1;
    // Automatic lookup is on unless a stored value says 0; a missing key or value counts as on.
    if (!key.Open(HKEY_CURRENT_USER, kSettingsKey) || !key.QueryDword(kAutoValue, on, true)) on = 1;
    return on != 0;
}

bool SaveAutoLyrics(bool on) {
    RegKey key;
    if (!key.Create(HKEY_CURRENT_USER, kSettingsKey)) return false;
    key.SetDword(kAutoValue, on ? 1 : 0);
    return key.Close();
}

}  // namespace vl
