#pragma once
// The playlist as rows of a table for the desktop layout: number, title, artist, album,
// length, format and file. It reads the playlist's entries as they are; Refresh takes the new
// row count after the list changed. The playing row is marked; a row whose file is missing
// is greyed, with the reason in its tool tip.
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <string>
#include <unordered_map>

namespace vl {

class Playlist;

class PlaylistTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kNumber, kTitle, kArtist, kAlbum, kLength, kFormat, kFile, kColumnCount };

    explicit PlaylistTableModel(Playlist& playlist, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The list changed (entries added, removed, moved): the rows are read again.
    void Refresh();
    // The playing entry changed: its mark moves.
    void RefreshCurrent();
    // Why the entry's file cannot be played from where it is (empty: it can, or it is a URL).
    QString MissingReason(int row) const;

private:
    Playlist& playlist_;
    int rows_ = 0;
    int markedRow_ = -1;
    mutable std::unordered_map<std::wstring, QString> missing_;  // path -> reason, per refresh
};

// The filter field's view of the table: the rows whose title, artist, album or file name hold
// every word typed, in any case.
class PlaylistFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetWords(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QStringList words_;
};

}  // namespace vl
