/*
 * Builds the dialog's widgets, gathers playlist entries for the chosen scope and hands them to a
 * LyricsBatch whose worker callbacks post each result and the end back to this thread. Each run
 * gets a number held in run_, and Show and Finish drop anything carrying an older number. Show
 * fills the results tree, the progress bar, the counts and the parallel misses lists. Finish, Stop
 * and reject all end a run by dropping batch_, which re-enables Start.
 */
#include "lyrics/qt/batch_lyrics_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "lyrics/lyrics_providers.h"
#include "lyrics/lyrics_sources.h"
#include "lyrics/qt/lyrics_search_dialog.h"
#include "platform/files.h"
#include "ui/qt/player_window.h"

namespace vl {

namespace {

constexpr int kBatchLyricsDialogId = 183;

// Falls back from "artist - title" to the title alone when there is no artist, and to the file's
// base name when there is no title.
QString SongText(const BatchEntryResult& r) {
    const std::wstring& title = r.track.title;
    if (title.empty()) return QString::fromStdWString(BaseName(r.path));
    if (r.track.artist.empty()) return QString::fromStdWString(title);
    return QString::fromStdWString(r.track.artist + L" - " + title);
}

QString DetailText(const BatchEntryResult& r) {
    switch (r.outcome) {
        case BatchOutcome::kSynced:
        case BatchOutcome::kPlain:
        case BatchOutcome::kKept:
            // For found or kept lyrics, where they went, followed by any error in parentheses,
            // e.g. "song.lrc (tags not written)".
            return QString::fromStdWString(r.stored) +
                   (r.error.empty() ? QString() : QStringLiteral(" (") + QString::fromStdString(r.error) + QLatin1Char(')'));
        case BatchOutcome::kNone:
            return r.recentMiss ? QStringLiteral("no provider knew it in the last week")
                                : QStringLiteral("no provider knows it");
        case BatchOutcome::kError:
            return QString::fromStdString(r.error);
    }
    // Reached only for a value outside the enum.
    return QString();
}

}  // namespace

BatchLyricsDialog::BatchLyricsDialog(PlayerWindow& window, std::vector<int> selected)
    : DeviceDialog(kBatchLyricsDialogId, QStringLiteral("Download Lyrics for All"), kDoneAndCancel, window.GetHandle()),
      window_(window),
      selected_(std::move(selected)) {
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    // The items go in the order of the Scope values, because the Start button casts currentIndex
    // straight to Scope.
    scope_ = new QComboBox(this);
    scope_->setObjectName(QStringLiteral("scope"));
    const int count = window_.Core().playlist.GetEntryCount();
    scope_->addItem(count == 1 ? QStringLiteral("The playlist (1 entry)") : QStringLiteral("The playlist (%1 entries)").arg(count));
    scope_->addItem(QStringLiteral("The selected entries (%1)").arg(selected_.size()));
    scope_->addItem(QStringLiteral("The songs of a folder..."));
    // Selecting more than one row makes the selection the default scope; a single row does not.
    if (selected_.size() > 1) scope_->setCurrentIndex(kSelected);
    start_ = new QPushButton(QStringLiteral("Start"), this);
    start_->setObjectName(QStringLiteral("start"));
    stop_ = new QPushButton(QStringLiteral("Stop"), this);
    stop_->setObjectName(QStringLiteral("stop"));
    stop_->setEnabled(false);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    // A 0..1 range at 0 with its text hidden shows an empty bar until the first run sets the real
    // total.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("%v of %m"));
    progress_->setTextVisible(false);
    Body()->addWidget(scope_);
    auto* row = new QHBoxLayout();
    row->addWidget(start_);
    row->addWidget(stop_);
    row->addWidget(progress_, 1);
    Body()->addLayout(row);

    results_ = new QTreeWidget(this);
    results_->setObjectName(QStringLiteral("results"));
    results_->setRootIsDecorated(false);
    results_->setUniformRowHeights(true);
    results_->setHeaderLabels({QStringLiteral("Song"), QStringLiteral("Lyrics"), QStringLiteral("Where, or why not")});
    results_->header()->setStretchLastSection(false);
    results_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    results_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    results_->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    Body()->addWidget(results_, 3);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setWordWrap(true);
    Body()->addWidget(summary_);
    auto* missLabel = new QLabel(QStringLiteral("Not found (open one to search for it by hand):"), this);
    missLabel->setWordWrap(true);
    Body()->addWidget(missLabel);
    missList_ = new QListWidget(this);
    missList_->setObjectName(QStringLiteral("misses"));
    Body()->addWidget(missList_, 1);

    connect(start_, &QPushButton::clicked, this, [this] { Start(static_cast<Scope>(scope_->currentIndex())); });
    connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
    connect(missList_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { OpenMiss(missList_->row(item)); });
    // Done also stops a run in progress; Stop returns at once when none is running.
    connect(DoneButton(), &QPushButton::clicked, this, [this] { Stop(); });
    // Also hides the dialog's Cancel button until a run starts.
    SetRunning(false);
}

BatchLyricsDialog::~BatchLyricsDialog() {
    // The workers post to this dialog: they end before it does.
    batch_.reset();
}

// Returns false, with nothing changed, while batch_ exists, when the folder dialog is cancelled,
// or when StartEntries refuses.
bool BatchLyricsDialog::Start(Scope scope, const QString& folder) {
    if (batch_) return false;
    std::vector<PlaylistEntry> entries;
    if (scope == kFolder) {
        QString chosen = folder;
        if (chosen.isEmpty())
            chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Lyrics for the songs of a folder"));
        if (chosen.isEmpty()) return false;
        // The window's playlist options (sub-folders too or not) read the folder.
        Playlist songs(window_.Core().engine.get());
        songs.SetOptions(window_.Core().playlist.GetOptions());
        songs.AddFolder(chosen.toStdWString());
        for (int i = 0; i < songs.GetEntryCount(); ++i) entries.push_back(*songs.GetEntry(i));
    } else {
        const Playlist& playlist = window_.Core().playlist;
        const int count = playlist.GetEntryCount();
        if (scope == kSelected) {
            // Rows that no longer name an entry are skipped, since GetEntry returns null for them.
            for (int row : selected_)
                if (const PlaylistEntry* entry = playlist.GetEntry(row)) entries.push_back(*entry);
        } else {
            for (int i = 0; i < count; ++i)
                if (const PlaylistEntry* entry = playlist.GetEntry(i)) entries.push_back(*entry);
        }
    }
    return StartEntries(std::move(entries));
}

bool BatchLyricsDialog::StartEntries(std::vector<PlaylistEntry> entries) {
    if (batch_) return false;
    if (entries.empty()) {
        summary_->setText(QStringLiteral("There are no entries to look up."));
        return false;
    }
    LyricsBatchOptions options;
    LoadLyricsAccount(options.account);
    options.providers = LoadLyricsProviders();
    options.lyricsFolder = LyricsFolderSetting();
    options.place = LoadLyricsSavePlace();
    // The hook runs after the saved settings are loaded, so whatever it sets wins. The provider
    // check below sees the adjusted list.
    if (adjust_) adjust_(options);
    if (options.providers.empty()) {
        summary_->setText(QStringLiteral("No lyrics provider is set: Options > Lyrics lists them."));
        return false;
    }

    // Everything from an earlier run is cleared before the new one begins, so the counts, misses
    // and rows describe this run only.
    results_->clear();
    missList_->clear();
    misses_.clear();
    missEntries_.clear();
    std::fill(std::begin(counts_), std::end(counts_), 0);
    total_ = entries.size();
    stopped_ = false;
    progress_->setRange(0, static_cast<int>(total_));
    progress_->setValue(0);
    progress_->setTextVisible(true);
    summary_->setText(QStringLiteral("Looking up %1 entries...").arg(total_));

    // Each callback captures this run number, so results still queued from an earlier run are
    // ignored by Show and Finish.
    const unsigned run = ++run_;
    batch_ = std::make_unique<LyricsBatch>(std::move(entries), std::move(options));
    const bool started = batch_->Start(
        [this, run](const BatchEntryResult& result) {
            // The result is copied into the queued call, which runs Show on the dialog's thread
            // rather than the worker's.
            QMetaObject::invokeMethod(this, [this, run, result] { Show(run, result); }, Qt::QueuedConnection);
        },
        [this, run] { QMetaObject::invokeMethod(this, [this, run] { Finish(run); }, Qt::QueuedConnection); });
    // Dropping the batch keeps Running() false and leaves Start usable.
    if (!started) {
        batch_.reset();
        summary_->setText(QStringLiteral("The lookup could not start."));
        return false;
    }
    SetRunning(true);
    return true;
}

void BatchLyricsDialog::SetRunning(bool running) {
    start_->setEnabled(!running);
    scope_->setEnabled(!running);
    stop_->setEnabled(running);
    // Cancel while there is something to cancel, as the search dialog does.
    if (auto* cancel = findChild<QPushButton*>(QStringLiteral("cancel"))) cancel->setVisible(running);
}

// Stale posts are ignored, as are posts arriving after the batch was dropped.
void BatchLyricsDialog::Show(unsigned run, const BatchEntryResult& r) {
    if (run != run_ || !batch_) return;
    // counts_ has one slot per BatchOutcome, indexed by its value.
    ++counts_[static_cast<int>(r.outcome)];
    auto* item = new QTreeWidgetItem(results_, {SongText(r), QString::fromLatin1(BatchOutcomeName(r.outcome)), DetailText(r)});
    item->setToolTip(2, item->text(2));
    results_->scrollToItem(item);
    progress_->setValue(progress_->value() + 1);
    if (r.outcome == BatchOutcome::kNone || r.outcome == BatchOutcome::kError) {
        misses_.push_back(r);
        // misses_, missEntries_ and the rows of missList_ grow together, so one row number indexes
        // all three in OpenMiss.
        missEntries_.push_back(batch_->Entry(r.index));
        missList_->addItem(SongText(r) + QStringLiteral("  (") + QString::fromLatin1(BatchOutcomeName(r.outcome)) +
                           QLatin1Char(')'));
    }
    // Lyrics that were already there (kKept) are not reported as saved.
    if ((r.outcome == BatchOutcome::kSynced || r.outcome == BatchOutcome::kPlain) && onSaved) onSaved(r.path);
}

void BatchLyricsDialog::Finish(unsigned run) {
    if (run != run_ || !batch_) return;
    // Advancing run_ makes any later post for this run stale.
    ++run_;
    batch_.reset();
    SetRunning(false);
    // Only the entries shown so far are counted. Example: stopped with 5 synced and 2 not found
    // out of 20 gives "Stopped after 7 of 20 entries".
    const int done = counts_[0] + counts_[1] + counts_[2] + counts_[3] + counts_[4];
    QString text = stopped_ ? QStringLiteral("Stopped after %1 of %2 entries: ").arg(done).arg(total_)
                            : QStringLiteral("Done, %1 entries: ").arg(total_);
    text += QStringLiteral("%1 synced, %2 plain, %3 not found, %4 errors, %5 had lyrics already.")
                .arg(counts_[static_cast<int>(BatchOutcome::kSynced)])
                .arg(counts_[static_cast<int>(BatchOutcome::kPlain)])
                .arg(counts_[static_cast<int>(BatchOutcome::kNone)])
                .arg(counts_[static_cast<int>(BatchOutcome::kError)])
                .arg(counts_[static_cast<int>(BatchOutcome::kKept)]);
    summary_->setText(text);
    emit RunEnded();
}

void BatchLyricsDialog::Stop() {
    if (!batch_) return;
    // Set before Finish so the summary says "Stopped" rather than "Done".
    stopped_ = true;
    // Ends the requests in progress; the results already posted are still shown.
    batch_->Cancel();
    batch_->Wait();
    // Called directly with the current number, so the summary and RunEnded come now instead of
    // waiting for the batch's queued finish call.
    Finish(run_);
}

QString BatchLyricsDialog::Summary() const { return summary_->text(); }

void BatchLyricsDialog::OpenMiss(int row) {
    if (row < 0 || static_cast<size_t>(row) >= missEntries_.size()) return;
    // The names the lookup asked by, to be corrected by hand.
    OpenLyricsSearchFor(window_, missEntries_[row], misses_[row].track.artist, misses_[row].track.title);
}

// Cancels without waiting and without a summary. Bumping run_ drops every queued result, then the
// dialog closes.
void BatchLyricsDialog::reject() {
    if (batch_) {
        batch_->Cancel();
        ++run_;
        batch_.reset();
        emit RunEnded();
    }
    DeviceDialog::reject();
}

// The caller does not own the pointer: WA_DeleteOnClose deletes the dialog when it closes.
BatchLyricsDialog* OpenBatchLyricsDialog(PlayerWindow& window, std::vector<int> selected) {
    auto* dialog = new BatchLyricsDialog(window, std::move(selected));
    OpenOverTopDialog(*dialog, window.GetHandle());
    return dialog;
}

}  // namespace vl
