#include "desktop/qt/playlist_table_model.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QPalette>

#include "ui/playlist.h"

namespace vl {

namespace {

const char* const kHeaders[PlaylistTableModel::kColumnCount] = {"#",      "Title",  "Artist", "Album",
                                                                "Length", "Format", "File"};

QString FileName(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'/');
    return QString::fromStdWString(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

QString LengthText(int ms) {
    if (ms <= 0) return QString();
    const int s = ms / 1000;
    return s >= 3600 ? QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'))
                     : QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString FormatText(const std::wstring& path) {
    if (Playlist::IsUrl(path)) return QStringLiteral("Stream");
    const size_t dot = path.find_last_of(L'.');
    const size_t slash = path.find_last_of(L'/');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return QString();
    return QString::fromStdWString(path.substr(dot + 1)).toUpper();
}

}  // namespace

PlaylistTableModel::PlaylistTableModel(Playlist& playlist, QObject* parent)
    : QAbstractTableModel(parent), playlist_(playlist), rows_(playlist.GetEntryCount()) {}

int PlaylistTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int PlaylistTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QString PlaylistTableModel::MissingReason(int row) const {
    const PlaylistEntry* entry = playlist_.GetEntry(row);
    if (!entry || Playlist::IsUrl(entry->path)) return QString();
    auto known = missing_.find(entry->path);
    if (known != missing_.end()) return known->second;
    const QFileInfo file(QString::fromStdWString(entry->path));
    QString reason;
    if (!file.exists()) reason = QStringLiteral("The file is not there any more: %1").arg(file.filePath());
    else if (!file.isReadable()) reason = QStringLiteral("The file cannot be read: %1").arg(file.filePath());
    missing_.emplace(entry->path, reason);
    return reason;
}

QVariant PlaylistTableModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    // The list may have changed since the rows were read; such a row shows nothing until then.
    const PlaylistEntry* entry = row < rows_ ? playlist_.GetEntry(row) : nullptr;
    if (!entry) return QVariant();
    const bool playing = row == playlist_.GetCurrentIndex();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case kNumber: return playing ? QStringLiteral("\u25B6 %1").arg(row + 1) : QString::number(row + 1);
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
        return reason.isEmpty() ? QString::fromStdWString(entry->path) : reason;
    }
    case Qt::FontRole:
        if (playing) {
            QFont bold = QApplication::font();
            bold.setBold(true);
            return bold;
        }
        return QVariant();
    case Qt::ForegroundRole:
        if (!MissingReason(row).isEmpty()) return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == kNumber || index.column() == kLength)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case Qt::AccessibleTextRole:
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
    for (int row : {markedRow_, now})
        if (row >= 0 && row < rows_) emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
    markedRow_ = now;
}

void PlaylistFilter::SetWords(const QString& text) {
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
    for (const QString& word : words_)
        if (!text.contains(word, Qt::CaseInsensitive)) return false;
    return true;
}

}  // namespace vl
