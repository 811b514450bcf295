#pragma once
// SIGTERM (what a desktop session, systemctl and kill send), SIGINT and SIGHUP end the program
// as a close does: the handler only writes to a pipe, and the event loop then runs the close.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace vl {

class QuitSignals : public QObject {
public:
    // onQuit runs on the event loop's thread once one of the signals came.
    explicit QuitSignals(std::function<void()> onQuit);
    ~QuitSignals() override;

private:
    std::function<void()> onQuit_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vl
