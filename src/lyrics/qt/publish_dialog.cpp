/*
 * Builds the Share Lyrics dialog and runs one publish at a time on worker_. The constructor lists
 * only the providers whose instance can publish, so providers_ stays index for index with the
 * combo. Publish packs the edited record into a shared Work and hands it to the worker thread,
 * which posts Finish back to the user-interface thread through a queued call. Progress reports
 * from the provider come back the same way, with at most one queued at a time. work_ marks the
 * publish under way, and Stop cancels it through that Work's provider.
 */
#include "lyrics/qt/publish_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

#include "lyrics/lyrics_search.h"
#include "platform/qt/wrapping_check_box.h"

namespace vl {

namespace {

constexpr int kPublishDialogId = 182;

// Formats a length for the form: 245.6 seconds rounds to 246 and shows as "4:06 (245.600 s, from
// the file)"; zero or a negative length means the record has none.
QString LengthText(double seconds) {
    if (seconds <= 0) return QStringLiteral("unknown (sent as null)");
    // Rounding comes before the split into minutes and seconds, so 59.6 seconds shows as 1:00, not
    // 0:60.
    const long whole = std::lround(seconds);
    return QStringLiteral("%1:%2 (%3 s, from the file)")
        .arg(whole / 60)
        .arg(whole % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds, 0, 'f', 3);
}

// The combo's text for a provider: its kind, a space, then its URL.
QString ProviderText(const LyricsProviderEntry& entry) {
    return QString::fromStdWString(entry.kind) + QLatin1Char(' ') + QString::fromStdWString(entry.url);
}

}  // namespace

// One publish's state, shared by the user-interface thread and the worker. The thread fills stored
// and message before it posts Finish, and Finish reads them only then. worked and progressPosted
// are written by the progress callback and read by ShowProgress, so they are atomic.
struct PublishDialog::Work {
    // Kept here so that Stop cancels the same instance the thread is publishing through.
    std::unique_ptr<LyricsProvider> provider;
    PublishRecord record;
    bool stored = false;
    std::string message;
    // The latest hash count the provider reported.
    std::atomic<uint64_t> worked{0};
    std::atomic<bool> progressPosted{false};  // one progress event in the queue at a time
};

PublishDialog::PublishDialog(QWidget* owner, const PublishRecord& record)
    : DeviceDialog(kPublishDialogId, QStringLiteral("Share Lyrics"), kDoneOnly, owner), record_(record) {
    SetDesktopSize(*this, QSize(520, 0));
    setModal(false);
    // With this attribute, closing the dialog deletes it, and the destructor then waits for the
    // worker.
    setAttribute(Qt::WA_DeleteOnClose);
    // Done cancels any publish under way.
    connect(DoneButton(), &QPushButton::clicked, this, [this] { Stop(); });

    LyricsAccount account;
    LoadLyricsAccount(account);
    auto* form = new QFormLayout();
    provider_ = new QComboBox(this);
    provider_->setObjectName(QStringLiteral("provider"));
    // A provider is listed only when it can be made with the saved account and says it can
    // publish. providers_ grows in the same order as the combo, so Publish uses the combo's index
    // to pick the entry.
    for (const LyricsProviderEntry& entry : LoadLyricsProviders()) {
        std::unique_ptr<LyricsProvider> made = MakeLyricsProvider(entry, account);
        if (!made || !made->CanPublish()) continue;
        providers_.push_back(entry);
        provider_->addItem(ProviderText(entry));
    }
    form->addRow(QStringLiteral("To:"), provider_);
    auto addEdit = [&](const char* name, const QString& label, const std::wstring& value) {
        auto* edit = new QLineEdit(QString::fromStdWString(value), this);
        edit->setObjectName(QLatin1String(name));
        form->addRow(label, edit);
        return edit;
    };
    track_ = addEdit("trackName", QStringLiteral("Title:"), record.track);
    artist_ = addEdit("artistName", QStringLiteral("Artist:"), record.artist);
    album_ = addEdit("albumName", QStringLiteral("Album:"), record.album);
    auto* length = new QLabel(LengthText(record.duration), this);
    length->setObjectName(QStringLiteral("length"));
    form->addRow(QStringLiteral("Length:"), length);
    Body()->addLayout(form);

    // Exactly the text that goes: the synced lyrics where the lines have times (the plain
    // lines go with them), else the plain lines with no synced lyrics.
    const bool synced = !record.syncedLyrics.empty();
    // True when the record as it stands would be refused. The label then says there are no lyrics,
    // and the instrumental box below is enabled.
    const bool empty = !PublishRecordRefusal(record).empty();
    auto* what = new QLabel(empty     ? QStringLiteral("No lyrics:")
                            : synced ? QStringLiteral("Synced lyrics (the same lines without times go as plain lyrics):")
                                     : QStringLiteral("Plain lyrics (no times: synced lyrics go empty):"),
                            this);
    what->setWordWrap(true);
    Body()->addWidget(what);
    // The preview shows the synced text when there is one, else the plain text. It does not wrap,
    // so each line and its time stays as it will be sent.
    auto* text = new QPlainTextEdit(QString::fromStdWString(synced ? record.syncedLyrics : record.plainLyrics), this);
    text->setObjectName(QStringLiteral("lyricsSent"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    Body()->addWidget(text, 1);
    instrumental_ = new WrappingCheckBox(QStringLiteral("The song is instrumental (publish it without lyrics)"), this);
    instrumental_->setObjectName(QStringLiteral("instrumental"));
    // Only a record without sendable lyrics can be marked instrumental. RecordToSend also ignores
    // the tick while the box is disabled.
    instrumental_->setEnabled(empty);
    Body()->addWidget(instrumental_);

    auto* row = new QHBoxLayout();
    publish_ = new QPushButton(QStringLiteral("Publish"), this);
    publish_->setObjectName(QStringLiteral("publish"));
    stop_ = new QPushButton(QStringLiteral("Stop"), this);
    stop_->setObjectName(QStringLiteral("stop"));
    stop_->setEnabled(false);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    // A range of 0 to 1 at value 0 draws an empty bar. Publish switches the bar to busy, and
    // Finish sets it back.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    row->addWidget(publish_);
    row->addWidget(stop_);
    row->addWidget(progress_, 1);
    Body()->addLayout(row);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Body()->addWidget(status_);
    // With no provider to publish to, the Publish button stays disabled and the status says where
    // providers are listed.
    if (providers_.empty()) {
        publish_->setEnabled(false);
        status_->setText(QStringLiteral("None of the lyrics providers takes lyrics: Options > Lyrics lists them."));
    }

    connect(publish_, &QPushButton::clicked, this, [this] { Publish(); });
    connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
}

// Stop comes first so the join does not wait out a whole challenge. The join keeps the thread from
// running past the dialog it posts to.
PublishDialog::~PublishDialog() {
    Stop();
    worker_.Join();
}

QString PublishDialog::Status() const { return status_->text(); }

// The record as it will go: the stored one, with the edited names trimmed and the instrumental
// flag taken from the box.
PublishRecord PublishDialog::RecordToSend() const {
    PublishRecord record = record_;
    record.track = track_->text().trimmed().toStdWString();
    record.artist = artist_->text().trimmed().toStdWString();
    record.album = album_->text().trimmed().toStdWString();
    record.instrumental = instrumental_->isEnabled() && instrumental_->isChecked();
    return record;
}

bool PublishDialog::Publish() {
    // Only one publish runs at a time; a call while work_ is set does nothing.
    if (work_) return false;
    const int chosen = provider_->currentIndex();
    auto work = std::make_shared<Work>();
    work->record = RecordToSend();
    // The checks run in order: a missing title or artist first, else the record's own refusal. A
    // bad provider index below replaces either reason.
    std::string refusal = work->record.track.empty() || work->record.artist.empty()
                              ? "the song needs a title and an artist"
                              : PublishRecordRefusal(work->record);
    // currentIndex is -1 when the combo is empty.
    if (chosen < 0 || chosen >= static_cast<int>(providers_.size())) refusal = "no provider is chosen";
    if (!refusal.empty()) {
        status_->setText(QStringLiteral("Not published: ") + QString::fromStdString(refusal));
        return false;
    }
    LyricsAccount account;
    LoadLyricsAccount(account);
    // The provider is made afresh with the account as it is saved now, not reused from the
    // constructor.
    work->provider = MakeLyricsProvider(providers_[static_cast<size_t>(chosen)], account);
    if (!work->provider) return false;
    // Progress comes every quarter million hashes; only one event waits in the queue at once.
    Work* raw = work.get();
    // The callback keeps a raw pointer for storing the count and a weak one for the queued event,
    // so the event does nothing once the Work is gone. exchange returns true while an earlier
    // event is still queued. A burst of reports therefore leaves a single event, and that event
    // reads the newest count.
    work->provider->SetPublishProgress([this, raw, weak = std::weak_ptr<Work>(work)](uint64_t worked) {
        raw->worked = worked;
        if (raw->progressPosted.exchange(true)) return;
        QMetaObject::invokeMethod(
            this,
            [this, weak] {
                if (auto w = weak.lock()) ShowProgress(w, w->worked);
            },
            Qt::QueuedConnection);
    });
    // Waits for any earlier run on worker_ to end before another starts on it.
    worker_.Join();
    // The thread holds a shared Work, so the record, provider and message stay alive until the
    // thread and its queued Finish are both done with them.
    const bool started = worker_.Start([this, work] {
        work->stored = work->provider->Publish(work->record, work->message);
        // Dropped when the dialog is gone (it waits for this thread before it goes).
        QMetaObject::invokeMethod(this, [this, work] { Finish(work); }, Qt::QueuedConnection);
    });
    if (!started) {
        status_->setText(QStringLiteral("Not published: no thread for the request."));
        return false;
    }
    // work_ is set only after the thread has started, so a failed start leaves the dialog ready to
    // try again.
    work_ = work;
    publish_->setEnabled(false);
    stop_->setEnabled(true);
    progress_->setRange(0, 0);  // busy: the work's length is not known
    status_->setText(QStringLiteral("Publishing to ") + provider_->currentText() + QStringLiteral("\u2026"));
    return true;
}

// The flag is cleared first so the next report can queue a new event, even when this event belongs
// to an ended publish and is ignored.
void PublishDialog::ShowProgress(const std::shared_ptr<Work>& work, uint64_t worked) {
    work->progressPosted = false;
    if (work != work_) return;
    status_->setText(QStringLiteral("Working out the service's challenge: %1 million hashes tried\u2026")
                         .arg(static_cast<double>(worked) / 1e6, 0, 'f', 1));
}

// Runs on the user-interface thread from the worker's queued call, and ignores any Work other than
// work_. The thread posted this as its last step, so the join waits only for that thread to
// return.
void PublishDialog::Finish(const std::shared_ptr<Work>& work) {
    if (work != work_) return;
    worker_.Join();
    work_.reset();
    publish_->setEnabled(true);
    stop_->setEnabled(false);
    progress_->setRange(0, 1);
    // A full bar marks a stored publish; an empty bar marks anything else.
    progress_->setValue(work->stored ? 1 : 0);
    QString message = QString::fromStdString(work->message);
    // Only a success is capitalized and given a full stop: a message "published" reads
    // "Published.". A failure follows "Not published: " as the provider wrote it.
    if (!message.isEmpty()) message[0] = message[0].toUpper();
    status_->setText(work->stored ? message + QLatin1Char('.')
                                  : QStringLiteral("Not published: ") + QString::fromStdString(work->message));
}

// Asks the provider to cancel. Finish still arrives once the provider's Publish returns, and it
// resets the buttons.
void PublishDialog::Stop() {
    if (work_) work_->provider->Cancel();
}

// Escape or closing the window cancels a publish under way before the dialog closes.
void PublishDialog::reject() {
    Stop();
    DeviceDialog::reject();
}

// The dialog deletes itself when closed, so the returned pointer is valid only while it is open.
PublishDialog* OpenPublishDialog(QWidget* owner, const PublishRecord& record) {
    auto* dialog = new PublishDialog(owner, record);
    OpenOverTopDialog(*dialog, owner);
    return dialog;
}

}  // namespace vl
