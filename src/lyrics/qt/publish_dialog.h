#pragma once
// "Share Lyrics..." (the lyrics window, the sync editor): what will be sent is shown first (the
// song's names, editable, its length from the file, the lyrics as they go), with a choice of
// the providers that take lyrics. Publish runs on a thread of its own: an LRCLIB-kind provider
// first works out the service's challenge, which takes seconds to a minute, and the dialog
// shows how far it has come and can stop it; the window plays on. The outcome, read back from
// the service where the kind can, ends in the status line.
//
// A text without lyrics is sent only with "The song is instrumental" ticked. Modeless,
// user-interface thread only; closing it stops a publish under way.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "lyrics/lyrics_providers.h"
#include "lyrics/lyrics_publish.h"
#include "platform/thread.h"
#include "settings/qt/dialog_conventions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vl {

class PublishDialog : public DeviceDialog {
    Q_OBJECT
public:
    PublishDialog(QWidget* owner, const PublishRecord& record);
    ~PublishDialog() override;

    // Starts the publish to the chosen provider; false (and why in the status line) when it
    // cannot start.
    bool Publish();
    bool Publishing() const { return work_ != nullptr; }
    QString Status() const;

    void reject() override;

private:
    struct Work;
    void ShowProgress(const std::shared_ptr<Work>& work, uint64_t worked);
    void Finish(const std::shared_ptr<Work>& work);
    void Stop();
    PublishRecord RecordToSend() const;

    PublishRecord record_;
    std::vector<LyricsProviderEntry> providers_;  // those that take lyrics, as the combo lists them
    QComboBox* provider_ = nullptr;
    QLineEdit* track_ = nullptr;
    QLineEdit* artist_ = nullptr;
    QLineEdit* album_ = nullptr;
    QCheckBox* instrumental_ = nullptr;
    QPushButton* publish_ = nullptr;
    QPushButton* stop_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    std::shared_ptr<Work> work_;  // the one under way
    Thread worker_;
};

// Opens the dialog over owner for the record; it deletes itself when closed.
PublishDialog* OpenPublishDialog(QWidget* owner, const PublishRecord& record);

}  // namespace vl
