/*
 * Presents the Playlist to a table view, one row per entry and eight fixed columns. rows_ is a
 * snapshot of the entry count, taken at construction and at Refresh, so the view sees a longer or
 * shorter list only after Refresh; data() still reads each entry live. The lyrics column asks
 * lyricsKinds_, when set, per visible row, and LyricsFound merges a burst of answers into one
 * repaint. Drags out of the table carry row numbers tagged with this model's address, so
 * dropMimeData can send its own rows to onMoveRows and anything else to onDropPaths.
 * PlaylistFilter narrows the rows to those holding every typed word.
 */
#include "desktop/qt/playlist_table_model.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <unistd.h>

#include <algorithm>

#include "lyrics/lyrics_kind.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/qt/mime_paths.h"
#include "ui/playlist.h"

namespace vl {

namespace {

const char* const kHeaders[PlaylistTableModel::kColumnCount] = {"#",      "Title",  "Artist", "Album",
                                                                "Length", "Format", "File",   "Lyrics"};

// A small mark per kind of lyrics: a filled dot for lines with times, a dot in a ring for words
// with times, a ring for lines without.
QPixmap DrawLyricsMark(LyricsKind kind, const QColor& colour) {
    // The pixmap is 32 by 32 pixels at a pixel ratio of 2, which makes a 16 by 16 logical mark;
    // the 10-unit ring at (3,3) fits inside it with room for the 1.5 pen.
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.5));
    // Only kSynced is filled. kWords adds a 4-unit dot centred at (8,8), the same centre as the
    // ring. Any other kind stays an empty ring.
    p.setBrush(kind == LyricsKind::kSynced ? QBrush(colour) : Qt::NoBrush);
    p.drawEllipse(QRectF(3, 3, 10, 10));
    if (kind == LyricsKind::kWords) {
        p.setBrush(colour);
        p.drawEllipse(QRectF(6, 6, 4, 4));
    }
    return pixmap;
}

// In the palette's accent colour; on a selected row, whose background is that colour, in the
// colour of the selected text.
QIcon LyricsIcon(LyricsKind kind) {
    if (kind == LyricsKind::kNone) return QIcon();
    // The cache holds one icon per kind, indexed by the enum's value, so every kind that reaches
    // here must have a value below 4. The cache is static and shared by every model.
    static QIcon made[4];
    static QColor madeIn, madeOn;
    const QPalette palette = QApplication::palette();
    const QColor colour = palette.color(QPalette::Highlight), selected = palette.color(QPalette::HighlightedText);
    // A palette change, such as a theme switch, empties the cache so the marks are drawn again in
    // the new colours.
    if (colour != madeIn || selected != madeOn) {
        for (QIcon& icon : made) icon = QIcon();
        madeIn = colour;
        madeOn = selected;
    }
    QIcon& icon = made[static_cast<int>(kind)];
    if (icon.isNull()) {
        // The Selected pixmap lets a highlighted row draw the mark in HighlightedText, so it stays
        // visible on the accent background.
        icon.addPixmap(DrawLyricsMark(kind, colour), QIcon::Normal);
        icon.addPixmap(DrawLyricsMark(kind, selected), QIcon::Selected);
    }
    return icon;
}

QString FileName(const std::wstring& path) { return QString::fromStdWString(DisplayPath(BaseName(path))); }

// An unknown length (0 or less) shows as empty. For example, 3725000 ms gives s = 3725, which
// shows as "1:02:05", and 65000 ms shows as "1:05".
QString LengthText(int ms) {
    if (ms <= 0) return QString();
    const int s = ms / 1000;
    return s >= 3600 ? QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'))
                     : QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// A dot before the last '/' lies in a folder name, so "/a.b/c" gets no format while "x/song.flac"
// gives "FLAC"; streams always read "Stream".
QString FormatText(const std::wstring& path) {
    if (Playlist::IsUrl(path)) return QStringLiteral("Stream");
    const size_t dot = path.find_last_of(L'.');
    const size_t slash = path.find_last_of(L'/');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return QString();
    return QString::fromStdWString(path.substr(dot + 1)).toUpper();
}

// The rows a drag from a table carries, with the table they come from: "model-address row row ...".
const char kRowsType[] = "application/x-versolune-rows";

}  // namespace

PlaylistTableModel::PlaylistTableModel(Playlist& playlist, QObject* parent)
    : QAbstractTableModel(parent), playlist_(playlist), rows_(playlist.GetEntryCount()) {}

int PlaylistTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int PlaylistTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

// missing_ caches each path's answer, including the empty one for a readable file, so the file
// system is asked once per path until Refresh clears it. Addresses are never checked.
QString PlaylistTableModel::MissingReason(int row) const {
    const PlaylistEntry* entry = playlist_.GetEntry(row);
    if (!entry || Playlist::IsUrl(entry->path)) return QString();
    auto known = missing_.find(entry->path);
    if (known != missing_.end()) return known->second;
    // Asked of the file system by the path's own bytes (a name need not be UTF-8).
    const std::string native = NativePath(entry->path);
    const QString shown = QString::fromStdWString(DisplayPath(entry->path));
    QString reason;
    // Existence is tested before readability, so an absent file reports "not there" rather than
    // "cannot be read".
    if (access(native.c_str(), F_OK) != 0) reason = QStringLiteral("The file is not there any more: %1").arg(shown);
    else if (access(native.c_str(), R_OK) != 0) reason = QStringLiteral("The file cannot be read: %1").arg(shown);
    missing_.emplace(entry->path, reason);
    return reason;
}

QVariant PlaylistTableModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    // The list may have changed since the rows were read; such a row shows nothing until then.
    const PlaylistEntry* entry = row < rows_ ? playlist_.GetEntry(row) : nullptr;
    if (!entry) return QVariant();
    const bool playing = row == playlist_.GetCurrentIndex();
    // The lyrics column is answered before the role switch because its display, decoration and
    // sort values all come from the same kind lookup.
    if (index.column() == kLyrics && (role == Qt::DisplayRole || role == Qt::DecorationRole || role == kSortRole)) {
        // Asked only for the rows in view: a long list is looked through as it is scrolled.
        const std::optional<LyricsKind> kind =
            lyricsKinds_ && !Playlist::IsUrl(entry->path) ? lyricsKinds_->Of(entry->path, entry->tags) : std::nullopt;
        // A kind not known yet, and any stream, sorts as -1 and so comes before every known kind
        // in ascending order.
        if (role == kSortRole) return kind ? static_cast<int>(*kind) : -1;
        // A missing kind while lookups run means the answer is still to come, which shows as "…";
        // streams, and a model without lyricsKinds_, show nothing.
        if (!kind) return role == Qt::DisplayRole ? QVariant(lyricsKinds_ && !Playlist::IsUrl(entry->path) ? QStringLiteral("…") : QString()) : QVariant();
        if (role == Qt::DecorationRole) return LyricsIcon(*kind);
        return QString::fromLatin1(LyricsKindName(*kind));
    }
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        // Numbers are one-based, and the playing row is prefixed with a play triangle; row 0
        // playing reads "▶ 1".
        case kNumber: return playing ? QStringLiteral("\u25B6 %1").arg(row + 1) : QString::number(row + 1);
        // The title falls back from the tag's title to the entry's own title and then to the file
        // name.
        case kTitle: {
            if (!entry->tags.title.empty()) return QString::fromStdWString(entry->tags.title);
            if (!entry->title.empty()) return QString::fromStdWString(entry->title);
            return FileName(entry->path);
        }
        case kArtist: return QString::fromStdWString(entry->tags.artist);
        case kAlbum: return QString::fromStdWString(entry->tags.album);
        case kLength: return LengthText(entry->trackInfo.duration);
        case kFormat: return FormatText(entry->path);
        case kFile: return FileName(entry->path);
        default: return QVariant();
        }
    case Qt::ToolTipRole: {
        const QString reason = MissingReason(row);
        return reason.isEmpty() ? QString::fromStdWString(DisplayPath(entry->path)) : reason;
    }
    case Qt::FontRole:
        if (playing) {
            QFont bold = QApplication::font();
            bold.setBold(true);
            return bold;
        }
        return QVariant();
    case Qt::ForegroundRole:
        // Files that are absent or unreadable draw in the palette's disabled text colour, for
        // every column of their row.
        if (!MissingReason(row).isEmpty()) return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == kNumber || index.column() == kLength)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case kSortRole:
        // The length sorts by its raw milliseconds, so "10:00" comes after "9:59" rather than
        // before it as text would.
        return index.column() == kLength ? QVariant(entry->trackInfo.duration) : QVariant();
    case Qt::AccessibleTextRole:
        // A screen reader hears the playing row as "Playing: " and its title, taken from the title
        // column's display value.
        return playing ? QStringLiteral("Playing: ") + data(index.siblingAtColumn(kTitle), Qt::DisplayRole).toString()
                       : QVariant();
    default: return QVariant();
    }
}

QVariant PlaylistTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return QString::fromLatin1(kHeaders[section]);
    return QVariant();
}

Qt::ItemFlags PlaylistTableModel::flags(const QModelIndex& index) const {
    // Drops go between rows, never onto one.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

QStringList PlaylistTableModel::mimeTypes() const {
    return {QString::fromLatin1(kRowsType), QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

QMimeData* PlaylistTableModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.row() < rows_) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::wstring> paths;
    // The first mark is this model's address, which lets dropMimeData tell its own drags from
    // another table's.
    QStringList marks{QString::number(reinterpret_cast<quintptr>(this))};
    for (int row : rows) {
        if (const PlaylistEntry* entry = playlist_.GetEntry(row)) paths.push_back(entry->path);
        // Every row number is recorded, while a row whose entry is gone adds no path.
        marks << QString::number(row);
    }
    QMimeData* data = MimeForPaths(paths);
    data->setData(QString::fromLatin1(kRowsType), marks.join(QLatin1Char(' ')).toLatin1());
    return data;
}

bool PlaylistTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                      const QModelIndex& parent) {
    if (!data || action == Qt::IgnoreAction) return false;
    // The target row is the view's row when it lies in 0..rows_, otherwise the row dropped onto,
    // otherwise the end. With 5 rows, a drop below the last row gives row -1 and no parent, so
    // before = 5.
    const int before = row >= 0 && row <= rows_ ? row : parent.isValid() ? parent.row() : rows_;
    const QStringList marks = QString::fromLatin1(data->data(QString::fromLatin1(kRowsType))).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!marks.isEmpty() && marks.front() == QString::number(reinterpret_cast<quintptr>(this))) {
        std::vector<int> rows;
        // The row numbers after the address are handed to onMoveRows as they were dragged, in
        // sorted order.
        for (qsizetype i = 1; i < marks.size(); ++i) rows.push_back(marks[i].toInt());
        if (onMoveRows) onMoveRows(rows, before);
        // The move is done here: the view must not remove the dragged rows as well.
        return false;
    }
    // Drops from elsewhere, such as another table or a file manager, are turned into paths and
    // handed to onDropPaths, which does the insertion.
    const std::vector<std::wstring> paths = PathsFromMime(*data);
    if (paths.empty() || !onDropPaths) return false;
    onDropPaths(paths, before);
    return false;
}

void PlaylistTableModel::LyricsFound() {
    // Many kinds come at once: the column is shown again once for them.
    QMetaObject::invokeMethod(this, [this] {
        if (lyricsPending_) return;
        lyricsPending_ = true;
        QMetaObject::invokeMethod(this, [this] {
            lyricsPending_ = false;
            // The guard keeps an empty list from building index(-1, …).
            if (rows_ > 0) emit dataChanged(index(0, kLyrics), index(rows_ - 1, kLyrics), {Qt::DisplayRole, Qt::DecorationRole});
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

// A reset re-reads the count and the playing row and forgets every file check, so moved or
// restored files are looked at again.
void PlaylistTableModel::Refresh() {
    beginResetModel();
    rows_ = playlist_.GetEntryCount();
    markedRow_ = playlist_.GetCurrentIndex();
    missing_.clear();
    endResetModel();
}

void PlaylistTableModel::RefreshCurrent() {
    const int now = playlist_.GetCurrentIndex();
    if (now == markedRow_) return;
    // Only the previous and the new playing rows repaint, across all columns, for the marker and
    // the bold font. A row of -1 or one past rows_ is skipped.
    for (int row : {markedRow_, now})
        if (row >= 0 && row < rows_) emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
    markedRow_ = now;
}

void PlaylistFilter::SetWords(const QString& text) {
    // Words are split on spaces; an empty or all-space text gives no words, which lets every row
    // through.
    words_ = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    invalidateFilter();
}

bool PlaylistFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (words_.isEmpty()) return true;
    const QAbstractItemModel* model = sourceModel();
    QString text;
    for (int column : {PlaylistTableModel::kTitle, PlaylistTableModel::kArtist, PlaylistTableModel::kAlbum,
                       PlaylistTableModel::kFile})
        text += model->index(sourceRow, column).data().toString() + QLatin1Char('\n');
    // Every word must occur, ignoring case, somewhere in the four columns. "beat abbey" matches a
    // row whose artist is "The Beatles" and whose album is "Abbey Road".
    for (const QString& word : words_)
        if (!text.contains(word, Qt::CaseInsensitive)) return false;
    return true;
}

}  // namespace vl
