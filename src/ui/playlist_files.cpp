#include "ui/playlist_files.h"

#include <cctype>
#include <cstring>
#include <cwctype>
#include <map>

#include "platform/text.h"

namespace vl {

namespace {

bool IsTrailingBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r'; }

// A line without its line end and trailing blanks; a line written on Windows loses its "\r".
std::wstring TrimLine(std::wstring line) {
    while (!line.empty() && IsTrailingBlank(line.back())) line.pop_back();
    return line;
}

// A path line: bytes that are not UTF-8 under a UTF-8 code page are a file name's own bytes
// (written so by FormatM3u), kept as WidePath keeps them.
std::wstring PathLineToWide(const char* text, size_t length) {
    std::string codePage = GetAnsiCodePage();
    for (char& c : codePage) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if ((codePage == "UTF-8" || codePage == "UTF8") && !IsValidUtf8(std::string(text, length)))
        return WidePath(std::string(text, length));
    return AnsiOrUtf8ToWide(text, length);
}

// Line breaks inside a title become spaces.
std::wstring OneLine(std::wstring text) {
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n') c = L' ';
    return text;
}

// The path as a list file in folder holds it: relative to the folder when inside it, unless the
// rest begins with `reserved` (a character the format would read otherwise).
std::wstring WrittenPath(const std::wstring& folder, const std::wstring& path, wchar_t reserved) {
    std::wstring prefix;
    if (!folder.empty()) prefix = folder.back() == L'/' ? folder : folder + L"/";
    const bool inFolder = !prefix.empty() && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
                          (reserved == 0 || path[prefix.size()] != reserved);
    return inFolder ? path.substr(prefix.size()) : path;
}

// A name with bytes that are not UTF-8 is written as those bytes, to open again as it is.
std::string PathBytes(const std::wstring& path) {
    return HasRawPathBytes(path) ? NativePath(path) : WideToAnsiOrUtf8(path);
}

}  // namespace

std::vector<PlaylistFileItem> ParseM3u(const std::string& bytes) {
    std::vector<PlaylistFileItem> items;
    std::wstring title;
    size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte-order mark
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        // A line ends at a NUL byte, as it would for the C library's line reader.
        size_t length = end - pos;
        const void* nul = std::memchr(bytes.data() + pos, 0, length);
        if (nul) length = static_cast<size_t>(static_cast<const char*>(nul) - (bytes.data() + pos));
        const char* start = bytes.data() + pos;
        std::wstring line = TrimLine(length && *start != '#' ? PathLineToWide(start, length) : AnsiOrUtf8ToWide(start, length));
        pos = end + 1;
        if (line.empty()) continue;
        if (line[0] == L'#') {
            if (line.compare(0, 7, L"#EXTINF") == 0) {
                title.clear();
                size_t comma = line.find(L',');
                if (comma != std::wstring::npos) {
                    size_t start = line.find_first_not_of(L' ', comma + 1);
                    if (start != std::wstring::npos) title = line.substr(start);
                }
            }
            continue;
        }
        PlaylistFileItem item;
        item.path = std::move(line);
        item.title = std::move(title);
        title.clear();
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<PlaylistFileItem> ParsePls(const std::string& bytes) {
    // The values of the first "[playlist]" section, the first of each key.
    std::map<std::string, std::string> values;
    bool inSection = false;
    size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte-order mark
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        // A NUL byte ends the text of a line, as it would in a C string.
        if (size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
        if (!inSection) {
            if (!line.empty() && line[0] == '[') inSection = line.substr(1, line.find(']') - 1) == "playlist";
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') break;  // later sections of the name are not read
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) value.pop_back();
        values.emplace(line.substr(0, eq), std::move(value));
    }
    std::vector<PlaylistFileItem> items;
    for (int n = 1;; ++n) {
        auto file = values.find("File" + std::to_string(n));
        if (file == values.end()) break;
        PlaylistFileItem item;
        item.path = PathLineToWide(file->second.data(), file->second.size());
        if (auto title = values.find("Title" + std::to_string(n)); title != values.end())
            item.title = AnsiOrUtf8ToWide(title->second.data(), title->second.size());
        items.push_back(std::move(item));
    }
    return items;
}

std::string FormatM3u(const std::wstring& folder, const std::vector<PlaylistFileItem>& items) {
    std::string out = "#EXTM3U\n";
    for (const PlaylistFileItem& item : items) {
        if (item.path.find(L'\n') != std::wstring::npos) continue;
        out += WideToAnsiOrUtf8(L"#EXTINF:" + std::to_wstring(item.seconds) + L"," + OneLine(item.title));
        out += '\n';
        // A relative name that begins with '#' would read back as a comment: write it whole.
        out += PathBytes(WrittenPath(folder, item.path, L'#'));
        out += '\n';
    }
    return out;
}

std::string FormatPls(const std::wstring& folder, const std::vector<PlaylistFileItem>& items) {
    std::string out = "[playlist]\n";
    int n = 0;
    for (const PlaylistFileItem& item : items) {
        if (item.path.find(L'\n') != std::wstring::npos) continue;
        const std::string number = std::to_string(++n);
        out += "File" + number + "=" + PathBytes(WrittenPath(folder, item.path, 0)) + "\n";
        out += "Title" + number + "=" + WideToAnsiOrUtf8(OneLine(item.title)) + "\n";
        out += "Length" + number + "=" + std::to_string(item.seconds) + "\n";
    }
    out += "NumberOfEntries=" + std::to_string(n) + "\nVersion=2\n";
    return out;
}

std::wstring LowerPath(const std::wstring& path) {
    std::wstring lower(path);
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    return lower;
}

}  // namespace vl
