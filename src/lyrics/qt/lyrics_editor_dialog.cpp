/*
 * A modeless sync editor for one playlist entry. It loads the lines from the song's lyric file or
 * from the shown model. Keys and buttons become stamps, undo, highlight moves and nudges on
 * editor_, and each change is mirrored into the window's lyrics model while that song is current.
 * Save writes LRC text to a file, to the tags or to both, as the save place says. Look Up asks
 * providers on a worker whose answer is queued back. While open, the dialog holds the entry's path
 * in Joins, released on accept, reject and in LeaveLyricsEditor.
 */
#include "lyrics/qt/lyrics_editor_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "engine/player_engine.h"
#include "lyrics/lyric_charset.h"
#include "lyrics/lyric_file_writer.h"
#include "lyrics/lyrics_lookup.h"
#include "lyrics/lyrics_model.h"
#include "lyrics/lyrics_save_place.h"
#include "lyrics/lyrics_sources.h"
#include "lyrics/lyrics_tag_writer.h"
#include "lyrics/qt/lyrics_edit_host.h"
#include "ui/qt/player_window.h"
#include "lyrics/qt/publish_dialog.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vl {

namespace {

constexpr int kEditorDialogId = 180;
constexpr int kTextDialogId = 181;
// Seconds, as the editor's times are (Stamp gets milliseconds times 0.001). The fine step is taken
// with Shift held.
constexpr double kNudge = 0.1, kFineNudge = 0.01;

// wordCursor is -1 for rows other than the highlighted one, so only that row can carry the marker.
QString RowText(const EditorLine& line, int wordCursor) {
    QString time = line.Stamped() ? QString::fromStdWString(FormatLrcTime(line.time)) : QStringLiteral("[--:--.--]");
    QString text;
    if (line.words.empty()) {
        text = QString::fromStdWString(line.text);
    } else {
        // In word mode the word the next stamp times is marked.
        for (size_t i = 0; i < line.words.size(); ++i) {
            QString word = QString::fromStdWString(line.words[i].text);
            // For words "Hel" and "lo" with cursor 1, the row text reads "Hel▸lo".
            if (static_cast<int>(i) == wordCursor) word = QStringLiteral("\u25B8") + word;
            text += word;
        }
    }
    if (line.secondText) text += QStringLiteral("\n            ") + QString::fromStdWString(*line.secondText);
    return time + QLatin1Char(' ') + text;
}

}  // namespace

// Shared between the worker and the dialog. The worker fills result, hit, bytes and error, and the
// dialog reads them only in the queued FinishLookUp.
struct LyricsEditorDialog::Lookup {
    Lookup(std::vector<LyricsProviderEntry> providers, LyricsAccount account)
        : lookup(std::move(providers), std::move(account)) {}
    LyricsLookup lookup;
    LyricsTrack track;
    LyricsHit hit;
    std::string bytes;
    LookupResult result = LookupResult::kMiss;
    std::string error;
};

LyricsEditorDialog::LyricsEditorDialog(PlayerWindow& window, LyricsEditHost& shown, int entryIndex)
    : DeviceDialog(kEditorDialogId, QStringLiteral("Edit Lyrics"), kDoneAndCancel, window.GetHandle()),
      window_(window),
      shown_(shown) {
    SetDesktopSize(*this, QSize(600, 480));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    // Return and Enter stamp lines in HandleKey, so a default button would close the dialog on
    // them instead.
    DoneButton()->setDefault(false);
    DoneButton()->setAutoDefault(false);
    // An invalid index leaves entry_ with an empty path. Then SavePath is empty and LookUp does
    // nothing.
    if (const PlaylistEntry* entry = window.Core().playlist.GetEntry(entryIndex)) entry_ = *entry;
    // Stamps read the time through positionMs, here the engine's position in milliseconds.
    positionMs = [this] { return window_.Core().engine->GetPosition(); };

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lines"));
    list_->setWordWrap(true);
    list_->setUniformItemSizes(false);
    // Key presses on the list go to HandleKey first, through eventFilter.
    list_->installEventFilter(this);
    Body()->addWidget(list_, 1);

    auto* row = new QHBoxLayout();
    auto* stamp = new QPushButton(QStringLiteral("Stamp"), this);
    stamp->setObjectName(QStringLiteral("stamp"));
    auto* undo = new QPushButton(QStringLiteral("Undo"), this);
    undo->setObjectName(QStringLiteral("undo"));
    auto* text = new QPushButton(QStringLiteral("Text..."), this);
    text->setObjectName(QStringLiteral("text"));
    lookUp_ = new QPushButton(QStringLiteral("Look Up"), this);
    lookUp_->setObjectName(QStringLiteral("lookUp"));
    auto* share = new QPushButton(QStringLiteral("Share..."), this);
    share->setObjectName(QStringLiteral("share"));
    words_ = new QCheckBox(QStringLiteral("Words"), this);
    words_->setObjectName(QStringLiteral("words"));
    // Stamping on one row, where the lines come from on the next.
    auto* sources = new QHBoxLayout();
    for (QPushButton* b : {stamp, undo, text, lookUp_, share}) {
        b->setAutoDefault(false);
        // The buttons never take focus, so the list keeps it and Space stamps rather than pressing
        // a button.
        b->setFocusPolicy(Qt::NoFocus);
        (b == text || b == lookUp_ || b == share ? sources : row)->addWidget(b);
    }
    words_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(words_);
    Body()->addLayout(row);
    Body()->addLayout(sources);
    repeat_ = new QCheckBox(QStringLiteral("Repeat this song while editing"), this);
    repeat_->setObjectName(QStringLiteral("repeatSong"));
    repeat_->setFocusPolicy(Qt::NoFocus);
    repeat_->setChecked(true);
    Body()->addWidget(repeat_);

    auto* byRow = new QHBoxLayout();
    byRow->addWidget(new QLabel(QStringLiteral("By:"), this));
    by_ = new QLineEdit(this);
    by_->setObjectName(QStringLiteral("by"));
    byRow->addWidget(by_, 1);
    Body()->addLayout(byRow);
    // The offsets the window shows the lines with; the song's is kept with Save Offset.
    offsets_ = new QLabel(QStringLiteral("Shown with the offsets: ") + shown_.LyricsOffsetText(), this);
    offsets_->setObjectName(QStringLiteral("offsets"));
    offsets_->setWordWrap(true);
    Body()->addWidget(offsets_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    Body()->addWidget(status_);

    connect(stamp, &QPushButton::clicked, this, [this] { HandleKey(Qt::Key_Space, Qt::NoModifier); });
    connect(undo, &QPushButton::clicked, this, [this] { HandleKey(Qt::Key_Backspace, Qt::NoModifier); });
    connect(text, &QPushButton::clicked, this, [this] { AskForText(); });
    connect(lookUp_, &QPushButton::clicked, this, [this] { LookUp(); });
    connect(share, &QPushButton::clicked, this, [this] { Share(); });
    connect(repeat_, &QCheckBox::toggled, this, [this](bool on) { window_.Core().Joins().Hold(entry_.path, on); });
    connect(words_, &QCheckBox::toggled, this, [this](bool on) {
        editor_.SetWordMode(on);
        Refresh();
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Refresh's own setCurrentRow fires this signal. Without the guard, it would set the
        // highlight and refresh again from inside Refresh.
        if (refreshing_ || row < 0) return;
        editor_.SetHighlight(row);
        Refresh();
    });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        int row = list_->row(item);
        if (row < 0 || row >= editor_.LineCount() || !editor_.Line(row).Stamped()) return;
        // Rounded to milliseconds: a stamp at 12.3456 s seeks to 12346.
        window_.SeekTo(static_cast<int>(editor_.Line(row).time * 1000.0 + 0.5));
    });

    // Lyrics from a lyric file are read from the file itself: the shown lyrics lack its lines
    // without a time. They start where Lyrics Adjust has moved them.
    const LyricsSource& source = window.Core().lyricsSource;
    std::string bytes;
    if ((source.kind == LyricsSourceKind::kFile || source.kind == LyricsSourceKind::kFolder) &&
        ReadFileBytes(source.path, bytes, kMaxLyricFileBytes)) {
        editor_.LoadText(LyricFileText(bytes));
        if (window.Core().lyrics.GetShift() != 0.0) editor_.ShiftAll(window.Core().lyrics.GetShift());
        // The Lyrics Adjust shift alone does not count as an unsaved edit.
        editor_.SetModified(false);
    } else if (window.Core().lyrics.IsLoaded()) {
        editor_.LoadModel(window.Core().lyrics);
    }
    by_->setText(QString::fromStdWString(editor_.IdTag(L"by")));
    // Holds the path at once, since the box starts checked and its toggled signal does not fire
    // for that.
    window_.Core().Joins().Hold(entry_.path, repeat_->isChecked());
    Refresh();
    list_->setFocus();
}

LyricsEditorDialog::~LyricsEditorDialog() {
    // The request looks at the cancel every 50 ms, so this wait is short.
    if (lookup_) lookup_->lookup.Cancel();
    // Waits for the worker, so its queued call never reaches a destroyed dialog.
    lookupWorker_.Join();
}

std::wstring LyricsEditorDialog::SavePath() const {
    // With no path, the empty target makes Save report its preset error.
    if (entry_.path.empty()) return std::wstring();
    return LyricsSaveTarget(entry_.path, entry_.tags, LyricsFolderSetting());
}

// The song the engine plays, which is what stamps are taken from. ShowsEditedSong instead asks
// about the playlist's current entry, which the panes show.
bool LyricsEditorDialog::PlaysEditedSong() const { return window_.Core().engine->GetPath() == entry_.path; }

bool LyricsEditorDialog::ShowsEditedSong() const {
    const Playlist& playlist = window_.Core().playlist;
    const PlaylistEntry* current = playlist.GetEntry(playlist.GetCurrentIndex());
    return current && current->path == entry_.path;
}

void LyricsEditorDialog::LetTrackGo() { window_.Core().Joins().Release(entry_.path); }

bool LyricsEditorDialog::Save() {
    // The by tag is set before ToLrc, so the saved text carries it.
    editor_.SetIdTag(L"by", by_->text().trimmed().toStdWString());
    const LyricsSavePlace place = LoadLyricsSavePlace();
    const std::wstring text = editor_.ToLrc();
    QString done;
    if (SavesToFile(place)) {
        const std::wstring path = SavePath();
        // Preset so that an empty save path reports this message; SaveLyricText may replace it.
        std::string error = "no folder to write the lyric file in";
        if (path.empty() || !SaveLyricText(path, text, &error)) {
            status_->setText(QStringLiteral("Not saved: ") + QString::fromStdString(error));
            return false;
        }
        done = QStringLiteral("Saved as ") + QString::fromStdWString(path);
    }
    if (SavesToTags(place)) {
        std::string error;
        if (!WriteLyricsIntoTags(entry_.path, text, &error)) {
            // With both, the file is saved: the edit is kept, the tags are said to lag.
            status_->setText((done.isEmpty() ? QStringLiteral("Not saved: ") : done + QStringLiteral("; not into the song: ")) +
                             QString::fromStdString(error));
            if (!done.isEmpty()) editor_.SetModified(false);
            return false;
        }
        // With both places, a success reads "Saved as <path> and into the song's tags".
        done += done.isEmpty() ? QStringLiteral("Saved into the song's tags") : QStringLiteral(" and into the song's tags");
    }
    editor_.SetModified(false);
    // The panes reload from what was just saved.
    if (ShowsEditedSong()) window_.LoadLyricsOf(entry_);
    status_->setText(done);
    return true;
}

void LyricsEditorDialog::UseText(const std::wstring& text) {
    editor_.ReplaceText(text);
    editor_.SetWordMode(words_->isChecked());
    by_->setText(QString::fromStdWString(editor_.IdTag(L"by")));
    Refresh();
}

PublishDialog* LyricsEditorDialog::Share() {
    // A throwaway model built from the editor's lines, so the window's model is left as it is.
    LyricsModel shown;
    editor_.ShowIn(shown);
    return OpenPublishDialog(this, RecordToShare(entry_, shown, *window_.Core().engine));
}

void LyricsEditorDialog::LookUp() {
    // Only one lookup runs at a time, and none runs without an entry.
    if (lookup_ || entry_.path.empty()) return;
    std::vector<LyricsProviderEntry> providers = LoadLyricsProviders();
    if (providers.empty()) {
        status_->setText(QStringLiteral("No lyrics providers to ask: Options > Lyrics lists them."));
        return;
    }
    LyricsAccount account;
    LoadLyricsAccount(account);
    auto lookup = std::make_shared<Lookup>(std::move(providers), account);
    lookup->track = TrackForEntry(entry_);
    // Waits for the earlier, already finished thread before the next one starts.
    lookupWorker_.Join();
    const bool started = lookupWorker_.Start([this, lookup] {
        lookup->result = lookup->lookup.Find(lookup->track, lookup->hit, lookup->bytes);
        lookup->error = lookup->lookup.LastError();
        // Dropped when the dialog is gone (it waits for this thread before it goes).
        QMetaObject::invokeMethod(this, [this, lookup] { FinishLookUp(lookup); }, Qt::QueuedConnection);
    });
    if (!started) {
        status_->setText(QStringLiteral("The providers were not asked: no thread for the request."));
        return;
    }
    // Set only once the thread started. FinishLookUp matches its answer against this pointer.
    lookup_ = lookup;
    lookUp_->setEnabled(false);
    status_->setText(QStringLiteral("Searching lyrics\u2026"));
}

void LyricsEditorDialog::FinishLookUp(const std::shared_ptr<Lookup>& lookup) {
    // An answer from a lookup that is no longer current is ignored.
    if (lookup != lookup_) return;
    lookupWorker_.Join();
    lookup_.reset();
    lookUp_->setEnabled(true);
    const LyricsHit& hit = lookup->hit;
    switch (lookup->result) {
    case LookupResult::kFound: {
        const std::wstring text = LyricsTextToSync(hit, lookup->bytes);
        // Text made only of spaces, tabs or line breaks counts as empty, and the editor's lines
        // are kept.
        if (text.find_first_not_of(L" \t\r\n") == std::wstring::npos) {
            status_->setText(hit.instrumental ? QStringLiteral("The providers know this song as instrumental.")
                                              : QStringLiteral("The providers' lyrics for this song are empty."));
            return;
        }
        UseText(text);
        editor_.SetModified(true);
        // Refreshed again after SetModified: ShowInWindow skips unmodified edits, so this is the
        // refresh that mirrors the found lines.
        Refresh();
        const bool plain = hit.record && !hit.plain.empty();
        status_->setText((plain ? QStringLiteral("Plain lyrics from ") : QStringLiteral("Lyrics from ")) +
                         QString::fromStdWString(hit.singer + L" - " + hit.song) +
                         QStringLiteral(". Space stamps the highlighted line."));
        break;
    }
    case LookupResult::kMiss: status_->setText(QStringLiteral("The providers have no lyrics for this song.")); break;
    case LookupResult::kFailed:
        status_->setText(QStringLiteral("The providers could not be asked: ") + QString::fromStdString(lookup->error));
        break;
    // A cancelled lookup leaves the status unchanged.
    case LookupResult::kCancelled: break;
    }
}

QString LyricsEditorDialog::Status() const { return status_->text(); }

void LyricsEditorDialog::accept() {
    // A changed by field alone counts as an unsaved edit.
    const bool byChanged = by_->text().trimmed().toStdWString() != editor_.IdTag(L"by");
    // An editor with no lines closes without writing. A failed save keeps the dialog open with its
    // error shown.
    if ((editor_.Modified() || byChanged) && editor_.LineCount() > 0 && !Save()) return;
    LetTrackGo();
    DeviceDialog::accept();
}

void LyricsEditorDialog::reject() {
    // What was not saved leaves the panes with the dialog.
    if (editor_.Modified() && ShowsEditedSong()) window_.LoadLyricsOf(entry_);
    LetTrackGo();
    DeviceDialog::reject();
}

bool LyricsEditorDialog::AskToLeave() {
    // The same unsaved test as accept uses.
    const bool unsaved = editor_.Modified() || by_->text().trimmed().toStdWString() != editor_.IdTag(L"by");
    const QString name = QString::fromStdWString(entry_.tags.title.empty() ? BaseName(entry_.path) : entry_.tags.title);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Edit Lyrics"),
                    QStringLiteral("Lyrics of \u201C%1\u201D are being edited. Leave the editor for another song?").arg(name) +
                        (unsaved ? QStringLiteral("\n\nThe changes are not saved yet.") : QString()),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("leaveEditor"));
    QPushButton* save = nullptr;
    if (unsaved) {
        save = box.addButton(QStringLiteral("Save and Leave"), QMessageBox::AcceptRole);
        save->setObjectName(QStringLiteral("saveAndLeave"));
    }
    QPushButton* leave = box.addButton(unsaved ? QStringLiteral("Leave without Saving") : QStringLiteral("Leave"),
                                       QMessageBox::DestructiveRole);
    leave->setObjectName(QStringLiteral("leave"));
    QPushButton* stay = box.addButton(QStringLiteral("Stay"), QMessageBox::RejectRole);
    stay->setObjectName(QStringLiteral("stay"));
    box.setDefaultButton(stay);
    box.exec();
    // save is null when nothing is unsaved. Stay, or closing the box, leaves the dialog as it is.
    if (box.clickedButton() == save && save) accept();  // stays open when the save failed
    else if (box.clickedButton() == leave) reject();
    // True when the dialog went away, whether saved or left; false after Stay or a failed save.
    return !isVisible();
}

bool LyricsEditorDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys HandleKey declines go on to the list's own handling.
        if (HandleKey(key->key(), key->modifiers())) return true;
    }
    return DeviceDialog::eventFilter(watched, event);
}

bool LyricsEditorDialog::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl with Space or Return is not a stamp and is left to the list.
        if (ctrl) return false;
        // The key is still consumed, so the refused stamp does not fall through to the list.
        if (!PlaysEditedSong()) {
            status_->setText(QStringLiteral("Another song is playing: stamps are taken only from the song being edited."));
            return true;
        }
        editor_.Stamp(positionMs() * 0.001);
        break;
    case Qt::Key_Backspace: editor_.Undo(); break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Only bare Up and Down move the highlight; with modifiers the list handles them.
        if (modifiers != Qt::NoModifier) return false;
        editor_.MoveHighlight(key == Qt::Key_Up ? -1 : 1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (!ctrl) return false;
        // Ctrl+Shift+Left gives -0.01 for the highlighted line; Ctrl+Alt+Right shifts every line
        // by +0.1.
        double delta = (modifiers & Qt::ShiftModifier ? kFineNudge : kNudge) * (key == Qt::Key_Left ? -1 : 1);
        if (modifiers & Qt::AltModifier) editor_.ShiftAll(delta);
        else editor_.NudgeLine(delta);
        break;
    }
    default: return false;
    }
    // Every handled key refreshes the rows and mirrors the edit into the window.
    Refresh();
    return true;
}

void LyricsEditorDialog::Refresh() {
    refreshing_ = true;
    while (list_->count() > editor_.LineCount()) delete list_->takeItem(list_->count() - 1);
    for (int i = 0; i < editor_.LineCount(); ++i) {
        QString text = RowText(editor_.Line(i), i == editor_.Highlight() ? editor_.WordCursor() : -1);
        if (i < list_->count()) {
            if (list_->item(i)->text() != text) list_->item(i)->setText(text);
        } else {
            list_->addItem(text);
        }
    }
    // A highlight past the last line means every line is stamped, and the selection is cleared.
    if (editor_.Highlight() < list_->count()) {
        list_->setCurrentRow(editor_.Highlight());
        list_->scrollToItem(list_->currentItem());
    } else {
        list_->setCurrentRow(-1);
    }
    refreshing_ = false;
    if (editor_.LineCount() == 0)
        status_->setText(QStringLiteral("No lyrics yet: Text... takes pasted or typed lines."));
    else if (editor_.Highlight() >= editor_.LineCount())
        status_->setText(QStringLiteral("Every line has its time. Done saves."));
    else
        status_->setText(QStringLiteral("Space: stamp, Backspace: undo, Ctrl+\u2190/\u2192: nudge"));
    // Runs on every refresh, so each change shows in the panes at once.
    ShowInWindow();
}

void LyricsEditorDialog::ShowInWindow() {
    // Only modified lines are mirrored, and only while the panes show the edited entry.
    if (!editor_.Modified() || !ShowsEditedSong()) return;
    editor_.ShowIn(window_.Core().lyrics);
    shown_.OnLyricsEdited();
}

void LyricsEditorDialog::AskForText() {
    // A modal child run with exec and destroyed on return; the edit widget goes with it.
    DeviceDialog dialog(kTextDialogId, QStringLiteral("Lyrics Text"), kDoneAndCancel, this);
    auto* edit = new QPlainTextEdit(&dialog);
    edit->setObjectName(QStringLiteral("lyricsText"));
    QString current;
    for (int i = 0; i < editor_.LineCount(); ++i) {
        const EditorLine& line = editor_.Line(i);
        // One line per row, with a second text joined after a backtick.
        current += QString::fromStdWString(line.text + (line.secondText ? L"`" + *line.secondText : L"")) + QLatin1Char('\n');
    }
    edit->setPlainText(current);
    dialog.Body()->addWidget(edit);
    // Typing goes into the text: a Space must never press Done.
    edit->setFocus();
    // Cancel leaves the editor as it was.
    if (dialog.exec() == QDialog::Accepted) UseText(edit->toPlainText().toStdWString());
}

void OpenLyricsEditor(PlayerWindow& window, LyricsEditHost& shown) {
    const int index = window.Core().playlist.GetCurrentIndex();
    // Without a current entry, no editor opens.
    if (!window.Core().playlist.GetEntry(index)) return;
    for (auto* open : window.GetHandle()->findChildren<LyricsEditorDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden editors are skipped; a visible one is raised instead of opening a second.
        if (!open->isVisible()) continue;
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new LyricsEditorDialog(window, shown, index);
    dialog->show();
}

bool LeaveLyricsEditor(PlayerWindow& window) {
    for (auto* open : window.GetHandle()->findChildren<LyricsEditorDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (open->isVisible() && !open->AskToLeave()) return false;
    // Releases whatever path Joins still holds, as no editor holds one after this.
    window.Core().Joins().Release(window.Core().joins->Held());  // no editor holds it any more
    return true;
}

}  // namespace vl
