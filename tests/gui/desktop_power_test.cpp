// The desktop power services over D-Bus, against stand-in services on a private bus.
#include "lyrics/qt/desktop_power.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QThread>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "support/test_support.h"
#include "window_fixture.h"

namespace vl {
namespace {

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    std::atomic<int> held{0};
    std::atomic<uint> lastCookie{0};
    // Written on the services' thread, read by the test on its own.
    QString Application() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return application_;
    }

public slots:
    uint Inhibit(const QString& app, const QString&) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            application_ = app;
        }
        ++held;
        return lastCookie = 40 + held;
    }
    void UnInhibit(uint cookie) {
        if (cookie == lastCookie) --held;
    }

private:
    mutable std::mutex mutex_;
    QString application_;
};

class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    ~FakeLogind() override {
        if (readEnd >= 0) close(readEnd);
    }
    std::atomic<int> readEnd{-1};  // end of the inhibitor's pipe that sees the holder close it
    std::atomic<int> suspends{0};
    // Written on the services' thread, read by the test on its own.
    QString What() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return what_;
    }
    QString Mode() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return mode_;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& w, const QString&, const QString&, const QString& m) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            what_ = w;
            mode_ = m;
        }
        int fds[2];
        if (pipe(fds) != 0) return QDBusUnixFileDescriptor();
        readEnd = fds[0];
        QDBusUnixFileDescriptor lock(fds[1]);  // keeps a copy of its own
        close(fds[1]);
        return lock;
    }
    void Suspend(bool) { ++suspends; }

private:
    mutable std::mutex mutex_;
    QString what_, mode_;
};

// True once every writer of the pipe has closed it.
bool ClosedByHolder(int readEnd) {
    return test::PumpUntil([&] {
        pollfd p{readEnd, POLLIN, 0};
        char c;
        return poll(&p, 1, 0) == 1 && read(readEnd, &c, 1) == 0;
    }, 5000);
}

// A private message bus with nothing on it but what a test puts there.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        std::string config = test::TempDir() + "/bus.conf";
        test::WriteFile(config,
                        "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                        "<policy context=\"default\"><allow send_destination=\"*\"/>"
                        "<allow receive_sender=\"*\"/><allow own=\"*\"/>"
                        "</policy></busconfig>");
        std::string line;
        daemon = test::StartChild({"dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + config}, line, 10000);
        ASSERT_GT(daemon, 0);
        address = QString::fromStdString(line).trimmed();
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "client"));
        ASSERT_TRUE(client->isConnected());
    }
    void TearDown() override {
        client.reset();
        QDBusConnection::disconnectFromBus("client");
        QDBusConnection::disconnectFromBus("services");
        test::StopChild(daemon);
    }
    // Puts both stand-ins on the bus; their calls run on a thread of their own, so that the
    // client's blocking calls from this thread get answers.
    void StartServices(FakeScreenSaver& saver, FakeLogind& logind) {
        serviceThread.start();
        saver.moveToThread(&serviceThread);
        logind.moveToThread(&serviceThread);
        QDBusConnection services = QDBusConnection::connectToBus(address, "services");
        ASSERT_TRUE(services.registerService("org.freedesktop.ScreenSaver"));
        ASSERT_TRUE(services.registerService("org.freedesktop.login1"));
        ASSERT_TRUE(services.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(services.registerObject("/org/freedesktop/login1", &logind, QDBusConnection::ExportAllSlots));
    }
    // The stand-ins leave the bus, then end on their own thread as it finishes: that thread
    // unhooks them last, and its end is not an order the race checker can see.
    void StopServices(FakeScreenSaver& saver, FakeLogind& logind) {
        QDBusConnection services(QStringLiteral("services"));
        services.unregisterObject("/org/freedesktop/ScreenSaver");
        services.unregisterObject("/org/freedesktop/login1");
        QDBusConnection::disconnectFromBus("services");
        saver.deleteLater();
        logind.deleteLater();
        serviceThread.quit();
        serviceThread.wait();
    }

    int daemon = -1;
    QString address;
    std::unique_ptr<QDBusConnection> client;
    QThread serviceThread;
};

TEST_F(PrivateBus, InhibitsAreTakenAndGivenBack) {
    FakeScreenSaver& saver = *new FakeScreenSaver;
    FakeLogind& logind = *new FakeLogind;
    StartServices(saver, logind);
    {
        DBusDesktopPower power(*client, *client);
        power.InhibitScreenSaver(true);
        power.InhibitScreenSaver(true);  // held already: no second cookie
        EXPECT_TRUE(power.HoldsScreenSaverInhibit());
        EXPECT_EQ(1, saver.held.load());
        EXPECT_EQ(QString("Versolune"), saver.Application());
        power.InhibitScreenSaver(false);
        EXPECT_EQ(0, saver.held.load());

        power.InhibitIdleSleep(true);
        ASSERT_TRUE(power.HoldsIdleInhibit());
        EXPECT_EQ(QString("idle"), logind.What());
        EXPECT_EQ(QString("block"), logind.Mode());
        power.InhibitIdleSleep(false);
        EXPECT_FALSE(power.HoldsIdleInhibit());
        EXPECT_TRUE(ClosedByHolder(logind.readEnd));

        EXPECT_TRUE(power.Suspend());
        EXPECT_EQ(1, logind.suspends.load());

        power.InhibitScreenSaver(true);
        power.InhibitIdleSleep(true);
    }
    // Gone while holding both: both are given back.
    EXPECT_EQ(0, saver.held.load());
    EXPECT_TRUE(ClosedByHolder(logind.readEnd));
    StopServices(saver, logind);
}

TEST_F(PrivateBus, NothingHappensWhereNoServiceAnswers) {
    DBusDesktopPower power(*client, *client);
    power.InhibitScreenSaver(true);
    power.InhibitIdleSleep(true);
    EXPECT_FALSE(power.HoldsScreenSaverInhibit());
    EXPECT_FALSE(power.HoldsIdleInhibit());
    EXPECT_FALSE(power.Suspend());

    DBusDesktopPower offline(QDBusConnection("not-connected"), QDBusConnection("not-connected"));
    offline.InhibitScreenSaver(true);
    EXPECT_FALSE(offline.HoldsScreenSaverInhibit());
    EXPECT_FALSE(offline.Suspend());
}

}  // namespace
}  // namespace vl

#include "desktop_power_test.moc"
