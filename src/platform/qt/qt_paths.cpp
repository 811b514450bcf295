/*
 * Moves local paths between the program's wide strings and Qt's URLs and strings without losing
 * name bytes that are not UTF-8. URLs are built from, and read back as, raw percent-encoded bytes.
 * Qt text that holds U+FFFD is resolved against the file system one folder at a time, matching
 * each entry's name as Qt would show it.
 */
#include "platform/qt/qt_paths.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include "platform/files.h"
#include "platform/text.h"

namespace vl {

namespace {

// Either a file or a folder counts as existing.
bool Exists(const std::wstring& path) { return FileExists(path) || IsDirectory(path); }

// The entry of folder that Qt shows as name, when exactly one does.
bool FindEntryShownAs(const std::wstring& folder, const QString& name, std::wstring& found) {
    int matches = 0;
    for (const DirEntry& entry : ListDirectory(folder)) {
        if (QFile::decodeName(QByteArray::fromStdString(NativePath(entry.name))) != name) continue;
        found = entry.name;
        ++matches;
    }
    // No match or several matches both fail; after several, found holds the last match but is not
    // used.
    return matches == 1;
}

}  // namespace

QUrl FileUrl(const std::wstring& path) {
    // Besides unreserved characters only '/' stays literal, so the byte 0xFF becomes %FF.
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(NativePath(path)).toPercentEncoding("/"));
}

std::wstring PathOfFileUrl(const QUrl& url) {
    const std::wstring path =
        WidePath(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    // A decoded path without U+FFFD, or one that exists, is taken as it is; otherwise Qt's own
    // local-file text is resolved instead.
    if (path.find(L'\xFFFD') == std::wstring::npos || Exists(path)) return path;
    return PathOfQtName(url.toLocalFile());
}

std::wstring PathOfQtName(const QString& path) {
    const std::wstring asGiven = path.toStdWString();
    // Relative paths, paths without U+FFFD and existing paths are returned unchanged; only the
    // rest are searched.
    if (!path.contains(QChar(0xFFFD)) || !path.startsWith(QLatin1Char('/')) || Exists(asGiven)) return asGiven;
    std::wstring resolved = L"/";
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        std::wstring next = JoinPath(resolved, part.toStdWString());
        // Each component is tried literally first, and the folder is listed only when that fails.
        if (!Exists(next)) {
            std::wstring name;
            if (!FindEntryShownAs(resolved, part, name)) return asGiven;
            next = JoinPath(resolved, name);
        }
        resolved = next;
    }
    return resolved;
}

std::wstring PathOfOwnText(const QString& text) {
    std::wstring out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // A valid high/low surrogate pair becomes one code point, and the low half is skipped.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.push_back(static_cast<wchar_t>(QChar::surrogateToUcs4(u, text[i + 1].unicode())));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(u));  // a lone surrogate is a name's own byte
        }
    }
    return out;
}

}  // namespace vl
