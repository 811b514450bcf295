#pragma once
// "Download Lyrics for All...": lyrics for the whole playlist, its selected entries or the songs
// of a folder, looked up by the one engine the terminal player uses too (lyrics_batch.h), a few
// at a time on worker threads while the window plays on. Each entry shows as it ends what was
// found (synced, plain, none, error, or that it had lyrics); at the end a summary and the
// misses, each one opening the lyrics search dialog for its song.
//
// Stop ends the run and keeps the dialog with its summary; Cancel (shown while a run goes), Done,
// Escape and closing it end it and close at once: the requests in progress are abandoned within 50 ms and nothing
// half written is left. Modeless, user-interface thread only; it deletes itself when closed.
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lyrics/lyrics_batch.h"
#include "settings/qt/dialog_conventions.h"

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace vl {

class PlayerWindow;

class BatchLyricsDialog : public DeviceDialog {
    Q_OBJECT
public:
    enum Scope { kPlaylist = 0, kSelected = 1, kFolder = 2 };

    // selected: the rows chosen in the window's list when the command came.
    BatchLyricsDialog(PlayerWindow& window, std::vector<int> selected);
    ~BatchLyricsDialog() override;

    // Looks up the entries of the scope chosen (a folder asks for it, unless given); false when
    // there are none or a run is under way.
    bool Start(Scope scope, const QString& folder = QString());
    // Looks up these entries.
    bool StartEntries(std::vector<PlaylistEntry> entries);
    void Stop();
    bool Running() const { return batch_ != nullptr; }
    QString Summary() const;
    // Opens the lyrics search for the miss in this row of the misses list.
    void OpenMiss(int row);
    // For runs started later (the tests shorten the requests and keep misses apart).
    void SetRunOptions(std::function<void(LyricsBatchOptions&)> adjust) { adjust_ = std::move(adjust); }

    // Called on this thread for each song whose lyrics were saved during a run.
    std::function<void(const std::wstring& musicPath)> onSaved;

    void reject() override;

signals:
    // A run ended: done, stopped or cancelled.
    void RunEnded();

private:
    void Show(unsigned run, const BatchEntryResult& result);
    void Finish(unsigned run);
    void SetRunning(bool running);

    PlayerWindow& window_;
    std::vector<int> selected_;
    std::function<void(LyricsBatchOptions&)> adjust_;
    std::unique_ptr<LyricsBatch> batch_;
    unsigned run_ = 0;  // results of an earlier run still in the queue are dropped
    std::vector<BatchEntryResult> misses_;
    std::vector<PlaylistEntry> missEntries_;  // the misses' entries, for the search dialog
    int counts_[5] = {};
    size_t total_ = 0;
    bool stopped_ = false;

    QComboBox* scope_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTreeWidget* results_ = nullptr;
    QLabel* summary_ = nullptr;
    QListWidget* missList_ = nullptr;
};

// Opens the dialog over window; it deletes itself when closed.
BatchLyricsDialog* OpenBatchLyricsDialog(PlayerWindow& window, std::vector<int> selected);

}  // namespace vl
