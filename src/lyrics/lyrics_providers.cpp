#include "lyrics/lyrics_providers.h"

#include <cstdlib>
#include <cwctype>

#include "lyrics/lyrics_search.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "settings/registry_keys.h"

namespace vl {

namespace {

constexpr const wchar_t* kProvidersValue = L"LyricsProviders";
constexpr const wchar_t* kAutoValue = L"AutoLyrics";
constexpr uint32_t kProvidersBytes = 16384;

const struct {
    LyricsProviderKind kind;
    const wchar_t* name;
} kKinds[] = {
    {LyricsProviderKind::kClassic, L"classic"},
    {LyricsProviderKind::kLrclib, L"lrclib"},
};

std::wstring Trimmed(const std::wstring& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::iswspace(s[a])) ++a;
    while (b > a && std::iswspace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

bool IsWebAddress(const std::wstring& url) {
    for (const wchar_t* scheme : {L"http://", L"https://"}) {
        std::wstring s(scheme);
        if (url.size() > s.size() && url.compare(0, s.size(), s) == 0) return true;
    }
    return false;
}

}  // namespace

const wchar_t* LyricsProviderKindName(LyricsProviderKind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind) return k.name;
    return L"";
}

bool ParseLyricsProviderKind(const std::wstring& name, LyricsProviderKind& kind) {
    for (const auto& k : kKinds) {
        if (name == k.name) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

bool ParseLyricsProvider(const std::wstring& text, LyricsProvider& out) {
    std::wstring line = Trimmed(text);
    size_t split = line.find_first_of(L" \t=");
    if (split == std::wstring::npos) return false;
    LyricsProvider p;
    if (!ParseLyricsProviderKind(line.substr(0, split), p.kind)) return false;
    p.url = Trimmed(line.substr(split + 1));
    while (!p.url.empty() && p.url.back() == L'/') p.url.pop_back();
    if (!IsWebAddress(p.url) || p.url.find_first_of(L" \t") != std::wstring::npos) return false;
    out = p;
    return true;
}

std::vector<LyricsProvider> ParseLyricsProviderList(const std::wstring& text) {
    std::vector<LyricsProvider> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(L"\r\n;", start);
        if (end == std::wstring::npos) end = text.size();
        LyricsProvider p;
        if (ParseLyricsProvider(text.substr(start, end - start), p)) out.push_back(p);
        start = end + 1;
    }
    return out;
}

std::wstring FormatLyricsProviderList(const std::vector<LyricsProvider>& providers) {
    std::wstring out;
    for (const LyricsProvider& p : providers) out += std::wstring(LyricsProviderKindName(p.kind)) + L" " + p.url + L"\n";
    return out;
}

std::vector<LyricsProvider> DefaultLyricsProviders(const std::wstring& classicServer) {
    std::vector<LyricsProvider> out;
    LyricsProvider classic;
    if (ParseLyricsProvider(L"classic " + classicServer, classic)) out.push_back(classic);
    out.push_back(LyricsProvider{LyricsProviderKind::kLrclib, kPublicLrclib});
    return out;
}

std::vector<LyricsProvider> LoadLyricsProviders() {
    RegKey key;
    std::wstring text;
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey) && key.QueryString(kProvidersValue, text, kProvidersBytes))
        return ParseLyricsProviderList(text);
    // The environment may give the default instead (tests make it empty: no public service).
    if (const char* env = std::getenv("VERSOLUNE_LYRICS_PROVIDERS")) return ParseLyricsProviderList(Utf8ToWide(env));
    LyricsAccount account;
    LoadLyricsAccount(account);
    return DefaultLyricsProviders(account.server);
}

bool SaveLyricsProviders(const std::vector<LyricsProvider>& providers) {
    RegKey key;
    if (!key.Create(HKEY_CURRENT_USER, kSettingsKey)) return false;
    key.SetString(kProvidersValue, FormatLyricsProviderList(providers));
    return key.Close();
}

bool LoadAutoLyrics() {
    RegKey key;
    int32_t on = 1;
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
