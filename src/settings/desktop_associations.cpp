/*
 * Keeps the user's mimeapps.list in step with the extensions registered under the player's audio
 * or playlist class, per MIME type of the format table. The text is handled as lines that keep
 * their '\n', so GetDefaultApplication and SetDefaultApplication touch only one key's lines and
 * rebuild every other byte. SyncDesktopDefaults applies all types to one copy of the text, writes
 * it once, and only then stores or deletes the per-type registry backups; when the player is
 * wanted as a default, a launcher may be written too.
 */
#include "settings/desktop_associations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "engine/input/file_formats.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "settings/file_types.h"

namespace vl {

namespace {

const char kSection[] = "[Default Applications]";
const wchar_t kBackupKeyPrefix[] = L"MIME\\Database\\Content Type\\";

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The file's lines with their end (the '\n', if any) kept.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The '\n' stays in its line, so "a\nb" splits into "a\n" and "b", and joining the pieces
        // gives the text back.
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// Index range [first, last) of the section's lines after its header; first = -1 without one.
void FindSection(const std::vector<std::string>& lines, int& header, int& end) {
    header = -1;
    end = static_cast<int>(lines.size());
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        std::string t = Trim(lines[i]);
        // Only the first header opens the section; any later line starting with '[' after
        // trimming, a repeated header included, closes it, and without such a line the section
        // runs to the end.
        if (header < 0 && t == kSection) {
            header = i;
        } else if (header >= 0 && !t.empty() && t[0] == '[') {
            end = i;
            return;
        }
    }
}

bool IsKeyLine(const std::string& line, const std::string& key) {
    size_t eq = line.find('=');
    // The part before the first '=' is trimmed before comparing, so " audio/flac = x.desktop"
    // matches "audio/flac".
    return eq != std::string::npos && Trim(line.substr(0, eq)) == key;
}

std::string EnvPath(const char* name, const char* homeTail) {
    const char* value = std::getenv(name);
    // Only absolute values count; a relative or empty variable falls back to HOME plus homeTail,
    // and without an absolute HOME the result is empty.
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) + homeTail : std::string();
}

bool IsOurs(const std::string& value) {
    // Only the first entry of a ';' list decides: "versolune.desktop;other.desktop;" is ours,
    // "other.desktop;versolune.desktop;" is not.
    std::string first = value.substr(0, value.find(';'));
    return Trim(first) == kDesktopId;
}

// Every extension but the playlists' is registered as an audio file, the plug-ins' too.
bool HasRegisteredExtension(const MimeTypeExtensions& type) {
    for (const std::wstring& extension : type.extensions)
        if (IsFileTypeRegistered(extension, IsPlaylistExtension(extension) ? kPlaylistClass : kAudioFileClass))
            return true;
    return false;
}

// Writes a user launcher when no launcher of our name is installed.
void EnsureLauncher() {
    std::string dataHome = EnvPath("XDG_DATA_HOME", "/.local/share");
    std::vector<std::string> folders;
    if (!dataHome.empty()) folders.push_back(dataHome);
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An unset or empty XDG_DATA_DIRS uses the two usual system folders; empty pieces between
    // colons are skipped.
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& folder : folders)
        if (FileExists(WidePath(folder + "/applications/" + kDesktopId))) return;
    // System folders are searched, but a copy is only ever written under the user's data folder.
    if (dataHome.empty()) return;
    std::string exe = NativePath(GetExecutablePath()), quoted;
    for (char c : exe) {
        // Backslash-escapes the characters that stay special inside the double quotes of the Exec
        // line, so they are taken literally there.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    std::string mimeTypes;
    for (const MimeTypeExtensions& type : MainMimeTypes()) mimeTypes += type.mimeType + ";";
    std::string entry = "[Desktop Entry]\nType=Application\nName=Versolune\nComment=Audio player with synchronized lyrics\n"
                        "Exec=\"" + quoted + "\" %F\nIcon=versolune\nTerminal=false\nCategories=AudioVideo;Audio;Player;\n"
                        "MimeType=" + mimeTypes + "\n";
    std::wstring folder = WidePath(dataHome + "/applications");
    if (MakeDirectory(WidePath(dataHome)) && MakeDirectory(folder)) WriteFileAtomic(JoinPath(folder, WidePath(kDesktopId)), entry);
}

}  // namespace

bool GetDefaultApplication(const std::string& text, const std::string& mimeType, std::string& value) {
    std::vector<std::string> lines = SplitLines(text);
    int header, end;
    FindSection(lines, header, end);
    for (int i = header + 1; header >= 0 && i < end; ++i) {
        if (!IsKeyLine(lines[i], mimeType)) continue;
        // The value is everything after the first '=', trimmed; the first matching line in the
        // section wins.
        value = Trim(lines[i].substr(lines[i].find('=') + 1));
        return true;
    }
    return false;
}

std::string SetDefaultApplication(const std::string& text, const std::string& mimeType, const std::string* value) {
    std::vector<std::string> lines = SplitLines(text);
    int header, end;
    FindSection(lines, header, end);
    // A null value makes the replacement empty, so every line of the key is removed.
    std::string line = value ? mimeType + "=" + *value + "\n" : std::string();
    // The first line of the type takes the value; a repeat of the key below it would otherwise
    // stay behind and be read once ours is removed, so repeats go.
    int found = -1;
    for (int i = header + 1; header >= 0 && i < end; ++i) {
        if (!IsKeyLine(lines[i], mimeType)) continue;
        lines[i] = found < 0 ? line : std::string();
        if (found < 0) found = i;
    }
    if (found < 0 && value) {
        // Without a section, a missing final newline is added, a blank line separates the new
        // section from earlier text, and the header and line are appended; an empty text gets just
        // those two lines.
        if (header < 0) {
            if (!lines.empty() && lines.back().back() != '\n') lines.back() += '\n';
            if (!lines.empty()) lines.push_back("\n");
            lines.push_back(std::string(kSection) + "\n");
            lines.push_back(line);
        } else {
            // After the section's last line that is not blank.
            int at = end;
            while (at > header + 1 && Trim(lines[at - 1]).empty()) --at;
            if (lines[at - 1].empty() || lines[at - 1].back() != '\n') lines[at - 1] += '\n';
            lines.insert(lines.begin() + at, line);
        }
    }
    std::string out;
    for (const std::string& l : lines) out += l;
    return out;
}

bool SyncDesktopDefaults() {
    std::string configHome = EnvPath("XDG_CONFIG_HOME", "/.config");
    if (configHome.empty()) return false;
    std::wstring path = WidePath(configHome + "/mimeapps.list");
    std::string text;
    bool exists = FileExists(path);
    // A file the user made read-only (no write bit at all) is respected even where it could be
    // replaced.
    struct stat info;
    // Up to 1 MiB is read; a read failure, a file with no write bit for anyone, or one this
    // process may not write stops before anything changes.
    if (exists && (!ReadFileBytes(path, text, 1u << 20) || stat(NativePath(path).c_str(), &info) != 0 ||
                   (info.st_mode & 0222) == 0 || access(NativePath(path).c_str(), W_OK) != 0))
        return false;

    struct Change {
        std::wstring key;
        bool keep;           // true: store backup, false: delete it
        std::string backup;
    };
    std::vector<Change> changes;
    std::string updated = text;
    bool wantLauncher = false;
    for (const MimeTypeExtensions& type : MainMimeTypes()) {
        std::wstring key = kBackupKeyPrefix + Utf8ToWide(type.mimeType);
        RegKey backupKey;
        std::wstring backup;
        // A type counts as owned when its backup value can be read, which this function stores
        // when it makes the player the default.
        bool owned = backupKey.Open(HKEY_CLASSES_ROOT, key) && backupKey.QueryString(kBackupValueName, backup, 1u << 20);
        backupKey.Close();
        bool wanted = HasRegisteredExtension(type);
        std::string current;
        bool hasCurrent = GetDefaultApplication(updated, type.mimeType, current);
        // Newly wanted sets the player and saves the current value (empty when none) as backup;
        // wanted and owned changes nothing, so an application that took the type over keeps it;
        // owned but no longer wanted restores the backup only while the player is still first,
        // removing the line when the backup is empty, and drops the backup either way.
        if (wanted && !owned) {
            std::string ours = kDesktopId;
            updated = SetDefaultApplication(updated, type.mimeType, &ours);
            changes.push_back({key, true, hasCurrent ? current : std::string()});
            wantLauncher = true;
        } else if (wanted) {
            wantLauncher = true;
        } else if (owned) {
            if (hasCurrent && IsOurs(current)) {
                std::string previous = WideToUtf8(backup);
                updated = SetDefaultApplication(updated, type.mimeType, previous.empty() ? nullptr : &previous);
            }
            changes.push_back({key, false, std::string()});
        }
    }
    // Unchanged text is not written, so no file is created when nothing changed; a failed write
    // returns before the registry is touched, so the backups still match the file.
    if (updated != text) {
        if (!MakeDirectory(WidePath(configHome)) || !WriteFileAtomic(path, updated)) return false;
    }
    for (const Change& change : changes) {
        RegKey key;
        // A key that cannot be created is skipped without failing the sync.
        if (!key.Create(HKEY_CLASSES_ROOT, change.key)) continue;
        if (change.keep) key.SetString(kBackupValueName, Utf8ToWide(change.backup));
        else key.DeleteValue(kBackupValueName);
    }
    if (wantLauncher) EnsureLauncher();
    return true;
}

}  // namespace vl
