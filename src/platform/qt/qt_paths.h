#pragma once
// Local paths between the program's text and Qt's. A name's bytes that are not UTF-8 (held as
// U+DC80..U+DCFF, see WidePath) travel in a file:// URL as percent escapes, which is how the
// desktop's file dialogs, file managers and media-player clients exchange names; in a QString
// made by QString::fromStdWString they stay lone surrogates, which QString::toStdWString turns
// into U+FFFD; and Qt's own file code shows each such byte as U+FFFD, which no file opens by.
#include <string>

#include <QString>
#include <QUrl>

namespace vl {

// file:///dir/bad%FFname.wav for a path that holds the byte 0xFF.
QUrl FileUrl(const std::wstring& path);
// The path a file:// URL names, its percent escapes taken as bytes; a URL that Qt made from its
// own text (U+FFFD for a byte) is resolved as PathOfQtName does.
std::wstring PathOfFileUrl(const QUrl& url);
// The file a path from Qt's file code names: the path as it is when it exists or holds no
// U+FFFD, else, folder by folder, the one entry whose name Qt shows as that text; the text as
// it is when none or several match.
std::wstring PathOfQtName(const QString& path);
// A path the program put into a QString itself (QString::fromStdWString), back whole.
std::wstring PathOfOwnText(const QString& text);

}  // namespace vl
