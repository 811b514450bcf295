// Open URL through the window's command, the About box's buffer text, and pictures of dialogs
// taken by the program itself.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui/window_fixture.h"
#include "gui_dialogs/dialog_driver.h"
#include "settings/qt/about_box.h"
#include "settings/qt/settings_dialogs_qt.h"
#include "settings/url_history.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

// Fixture that installs the Qt settings dialogs for Open URL and starts with one tone in the
// playlist; TearDown removes the dialogs before the window is torn down.
class OpenUrlTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        SetSettingsDialogs(&dialogs);
        // One entry to begin with lets each test check that Open URL replaces the playlist instead
        // of adding to it, and that Cancel leaves it alone.
        AddTones(1);
    }
    void TearDown() override {
        SetSettingsDialogs(nullptr);
        WindowTest::TearDown();
    }
    // Runs Open URL with drive() working on the dialog.
    void OpenUrl(const std::function<void(QDialog&)>& drive) {
        // The driver must exist before the command runs: the dialog opened by IDM_OPEN_URL is
        // handed to drive().
        DialogDriver driver("119", drive);
        window->OnCommand(IDM_OPEN_URL);
    }
    static QComboBox* Combo(QDialog& d) { return d.findChild<QComboBox*>("address"); }
    static void Click(QDialog& d, const char* name) { QTest::mouseClick(d.findChild<QPushButton*>(name), Qt::LeftButton); }

    SettingsDialogsQt dialogs;
};

TEST_F(OpenUrlTest, TypedAddressGetsItsSchemeAndGoesToTheHistory) {
    struct Row {
        const char* typed;
        const wchar_t* url;
        const wchar_t* playlist;  // a scheme the player does not play keeps the playlist
    };
    const Row rows[] = {
        {"127.0.0.1:9/live", L"http://127.0.0.1:9/live", L"http://127.0.0.1:9/live"},
        {"https://127.0.0.1:9/x", L"https://127.0.0.1:9/x", L"https://127.0.0.1:9/x"},
        {"ftp://127.0.0.1:9/y", L"ftp://127.0.0.1:9/y", L"https://127.0.0.1:9/x"},
    };
    std::vector<std::wstring> expected;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        OpenUrl([&row](QDialog& d) {
            QTest::keyClicks(Combo(d)->lineEdit(), row.typed);
            Click(d, "done");
        });
        ASSERT_EQ(window->GetEntryCount(), 1);
        EXPECT_EQ(window->GetEntry(0)->path, row.playlist);
        window->Stop();
        // The history is newest first, so each opened address goes to the front; after the three
        // rows it reads ftp, https, http.
        expected.insert(expected.begin(), row.url);
        EXPECT_EQ(ReadUrlHistory(), expected);
    }
}

TEST_F(OpenUrlTest, ListedEntryIsTakenWithoutReorderingTheHistory) {
    // Added oldest first, so "/2" is the newest and comes first in the combo.
    for (const wchar_t* url : {L"http://127.0.0.1:9/1", L"http://127.0.0.1:9/2"}) AddUrlToHistory(url);
    OpenUrl([](QDialog& d) {
        ASSERT_EQ(Combo(d)->count(), 2);
        EXPECT_EQ(Combo(d)->itemText(0), "http://127.0.0.1:9/2");
        EXPECT_TRUE(Combo(d)->currentText().isEmpty());
        Combo(d)->setFocus();
        // The text starts empty, so the first Down selects the first entry and this second Down
        // the second one.
        QTest::keyClick(Combo(d), Qt::Key_Down);  // the second entry
        QTest::keyClick(Combo(d), Qt::Key_Down);
        EXPECT_EQ(Combo(d)->currentText(), "http://127.0.0.1:9/1");
        Click(d, "done");
    });
    ASSERT_EQ(window->GetEntryCount(), 1);
    EXPECT_EQ(window->GetEntry(0)->path, L"http://127.0.0.1:9/1");
    window->Stop();
    // Taking an entry that is already listed leaves the history order as it was; "/1" is not moved
    // to the front.
    EXPECT_EQ(ReadUrlHistory(), (std::vector<std::wstring>{L"http://127.0.0.1:9/2", L"http://127.0.0.1:9/1"}));
}

// Cancel, or Done on empty text, never touches the playlist or the history.
TEST_F(OpenUrlTest, CancelAndEmptyTextChangeNothing) {
    std::wstring before = window->GetEntry(0)->path;
    OpenUrl([](QDialog& d) {
        // Done with empty text neither closes the dialog nor opens anything, which the next line
        // checks.
        Click(d, "done");
        EXPECT_TRUE(d.isVisible());
        QTest::keyClicks(Combo(d)->lineEdit(), "radio.example");
        Click(d, "cancel");
    });
    ASSERT_EQ(window->GetEntryCount(), 1);
    EXPECT_EQ(window->GetEntry(0)->path, before);
    EXPECT_TRUE(ReadUrlHistory().empty());
}

TEST(AboutBox, BufferTextWithoutAStream) {
    EnsureApplication();
    PlayerEngine engine;
    QString text = BufferInfoText(engine);
    // With no stream in the engine, the streaming line shows zero of zero KB and 0 percent.
    EXPECT_TRUE(text.startsWith("Buffer information\nStreaming:\t0 KB / 0 KB (0 %)\nAudio :\t\t")) << text.toStdString();
    AboutBox box(engine, nullptr);
    EXPECT_EQ(box.findChild<QLabel*>("buffers")->text(), text);
    EXPECT_TRUE(box.findChild<QLabel*>("title")->text().startsWith("Versolune V"));
}

// The program opens a dialog as the user would, saves its picture and closes without applying.
TEST(DialogScreenshot, SavesThePictureOrRefusesAnUnknownName) {
    EnsureApplication();
    std::string home = TempDir();
    struct Row {
        const char* name;
        const char* screen;
        int exitCode;
        QSize size;
        std::string file;  // played first, when given
    };
    const std::string song = SourceDir() + "/tests/fixtures/id3v1.mp3";
    const Row rows[] = {
        {"options", "240x320@96", 0, {240, 320}, ""},
        {"sleep", "480x640@192", 0, {480, 640}, ""},
        {"effects", "240x320@96", 0, {240, 320}, ""},
        {"search", "240x320@96", 0, {240, 320}, song},  // modeless, for the first entry
        {"nonsense", "240x320@96", 2, {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string png = home + "/" + row.name + ".png";
        // The binary path is a string literal joined at compile time to the macro
        // VERSOLUNE_BINARY_DIR.
        std::vector<std::string> command = {VERSOLUNE_BINARY_DIR "/versolune", "--screenshot-dialog", row.name,
                                            "--screenshot", png, "--screen", row.screen};
        if (!row.file.empty()) command.push_back(row.file);
        // The child gets its own temporary home, so its settings come from, and stay in, the
        // test's folder.
        int pid = SpawnProgram(command, {"VERSOLUNE_HOME=" + home});
        ASSERT_GT(pid, 0);
        int status = -1;
        // Waits up to 60000 ms for the child to end, keeping its exit status.
        ASSERT_TRUE(WaitUntil([&] { return ChildEnded(pid, &status); }, 60000));
        EXPECT_EQ(status, row.exitCode);  // the program's own message is on stderr
        // An unknown dialog name exits with 2 and writes no picture, so QImage loads nothing and
        // its size is 0x0; otherwise the picture has the screen's pixel size at either dpi.
        EXPECT_EQ(QImage(QString::fromStdString(png)).size(), row.exitCode == 0 ? row.size : QSize(0, 0));
    }
}

}  // namespace
}  // namespace vl::test
