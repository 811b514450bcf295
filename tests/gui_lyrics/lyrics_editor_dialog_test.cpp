// The sync editor over the window (stamping by keys against a test clock, nudging, saving, the
// panes following at once) and the offsets that Lyrics Adjust keeps in the lyric file.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "lyrics/lyrics_commands.h"
#include "lyrics/qt/lyrics_editor_dialog.h"
#include "lyrics/qt/publish_dialog.h"
#include "lyrics/lyrics_providers.h"
#include "lyrics/lyrics_search.h"
#include "ui/play_order.h"
#include "lyrics_fixture.h"
#include "settings/qt/dialog_conventions.h"
#include "support/lyrics_script_server.h"
#include "support/lyrics_service.h"

namespace vl::test {
namespace {

class LyricsEditing : public LyricsWindowTest {
protected:
    void SetUp() override {
        LyricsWindowTest::SetUp();
        SetAnsiCodePage("UTF-8");
        ASSERT_TRUE(window->AddEntry(Tone("song.wav", 0.5)));
        ASSERT_TRUE(window->AddEntry(Tone("other.wav", 0.5)));
        ASSERT_TRUE(window->OpenEntry(0));
    }
    // The account of the service at server, and the first song showing lyrics of its own.
    void ShowLyricsToShareWith(const std::wstring& server) {
        LyricsAccount account;
        account.server = server;
        account.user = L"ali";
        account.pass = L"open sesame";
        ASSERT_TRUE(SaveLyricsAccount(account));
        ASSERT_TRUE(SaveLyricsProviders({{L"classic", server}}));
        ASSERT_TRUE(WriteFile(home + "/song.lrc", "[ar:Singer]\n[ti:Song]\n[00:02.00]a\n"));
        ASSERT_TRUE(window->OpenEntry(1));
        ASSERT_TRUE(window->OpenEntry(0));
    }
    LyricsEditorDialog* OpenEditor() {
        Command(IDM_EDIT_LYRICS);
        for (auto* dialog : window->findChildren<LyricsEditorDialog*>()) {
            if (!dialog->isVisible()) continue;
            dialog->positionMs = [this] { return clockMs; };
            return dialog;
        }
        return nullptr;
    }
    void Key(LyricsEditorDialog* dialog, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(dialog->findChild<QListWidget*>(QStringLiteral("lines")), static_cast<Qt::Key>(key), modifiers);
    }
    std::string Lrc() { return ReadFile(home + "/song.lrc"); }
    static QString Text(QWidget* dialog, const char* name) {
        QWidget* w = dialog->findChild<QWidget*>(QLatin1String(name));
        if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
        if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return text->toPlainText();
        if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
        return QString();
    }
    static void PublishAndWait(PublishDialog* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("publish")), Qt::LeftButton);
        ASSERT_TRUE(dialog->Publishing()) << dialog->Status().toStdString();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->Publishing(), 20000);
    }
    int clockMs = 0;
};

TEST_F(LyricsEditing, TapToSyncNudgeAndSaveShowAtOnce) {
    EXPECT_FALSE(window->lyrics.IsLoaded());
    LyricsEditorDialog* dialog = OpenEditor();
    ASSERT_NE(dialog, nullptr);
    dialog->UseText(L"One\nTwo`Zwei\n\nThree\n");
    for (auto [ms, key] : {std::pair{1000, Qt::Key_Space}, {2500, Qt::Key_Return}, {2550, Qt::Key_Backspace},
                           {2600, Qt::Key_Space}, {4000, Qt::Key_Enter}}) {
        clockMs = ms;
        Key(dialog, key);
    }
    // The panes already show the stamped lines.
    ASSERT_TRUE(window->lyrics.IsLoaded());
    ASSERT_EQ(window->lyrics.GetTagCount(), 4);
    EXPECT_NEAR(window->lyrics.GetTag(1).time, 2.6, 1e-9);
    EXPECT_EQ(window->lyrics.GetLine(1).secondText, std::wstring(L"Zwei"));

    Key(dialog, Qt::Key_Up);                       // back to "Three"
    Key(dialog, Qt::Key_Right, Qt::ControlModifier);  // 100 ms later
    Key(dialog, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);  // 10 ms earlier
    EXPECT_NEAR(dialog->Editor().Line(2).time, 4.09, 1e-9);
    Key(dialog, Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);  // all 100 ms earlier
    EXPECT_NEAR(dialog->Editor().Line(0).time, 0.9, 1e-9);
    EXPECT_NEAR(window->lyrics.GetTag(2).time, 3.99, 1e-9);

    dialog->accept();  // Done saves
    EXPECT_EQ(Lrc(), "[00:00.90]One\n[00:02.50]Two`Zwei\n[00:03.99]Three\n");
    EXPECT_EQ(window->lyricsSource.kind, LyricsSourceKind::kFile) << "reloaded from the saved file";
    EXPECT_FALSE(FileExists(WidePath(home + "/song.lrc.bak")));

    // Edited again: the old file becomes the backup.
    dialog = OpenEditor();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->Editor().LineCount(), 3);
    dialog->findChild<QLineEdit*>(QStringLiteral("by"))->setText(QStringLiteral("Tester"));
    clockMs = 500;
    Key(dialog, Qt::Key_Space);
    ASSERT_TRUE(dialog->Save());
    EXPECT_EQ(Lrc(), "[by:Tester]\n[00:00.50]One\n[00:02.50]Two`Zwei\n[00:03.99]Three\n");
    EXPECT_EQ(ReadFile(home + "/song.lrc.bak"), "[00:00.90]One\n[00:02.50]Two`Zwei\n[00:03.99]Three\n");
    // Cancel after an unsaved stamp puts the saved lyrics back in the panes.
    clockMs = 2000;
    Key(dialog, Qt::Key_Space);
    EXPECT_NEAR(window->lyrics.GetTag(1).time, 2.0, 1e-9);
    dialog->reject();
    EXPECT_NEAR(window->lyrics.GetTag(1).time, 2.5, 1e-9);
}

// Opened on a file with lines not stamped yet, the editor has every line and the next save
// writes them all; text typed in "Text..." keeps the stamps of the lines it left alone.
TEST_F(LyricsEditing, EveryLineOfTheFileStaysThroughStampsAndText) {
    ASSERT_TRUE(WriteFile(home + "/song.lrc", "[ti:Song]\n[00:01.00]a\n[00:02.00]b`B\n[00:03.00]c\nd\ne`E\nf\n"));
    ASSERT_TRUE(window->OpenEntry(1));
    ASSERT_TRUE(window->OpenEntry(0));
    LyricsEditorDialog* dialog = OpenEditor();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->Editor().LineCount(), 6);
    EXPECT_EQ(dialog->Editor().Highlight(), 3) << "stamping goes on at the first line without a time";
    clockMs = 4000;
    Key(dialog, Qt::Key_Space);

    // The text has the keys, Space included.
    QString focused;
    QTimer::singleShot(0, [&focused] {
        auto* text = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!text) return;
        QWidget* focus = text->focusWidget();
        focused = focus ? focus->objectName() : QString();
        if (auto* edit = text->findChild<QPlainTextEdit*>(QStringLiteral("lyricsText"))) edit->moveCursor(QTextCursor::End);
        if (focus) QTest::keyClicks(focus, QStringLiteral("g h"));
        if (text->isVisible()) text->findChild<QPushButton*>(QStringLiteral("done"))->click();
    });
    dialog->findChild<QPushButton*>(QStringLiteral("text"))->click();
    EXPECT_EQ(focused, QStringLiteral("lyricsText"));
    dialog->accept();
    EXPECT_EQ(Lrc(), "[ti:Song]\n[00:01.00]a\n[00:02.00]b`B\n[00:03.00]c\n[00:04.00]d\ne`E\nf\ng h\n");
}

// The editor stays on the song it opened on: the song's end plays it again or stops there (the
// check box), also when the next file was already queued to join it without a gap, while the
// list itself would move on.
TEST_F(LyricsEditing, TheEndOfTheEditedSongNeverMovesOn) {
    settings->repeat = RepeatSetting(RepeatMode::kAll);
    SetAudioBackend("null");
    window->ClearPlaylist();
    const std::string mp3 = ReadFile(SourceDir() + "/tests/fixtures/cbr_44k_stereo.mp3");
    ASSERT_TRUE(WriteFile(home + "/song.mp3", mp3));
    ASSERT_TRUE(WriteFile(home + "/other.mp3", mp3));
    struct Case {
        const char* name;
        std::wstring song, other;  // other follows song; two MPEG files join without a gap
        bool repeat;
    } cases[] = {
        {"wav, repeat", Tone("song.wav", 0.5), Tone("other.wav", 30), true},
        {"wav, stop", Tone("song.wav", 0.5), Tone("other.wav", 30), false},
        {"mp3, repeat", WidePath(home + "/song.mp3"), WidePath(home + "/other.mp3"), true},
        {"mp3, stop", WidePath(home + "/song.mp3"), WidePath(home + "/other.mp3"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->ClearPlaylist();
        ASSERT_TRUE(window->AddEntry(c.song));
        ASSERT_TRUE(window->AddEntry(c.other));
        ASSERT_TRUE(window->Play(0));
        ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }));
        LyricsEditorDialog* dialog = OpenEditor();
        ASSERT_NE(dialog, nullptr);
        auto* repeat = dialog->findChild<QCheckBox*>(QStringLiteral("repeatSong"));
        EXPECT_TRUE(repeat && repeat->isChecked()) << "repeats the song by default";
        if (repeat) repeat->setChecked(c.repeat);
        // The end is what counts: a long song is heard from its last second (a seek keeps the
        // next file queued to join it).
        if (engine->GetDuration() > 1500) {
            ASSERT_TRUE(engine->Seek(engine->GetDuration() - 1000));
        }

        // Until the song has ended once: played again from its start, or stopped.
        bool moved = false, late = false;
        const bool ended = PumpUntil([&] {
            moved = moved || window->GetCurrentIndex() != 0 || engine->GetPath() != c.song;
            const int position = engine->GetPosition();
            if (position >= 300) late = true;
            return late && (c.repeat ? engine->GetState() == kPlaying && position < 200 : engine->GetState() == kStopped);
        });
        Pump(100);
        EXPECT_TRUE(ended);
        EXPECT_FALSE(moved) << "another entry played while the editor was open";
        EXPECT_EQ(window->GetCurrentIndex(), 0);
        EXPECT_EQ(engine->GetPath(), c.song);
        EXPECT_EQ(engine->GetState(), c.repeat ? kPlaying : kStopped);
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
        window->CloseTrack();
    }
}

// Another track only once the user leaves the editor; a stamp is never taken from another
// song, and the lines go to the edited song's file.
TEST_F(LyricsEditing, AnotherTrackOnlyAfterLeavingTheEditor) {
    SetAudioBackend("null");
    window->ClearPlaylist();
    ASSERT_TRUE(window->AddEntry(Tone("song.wav", 30)));
    ASSERT_TRUE(window->AddEntry(Tone("other.wav", 30)));
    ASSERT_TRUE(window->Play(0));
    LyricsEditorDialog* dialog = OpenEditor();
    ASSERT_NE(dialog, nullptr);
    dialog->UseText(L"a\nb\nc\n");
    clockMs = 1000;
    Key(dialog, Qt::Key_Space);

    // Another song is open all the same (a way round the question): Space takes no stamp from
    // it and its panes keep its own lyrics.
    window->MainWindow::OpenEntry(1);
    ASSERT_FALSE(window->lyrics.IsLoaded());
    clockMs = 2000;
    Key(dialog, Qt::Key_Space);
    EXPECT_FALSE(dialog->Editor().Line(1).Stamped());
    EXPECT_FALSE(window->lyrics.IsLoaded());
    ASSERT_TRUE(window->OpenEntry(0));
    ASSERT_TRUE(window->Play(-1));
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }));

    // Next asks; Stay keeps the song playing and the editor open.
    int asked = 0;
    auto answer = [&asked](const char* button) {
        QTimer::singleShot(0, [&asked, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QStringLiteral("leaveEditor")) return;
            ++asked;
            if (auto* b = box->findChild<QPushButton*>(QString::fromLatin1(button))) b->click();
        });
    };
    answer("stay");
    Command(IDM_NEXT);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window->GetCurrentIndex(), 0);
    EXPECT_EQ(engine->GetState(), kPlaying);
    EXPECT_EQ(OpenEditor(), dialog);

    // Save and Leave: the lines go to the edited song's file, then the next track plays.
    answer("saveAndLeave");
    Command(IDM_NEXT);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(window->GetCurrentIndex(), 1);
    EXPECT_EQ(engine->GetPath(), window->GetEntry(1)->path);
    for (auto* open : window->findChildren<LyricsEditorDialog*>()) EXPECT_FALSE(open->isVisible());
    EXPECT_EQ(Lrc(), "[00:01.00]a\nb\nc\n");
    EXPECT_FALSE(FileExists(WidePath(home + "/other.lrc")));
}

TEST_F(LyricsEditing, WordModeByKeys) {
    LyricsEditorDialog* dialog = OpenEditor();
    ASSERT_NE(dialog, nullptr);
    dialog->UseText(L"Frère Jacques\n");
    dialog->findChild<QCheckBox*>(QStringLiteral("words"))->setChecked(true);
    clockMs = 1000;
    Key(dialog, Qt::Key_Space);
    clockMs = 1400;
    Key(dialog, Qt::Key_Space);
    ASSERT_EQ(window->lyrics.GetLineCount(), 1);
    ASSERT_EQ(window->lyrics.GetLine(0).words.size(), 2u);
    EXPECT_NEAR(window->lyrics.GetLine(0).words[1].time, 1.4, 1e-9);
}

// Look Up takes a provider's lyrics into the editor also when the song has lyrics of its own;
// of a record that is synced too, the plain lines are what is stamped.
TEST_F(LyricsEditing, LookUpTakesTheProvidersLyricsToStamp) {
    ASSERT_TRUE(WriteFile(home + "/song.lrc", "[00:01.00]old line\n"));
    ASSERT_TRUE(window->OpenEntry(1));
    ASSERT_TRUE(window->OpenEntry(0));
    ASSERT_TRUE(window->lyrics.IsLoaded());
    const std::string record = R"({"id":1,"trackName":"Song","artistName":"Singer","albumName":"","duration":1,"instrumental":false,)";
    struct Case {
        const char* records;
        std::vector<std::wstring> lines;  // the editor's afterwards, "TIME TEXT" when timed
        const char* status;               // its status line begins so
    } cases[] = {
        {R"("plainLyrics":"Plain one\nPlain two`Zwei","syncedLyrics":"[00:00.10]Synced one\n[00:00.20]Synced two\n"})",
         {L"Plain one", L"Plain two`Zwei"}, "Plain lyrics from Singer - Song."},
        {R"("plainLyrics":null,"syncedLyrics":"[00:00.10]Synced one\n"})", {L"0.1 Synced one"}, "Lyrics from Singer - Song."},
        {nullptr, {L"1.0 old line"}, "The providers have no lyrics for this song."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Slow enough that the lookup is seen under way.
        LyricsScriptServer server("", TempDir(), {"/api/search?stall=0.3"},
                                  c.records ? "[" + record + c.records + "]" : "[]");
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(SaveLyricsProviders({{L"lrclib", server.WideUrl("")}}));
        LyricsEditorDialog* dialog = OpenEditor();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->Editor().LineCount(), 1);
        dialog->findChild<QPushButton*>(QStringLiteral("lookUp"))->click();
        EXPECT_TRUE(dialog->LookingUp());
        EXPECT_EQ(dialog->Status(), QStringLiteral("Searching lyrics\u2026"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->LookingUp(), 10000);
        EXPECT_TRUE(dialog->Status().startsWith(QString::fromUtf8(c.status))) << dialog->Status().toStdString();
        std::vector<std::wstring> lines;
        for (int i = 0; i < dialog->Editor().LineCount(); ++i) {
            const EditorLine& line = dialog->Editor().Line(i);
            std::wstring text = line.text + (line.secondText ? L"`" + *line.secondText : L"");
            lines.push_back(line.Stamped() ? std::to_wstring(line.time).substr(0, 3) + L" " + text : text);
        }
        EXPECT_EQ(lines, c.lines);
        dialog->reject();
    }

    // Stamped and saved over the song's own lyrics, which the backup keeps.
    LyricsScriptServer server("", TempDir(), {}, "[" + record + R"("plainLyrics":"Plain one\nPlain two","syncedLyrics":null}])");
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(SaveLyricsProviders({{L"lrclib", server.WideUrl("")}}));
    LyricsEditorDialog* dialog = OpenEditor();
    ASSERT_NE(dialog, nullptr);
    dialog->LookUp();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->LookingUp(), 10000);
    EXPECT_EQ(window->lyrics.GetLineCount(), 2) << "the panes show the lines to stamp";
    for (int ms : {300, 700}) {
        clockMs = ms;
        Key(dialog, Qt::Key_Space);
    }
    dialog->accept();
    EXPECT_EQ(Lrc(), "[00:00.30]Plain one\n[00:00.70]Plain two\n");
    EXPECT_EQ(ReadFile(home + "/song.lrc.bak"), "[00:01.00]old line\n");
}

TEST_F(LyricsEditing, OffsetsStayInTheFile) {
    ASSERT_TRUE(WriteFile(home + "/song.lrc", "[ti:Song]\r\n[00:02.00]a\r\n[00:04.00]b\r\n"));
    ASSERT_TRUE(window->OpenEntry(1));
    ASSERT_TRUE(window->OpenEntry(0));
    ASSERT_TRUE(window->lyrics.IsLoaded());
    Command(IDM_LYRICS_FORWARD);
    Command(IDM_LYRICS_FORWARD);  // a second earlier, in memory
    // The editor says which offsets the lines are shown with.
    settings->lyricsOffsetMs = -120;
    LyricsEditorDialog* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    auto* offsets = editor->findChild<QLabel*>(QStringLiteral("offsets"));
    ASSERT_NE(offsets, nullptr);
    EXPECT_EQ("Shown with the offsets: Lyrics +1.0 s, all songs -0.12 s", offsets->text().toStdString());
    editor->reject();
    settings->lyricsOffsetMs = 0;
    Command(IDM_SAVE_OFFSET);
    EXPECT_EQ(Lrc(), "[offset:1000]\r\n[ti:Song]\r\n[00:02.00]a\r\n[00:04.00]b\r\n");
    // The next track and back: still a second earlier.
    ASSERT_TRUE(window->OpenEntry(1));
    ASSERT_TRUE(window->OpenEntry(0));
    EXPECT_NEAR(window->lyrics.GetTag(0).time, 1.0, 1e-9);

    Command(IDM_LYRICS_BACKWARD);  // half a second back
    Command(IDM_APPLY_OFFSET);
    EXPECT_EQ(Lrc(), "[ti:Song]\r\n[00:01.50]a\r\n[00:03.50]b\r\n");
    EXPECT_EQ(ReadFile(home + "/song.lrc.bak"), "[offset:1000]\r\n[ti:Song]\r\n[00:02.00]a\r\n[00:04.00]b\r\n");
    EXPECT_NEAR(window->lyrics.GetTag(0).time, 1.5, 1e-9);
    EXPECT_EQ(window->lyrics.GetShift(), 0.0);

    // Lyrics that do not come from a lyric file: nothing is written, a note says why.
    ASSERT_TRUE(window->OpenEntry(1));
    Command(IDM_SAVE_OFFSET);
    EXPECT_FALSE(FileExists(WidePath(home + "/other.lrc")));
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("lyricsNote")), nullptr);
}

TEST_F(LyricsEditing, ShareShowsWhatGoesThenSendsItToTheService) {
    // "open sesame" in crypt(3)'s SHA-512 form.
    const std::string users = home + "/users";
    ASSERT_TRUE(WriteFile(users, "ali:$6$sv6o1ThMLdXEldLF$cLfxjxBkT7axdyGJFZ/NSBQEQEiz7jkZkMh.G3OtA7CnD2Bg6wo9XEBcOh4O3Yd2G2ZHqpVdGdjWHCtGX6CEa0\n"));
    const std::string library = TempDir();
    LyricsService service(library, {"--users", users, "--contributions", home + "/shared"});
    ASSERT_TRUE(service.Started()) << service.FirstLine();
    ShowLyricsToShareWith(Utf8ToWide(service.Url()));
    Command(IDM_LYRICS_FORWARD);
    Command(IDM_SHARE_LYRICS);
    PublishDialog* dialog = window->findChild<PublishDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, "lyricsSent"), QStringLiteral("[00:01.50]a\n"));
    EXPECT_EQ(Text(dialog, "artistName"), QStringLiteral("Singer"));
    EXPECT_TRUE(Text(dialog, "length").contains(QStringLiteral("0.500 s"))) << Text(dialog, "length").toStdString();
    EXPECT_FALSE(dialog->findChild<QCheckBox*>(QStringLiteral("instrumental"))->isEnabled());
    EXPECT_FALSE(FileExists(WidePath(home + "/shared"))) << "nothing goes before Publish";
    PublishAndWait(dialog);
    EXPECT_EQ(dialog->Status(), QStringLiteral("Shared."));
    EXPECT_EQ(ReadFile(home + "/shared/ali/Singer - Song.lrc"), "[ar:Singer]\n[ti:Song]\n[length:00:01]\n[00:01.50]a\n");
}

// A line stamped in the editor goes to an LRCLIB-kind service with the challenge worked out on
// a thread of the dialog's own, and is read back; a challenge too hard is stopped while the
// window goes on; a song without lyrics goes only when said to be instrumental.
TEST_F(LyricsEditing, TheEditorPublishesToAnLrclibServiceAndReadsItBack) {
    auto serve = [this](const char* difficulty) {
        auto service = std::make_unique<LyricsService>(TempDir(), std::vector<std::string>{
            "--contributions", home + "/shared", "--publish-difficulty", difficulty});
        EXPECT_TRUE(service->Started()) << service->FirstLine();
        EXPECT_TRUE(SaveLyricsProviders({{L"lrclib", Utf8ToWide(service->Url())}}));
        return service;
    };
    auto service = serve("16");
    ASSERT_TRUE(WriteFile(home + "/song.lrc", "[ar:Singer]\n[ti:Song]\n"));
    ASSERT_TRUE(window->OpenEntry(1));
    ASSERT_TRUE(window->OpenEntry(0));
    LyricsEditorDialog* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    editor->UseText(L"One\nTwo\n");
    for (int ms : {1000, 2000}) {
        clockMs = ms;
        Key(editor, Qt::Key_Space);
    }
    PublishDialog* dialog = editor->Share();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, "lyricsSent"), QStringLiteral("[00:01.00]One\n[00:02.00]Two\n"));
    PublishAndWait(dialog);
    EXPECT_EQ(dialog->Status(), QStringLiteral("Published; the record reads back as sent."));
    EXPECT_NE(ReadFile(home + "/shared/anonymous/Singer - Song.lrc").find("[00:01.00]One\n[00:02.00]Two\n"),
              std::string::npos);
    dialog->close();

    service = serve("64");
    dialog = editor->Share();
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(20);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("publish")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->Status().contains(QStringLiteral("million hashes tried")), 20000);
    // The window's own timer keeps firing while the search goes on (a busy machine may let
    // only a few ticks through before the first progress line).
    QTRY_VERIFY_WITH_TIMEOUT(ticks > 2, 10000);
    EXPECT_TRUE(dialog->Publishing()) << "the window goes on meanwhile";
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("stop")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->Publishing(), 10000);
    EXPECT_EQ(dialog->Status(), QStringLiteral("Not published: cancelled"));
    dialog->close();
    editor->reject();

    // The other song has no lyrics.
    service = serve("8");
    ASSERT_TRUE(window->OpenEntry(1));
    Command(IDM_SHARE_LYRICS);
    dialog = nullptr;
    for (auto* d : window->findChildren<PublishDialog*>())
        if (d->isVisible()) dialog = d;
    ASSERT_NE(dialog, nullptr);
    auto* instrumental = dialog->findChild<QCheckBox*>(QStringLiteral("instrumental"));
    ASSERT_TRUE(instrumental->isEnabled());
    EXPECT_FALSE(dialog->Publish());
    EXPECT_TRUE(dialog->Status().contains(QStringLiteral("title and an artist"))) << dialog->Status().toStdString();
    dialog->findChild<QLineEdit*>(QStringLiteral("artistName"))->setText(QStringLiteral("Singer"));
    EXPECT_FALSE(dialog->Publish());
    EXPECT_TRUE(dialog->Status().contains(QStringLiteral("instrumental"))) << dialog->Status().toStdString();
    instrumental->setChecked(true);
    PublishAndWait(dialog);
    // The service keeps no record without lyrics, and says so.
    EXPECT_TRUE(dialog->Status().startsWith(QStringLiteral("Not published: HTTP 400"))) << dialog->Status().toStdString();
}

// A service that takes the connection and answers nothing: the window goes on, and the dialog
// tells the failure when the service gives up.
TEST_F(LyricsEditing, ShareNeverFreezesTheWindow) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    std::thread silent([listener] {
        int fd = accept(listener, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (fd >= 0) close(fd);
    });
    // However the test ends (a failed check returns early): an accept still waiting is woken,
    // the thread joined, the listener closed.
    struct Ending {
        int listener;
        std::thread& thread;
        ~Ending() {
            shutdown(listener, SHUT_RDWR);
            thread.join();
            close(listener);
        }
    } ending{listener, silent};
    ShowLyricsToShareWith(L"http://127.0.0.1:" + std::to_wstring(ntohs(addr.sin_port)));

    Command(IDM_SHARE_LYRICS);
    PublishDialog* dialog = window->findChild<PublishDialog*>();
    ASSERT_NE(dialog, nullptr);
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(dialog->Publish());
    EXPECT_LT(took.elapsed(), 500);
    // Meanwhile the window's events go on.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(50);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->Publishing(), 10000);
    EXPECT_GT(ticks, 10);
    EXPECT_TRUE(dialog->Status().startsWith(QStringLiteral("Not published: "))) << dialog->Status().toStdString();
}

}  // namespace
}  // namespace vl::test
