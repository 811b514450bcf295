// The option sheet driven through its widgets: typed values, spins, boxes, Done and a close
// without Done.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

#include "gui/window_fixture.h"
#include "gui_dialogs/dialog_driver.h"
#include "lyrics/lyrics_providers.h"
#include "lyrics/lyrics_settings.h"
#include "lyrics/lyrics_sources.h"
#include "lyrics/qt/lyrics_option_pages.h"
#include "platform/files.h"
#include "platform/qt/page_tabs.h"
#include "platform/screen_profile.h"
#include "platform/registry.h"
#include "platform/wave_out.h"
#include "settings/file_types.h"
#include "settings/qt/settings_dialogs_qt.h"
#include "support/gui_fixture.h"
#include "support/pulse_server.h"
#include "support/shelf_lyrics_provider.h"

namespace vl::test {
namespace {

// Fixture for the option sheet: both registry hives are discarded first, so stored settings and
// file associations start empty in each test.
class OptionSheetTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        Registry::Get(HKEY_CURRENT_USER).Discard();
        Registry::Get(HKEY_CLASSES_ROOT).Discard();
    }
    // The sheet of settings, shown on its first page.
    void Open(PlayerSettings& settings) {
        // Each Open destroys any earlier sheet and makes a new one for the given settings, so a
        // test can reopen the sheet and see what the previous Done stored.
        sheet.reset(dialogs.CreateOptionSheet(settings, nullptr));
        ASSERT_NE(sheet, nullptr);
        sheet->show();
    }
    // Shows the page with that dialog id; null when the sheet has none.
    PropertyPage* Show(int dialogId) {
        // Pages are found by an object name equal to their dialog id written as a number, for
        // example "176" for the Decoder page.
        for (int i = 0; i < sheet->PageCount(); ++i) {
            if (sheet->Page(i)->objectName() != QString::number(dialogId)) continue;
            sheet->SetCurrentPage(i);
            return sheet->Page(i);
        }
        // ADD_FAILURE does not stop the test; the caller receives null.
        ADD_FAILURE() << "no page " << dialogId;
        return nullptr;
    }
    template <class T>
    static T* Control(QWidget* page, const char* name) {
        T* control = page->findChild<T*>(QLatin1String(name));
        // The check is non-fatal, so a missing control is named in the output together with any
        // later failure.
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    static void Type(QWidget* page, const char* name, const QString& text) {
        auto* edit = Control<QLineEdit>(page, name);
        // The text is cleared and then typed key by key, so the edit's own input rules apply; that
        // is why the fifth digit of "99999" never arrives.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Sets the number edit to from and clicks its spin's button; the edit's text after it.
    static QString Spin(QWidget* page, const char* edit, const QString& from, const char* button) {
        // The text is set directly, with no typing; the spin widget is named after the edit plus
        // "Spin", so "bufferLength" uses "bufferLengthSpin", and button is "up" or "down".
        Control<QLineEdit>(page, edit)->setText(from);
        const QByteArray spin = QByteArray(edit) + "Spin";
        QTest::mouseClick(Control<QWidget>(page, spin.constData())->findChild<QToolButton*>(button), Qt::LeftButton);
        return Control<QLineEdit>(page, edit)->text();
    }
    void Done() { QTest::mouseClick(sheet->findChild<QPushButton*>("done"), Qt::LeftButton); }

    LyricsSettingsDialogsQt dialogs;
    std::unique_ptr<PropertySheet> sheet;
};

TEST_F(OptionSheetTest, ElevenPagesForTheLyricsSettingsSevenForTheBase) {
    struct Row {
        std::unique_ptr<PlayerSettings> settings;
        QStringList titles;
    };
    const QStringList base = {"Preferences", "Decoder", "Streaming", "ReplayGain", "Skin", "Associations", "Plug-ins"};
    // LyricsSettings adds four pages after the seven base pages, which makes eleven.
    Row rows[] = {{std::make_unique<PlayerSettings>(), base},
                  {std::make_unique<LyricsSettings>(), base + QStringList{"Buttons", "Display", "Lyrics", "Desktop Lyrics"}}};
    for (Row& row : rows) {
        SCOPED_TRACE(row.titles.size());
        Open(*row.settings);
        QStringList titles;
        for (int i = 0; i < sheet->PageCount(); ++i) {
            titles << sheet->Tabs()->tabText(i);
            EXPECT_NE(sheet->Page(i)->findChild<QWidget*>("title"), nullptr);
        }
        EXPECT_EQ(titles, row.titles);
        // The tabs sit at the bottom of the sheet, and the sheet is 240x320 by default.
        EXPECT_EQ(sheet->Tabs()->tabPosition(), QTabWidget::South);
        EXPECT_EQ(sheet->CurrentPage(), sheet->Page(0));
        EXPECT_EQ(sheet->size(), QSize(240, 320));
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Options")) << "on a desktop, not the program's name";
    }
}

// On a narrow screen the bar shows a run of whole tabs around the current page, apart from
// its arrows, and the arrows step through every page.
TEST_F(OptionSheetTest, TheBarShowsOnlyWholeTabsAndItsArrowsReachEveryPage) {
    LyricsSettings settings;
    // The two profiles have different pixel sizes and dpi, so the tab layout is checked at both
    // scales.
    for (const char* screen : {"240x320@96", "480x640@192"}) {
        SCOPED_TRACE(screen);
        ScreenProfile profile;
        ASSERT_TRUE(ParseScreenProfile(screen, profile));
        SetScreenProfile(profile);
        Open(settings);
        QCoreApplication::processEvents();
        auto* tabs = qobject_cast<PageTabs*>(sheet->Tabs());
        ASSERT_NE(tabs, nullptr);
        QTabBar* bar = tabs->tabBar();
        QWidget* arrows = tabs->NextArrow()->parentWidget();
        ASSERT_TRUE(arrows->isVisible()) << "eleven tabs do not fit";
        // The arrows' rectangle is mapped into sheet coordinates, so it can be compared with the
        // tab rectangles below, which are mapped the same way.
        const QRect arrowsPlace(arrows->mapTo(sheet.get(), QPoint()), arrows->size());
        // Each pass clicks the next arrow once, so page k must be current on pass k, and the loop
        // walks every page from first to last.
        for (int page = 0; page < sheet->PageCount(); ++page) {
            SCOPED_TRACE(page);
            EXPECT_EQ(page, tabs->currentIndex());
            EXPECT_TRUE(tabs->isTabVisible(page));
            int shown = 0;
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i)) continue;
                ++shown;
                const QRect tab = bar->tabRect(i).translated(bar->mapTo(sheet.get(), QPoint()));
                EXPECT_TRUE(sheet->rect().contains(tab)) << i;
                EXPECT_FALSE(tab.intersects(arrowsPlace)) << i;
                // A shown tab may not be narrower than its own TabWidth; a shortened tab fails
                // even when it fits inside the sheet.
                EXPECT_GE(tab.width(), tabs->TabWidth(i)) << i << " shortened";
            }
            EXPECT_GE(shown, 2);
            tabs->NextArrow()->click();
        }
        // After one click per page the last page is current, and the next arrow is disabled there
        // instead of wrapping around.
        EXPECT_EQ(sheet->PageCount() - 1, tabs->currentIndex());
        EXPECT_FALSE(tabs->NextArrow()->isEnabled());
        tabs->PreviousArrow()->click();
        EXPECT_EQ(sheet->PageCount() - 2, tabs->currentIndex());
        // The sheet is destroyed before the next profile is set, so the next Open builds it under
        // the new screen.
        sheet.reset();
    }
    // Restores the default profile, so later tests get the default 240x320 sheet.
    SetScreenProfile(ScreenProfile{});
}

// The output and its device: the server's sinks are listed by name, a chosen sink that is gone
// stays chosen with a word that the default plays, and what is chosen is kept in the settings
// and handed to the audio device.
TEST_F(OptionSheetTest, DecoderChoosesTheOutputAndItsDevice) {
    if (!PulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed: the sound-server tests need it";
    PulseServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    // Adds a second sink named "other" next to the server's existing one, so the device list has a
    // choice beyond that one.
    server.Pactl("load-module module-null-sink sink_name=other");
    PlayerSettings settings;
    // A stored device the server does not have: the output combo still selects pulse (index 1),
    // and "gone" is appended to the device list and stays selected.
    SetText(settings.audioOutput, L"pulse:gone");
    Open(settings);
    PropertyPage* page = Show(176);
    auto* output = page->findChild<QComboBox*>("audioOutput");
    auto* device = page->findChild<QComboBox*>("audioDevice");
    auto* gone = page->findChild<QLabel*>("audioDeviceGone");
    ASSERT_TRUE(output && device && gone);
    EXPECT_EQ(output->currentIndex(), 1);
    QStringList names;
    for (int i = 0; i < device->count(); ++i) names << device->itemData(i).toString();
    // The empty name comes first and stands for the output's default device.
    EXPECT_EQ(names, QStringList({"", "out", "other", "gone"}));
    EXPECT_EQ(device->currentData().toString(), "gone");
    EXPECT_FALSE(gone->isHidden());
    EXPECT_TRUE(gone->text().contains("gone"));
    // Index 2 is "other"; Done stores it in the settings and hands it to the audio device as the
    // preferred output.
    device->setCurrentIndex(2);
    Done();
    EXPECT_EQ(GetText(settings.audioOutput), L"pulse:other");
    EXPECT_EQ(GetPreferredAudioOutput(), "pulse:other");

    struct Row {
        int output;
        int device;
        const wchar_t* kept;
    } rows[] = {{2, 0, L"alsa"}, {0, 0, L""}, {1, 1, L"pulse:out"}};
    for (const Row& row : rows) {
        Open(settings);
        page = Show(176);
        output = page->findChild<QComboBox*>("audioOutput");
        device = page->findChild<QComboBox*>("audioDevice");
        output->setCurrentIndex(row.output);
        // setCurrentIndex does not emit activated in Qt, so the signal is emitted by hand to run
        // the page's handler as a user choice would.
        emit output->activated(row.output);
        EXPECT_TRUE(page->findChild<QLabel*>("audioDeviceGone")->isHidden());
        // The device combo is enabled for every output except index 0.
        EXPECT_EQ(device->isEnabled(), row.output != 0);
        device->setCurrentIndex(row.device);
        Done();
        EXPECT_EQ(GetText(settings.audioOutput), row.kept);
    }
    // The preferred output is the one stored by the last row; it is cleared afterwards so later
    // tests start without one.
    EXPECT_EQ(GetPreferredAudioOutput(), "pulse:out");
    SetPreferredAudioOutput("");
}

// A page applies only when it was shown: the stored buffer length 7 is clamped to 20 by the
// Decoder page, but only after the page was opened.
TEST_F(OptionSheetTest, PagesNeverShownAreNeverApplied) {
    PlayerSettings settings;
    settings.output.bufferLenMs = 7;
    Open(settings);
    Done();
    // The Decoder page was never shown, so its clamping never ran and the out-of-range 7 survives
    // Done.
    EXPECT_EQ(settings.output.bufferLenMs, 7);
    Open(settings);
    Show(176);
    Done();
    EXPECT_EQ(settings.output.bufferLenMs, 20);
}

TEST_F(OptionSheetTest, ClosingWithoutDoneAppliesNothing) {
    PlayerSettings settings;
    Open(settings);
    // Both changes are made on the widgets, but reject() closes without Done, so the settings keep
    // the defaults: scrollTitle 0 and buffer 500 ms.
    Tick(Control<QCheckBox>(sheet->Page(0), "scrollTitle"));
    Type(Show(176), "bufferLength", "1000");
    sheet->reject();
    EXPECT_EQ(settings.scrollTitle, 0);
    EXPECT_EQ(settings.output.bufferLenMs, 500);
}

TEST_F(OptionSheetTest, PreferencesShowAndApplyTheirSwitches) {
    PlayerSettings settings;
    settings.resume = 1;
    settings.drawPeek = 1;
    Open(settings);
    PropertyPage* page = Show(115);
    EXPECT_TRUE(Control<QCheckBox>(page, "resume")->isChecked());
    // The tray icon box exists but is hidden on this page.
    EXPECT_FALSE(Control<QCheckBox>(page, "trayIcon")->isVisible());
    Tick(Control<QCheckBox>(page, "drawPeakMeter"));  // peak meter off
    Tick(Control<QCheckBox>(page, "playOnStart"));  // play on start on
    Done();
    EXPECT_EQ(settings.drawPeek, 0);
    EXPECT_EQ(settings.playOnStart, 1);
    EXPECT_EQ(settings.resume, 1);
}

TEST_F(OptionSheetTest, DecoderClampsTypedValues) {
    struct Row {
        const char* length;
        const char* prebuffer;
        const char* crossfade;
        int storedLength, storedPrebuffer, storedCrossfade;
    };
    // Traces: "7" rises to the lower limit 20, a prebuffer of 150 falls to 100 and a crossfade of
    // 40 falls to 12; "abc" stores 20, 0 and 0.
    const Row rows[] = {
        {"7", "150", "40", 20, 100, 12},
        {"abc", "x", "y", 20, 0, 0},
        {"99999", "55", "5", 5000, 55, 5},  // a fifth digit cannot be typed: 9999 is clamped
        {"1234", "0", "0", 1234, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        PlayerSettings settings;
        Open(settings);
        PropertyPage* page = Show(176);
        // Default settings show a 500 ms buffer and no crossfade before anything is typed.
        EXPECT_EQ(Control<QLineEdit>(page, "bufferLength")->text(), "500");
        EXPECT_EQ(Control<QLineEdit>(page, "crossfade")->text(), "0");  // no crossfade unless asked
        Type(page, "bufferLength", row.length);
        Type(page, "prebuffer", row.prebuffer);
        Type(page, "crossfade", row.crossfade);
        Tick(Control<QCheckBox>(page, "fadeIn"));
        Done();
        EXPECT_EQ(settings.output.bufferLenMs, row.storedLength);
        EXPECT_EQ(settings.output.prebufferPercent, row.storedPrebuffer);
        EXPECT_EQ(settings.output.crossfadeSeconds, row.storedCrossfade);
        EXPECT_EQ(settings.output.fade, 1);
    }
}

TEST_F(OptionSheetTest, SpinsStepAndStopAtTheirLimits) {
    struct Row {
        int page;
        const char* edit;
        const char* from;
        const char* button;
        const char* expected;
    };
    // Each row steps once from "from": the buffer moves by 50 and stops at 5000 and at 20; the
    // prebuffer stops at 100 and 0; the crossfade stays at 12; the stream prebuffer goes from 64
    // to 66.
    const Row rows[] = {
        {176, "bufferLength", "4950", "up", "5000"}, {176, "bufferLength", "4990", "up", "5000"},
        {176, "bufferLength", "100", "up", "150"},   {176, "bufferLength", "40", "down", "20"},
        {176, "bufferLength", "100", "down", "50"},  {176, "prebuffer", "95", "up", "100"},
        {176, "prebuffer", "3", "down", "0"},        {176, "crossfade", "12", "up", "12"},
        {176, "crossfade", "1", "down", "0"},        {175, "streamBuffer", "5", "down", "4"},
        {175, "streamBuffer", "1023", "up", "1024"}, {175, "streamPrebuffer", "64", "up", "66"},
    };
    PlayerSettings settings;
    Open(settings);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.edit) + " " + row.from + " " + row.button);
        EXPECT_EQ(Spin(Show(row.page), row.edit, row.from, row.button), row.expected);
    }
}

TEST_F(OptionSheetTest, StreamingStoresKilobytesAsBlocks) {
    struct Row {
        const char* typed;
        int blocks;
    };
    // 3 or less, or no number, keeps the stored 20 blocks.
    const Row rows[] = {{"65", 32}, {"3", 20}, {"2000", 512}, {"4", 2}, {"abc", 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        PlayerSettings settings;
        settings.stream.bufferBlocks = 20;
        Open(settings);
        PropertyPage* page = Show(175);
        // The stored 20 blocks are shown as 40 kilobytes.
        EXPECT_EQ(Control<QLineEdit>(page, "streamBuffer")->text(), "40");
        Type(page, "streamBuffer", row.typed);
        Type(page, "proxy", "proxy.example:3128");
        Tick(Control<QCheckBox>(page, "useProxy"));
        Done();
        EXPECT_EQ(settings.stream.bufferBlocks, row.blocks);
        // The stream prebuffer was never touched, so it keeps its default of 16 blocks.
        EXPECT_EQ(settings.stream.prebufferBlocks, 16);
        EXPECT_EQ(GetText(settings.stream.proxy), L"proxy.example:3128");
        EXPECT_EQ(settings.stream.useProxy, 1);
    }
}

TEST_F(OptionSheetTest, ReplayGainShowsAndClampsItsValues) {
    PlayerSettings settings;
    // Track mode with a -2 dB preamp and 4 dB for untagged files.
    settings.replayGain = {kReplayGainTrack, -2, 4, 0};
    Open(settings);
    PropertyPage* page = Show(185);
    auto* mode = Control<QComboBox>(page, "replayGainMode");
    EXPECT_EQ(mode->currentIndex(), kReplayGainTrack);
    EXPECT_EQ(mode->count(), 4);
    EXPECT_EQ(Control<QLineEdit>(page, "replayGainPreamp")->text(), "-2");
    EXPECT_EQ(Control<QLineEdit>(page, "untaggedGain")->text(), "4");
    EXPECT_FALSE(Control<QCheckBox>(page, "preventClipping")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(page, "encoderGain")->isChecked());  // the encoder's gain: off unless asked
    auto* measure = page->findChild<QCheckBox*>("measureUntagged");
    ASSERT_TRUE(measure);
    EXPECT_TRUE(measure->isChecked());  // measuring untagged files: on unless turned off
    // Both gains are limited to plus or minus 15, so a step past either limit leaves the text
    // unchanged.
    EXPECT_EQ(Spin(page, "replayGainPreamp", "15", "up"), "15");
    EXPECT_EQ(Spin(page, "untaggedGain", "-15", "down"), "-15");
    mode->setCurrentIndex(kReplayGainAuto);
    // A typed 40 is stored as the limit 15, while the in-range -7 is stored as typed.
    Type(page, "replayGainPreamp", "40");
    Type(page, "untaggedGain", "-7");
    Tick(Control<QCheckBox>(page, "preventClipping"));
    Tick(Control<QCheckBox>(page, "encoderGain"));
    Tick(measure);
    Done();
    EXPECT_EQ(settings.replayGain.mode, kReplayGainAuto);
    EXPECT_EQ(settings.replayGain.preampDb, 15);
    EXPECT_EQ(settings.replayGain.untaggedDb, -7);
    EXPECT_EQ(settings.replayGain.preventClipping, 1);
    EXPECT_EQ(settings.replayGain.useEncoderGain, 1);
    EXPECT_EQ(settings.replayGain.measureUntagged, 0);
}

TEST_F(OptionSheetTest, SkinFileAndPluginList) {
    PlayerSettings settings;
    SetText(settings.skinFile, L"/skins/old.gps");
    Open(settings);
    PropertyPage* skin = Show(178);
    EXPECT_EQ(Control<QLineEdit>(skin, "skinFile")->text(), "/skins/old.gps");
    Type(skin, "skinFile", "/skins/new.gps");
    // No engine, no plug-ins: nothing to configure.
    PropertyPage* plugins = Show(171);
    EXPECT_EQ(Control<QListWidget>(plugins, "plugins")->count(), 0);
    EXPECT_FALSE(Control<QPushButton>(plugins, "configure")->isEnabled());
    Done();
    EXPECT_EQ(GetText(settings.skinFile), L"/skins/new.gps");
}

// "Browse..." opens the player's own browser in the last folder, offering the skin files only.
TEST_F(OptionSheetTest, SkinBrowseTakesTheTickedFileAndItsFolder) {
    // The skin folder holds a skin file with an upper-case extension and a text file; only the
    // skin file may be offered.
    std::string folder = home + "/skins";
    ASSERT_TRUE(MakeDirectory(WidePath(folder)));
    ASSERT_TRUE(WriteFileAtomic(WidePath(folder + "/night.GPS"), "x"));
    ASSERT_TRUE(WriteFileAtomic(WidePath(folder + "/notes.txt"), "x"));
    PlayerSettings settings;
    SetText(settings.lastDir, WidePath(folder));
    Open(settings);
    PropertyPage* skin = Show(178);
    {
        DialogDriver driver("164", [](QDialog& d) {
            auto* files = d.findChild<QTreeWidget*>("FileList");
            ASSERT_EQ(files->topLevelItemCount(), 1);
            EXPECT_EQ(files->topLevelItem(0)->text(0), "night.GPS");
            files->topLevelItem(0)->setCheckState(0, Qt::Checked);
            QTest::mouseClick(d.findChild<QPushButton*>("done"), Qt::LeftButton);
        });
        QTest::mouseClick(Control<QPushButton>(skin, "browseSkin"), Qt::LeftButton);
    }
    // The ticked file comes back as its full path, and the stored last folder still names the
    // skins folder.
    EXPECT_EQ(Control<QLineEdit>(skin, "skinFile")->text().toStdString(), folder + "/night.GPS");
    EXPECT_EQ(GetText(settings.lastDir), WidePath(folder));
}

// Two fake plug-ins, one with settings of its own (caps 0x21) and one without (0x01); both
// offer the extension "fake".
TEST_F(OptionSheetTest, PluginsAndTheirExtensionsComeFromTheEngine) {
    std::string folder = home + "/plugins";
    std::filesystem::create_directories(folder);
    // The same fake library is copied under two names; the caps noted above come from those names.
    for (const char* name : {"conf-v1-c21", "plain-v1-c01"})
        std::filesystem::copy_file(PLUGIN_FAKES_DIR "/good.so", folder + "/" + name + ".so");
    setenv("VERSOLUNE_PLUGIN_PATH", folder.c_str(), 1);
    // The XDG folders point at the temporary home, so the association writes, mimeapps.list among
    // them, land there.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) setenv(name, home.c_str(), 1);
    {
        PlayerEngine engine;
        PlayerSettings settings;
        settings.optionsEngine = &engine;
        Open(settings);
        PropertyPage* page = Show(171);
        auto* list = Control<QListWidget>(page, "plugins");
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), "conf");
        auto* configure = Control<QPushButton>(page, "configure");
        // The plug-in without its own settings leaves Configure disabled; selecting the first one
        // enables it.
        list->setCurrentRow(1);
        EXPECT_FALSE(configure->isEnabled());
        list->setCurrentRow(0);
        ASSERT_TRUE(configure->isEnabled());
        QTest::mouseClick(configure, Qt::LeftButton);
        std::string trace;
        EXPECT_TRUE(ReadFileBytes(WidePath(home + "/configured-conf"), trace));
        // The fake plug-in records in this file that it was configured, and the file holds
        // "owner".
        EXPECT_EQ(trace, "owner");

        page = Show(177);
        auto* types = Control<QListWidget>(page, "fileTypes");
        QStringList rows;
        for (int i = 0; i < types->count(); ++i) rows << types->item(i)->text();
        // The list is sorted and joins the plug-ins' "fake" extension to the built-in types.
        EXPECT_EQ(rows, (QStringList{"fake", "m3u", "mp2", "mp3", "mpa", "ogg", "pls", "rmp", "wav"}));
        QTest::mouseClick(Control<QPushButton>(page, "checkAll"), Qt::LeftButton);
        // After Check All, only "fake" is unticked, so it alone stays out of the associations
        // stored by Done.
        types->item(0)->setCheckState(Qt::Unchecked);
        Done();
        Open(settings);
        page = Show(177);
        types = Control<QListWidget>(page, "fileTypes");
        EXPECT_EQ(types->item(0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(types->item(1)->checkState(), Qt::Checked);
        // The sheet is destroyed inside the block, before the engine and settings it was opened
        // with go out of scope.
        sheet.reset();
    }
    // Ticked types are registered under their class, playlists and audio files apart; the unticked
    // "fake" is not registered.
    EXPECT_TRUE(IsFileTypeRegistered(L"pls", kPlaylistClass));
    EXPECT_TRUE(IsFileTypeRegistered(L"rmp", kAudioFileClass));
    EXPECT_FALSE(IsFileTypeRegistered(L"fake", kAudioFileClass));
    std::string mimeApps;
    EXPECT_TRUE(ReadFileBytes(WidePath(home + "/mimeapps.list"), mimeApps));
    EXPECT_NE(mimeApps.find("audio/x-scpls=versolune.desktop\n"), std::string::npos) << mimeApps;
    // Restores the environment so later tests load no fake plug-ins and use the usual XDG folders.
    setenv("VERSOLUNE_PLUGIN_PATH", "", 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) unsetenv(name);
}

// ---------------------------------------------------------------- Display

TEST_F(OptionSheetTest, DisplayDelayComboAndApplyRule) {
    LyricsSettings settings;
    settings.dispAutoOff = 30;
    std::vector<bool> backlight;
    settings.setBacklightRequirement = [&backlight](bool on) { backlight.push_back(on); };
    Open(settings);
    PropertyPage* page = Show(180);
    auto* combo = Control<QComboBox>(page, "autoTurnOff");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    EXPECT_EQ(items, (QStringList{"Select", "5 sec.", "10 sec.", "15 sec.", "20 sec.", "30 sec.", "60 sec.",
                                  "90 sec.", "120 sec.", "180 sec.", "300 sec."}));
    // A stored 30 selects the matching "30 sec." entry.
    EXPECT_EQ(combo->currentText(), "30 sec.");
    // Index 0 is "Select", which stores a delay of 0.
    combo->setCurrentIndex(0);
    Tick(Control<QCheckBox>(page, "autoTurnOn"));
    Tick(Control<QCheckBox>(page, "autoBacklight"));
    Done();
    EXPECT_EQ(settings.dispAutoOff, 0);
    EXPECT_EQ(settings.dispAutoOn, 1);
    EXPECT_EQ(settings.alwaysTurnOnBacklight, 1);
    // Ticking the backlight box calls the requirement hook once, with true.
    EXPECT_EQ(backlight, std::vector<bool>{true});

    // A stored delay that is not in the list selects nothing, and then nothing is stored.
    settings.dispAutoOff = 7;
    Open(settings);
    page = Show(180);
    EXPECT_EQ(Control<QComboBox>(page, "autoTurnOff")->currentIndex(), -1);
    Tick(Control<QCheckBox>(page, "autoTurnOn"));
    Done();
    EXPECT_EQ(settings.dispAutoOff, 7);
    EXPECT_EQ(settings.dispAutoOn, 1);
    // The backlight box was not changed this time, so the hook is not called again.
    EXPECT_EQ(backlight.size(), 1u);
}

// ---------------------------------------------------------------- Lyrics

TEST_F(OptionSheetTest, LyricsPageEditsTheProvidersTheLookupAndTheFolder) {
    // Registering the shelf provider adds "shelf" as a third kind in the combo.
    ASSERT_TRUE(RegisterShelfLyricsProvider());
    LyricsSettings settings;
    ASSERT_TRUE(SaveLyricsProviders({{L"lrclib", L"https://lrclib.net"}}));
    Open(settings);
    PropertyPage* page = Show(181);
    auto* list = page->findChild<QTreeWidget*>("LyricsProviders");
    auto* kind = page->findChild<QComboBox*>("Kind");
    auto* address = page->findChild<QLineEdit*>("Address");
    auto* box = page->findChild<QCheckBox*>("AutoLyrics");
    ASSERT_TRUE(list && kind && address && box);
    EXPECT_TRUE(box->isChecked());
    ASSERT_EQ(1, list->topLevelItemCount());
    EXPECT_EQ("https://lrclib.net", list->topLevelItem(0)->text(1).toStdString());

    auto click = [page](const char* name) { QTest::mouseClick(page->findChild<QPushButton*>(name), Qt::LeftButton); };
    // The kinds come from their table, each told by its description.
    std::vector<std::string> kinds;
    for (int i = 0; i < kind->count(); ++i) kinds.push_back(kind->itemText(i).toStdString());
    EXPECT_EQ((std::vector<std::string>{"lrclib", "classic", "shelf"}), kinds);
    auto* about = page->findChild<QLabel*>("KindDescription");
    ASSERT_TRUE(about);
    kind->setCurrentText("shelf");
    EXPECT_EQ("songs kept on a shelf in memory", about->text().toStdString());
    address->setText("http://127.0.0.1:2");
    // The shelf address is added and then removed again, leaving the single saved provider.
    click("Add");
    EXPECT_EQ(2, list->topLevelItemCount());
    click("Remove");
    kind->setCurrentText("classic");
    EXPECT_EQ("the lyrics service's own search protocol", about->text().toStdString());
    address->setText("ftp://127.0.0.1:1");
    click("Add");  // not a web address: nothing added
    EXPECT_EQ(1, list->topLevelItemCount());
    // Trace: the classic address and then a second lrclib address are added; Up moves classic to
    // the top and the second lrclib address is removed, leaving classic then lrclib.
    address->setText("http://127.0.0.1:8731/");
    click("Add");
    kind->setCurrentText("lrclib");
    address->setText("http://127.0.0.1:9");
    click("Add");
    list->setCurrentItem(list->topLevelItem(1));
    click("Up");
    list->setCurrentItem(list->topLevelItem(2));
    click("Remove");
    Tick(box);
    page->findChild<QLineEdit*>("LyricsFolder")->setText("/tmp/my lyrics");
    Done();

    // Discarded so the checks below read what Done stored, not what is still held in memory.
    Registry::Get(HKEY_CURRENT_USER).Discard();
    // The trailing slash typed after 8731 is not kept in the stored address.
    std::vector<LyricsProviderEntry> expected = {{L"classic", L"http://127.0.0.1:8731"},
                                                 {L"lrclib", L"https://lrclib.net"}};
    EXPECT_EQ(expected, LoadLyricsProviders());
    EXPECT_FALSE(LoadAutoLyrics());
    EXPECT_EQ(L"/tmp/my lyrics", LyricsFolderSetting());
}

TEST_F(OptionSheetTest, LyricsPageHoldsTheOffsetOfAllSongsAndTheClickOnALine) {
    // Each layout gets fresh settings, so the click-to-play default follows that layout.
    for (bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop layout" : "handheld layout");
        LyricsSettings settings;
        settings.desktopFace = desktop;
        Open(settings);
        PropertyPage* page = Show(181);
        auto* offset = page->findChild<QDoubleSpinBox*>("LyricsOffset");
        auto* click = page->findChild<QCheckBox*>("ClickLineToPlay");
        ASSERT_TRUE(offset && click);
        EXPECT_EQ(desktop, click->isChecked()) << "as the layout has it";
        EXPECT_EQ(0.0, offset->value());
        offset->setValue(-7.0);
        // A value below -5 s is held at the -5 s limit.
        EXPECT_EQ(-5.0, offset->value()) << "five seconds at most";
        offset->setValue(0.31);
        Done();
        // The offset is stored in milliseconds: 0.31 s becomes 310.
        EXPECT_EQ(310, settings.lyricsOffsetMs);
        // An untouched box stores -1, leaving the choice to the layout.
        EXPECT_EQ(-1, settings.clickLineToPlay) << "left as the layout has it";

        Open(settings);
        page = Show(181);
        Tick(page->findChild<QCheckBox*>("ClickLineToPlay"));
        Done();
        // Ticking flips the layout's default, so the desktop layout stores 0 and the handheld one
        // stores 1; ClickLineToPlay() then reports the value in effect.
        EXPECT_EQ(desktop ? 0 : 1, settings.clickLineToPlay);
        EXPECT_EQ(!desktop, settings.ClickLineToPlay());

        Open(settings);
        page = Show(181);
        auto* romanize = page->findChild<QCheckBox*>("ShowRomanization");
        ASSERT_TRUE(romanize);
        EXPECT_FALSE(romanize->isChecked());
        Tick(romanize);
        Done();
        EXPECT_EQ(1, settings.showRomanization);
    }
}

// ---------------------------------------------------------------- Buttons

class ButtonsPageTest : public OptionSheetTest {
protected:
    void SetUp() override {
        OptionSheetTest::SetUp();
        // The one mapping present before each test; it is listed as "Up=Next".
        settings.AddKeyMapping(KeyMapping{0x01, 0x26, 40038});  // Up: Next
        Open(settings);
        page = Show(179);
        ASSERT_NE(page, nullptr);
    }
    void Choose(int command) {
        auto* combo = Control<QComboBox>(page, "buttonFunction");
        combo->setCurrentIndex(combo->findData(command));
    }
    void Press(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Keys are sent to the function combo, which is where the page captures a pressed button.
        QTest::keyClick(Control<QWidget>(page, "buttonFunction"), static_cast<Qt::Key>(qtKey), modifiers);
    }
    QStringList Rows() {
        QStringList rows;
        auto* list = Control<QTreeWidget>(page, "buttonMap");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + "=" + list->topLevelItem(i)->text(1);
        return rows;
    }
    // Flags, key code and command of every stored mapping, in stored order.
    std::vector<std::tuple<int, int, int>> KeyMap() {
        std::vector<std::tuple<int, int, int>> map;
        for (int i = 0; i < settings.keyMap.GetCount(); ++i) {
            const KeyMapping* m = settings.GetKeyMapping(i);
            map.emplace_back(m->virtFlags, m->keyCode, m->command);
        }
        return map;
    }

    LyricsSettings settings;
    PropertyPage* page = nullptr;
};

TEST_F(ButtonsPageTest, PressedButtonsAreMappedWithTheirFlags) {
    EXPECT_EQ(Rows(), QStringList{"Up=Next"});
    Choose(40027);
    Press(Qt::Key_F1);
    // After a button is mapped, the combo returns to "Select".
    EXPECT_EQ(Control<QComboBox>(page, "buttonFunction")->currentIndex(), 0);
    Choose(40036);
    Press(Qt::Key_F1, Qt::ControlModifier);
    // The same button and flags again replaces the function.
    Choose(40038);
    Press(Qt::Key_F1);
    // "Select" maps nothing.
    Press(Qt::Key_F2);
    // The plain F1 row first made with 40027 now shows Next and keeps its place; Ctrl+F1 has its
    // own row, and the F2 press with "Select" added nothing.
    EXPECT_EQ(Rows(), (QStringList{"Up=Next", "Button1=Next", "Button1=Stop"}));
    Choose(40025);  // <Un-map>
    // Pressing Up with <Un-map> chosen removes the Up mapping.
    Press(Qt::Key_Up);
    Tick(Control<QCheckBox>(page, "unmapInBackground"));
    Done();
    // Up is gone, and the two F1 rows are stored with the same key code but different flags.
    EXPECT_EQ(KeyMap(), (std::vector<std::tuple<int, int, int>>{{0x21, 0xC1, 40038}, {0x29, 0xC1, 40036}}));
    // Ticking the background box stores 0 here.
    EXPECT_EQ(settings.releaseKeyMap, 0);
}

TEST_F(ButtonsPageTest, KeysAreCapturedOnlyWhileThePageIsShown) {
    // With the Display page current, the F3 press maps nothing, and reject() leaves the stored map
    // exactly as it started.
    Show(180);
    Choose(40027);
    Press(Qt::Key_F3);
    EXPECT_EQ(Rows(), QStringList{"Up=Next"});
    sheet->reject();
    EXPECT_EQ(KeyMap(), (std::vector<std::tuple<int, int, int>>{{0x01, 0x26, 40038}}));
}

}  // namespace
}  // namespace vl::test
