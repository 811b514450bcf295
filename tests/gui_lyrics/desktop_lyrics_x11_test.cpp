// The desktop lyrics under a real X11 window manager (tests/desktop/openbox_session.sh runs this
// under openbox; on other platforms it is skipped): out of task bars and pagers, above the
// other windows locked or not, and a click on a list row it covers reaches the row only while it
// is locked.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QListWidget>
#include <QProcess>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "lyrics/qt/desktop_lyrics.h"
#include "support/qt_events.h"

namespace vl::test {
namespace {

std::string Output(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(10000)) return std::string();
    return process.readAllStandardOutput().toStdString();
}

std::string WindowStates(WId window) {
    return Output(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
}

// The managed windows, bottom to top.
std::vector<unsigned long> Stacking() {
    std::string text = Output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    std::vector<unsigned long> ids;
    const size_t hash = text.find('#');
    if (hash == std::string::npos) return ids;
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream in(text.substr(hash + 1));
    for (std::string id; in >> id;) ids.push_back(std::stoul(id, nullptr, 16));
    return ids;
}

bool Above(WId upper, WId lower) {
    const std::vector<unsigned long> ids = Stacking();
    const auto u = std::find(ids.begin(), ids.end(), upper), l = std::find(ids.begin(), ids.end(), lower);
    return u != ids.end() && l != ids.end() && u > l;
}

void Xdotool(const QStringList& args) { QProcess::execute(QStringLiteral("xdotool"), args); }

class OverlayUnderAWindowManager : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        if (QGuiApplication::platformName() != QStringLiteral("xcb") ||
            Output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .find("window id") == std::string::npos)
            GTEST_SKIP() << "needs an X11 display with a window manager";
        model.LoadBytes("[00:00.00]Frère Jacques\n[00:30.00]Dormez-vous\n");
    }
    LyricsModel model;
};

TEST_F(OverlayUnderAWindowManager, StaysAboveOutOfTaskBarsAndLetsClicksThroughWhenLocked) {
    QListWidget list;
    for (int i = 0; i < 30; ++i) list.addItem(QStringLiteral("row %1").arg(i));
    list.setGeometry(100, 100, 400, 600);
    list.show();
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<unsigned long> ids = Stacking();
        return std::find(ids.begin(), ids.end(), list.winId()) != ids.end();
    }));
    Pump(200);  // placed by the manager
    const int row = 10;
    const QRect rowBox = list.visualItemRect(list.item(row));
    const QPoint target = list.viewport()->mapToGlobal(rowBox.center());

    DesktopLyricsOverlay overlay([this] { return DesktopLyricsSource{&model, L"Title", L"Artist", 60.0, true}; },
                                 [] { return 1.0; }, [] { return false; });
    DesktopLyricsSettings s;
    s.left = target.x() - 150, s.top = target.y() - 40, s.width = 400, s.height = 80;
    overlay.Apply(s);
    overlay.show();

    const struct {
        bool locked;
        bool clickReachesTheRow;
    } rows[] = {{false, false}, {true, true}, {false, false}, {true, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.locked ? "locked" : "unlocked");
        overlay.SetLocked(r.locked);
        // The list brought to the front: the overlay stays above it all the same.
        Xdotool({QStringLiteral("windowraise"), QString::number(list.winId())});
        EXPECT_TRUE(PumpUntil([&] {
            const std::string states = WindowStates(overlay.winId());
            return states.find("_NET_WM_STATE_ABOVE") != std::string::npos &&
                   states.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos &&
                   states.find("_NET_WM_STATE_SKIP_PAGER") != std::string::npos && Above(overlay.winId(), list.winId());
        }, 5000)) << WindowStates(overlay.winId());
        ASSERT_TRUE(overlay.geometry().contains(target));
        list.setCurrentRow(0);
        Pump(200);
        Xdotool({QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        if (r.clickReachesTheRow) {
            EXPECT_TRUE(PumpUntil([&] { return list.currentRow() == row; }, 5000)) << "row " << list.currentRow();
        } else {
            Pump(500);
            EXPECT_EQ(0, list.currentRow()) << "the click went through an unlocked overlay";
        }
        // Away from the overlay, so that the next round starts without a hover.
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("20")});
    }
}

}  // namespace
}  // namespace vl::test
