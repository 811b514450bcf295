// The sleep-timer dialog, driven as the user would: typed minutes, clicked boxes and buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "gui/window_fixture.h"
#include "gui_dialogs/dialog_driver.h"
#include "platform/screen_profile.h"
#include "settings/qt/settings_dialogs_qt.h"
#include "support/gui_fixture.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

class SleepTimerTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
    }

    // Opens the dialog through the settings object and lets drive() work on it while it runs.
    bool Show(const std::function<void(QDialog&)>& drive) {
        // The dialogs object is local to this call. It is installed only for the duration of
        // ShowSleepTimer and removed before it is destroyed, so no pointer to it outlives Show.
        SettingsDialogsQt dialogs;
        SetSettingsDialogs(&dialogs);
        DialogDriver driver("155", drive);
        // The return value is true when the dialog closed through "done" and false through
        // "cancel", as the first test's rows require.
        bool ok = settings.ShowSleepTimer(nullptr);
        SetSettingsDialogs(nullptr);
        return ok;
    }

    static QLineEdit* Minutes(QDialog& d) { return d.findChild<QLineEdit*>("minutes"); }
    static QCheckBox* Box(QDialog& d, const char* name) { return d.findChild<QCheckBox*>(name); }
    static QPushButton* Button(QDialog& d, const char* name) { return d.findChild<QPushButton*>(name); }
    // Typing key by key, rather than calling setText, lets the line edit apply its input limits.
    // The three-character cut below depends on this.
    static void Type(QDialog& d, const QString& text) {
        Minutes(d)->clear();
        QTest::keyClicks(Minutes(d), text);
    }

    PlayerSettings settings;
};

// The same edits closed with OK start the timer with them, closed with Cancel change nothing.
TEST_F(SleepTimerTest, OkStoresTheEditsCancelDropsThem) {
    struct Row {
        const char* button;
        bool result;
        int minutes, elapsed, powerOff;
    };
    // Both rows make the same edits. With "done" they are stored: 15 minutes, a started timer with
    // elapsed 0, and power-off unticked. With "cancel" the settings keep their starting values.
    for (const Row& row : {Row{"done", true, 15, 0, 0}, Row{"cancel", false, 30, -1, 1}}) {
        SCOPED_TRACE(row.button);
        // These are reset on each pass because the "done" row changes them. An elapsed value of -1
        // leaves the timer box unticked when the dialog opens.
        settings.sleepMinutes = 30;
        settings.sleepElapsed = -1;
        settings.sleepPowerOff = 1;
        bool ok = Show([&row](QDialog& d) {
            const ScreenProfile& screen = GetScreenProfile();
            // The dialog fills the screen size given by the screen profile.
            EXPECT_EQ(d.size(), QSize(screen.width, screen.height));
            EXPECT_NE(d.findChild<QWidget*>("title"), nullptr);
            EXPECT_EQ(Minutes(d)->text(), "30");
            EXPECT_FALSE(Box(d, "sleepTimerOn")->isChecked());
            EXPECT_TRUE(Box(d, "powerOff")->isChecked());
            // "1500" is cut to "150" by the three-character limit on the minutes field.
            Type(d, "1500");  // three characters at most
            EXPECT_EQ(Minutes(d)->text(), "150");
            Type(d, "15");
            Tick(Box(d, "sleepTimerOn"));
            Tick(Box(d, "powerOff"));
            QTest::mouseClick(Button(d, row.button), Qt::LeftButton);
        });
        EXPECT_EQ(ok, row.result);
        EXPECT_EQ(settings.sleepMinutes, row.minutes);
        EXPECT_EQ(settings.sleepElapsed, row.elapsed);
        EXPECT_EQ(settings.sleepPowerOff, row.powerOff);
    }
}

TEST_F(SleepTimerTest, RunningTimerIsLockedUntilUntickedThenOkStopsIt) {
    // Any elapsed value other than -1 counts as a running timer. The dialog then opens ticked,
    // with everything except the timer box disabled.
    settings.sleepElapsed = 120000;
    bool ok = Show([](QDialog& d) {
        EXPECT_TRUE(Box(d, "sleepTimerOn")->isChecked());
        EXPECT_TRUE(Box(d, "sleepTimerOn")->isEnabled());
        EXPECT_FALSE(Minutes(d)->isEnabled());
        EXPECT_FALSE(Box(d, "powerOff")->isEnabled());
        EXPECT_FALSE(Button(d, "done")->isEnabled());
        EXPECT_FALSE(d.findChild<QWidget*>("minutesSpin")->isEnabled());
        // Return on a locked dialog does not close it.
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        // Unticking the box unlocks the minutes and the power-off box. "done" then stops the
        // timer, setting elapsed to -1, and leaves the minutes untouched.
        Tick(Box(d, "sleepTimerOn"));
        EXPECT_FALSE(Box(d, "sleepTimerOn")->isChecked());
        EXPECT_TRUE(Minutes(d)->isEnabled());
        EXPECT_TRUE(Box(d, "powerOff")->isEnabled());
        QTest::mouseClick(Button(d, "done"), Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(settings.sleepElapsed, -1);
    EXPECT_EQ(settings.sleepMinutes, 30);
}

TEST_F(SleepTimerTest, NoTimeIsRefusedWithTheFocusOnTheMinutes) {
    // Text that is not a number reads as 0; a negative time would end playback at once.
    for (const char* typed : {"0", "", "abc", "-5"}) {
        SCOPED_TRACE(typed);
        bool ok = Show([typed](QDialog& d) {
            Type(d, typed);
            Tick(Box(d, "sleepTimerOn"));
            // Focus is put elsewhere first, so the check after the refused "done" proves the
            // dialog moved the focus to the minutes field.
            Button(d, "cancel")->setFocus();
            QTest::mouseClick(Button(d, "done"), Qt::LeftButton);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.focusWidget(), Minutes(d));
            QTest::mouseClick(Button(d, "cancel"), Qt::LeftButton);
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(settings.sleepMinutes, 30);
        EXPECT_EQ(settings.sleepElapsed, -1);
    }
}

TEST_F(SleepTimerTest, SpinStaysWithinOneTo999) {
    struct Row {
        const char* from;
        const char* button;
        const char* expected;
    };
    // Traced cases: up stops at 999, and down stops at 1. An empty field stepped down becomes 1.
    const Row rows[] = {
        {"5", "up", "6"},   {"998", "up", "999"}, {"999", "up", "999"},
        {"5", "down", "4"}, {"1", "down", "1"},   {"", "down", "1"},
    };
    // The dialog is built directly and shown without a modal loop, so no DialogDriver is needed
    // and the test can keep working on it between rows.
    SleepTimerDialog dialog(settings, nullptr);
    dialog.show();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.from) + " " + row.button);
        dialog.findChild<QLineEdit*>("minutes")->setText(row.from);
        QTest::mouseClick(dialog.findChild<QWidget*>("minutesSpin")->findChild<QToolButton*>(row.button), Qt::LeftButton);
        EXPECT_EQ(dialog.findChild<QLineEdit*>("minutes")->text(), row.expected);
    }
}

using SleepTimerWindowTest = WindowTest;

// The window's command opens the dialog over the window and runs its sleep timer by the answer.
TEST_F(SleepTimerWindowTest, CommandStartsAndStopsTheWindowsTimer) {
    SettingsDialogsQt dialogs;
    SetSettingsDialogs(&dialogs);
    // The same clicks first start the timer and then stop it. On the second pass the dialog opens
    // locked, because the timer is running, so the tick unticks the box.
    for (bool start : {true, false}) {
        SCOPED_TRACE(start);
        DialogDriver driver("155", [this](QDialog& d) {
            // The command opens the dialog as a child of the window.
            EXPECT_EQ(d.parentWidget(), window.get());
            Tick(d.findChild<QCheckBox*>("sleepTimerOn"));
            QTest::mouseClick(d.findChild<QPushButton*>("done"), Qt::LeftButton);
        });
        window->OnCommand(IDM_SLEEP_TIMER);
        EXPECT_EQ(settings->sleepElapsed, start ? 0 : -1);
        // The window's timer 8 runs exactly when the settings hold a started sleep timer.
        EXPECT_EQ(window->IsTimerActive(8), start);
    }
    SetSettingsDialogs(nullptr);
}

}  // namespace
}  // namespace vl::test
