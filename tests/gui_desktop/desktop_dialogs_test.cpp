// The desktop layout's dialogs and how it opens folders and keeps its messages, as a user
// drives them: the desktop's folder dialog, Preferences with Apply and Cancel, Open Location,
// the status line and View > Messages, the sleep timer's end.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>

#include "gui_desktop/desktop_fixture.h"
#include "lyrics/qt/lyrics_option_pages.h"
#include "lyrics/qt/lyrics_search_dialog.h"
#include "settings/qt/settings_dialogs_qt.h"
#include "settings/url_history.h"
#include "ui/command_line.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

class DesktopDialogsTest : public DesktopWindowTest {
protected:
    void SetUp() override {
        SetSettingsDialogs(&dialogs);
        DesktopWindowTest::SetUp();
    }
    void TearDown() override {
        DesktopWindowTest::TearDown();
        SetSettingsDialogs(nullptr);
    }
    // Runs the command (as the menu does) and, once its modal dialog shows, act on it; act must
    // close the dialog. Returns whether a dialog showed.
    bool WithDialog(int command, const std::function<void(QDialog&)>& act) {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            poll.stop();
            seen = true;
            QApplication::processEvents();
            act(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        poll.start();
        window->OnCommand(command);
        QApplication::processEvents();
        return seen;
    }
    // A folder below the program folder, made with its parents.
    std::string Folder(const std::string& relative) {
        const std::string path = home + "/" + relative;
        std::filesystem::create_directories(path);
        return path;
    }
    QString Status() const { return window->statusLine->toolTip(); }

    LyricsSettingsDialogsQt dialogs;
};

TEST_F(DesktopDialogsTest, OpenFolderBringsItsSubFoldersInTheOrderOfTheirPaths) {
    AddTones(1);
    SetAudioBackend("null");  // played in time: the first song is still the current one when it looks
    for (const char* dir : {"music/Zeta", "music/alpha/Disc 2", "music/alpha/Disc 1", "music/empty"}) Folder(dir);
    for (const char* name : {"music/b.wav", "music/Zeta/z.wav", "music/alpha/Disc 2/d2.wav", "music/a.wav",
                             "music/alpha/Disc 1/d1.wav", "music/alpha/x.wav"})
        Tone(name, 3.0);
    const QString music = QString::fromStdString(home + "/music");
    ASSERT_TRUE(WithDialog(IDM_OPEN_FOLDER, [&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(nullptr, files);
        EXPECT_EQ(window.get(), files->parentWidget());
        // The folder's whole path typed into the name field, as a user may.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nullptr, name);
        name->setText(music);
        dialog.accept();  // the file dialog's own accept, through its base
    }));
    // A folder's own files first, then its sub-folders by name, whatever case they are in.
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"x", L"d1", L"d2", L"z"}), Titles());
    EXPECT_EQ(0, window->GetCurrentIndex());
}

TEST_F(DesktopDialogsTest, WhatBringsNothingToPlayKeepsTheList) {
    AddTones(2);
    ASSERT_TRUE(window->Play(1));
    const std::string empty = Folder("empty/sub");
    const std::string notes = Folder("notes");
    ASSERT_TRUE(WriteFile(notes + "/read me.txt", "no music here"));
    const std::string list = home + "/gone.m3u";
    ASSERT_TRUE(WriteFile(list, "missing-1.mp3\nmissing-2.ogg\n"));
    for (const std::string& path : {home + "/empty", notes, list}) {
        SCOPED_TRACE(path);
        window->OnCopyData(kCommandLineData, BuildCommandLineRecord(JoinCommandLine({WidePath(path)})));
        EXPECT_EQ((std::vector<std::wstring>{L"t0", L"t1"}), Titles());
        EXPECT_EQ(1, window->GetCurrentIndex());
        EXPECT_TRUE(Status().contains(QStringLiteral("the playlist is kept"))) << Status().toStdString();
    }
    // Something playable does replace the list.
    window->OnCopyData(kCommandLineData, BuildCommandLineRecord(JoinCommandLine({Tone("new.wav", 0.2)})));
    EXPECT_EQ((std::vector<std::wstring>{L"new"}), Titles());
}

TEST_F(DesktopDialogsTest, PreferencesApplyAppliesAndCancelUndoesEverySinceItOpened) {
    settings->saveDefPlayList = 1;
    settings->addExisting = 0;
    // A box of the page on show.
    auto box = [](QDialog& dialog, const char* name) {
        return dialog.findChild<QStackedWidget*>()->currentWidget()->findChild<QCheckBox*>(QLatin1String(name));
    };
    auto click = [](QDialog& dialog, const char* name) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    };
    ASSERT_TRUE(WithDialog(IDM_OPTIONS, [&](QDialog& dialog) {
        // A dialog of its own size, not the window laid over.
        EXPECT_LT(dialog.width(), window->width());
        EXPECT_LT(dialog.height(), window->height());
        auto* pages = dialog.findChild<QListWidget*>(QStringLiteral("pageList"));
        ASSERT_NE(nullptr, pages);
        QStringList names;
        for (int i = 0; i < pages->count(); ++i) names << pages->item(i)->text();
        EXPECT_TRUE(names.contains(QStringLiteral("Decoder")));
        EXPECT_TRUE(names.contains(QStringLiteral("Lyrics")));
        EXPECT_FALSE(names.contains(QStringLiteral("Buttons")));
        EXPECT_FALSE(names.contains(QStringLiteral("Display")));
        ASSERT_EQ(QStringLiteral("Preferences"), pages->currentItem()->text());

        QTest::mouseClick(box(dialog, "addExistingFilesOnly"), Qt::LeftButton);
        click(dialog, "apply");
        EXPECT_EQ(1, settings->addExisting);
        EXPECT_TRUE(window->GetPlaylist().GetOptions().addExisting);  // the window took it up
        QTest::mouseClick(box(dialog, "loadPreviousPlaylist"), Qt::LeftButton);
        click(dialog, "cancel");
    }));
    EXPECT_EQ(0, settings->addExisting);
    EXPECT_FALSE(window->GetPlaylist().GetOptions().addExisting);
    EXPECT_EQ(1, settings->saveDefPlayList);

    ASSERT_TRUE(WithDialog(IDM_OPTIONS, [&](QDialog& dialog) {
        QTest::mouseClick(box(dialog, "loadPreviousPlaylist"), Qt::LeftButton);
        click(dialog, "done");
    }));
    EXPECT_EQ(0, settings->saveDefPlayList);
}

TEST_F(DesktopDialogsTest, AStartWithNothingPlayableKeepsTheSavedList) {
    settings->saveDefPlayList = 1;
    AddTones(2);
    for (const std::string& path : {home + "/missing.mp3", Folder("empty/sub")}) {
        SCOPED_TRACE(path);
        // The list is saved at the close; the next start names only the path.
        window->close();
        window = std::make_unique<RecordingDesktopWindow>();
        ASSERT_TRUE(window->Create(JoinCommandLine({WidePath(path)}), 1));
        QApplication::processEvents();
        EXPECT_EQ((std::vector<std::wstring>{L"t0", L"t1"}), Titles());
        EXPECT_TRUE(Status().contains(QStringLiteral("the playlist is kept"))) << Status().toStdString();
    }
    settings = window->GetLyricsSettings();
}

TEST_F(DesktopDialogsTest, TheLyricsSearchKeepsItsButtonsWholeAndOffTheEdges) {
    LyricsSearchDialog dialog(window.get());
    dialog.show();
    QApplication::processEvents();
    int buttons = 0;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (!button->isVisible()) continue;
        ++buttons;
        SCOPED_TRACE(button->text().toStdString());
        const QRect at(button->mapTo(&dialog, QPoint(0, 0)), button->size());
        EXPECT_GE(at.left(), 4);
        EXPECT_GE(at.top(), 4);
        EXPECT_LE(at.right(), dialog.width() - 1 - 4);
        EXPECT_LE(at.bottom(), dialog.height() - 1 - 4);
        EXPECT_GE(button->width(), button->sizeHint().width()) << "the whole text shows";
    }
    EXPECT_GE(buttons, 4);
    // Every column of the hits shows whole inside the list.
    auto* list = dialog.findChild<QTreeWidget*>();
    ASSERT_NE(nullptr, list);
    int columns = 0;
    for (int c = 0; c < list->columnCount(); ++c) columns += list->columnWidth(c);
    EXPECT_LE(columns, list->viewport()->width());
}

TEST_F(DesktopDialogsTest, OpenLocationIsSmallAndCompletesFromTheHistory) {
    ASSERT_TRUE(AddUrlToHistory(L"http://127.0.0.1:9/jazz.mp3"));
    ASSERT_TRUE(AddUrlToHistory(L"http://127.0.0.1:9/rock.ogg"));
    ASSERT_TRUE(WithDialog(IDM_OPEN_URL, [&](QDialog& dialog) {
        EXPECT_EQ(QStringLiteral("Open Location"), dialog.windowTitle());
        EXPECT_LT(dialog.height(), 200);
        EXPECT_LT(dialog.width(), window->width());
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("address"));
        ASSERT_NE(nullptr, combo);
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("jaz"));
        QCompleter* completer = combo->completer();
        ASSERT_TRUE(PumpUntil([&] { return completer->popup()->isVisible(); }));
        ASSERT_EQ(1, completer->completionCount());
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        EXPECT_EQ(QStringLiteral("http://127.0.0.1:9/jazz.mp3"), combo->lineEdit()->text());
    }));
    EXPECT_EQ(0, window->GetEntryCount());
}

TEST_F(DesktopDialogsTest, MessagesStayUntilTheNextCommandAndAreListed) {
    window->ShowNotice(QStringLiteral("The first message"), 4000);
    EXPECT_EQ(QStringLiteral("The first message"), window->statusLine->text());
    // Longer than the note asked for: ten seconds.
    EXPECT_GT(window->statusTimer->remainingTime(), 9000);
    Press(Qt::Key_H, Qt::ControlModifier);  // shuffle: a command that says nothing
    EXPECT_TRUE(window->statusLine->text().isEmpty());

    // A message longer than the line ends in an ellipsis, the whole of it in the tool tip.
    const QString longText = QStringLiteral("A message about ") + QString(300, QLatin1Char('x')) + QStringLiteral(" end");
    window->ShowNotice(longText, 4000);
    EXPECT_TRUE(window->statusLine->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(longText, window->statusLine->toolTip());

    ASSERT_TRUE(WithDialog(IDM_SHOW_MESSAGES, [&](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("messageList"));
        ASSERT_NE(nullptr, list);
        ASSERT_EQ(2, list->count());
        EXPECT_TRUE(list->item(0)->text().endsWith(QStringLiteral("The first message")));
        EXPECT_TRUE(list->item(1)->text().endsWith(QStringLiteral(" end")));
    }));
}

TEST_F(DesktopDialogsTest, SleepTimerStopsPlaybackUnlessAskedForMore) {
    EXPECT_EQ(0, settings->sleepPowerOff);
    ASSERT_TRUE(WithDialog(IDM_SLEEP_TIMER, [&](QDialog& dialog) {
        auto* end = dialog.findChild<QComboBox*>(QStringLiteral("sleepEnd"));
        ASSERT_NE(nullptr, end);
        EXPECT_EQ(QStringLiteral("Stop playback"), end->currentText());
        QStringList choices;
        for (int i = 0; i < end->count(); ++i) choices << end->itemText(i);
        EXPECT_TRUE(choices.join(QLatin1Char('|')).contains(QStringLiteral("quit")));
        EXPECT_TRUE(choices.join(QLatin1Char('|')).contains(QStringLiteral("suspend")));
        end->setCurrentIndex(end->findData(kSleepQuits));
        dialog.findChild<QCheckBox*>(QStringLiteral("sleepTimerOn"))->setChecked(true);
        dialog.accept();
    }));
    EXPECT_EQ(kSleepQuits, settings->sleepPowerOff);
    // Kept as chosen at the next start.
    Open();
    EXPECT_EQ(kSleepQuits, settings->sleepPowerOff);
}

}  // namespace
}  // namespace vl::test
