/*
 * Shows a non-modal dialog that searches for a playlist entry's lyrics and downloads a chosen hit.
 * OpenFor copies the entry and fills the singer and title fields. Search and Download each fill a
 * Job, and StartJob runs it on worker_, whose thread posts FinishJob back to the dialog to list
 * hits or report the outcome. job_ names the job whose result is still wanted: CancelRequest stops
 * and joins the worker, then drops job_, so a late FinishJob is ignored. The controls above the
 * list are placed by hand in LayOut whenever the client area resizes. Closing only hides the
 * dialog, and first reloads the window's lyrics if this entry is the one playing and something was
 * downloaded.
 */
#include "lyrics/qt/lyrics_search_dialog.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "lyrics/lyrics_lookup.h"
#include "lyrics/lyrics_save_place.h"
#include "lyrics/lyrics_settings.h"
#include "lyrics/lyrics_sources.h"
#include "platform/screen_profile.h"
#include "settings/qt/dialog_conventions.h"
#include "settings/qt/settings_dialogs_qt.h"
#include "ui/qt/player_window.h"
#include "ui/string_table.h"

namespace vl {

namespace {

// FinishJob copies at most kSearchUrlChars - 1 characters into searchUrl and then writes the
// terminator.
constexpr size_t kSearchUrlChars = 1024;  // the buffer, terminator included
// Both edits are capped at this length, and Search cuts the text to it again.
constexpr int kMaxEditChars = 511;

QString Text(int id) { return QString::fromWCharArray(GetString(id)); }

// Text grows with the screen's resolution, like every other length of the dialogs.
void UseScaledFont(QWidget& widget) {
    QFont font = widget.font();
    // A pixel size scaled from 12 base pixels.
    font.setPixelSize(ScaleY(12));
    widget.setFont(font);
}

// Return in an edit means Search only.
QPushButton* MakeButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// Base pixels at 96 dpi of the client area below the title.
constexpr int kMargin = 4;
constexpr int kDesktopMargin = 6;  // the desktop layout's dialogs keep their controls this far in
constexpr int kRowHeight = 22;
// The step between the two edit rows is 4 base pixels more than a row's height, leaving that gap.
constexpr int kRowStep = 26;
constexpr int kLabelWidth = 48;
constexpr int kButtonWidth = 64;
constexpr int kSingerColumn = 58;
constexpr int kSongColumnLess = 67;
constexpr int kAlbumColumn = 48;
constexpr int kLengthColumn = 32;
constexpr int kKindColumn = 44;
constexpr int kMinSongColumn = 40;
constexpr int kPreviewLines = 4;

// Rounds to the nearest second, e.g. 185.6 gives 186 and "3:06". A zero or negative length gives
// empty text.
QString LengthText(double seconds) {
    if (seconds <= 0) return QString();
    int s = static_cast<int>(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// kNoConnection, and any value the switch does not name, falls through to the no-connection
// message.
int MessageOf(LyricsOutcome outcome) {
    switch (outcome) {
    case LyricsOutcome::kOk: return IDS_LYRICS_DOWNLOADED;
    case LyricsOutcome::kNoHits: return IDS_LYRICS_NO_HITS;
    case LyricsOutcome::kCannotStore: return IDS_LYRICS_CREATE_ERROR;
    case LyricsOutcome::kNoConnection: break;
    }
    return IDS_LYRICS_NO_CONNECTION;
}

// A hit without a record is a file address and is shown as "LRC". Otherwise synced text wins over
// plain, and a hit with neither is instrumental or none.
QString KindText(const LyricsHit& hit) {
    if (!hit.record) return QStringLiteral("LRC");
    if (!hit.synced.empty()) return QStringLiteral("Synced");
    if (!hit.plain.empty()) return QStringLiteral("Plain");
    return hit.instrumental ? QStringLiteral("Instrumental") : QStringLiteral("None");
}

}  // namespace

// Passed from the dialog's thread to the worker. The worker fills the result fields, and the
// dialog reads them only in FinishJob after joining. download picks the branch: the search inputs
// are used when it is false, and the hit, targets, path and place when it is true.
struct LyricsSearchDialog::Job {
    Job(std::vector<LyricsProviderEntry> providers, LyricsAccount account)
        : lookup(std::move(providers), std::move(account)) {}
    bool download = false;
    LyricsLookup lookup;
    // Starts as the dialog's search address and comes back as the lookup's kept address.
    std::wstring searchUrl;  // in and out
    std::wstring singer, title;
    double seconds = -1.0;  // the entry's length, to list the nearest versions first
    LyricsHit hit;
    std::vector<std::wstring> targets;
    std::wstring musicPath;
    LyricsSavePlace place = LyricsSavePlace::kFile;
    std::wstring stored;
    std::vector<LyricsHit> hits;
    std::string error;
    LyricsOutcome result = LyricsOutcome::kOk;
};

// The edits, buttons, list and preview on client_ have no layout and are placed by LayOut. Only
// the bottom row uses a layout.
LyricsSearchDialog::LyricsSearchDialog(PlayerWindow* window)
    : QDialog(window ? window->GetHandle() : nullptr), owner(window) {
    setObjectName(QStringLiteral("lyricsSearch"));
    setWindowTitle(QStringLiteral("Search Lyrics"));
    setModal(false);
    UseScaledFont(*this);

    const bool desktop = DesktopDialogs();
    const int margin = desktop ? kDesktopMargin : kMargin;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, ScaleY(margin));
    layout->setSpacing(ScaleY(2));
    AddTitleRow(*this, *layout, QStringLiteral("Search Lyrics"))->setContentsMargins(ScaleX(kMargin), ScaleY(2), 0, 0);
    // On the desktop the window's title names the dialog.
    if (desktop) findChild<QLabel*>(QStringLiteral("title"))->hide();

    client_ = new QWidget(this);
    client_->installEventFilter(this);
    layout->addWidget(client_, 1);
    singerLabel_ = new QLabel(QStringLiteral("Singer:"), client_);
    titleLabel_ = new QLabel(QStringLiteral("Title:"), client_);
    singer_ = new QLineEdit(client_);
    singer_->setObjectName(QStringLiteral("singer"));
    singer_->setMaxLength(kMaxEditChars);
    title_ = new QLineEdit(client_);
    title_->setObjectName(QStringLiteral("title"));
    title_->setMaxLength(kMaxEditChars);
    search_ = MakeButton(QStringLiteral("Search"), QStringLiteral("search"), client_);
    search_->setDefault(true);
    download_ = MakeButton(QStringLiteral("Download"), QStringLiteral("download"), client_);
    list = new QTreeWidget(client_);
    list->setObjectName(QStringLiteral("results"));
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Columns are 0 singer, 1 song, 2 album, 3 length and 4 kind. Column 1's width is set in
    // LayOut.
    list->setHeaderLabels({Text(IDS_LYRICS_SINGER), Text(IDS_LYRICS_SONG_NAME), QStringLiteral("Album"),
                           QStringLiteral("Length"), QStringLiteral("Lyrics")});
    list->header()->setStretchLastSection(false);
    list->setColumnWidth(0, ScaleX(kSingerColumn));
    list->setColumnWidth(2, ScaleX(kAlbumColumn));
    list->setColumnWidth(3, ScaleX(kLengthColumn));
    list->setColumnWidth(4, ScaleX(kKindColumn));
    // The desktop's font is wider than the device's: no column name is cut.
    if (DesktopDialogs())
        for (int c : {0, 2, 3, 4}) list->setColumnWidth(c, std::max(list->columnWidth(c), list->header()->sectionSizeHint(c)));
    preview_ = new QLabel(client_);
    preview_->setObjectName(QStringLiteral("Preview"));
    preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview_->setTextFormat(Qt::PlainText);
    preview_->setFrameShape(QFrame::StyledPanel);
    // The preview follows the current row, whether it is moved by mouse, by keys or by FinishJob.
    connect(list, &QTreeWidget::currentItemChanged, this, [this] { ShowPreview(); });

    // Below the list: the account, the busy state with Cancel, and Done.
    auto* row = new QHBoxLayout();
    row->setContentsMargins(ScaleX(margin), 0, ScaleX(margin), 0);
    account_ = MakeButton(QStringLiteral("Account..."), QStringLiteral("Account"), this);
    busy_ = new QLabel(this);
    busy_->setObjectName(QStringLiteral("Busy"));
    cancel_ = MakeButton(QStringLiteral("Cancel"), QStringLiteral("cancel"), this);
    done_ = MakeButton(QStringLiteral("Done"), QStringLiteral("done"), this);
    for (QPushButton* button : {account_, cancel_, done_}) {
        // The desktop's font is wider than the device's: a button is as wide as its text needs.
        if (desktop) button->setMinimumWidth(ScaleX(kButtonWidth));
        else button->setFixedWidth(ScaleX(kButtonWidth));
    }
    row->addWidget(account_);
    row->addWidget(busy_, 1);
    row->addWidget(cancel_);
    row->addWidget(done_);
    layout->addLayout(row);
    // Starts idle: Cancel hidden, Account shown, Search and Download enabled.
    SetBusy(false, QString());

    connect(search_, &QPushButton::clicked, this, &LyricsSearchDialog::Search);
    connect(download_, &QPushButton::clicked, this, &LyricsSearchDialog::Download);
    connect(account_, &QPushButton::clicked, this, &LyricsSearchDialog::EditAccount);
    connect(cancel_, &QPushButton::clicked, this, &LyricsSearchDialog::CancelRequest);
    connect(done_, &QPushButton::clicked, this, &LyricsSearchDialog::CloseDialog);
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { Download(); });

    SetDesktopSize(*this, QSize(640, 480));
    InitFullScreenDialog(*this, window ? window->GetHandle() : nullptr);
}

// The worker's task uses this, so a running job is cancelled and joined before the dialog goes
// away.
LyricsSearchDialog::~LyricsSearchDialog() { CancelRequest(); }

bool LyricsSearchDialog::eventFilter(QObject* watched, QEvent* event) {
    // Every resize of the client area lays its controls out again at the new size.
    if (watched == client_ && event->type() == QEvent::Resize) LayOut(client_->width(), client_->height());
    return QDialog::eventFilter(watched, event);
}

// For example, off the desktop at scale 1 with w = 400: buttonLeft = 400 - 64 - 2 = 334, editLeft
// = 4 + 48 = 52 and editWidth = 334 - 4 - 52 = 278. listTop = 4 + 2 * 26 = 56, and the song column
// is 400 - 67 - (48 + 32 + 44) = 209.
void LyricsSearchDialog::LayOut(int w, int h) {
    const bool desktop = DesktopDialogs();
    int left = ScaleX(desktop ? kDesktopMargin : kMargin), top = ScaleY(kMargin);
    int rowHeight = ScaleY(kRowHeight), step = ScaleY(kRowStep);
    int buttonWidth = ScaleX(kButtonWidth);
    // On the desktop the buttons take the width their text needs and keep off the edge as
    // the controls on the left do.
    if (desktop) buttonWidth = std::max({buttonWidth, search_->sizeHint().width(), download_->sizeHint().width()});
    int buttonLeft = w - buttonWidth - (desktop ? left : ScaleX(2));
    search_->setGeometry(buttonLeft, top, buttonWidth, rowHeight);
    download_->setGeometry(buttonLeft, top + step, buttonWidth, rowHeight);
    int editLeft = left + ScaleX(kLabelWidth);
    int editWidth = buttonLeft - ScaleX(4) - editLeft;
    singerLabel_->setGeometry(left, top, ScaleX(kLabelWidth), rowHeight);
    titleLabel_->setGeometry(left, top + step, ScaleX(kLabelWidth), rowHeight);
    singer_->setGeometry(editLeft, top, editWidth, rowHeight);
    title_->setGeometry(editLeft, top + step, editWidth, rowHeight);
    int listTop = top + 2 * step;
    // The preview of the chosen hit takes the lines below the list.
    int previewHeight = preview_->fontMetrics().lineSpacing() * kPreviewLines + ScaleY(6);
    // The side margin also serves as the space left below the preview.
    int listHeight = h - listTop - left - previewHeight - ScaleY(2);
    list->setGeometry(left, listTop, w - 2 * left, listHeight);
    preview_->setGeometry(left, listTop + listHeight + ScaleY(2), w - 2 * left, previewHeight);
    // The song name takes what the other columns leave, so that all five show.
    int others = ScaleX(kAlbumColumn) + ScaleX(kLengthColumn) + ScaleX(kKindColumn);
    int song = w - ScaleX(kSongColumnLess) - others;
    if (desktop) {
        // The other columns are as wide as their titles: the song takes what is left inside
        // the list's frame and its scroll bar.
        song = list->width() - 2 * list->frameWidth() - list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
        for (int c : {0, 2, 3, 4}) song -= list->columnWidth(c);
    }
    list->setColumnWidth(1, std::max(ScaleX(kMinSongColumn), song));
}

// The list is kept when the same file is opened again and cleared for another file. The entry is
// copied, so later playlist changes do not reach it. Without a given address buffer, the dialog's
// own is used. downloaded is reset so CloseDialog reloads only after a download in this opening.
void LyricsSearchDialog::OpenFor(const PlaylistEntry* forEntry, int index, wchar_t* url) {
    if (!forEntry) return;
    if (!entry || entry->path != forEntry->path) ClearList();
    entry = std::make_unique<PlaylistEntry>(*forEntry);
    entryIndex = index;
    searchUrl = url ? url : ownSearchUrl_;
    downloaded = 0;
    std::wstring playlistTitle = entry->title;
    // An entry without its own title asks the playlist for the title it shows.
    if (playlistTitle.empty() && owner) owner->Core().playlist.GetEntryTitle(index, playlistTitle);
    LyricsQuery query = QueryForEntry(*entry, playlistTitle);
    title_->setText(QString::fromStdWString(query.title));
    singer_->setText(QString::fromStdWString(query.singer));
    OpenOverTopDialog(*this, owner ? owner->GetHandle() : nullptr);
}

void LyricsSearchDialog::SetQuery(const std::wstring& singer, const std::wstring& title) {
    singer_->setText(QString::fromStdWString(singer));
    title_->setText(QString::fromStdWString(title));
}

void LyricsSearchDialog::ClearList() {
    list->clear();
    hits_.clear();
    preview_->clear();
}

void LyricsSearchDialog::ShowPreview() {
    QTreeWidgetItem* row = list->currentItem();
    int index = row ? row->data(0, Qt::UserRole + 1).toInt() : -1;
    // The preview is cleared when there is no current row or its index no longer fits hits_.
    if (index < 0 || index >= static_cast<int>(hits_.size())) return preview_->clear();
    const LyricsHit& hit = hits_[index];
    QString text;
    if (!hit.record) text = QString::fromStdWString(hit.address);
    else if (!hit.synced.empty() || !hit.plain.empty())
        text = QString::fromStdString(!hit.synced.empty() ? hit.synced : hit.plain).trimmed();
    else text = QString::fromStdWString(kInstrumentalLine);
    // Only the first kPreviewLines lines (sections 0 to 3) are shown: the address for a file hit,
    // else the synced text before the plain, else the instrumental line.
    preview_->setText(text.section(QLatin1Char('\n'), 0, kPreviewLines - 1));
}

void LyricsSearchDialog::Search() {
    // There is nothing to search with without an address buffer. The title is required and the
    // singer may be empty.
    if (IsBusy() || !searchUrl) return;
    std::wstring title = title_->text().left(kMaxEditChars).toStdWString();
    if (title.empty()) {
        ShowMessage(IDS_LYRICS_NO_TITLE);
        return;
    }
    ClearList();
    LyricsAccount account;
    LoadLyricsAccount(account);
    auto job = std::make_shared<Job>(LoadLyricsProviders(), account);
    job->searchUrl = searchUrl;
    job->title = title;
    job->singer = singer_->text().left(kMaxEditChars).toStdWString();
    // Duration in milliseconds to seconds, e.g. 215000 gives 215.0. With no known duration the job
    // keeps -1.
    if (entry && entry->trackInfo.duration > 0) job->seconds = entry->trackInfo.duration / 1000.0;
    StartJob(job, QStringLiteral("Searching..."));
}

void LyricsSearchDialog::Download() {
    // The first selected row from the top is used, not the current item. The stored index is
    // checked because the rows may not match hits_ any more.
    if (IsBusy() || !entry) return;
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < list->topLevelItemCount() && !row; ++i)
        if (list->topLevelItem(i)->isSelected()) row = list->topLevelItem(i);
    if (!row) return;
    int index = row->data(0, Qt::UserRole + 1).toInt();
    if (index < 0 || index >= static_cast<int>(hits_.size())) return;
    LyricsAccount account;
    LoadLyricsAccount(account);
    auto job = std::make_shared<Job>(LoadLyricsProviders(), account);
    job->download = true;
    // The hit and the targets are copied into the job on this thread, so the worker never reads
    // hits_ or the entry.
    job->hit = hits_[index];
    job->targets = LyricsDownloadTargets(entry->path, entry->tags, LyricsFolderSetting());
    job->musicPath = entry->path;
    job->place = LoadLyricsSavePlace();
    StartJob(job, QStringLiteral("Downloading..."));
}

// The task holds its own reference to the job, so the job outlives job_ being reset by a cancel.
// The outcome goes back through a queued call, so FinishJob runs on the dialog's thread. If the
// worker cannot start, the busy state is undone and no-connection is reported.
void LyricsSearchDialog::StartJob(std::shared_ptr<Job> job, const QString& busyText) {
    job->lookup.SetTimeouts(timeouts_);
    job_ = job;
    SetBusy(true, busyText);
    bool started = worker_.Start([this, job] {
        if (job->download) {
            // Nothing is fetched that could not be stored.
            std::string bytes;
            if (!CanStoreLyricFile(job->targets)) job->result = LyricsOutcome::kCannotStore;
            else job->result = job->lookup.Fetch(job->hit, bytes);
            if (job->result == LyricsOutcome::kOk)
                job->result = StoreFoundLyrics(bytes, job->musicPath, job->targets, job->place, &job->stored, &job->error);
        } else {
            job->lookup.SetKeptAddress(job->searchUrl);
            job->result = job->lookup.Search(job->singer, job->title, job->hits);
            // Hits are ordered by how near their length is to the entry's. -1 is passed when the
            // length is unknown.
            OrderByLength(job->hits, job->seconds);
            job->searchUrl = job->lookup.KeptAddress();
        }
        QMetaObject::invokeMethod(this, [this, job] { FinishJob(job); }, Qt::QueuedConnection);
    });
    if (!started) {
        job_.reset();
        SetBusy(false, QString());
        ShowMessage(IDS_LYRICS_NO_CONNECTION);
    }
}

void LyricsSearchDialog::FinishJob(const std::shared_ptr<Job>& job) {
    if (job != job_) return;  // cancelled meanwhile
    // The worker has just posted this call as its last step, so joining only waits for it to
    // return.
    worker_.Join();
    job_.reset();
    SetBusy(false, QString());
    // A cancelled lookup ends silently.
    if (job->lookup.IsCancelled()) return;
    if (job->download) {
        if (job->result != LyricsOutcome::kOk) return ShowMessage(MessageOf(job->result));
        downloaded = 1;
        // Stored away from the music when its folder could not be written: say where.
        QString where;
        // A stored path equal to the music file means the lyrics went into the tags. One other
        // than the first target means they were saved elsewhere, so the message names that path.
        if (job->stored == job->musicPath)
            where = QStringLiteral("\nSaved into the song's tags");
        else if (job->stored != job->targets[0])
            where = QStringLiteral("\nSaved in the lyrics folder as %1").arg(QString::fromStdWString(job->stored));
        if (!job->error.empty()) where += QStringLiteral("\n") + QString::fromStdString(job->error);
        ShowMessage(IDS_LYRICS_DOWNLOADED, where);
        return;
    }
    // The address the lookup kept is written back into the shared buffer for the next search.
    std::wcsncpy(searchUrl, job->searchUrl.c_str(), kSearchUrlChars - 1);
    searchUrl[kSearchUrlChars - 1] = 0;
    hits_ = job->hits;
    for (size_t i = 0; i < hits_.size(); ++i) {
        const LyricsHit& hit = hits_[i];
        auto* row = new QTreeWidgetItem(list, {QString::fromStdWString(hit.singer), QString::fromStdWString(hit.song),
                                               QString::fromStdWString(hit.album), LengthText(hit.seconds),
                                               KindText(hit)});
        // UserRole holds the hit's address, and UserRole + 1 holds its index into hits_, which
        // ShowPreview and Download read.
        row->setData(0, Qt::UserRole, QString::fromStdWString(hit.address));
        row->setData(0, Qt::UserRole + 1, static_cast<int>(i));
    }
    // The first hit is made current and selected so Download works at once. An empty list reports
    // the outcome instead, e.g. no hits.
    if (list->topLevelItemCount() > 0) {
        list->setCurrentItem(list->topLevelItem(0));
        list->topLevelItem(0)->setSelected(true);
        list->setFocus();
    } else {
        ShowMessage(MessageOf(job->result));
    }
}

// Cancel asks the lookup to stop, and Join blocks until the worker returns. Resetting job_ makes
// any FinishJob already posted see a different job and do nothing.
void LyricsSearchDialog::CancelRequest() {
    if (!job_) return;
    job_->lookup.Cancel();
    worker_.Join();
    job_.reset();
    SetBusy(false, QString());
}

// Cancel and Account swap places while busy, and both actions are disabled until the job ends.
void LyricsSearchDialog::SetBusy(bool busy, const QString& text) {
    busy_->setText(text);
    cancel_->setVisible(busy);
    account_->setVisible(!busy);
    search_->setEnabled(!busy);
    download_->setEnabled(!busy);
}

// Blocks in its own event loop until Ok is pressed.
void LyricsSearchDialog::ShowMessage(int id, const QString& more) {
    QMessageBox box(QMessageBox::NoIcon, Text(IDS_LYRICS_CAPTION), Text(id) + more, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("LyricsMessage"));
    UseScaledFont(box);
    box.exec();
}

// The dialog is hidden, not deleted, so OpenSearchDialog finds it again. The window reloads lyrics
// only when a download happened and the dialog's row is still the playing one.
void LyricsSearchDialog::CloseDialog() {
    CancelRequest();
    if (downloaded && owner && owner->Core().playlist.GetCurrentIndex() == entryIndex) {
        if (PlaylistEntry* current = owner->Core().playlist.GetEntry(entryIndex)) owner->LoadLyricsOf(*current);
        owner->GetHandle()->update();
    }
    hide();
}

void LyricsSearchDialog::closeEvent(QCloseEvent* event) {
    CloseDialog();
    event->accept();
}

// Escape goes through CloseDialog too, so it cancels and hides in the same way.
void LyricsSearchDialog::reject() { CloseDialog(); }

// The account is saved only when the dialog is accepted.
void LyricsSearchDialog::EditAccount() {
    LyricsAccount account;
    LoadLyricsAccount(account);
    LyricsAccountDialog dialog(account, this);
    if (dialog.exec() != QDialog::Accepted) return;
    LyricsAccount changed = dialog.Account();
    // The search address came from the old service.
    if (changed.server != account.server && searchUrl) searchUrl[0] = 0;
    SaveLyricsAccount(changed);
}

namespace {

// Reuses the dialog already under the window. A hidden one built at another dpi is deleted and
// made again. Settings that are not lyrics settings give a null buffer, so the dialog uses its own
// address.
LyricsSearchDialog* OpenSearchDialog(PlayerWindow& window, const PlaylistEntry* entry, int index) {
    // It may stand over a dialog of the window just now.
    auto* dialog = window.GetHandle()->findChild<LyricsSearchDialog*>();
    // A closed one laid out at another dpi (the window was resized) is made again.
    if (dialog && !dialog->isVisible() && !BuiltAtCurrentDpi(*dialog)) {
        delete dialog;
        dialog = nullptr;
    }
    if (!dialog) dialog = new LyricsSearchDialog(&window);
    auto* settings = dynamic_cast<LyricsSettings*>(window.Core().settings.get());
    dialog->OpenFor(entry, index, settings ? settings->searchUrl : nullptr);
    return dialog;
}

}  // namespace

// Does nothing when the index has no entry.
void OpenLyricsSearch(PlayerWindow& window, int index) {
    if (PlaylistEntry* entry = window.Core().playlist.GetEntry(index)) OpenSearchDialog(window, entry, index);
}

void OpenLyricsSearchFor(PlayerWindow& window, const PlaylistEntry& entry, const std::wstring& singer,
                         const std::wstring& title) {
    // Its row when the playlist has the song, so that the window shows what is downloaded.
    int index = -1;
    const Playlist& playlist = window.Core().playlist;
    // The first playlist row with the same path is used. When none has it, the index stays -1.
    for (int i = 0; i < playlist.GetEntryCount() && index < 0; ++i)
        if (const PlaylistEntry* e = playlist.GetEntry(i); e && e->path == entry.path) index = i;
    // SetQuery runs after OpenFor, so the given singer and title replace those taken from the
    // entry.
    OpenSearchDialog(window, &entry, index)->SetQuery(singer, title);
}

// ---- LyricsAccountDialog ----

LyricsAccountDialog::LyricsAccountDialog(const LyricsAccount& account, QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Account"));
    setWindowTitle(QStringLiteral("Account"));
    setModal(true);
    UseScaledFont(*this);
    auto* layout = new QVBoxLayout(this);
    AddTitleRow(*this, *layout, QStringLiteral("Lyrics Service Account"));
    auto* form = new QFormLayout();
    // The fields start with the current account's values.
    server_ = new QLineEdit(QString::fromStdWString(account.server), this);
    server_->setObjectName(QStringLiteral("LyricsServer"));
    user_ = new QLineEdit(QString::fromStdWString(account.user), this);
    user_->setObjectName(QStringLiteral("LyricsUser"));
    pass_ = new QLineEdit(QString::fromStdWString(account.pass), this);
    pass_->setObjectName(QStringLiteral("LyricsPass"));
    pass_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Server:"), server_);
    form->addRow(QStringLiteral("User:"), user_);
    form->addRow(QStringLiteral("Pass:"), pass_);
    layout->addLayout(form);
    layout->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    InitFullScreenDialog(*this, owner);
}

// Only the server is trimmed. The user and pass are kept exactly as typed.
LyricsAccount LyricsAccountDialog::Account() const {
    LyricsAccount account;
    account.server = server_->text().trimmed().toStdWString();
    account.user = user_->text().toStdWString();
    account.pass = pass_->text().toStdWString();
    return account;
}

}  // namespace vl
