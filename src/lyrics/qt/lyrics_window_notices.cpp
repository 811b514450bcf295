// The lyrics window says what it is doing: notices in the title line for a few seconds (why an
// entry did not play, a folder without audio files, the lyrics mode just chosen), failed rows
// marked in the list, and the playing song in the window's title.
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>

#include "engine/player_engine.h"
#include "lyrics/lyrics_commands.h"
#include "lyrics/qt/lyrics_window.h"
#include "platform/files.h"
#include "platform/screen_profile.h"
#include "settings/player_settings.h"
#include "ui/commands.h"
#include "ui/string_table.h"
#include "ui/qt/skin_info.h"

namespace vl {

namespace {

// Failure and empty-folder notices stay for 4 seconds, and the mode notice for 1.5.
constexpr int kNoticeMs = 4000;
constexpr int kModeNoticeMs = 1500;

// Indexed by showMode from 0 to 4. ShowModeNotice ignores values outside that range.
const char* const kShowModeNames[5] = {"Show Playlist", "Show Playlist and Lyrics", "Show Lyrics",
                                       "Show Lyrics and Comparison", "All"};

QString FileName(const std::wstring& path) { return QString::fromStdWString(BaseName(path)); }

// "Cannot play NAME: why" (what: "Cannot play", "Cannot add").
QString DescribeFailure(const char* what, const std::wstring& path) {
    // An empty path gives an empty text. The checks then run in order: a folder, a missing file, a
    // file whose size cannot be read, and otherwise not an audio file.
    if (path.empty()) return QString();
    const QString name = QString::fromLatin1(what) + QLatin1Char(' ') + FileName(path);
    if (IsDirectory(path)) return QStringLiteral("%1: it is a folder").arg(name);
    if (!FileExists(path)) return QStringLiteral("%1: file not found").arg(name);
    if (GetFileSize(path) < 0) return QStringLiteral("%1: cannot be read").arg(name);
    return QStringLiteral("%1: not an audio file").arg(name);
}

QString DescribeEmptyFolder(const std::wstring& folder, bool subFolders) {
    std::wstring trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == L'/') trimmed.pop_back();
    QString text = QStringLiteral("No audio files in %1/").arg(FileName(trimmed));
    if (!subFolders) text += QStringLiteral(" (Include sub-folders is off)");
    return text;
}

}  // namespace

void LyricsWindow::ShowNotice(const QString& text, int ms) {
    noticeText = text;
    // One timer is created once and reused. A new notice replaces the text and restarts the timer,
    // so only the last notice's duration counts.
    if (!noticeTimer) {
        noticeTimer = new QTimer(this);
        noticeTimer->setSingleShot(true);
        connect(noticeTimer, &QTimer::timeout, this, [this] {
            noticeText.clear();
            InvalidateTitle();
        });
    }
    noticeTimer->start(ms);
    InvalidateTitle();
}

void LyricsWindow::ShowModeNotice() {
    const int mode = GetLyricsSettings()->showMode;
    // A mode outside the table shows no notice.
    if (mode >= 0 && mode < 5) ShowNotice(QString::fromLatin1(kShowModeNames[mode]), kModeNoticeMs);
}

bool LyricsWindow::DrawNotice(QPainter& dc, const QRect& r) {
    // False means there is no notice, so the caller draws its usual title.
    if (noticeText.isEmpty()) return false;
    // The whole notice shows: a long one is drawn in smaller type, down to a readable size.
    QFont font = textFont;
    // The font shrinks one pixel at a time, but not below two thirds of its size or 6 pixels. An
    // 18-pixel font stops at 12. Text still too wide is then elided in the middle.
    const int smallest = std::max(6, font.pixelSize() * 2 / 3);
    while (font.pixelSize() > smallest && QFontMetrics(font).horizontalAdvance(noticeText) > r.width())
        font.setPixelSize(font.pixelSize() - 1);
    dc.save();
    dc.setClipRect(r, Qt::IntersectClip);
    dc.setFont(font);
    dc.setPen(ColorFromRef(skin ? skin->GetColor(kTitleColor) : 0));
    const QString shown = QFontMetrics(font).elidedText(noticeText, Qt::ElideMiddle, r.width());
    dc.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    dc.restore();
    return true;
}

void LyricsWindow::MarkRowFailed(int index, const QString& why) {
    QListWidgetItem* item = listView ? listView->item(index) : nullptr;
    if (!item) return;
    // An empty reason clears the colour and tips. The strike-out font is not cleared here;
    // NoteOpenResult resets the font before calling this.
    if (why.isEmpty()) {
        item->setData(Qt::ForegroundRole, QVariant());
        item->setData(Qt::ToolTipRole, QVariant());
        item->setData(Qt::StatusTipRole, QVariant());
        return;
    }
    // Greyed and struck through, with the reason as its tool tip.
    QFont font = item->font();
    font.setStrikeOut(true);
    item->setFont(font);
    item->setForeground(QColor(128, 128, 128));
    item->setToolTip(why);
    item->setStatusTip(why);
}

void LyricsWindow::NoteOpenResult(int index, bool ok) {
    PlaylistEntry* entry = GetEntry(index);
    if (!entry) return;
    if (ok) {
        if (QListWidgetItem* item = listView ? listView->item(index) : nullptr) {
            // A row with a tool tip was marked failed, so its font and marks are reset once it
            // opens.
            if (!item->toolTip().isEmpty()) {
                item->setFont(listView->font());
                MarkRowFailed(index, QString());
            }
        }
        return;
    }
    // Streams are left unmarked at this point.
    if (IsUrl(entry->path)) return;  // a stream fails later, while it connects
    const QString why = DescribeFailure("Cannot play", entry->path);
    ShowNotice(why, kNoticeMs);
    MarkRowFailed(index, why);
}

void LyricsWindow::NoteEngineError(int index) {
    PlaylistEntry* entry = GetEntry(index);
    if (!entry) return;
    // A stream is named by its full address and a file by its name alone.
    QString text = IsUrl(entry->path) ? QStringLiteral("Cannot play %1").arg(QString::fromStdWString(entry->path))
                                      : QStringLiteral("%1 ended in an error").arg(FileName(entry->path));
    // The engine's reason, where it has one ("connection refused", "404 Not Found").
    const std::wstring why = engine->GetFailure();
    if (!why.empty()) text += QStringLiteral(": ") + QString::fromStdWString(why);
    ShowNotice(text, kNoticeMs);
    MarkRowFailed(index, text);
}

void LyricsWindow::NoteEmptyFolder(const std::wstring& folder) {
    // The notice says sub-folders were searched when either the search setting or the playlist's
    // whole-tree option is on.
    const bool subFolders = settings->searchSubFolders != 0 || GetPlaylist().GetOptions().wholeFolderTree;
    ShowNotice(DescribeEmptyFolder(folder, subFolders), kNoticeMs);
}

void LyricsWindow::NoteNotAdded(const std::wstring& path) {
    ShowNotice(DescribeFailure("Cannot add", path), kNoticeMs);
}

void LyricsWindow::UpdateWindowTitle() {
    const QString product = QString::fromWCharArray(GetString(IDS_PRODUCT_NAME));
    PlaylistEntry* entry = GetEntry(GetCurrentIndex());
    const int state = engine->GetState();
    // The title shows only the product name unless an entry is playing or paused.
    if (!entry || (state != kPlaying && state != kPaused)) {
        setWindowTitle(product);
        return;
    }
    QString song;
    // A stream's song on air takes precedence over the entry's tags.
    const std::optional<StreamSong> onAir = PlayingStreamSong();
    const QString title = QString::fromStdWString(onAir ? onAir->title : entry->tags.title).trimmed();
    const QString artist = QString::fromStdWString(onAir ? onAir->artist : entry->tags.artist).trimmed();
    if (!title.isEmpty()) {
        // For example, title "Rain" and artist "Duo" give "Rain – Duo — " followed by the product
        // name. With no title, the entry's display title is used, and if that is empty too, the
        // product name stands alone.
        song = artist.isEmpty() ? title : title + QStringLiteral(" \u2013 ") + artist;
    } else {
        std::wstring shown;
        GetEntryTitle(GetCurrentIndex(), shown);
        song = QString::fromStdWString(shown);
    }
    setWindowTitle(song.isEmpty() ? product : song + QStringLiteral(" \u2014 ") + product);
}

}  // namespace vl
