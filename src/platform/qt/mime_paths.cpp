/*
 * Converts between drag or clipboard data and lists of paths. Reading prefers the URL list and
 * falls back to lines of text, keeping only local files and http(s) addresses. Writing puts each
 * entry both in the URL list and as one line of text.
 */
#include "platform/qt/mime_paths.h"

#include <QList>
#include <QMimeData>
#include <QUrl>

#include "platform/qt/qt_paths.h"
#include "platform/text.h"

namespace vl {

namespace {

bool IsWebAddress(const QString& text) {
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

}  // namespace

std::vector<std::wstring> PathsFromMime(const QMimeData& data) {
    std::vector<std::wstring> paths;
    auto take = [&paths](const QUrl& url) {
        // A URL that is neither a local file nor http(s), which includes a text line that does not
        // parse as one, is skipped.
        if (url.isLocalFile()) paths.push_back(PathOfFileUrl(url));
        else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            paths.push_back(url.toString().toStdWString());
    };
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls()) take(url);
    } else if (data.hasText()) {
        // Empty lines are skipped, and trimming removes a trailing carriage return.
        for (const QString& line : data.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString text = line.trimmed();
            // A line of text may be a plain path as well as a URL.
            if (text.startsWith(QLatin1Char('/'))) paths.push_back(PathOfQtName(text));
            else take(QUrl(text));
        }
    }
    return paths;
}

QMimeData* MimeForPaths(const std::vector<std::wstring>& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QStringList lines;
    for (const std::wstring& path : paths) {
        const QString text = QString::fromStdWString(path);
        urls << (IsWebAddress(text) ? QUrl(text) : FileUrl(path));
        // The text line uses DisplayPath for a file, while its URL carries the name's bytes
        // through FileUrl; a web address goes into both as it is.
        lines << (IsWebAddress(text) ? text : QString::fromStdWString(DisplayPath(path)));
    }
    data->setUrls(urls);
    data->setText(lines.join(QLatin1Char('\n')));
    return data;
}

}  // namespace vl
