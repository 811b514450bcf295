#pragma once
// The playlist as rows of a table for the desktop layout: number, title, artist, album,
// length, format, file and what lyrics it has (found in the background, the row shown again
// when they are known). It reads the playlist's entries as they are; Refresh takes the new
// row count after the list changed. The playing row is marked; a row whose file is missing
// is greyed, with the reason in its tool tip. Rows are dragged out as their files, and a drop
// (rows of this table, files from elsewhere) is handed to the window to carry out.
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vl {

class LyricsKinds;
class Playlist;

class PlaylistTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The lyrics column came last, so that the kept column states of before stay right.
    enum Column { kNumber, kTitle, kArtist, kAlbum, kLength, kFormat, kFile, kLyrics, kColumnCount };
    // A column's value as a number to sort by (the length in ms, the kind of lyrics).
    static constexpr int kSortRole = Qt::UserRole;

    explicit PlaylistTableModel(Playlist& playlist, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // What a drop asks for: rows of this table moved before the row `before` (the row count:
    // to the end), or files and addresses put there.
    std::function<void(const std::vector<int>& rows, int before)> onMoveRows;
    std::function<void(const std::vector<std::wstring>& paths, int before)> onDropPaths;

    // The list changed (entries added, removed, moved): the rows are read again.
    void Refresh();
    // The playing entry changed: its mark moves.
    void RefreshCurrent();
    // Where the lyrics column learns what lyrics each song has (null: it shows nothing).
    void SetLyricsKinds(LyricsKinds* kinds) { lyricsKinds_ = kinds; }
    // Kinds of lyrics became known (called on any thread): the column shows them.
    void LyricsFound();
    // Why the entry's file cannot be played from where it is (empty: it can, or it is a URL).
    QString MissingReason(int row) const;

private:
    Playlist& playlist_;
    int rows_ = 0;
    int markedRow_ = -1;
    LyricsKinds* lyricsKinds_ = nullptr;
    bool lyricsPending_ = false;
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
