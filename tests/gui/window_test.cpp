// The player window on the real engine: the automatic advance, the player commands, the
// sleep timer, snapping and the volume keys.
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <tuple>

#include "platform/clock.h"
#include "platform/files.h"
#include "ui/commands.h"
#include "support/engine_test_access.h"
#include "support/icy_server.h"
#include "window_fixture.h"

namespace vl::test {
namespace {

// What the window does at the end of a track, by repeat mode and how the track ended.
struct EndCase {
    const char* name;
    int repeat;
    int playIndex;      // the entry that plays (of three)
    bool error;         // the run fails (the audio device cannot open)
    int expectPlayed;   // Play(index) called by the handler; -2 = none
    int expectCurrent;  // the current entry afterwards
};

class EndOfTrack : public WindowTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndOfTrack, PicksTheNextEntry) {
    const EndCase& c = GetParam();
    // Tones of three rates: none joins another without a gap, so each one ends and the window
    // decides what follows.
    for (int i = 0; i < 3; ++i) {
        const std::string file = home + "/t" + std::to_string(i) + ".wav";
        ASSERT_TRUE(WriteWav(file, MakeTone(8000 * (i + 1), 1, 0.2)));
        ASSERT_TRUE(window->AddEntry(WidePath(file)));
    }
    settings->repeat = c.repeat;
    if (c.error) SetAudioBackend("wav-fast:" + home + "/no/such/folder/out.wav");
    ASSERT_TRUE(window->Play(c.playIndex));
    window->Forget();
    window->freezeAtEnd = true;
    ASSERT_TRUE(PumpUntil([&] { return window->ends > 0; }));
    if (c.expectPlayed == -2) {
        EXPECT_TRUE(window->played.empty()) << "played " << window->played.front();
    } else {
        ASSERT_EQ(1u, window->played.size());
        EXPECT_EQ(c.expectPlayed, window->played.front());
    }
    EXPECT_EQ(c.expectCurrent, window->GetCurrentIndex());
    // Whatever the end, the current entry is open again and can be played.
    EXPECT_EQ(window->GetEntry(c.expectCurrent)->path, engine->GetPath());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, EndOfTrack,
    ::testing::Values(EndCase{"NoneMiddle", 0, 0, false, 1, 1},
                      EndCase{"NoneLastOpensFirst", 0, 2, false, -2, 0},
                      EndCase{"AllLastWraps", 1, 2, false, 0, 0},
                      EndCase{"OneReplays", 2, 1, false, -1, 1},
                      EndCase{"ErrorSelectsNext", 0, 0, true, -2, 1},
                      EndCase{"ErrorAtLastDoesNotWrap", 1, 2, true, -2, 0},
                      EndCase{"ErrorWithRepeatOneStays", 2, 1, true, -2, 1}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// A change of the play order while a song plays decides again what joins it at its end (the
// next song is queued for a join without a gap as soon as one starts), also in its last
// moments, when the decoder has gone on into the queued song that a late device has not played.
struct OrderChange {
    const char* name;
    int repeat;
    bool shuffle;
    std::vector<int> list;  // songs in list order
    int play;               // the entry that plays
    std::function<void(RecordingWindow&, const std::vector<std::wstring>& songs)> change;
    int next;  // the song heard after it; -1: the player stops
};
void PrintTo(const OrderChange& row, std::ostream* out) { *out << row.name; }

class OrderChangedWhilePlaying : public WindowTest,
                                 public ::testing::WithParamInterface<std::tuple<OrderChange, bool>> {};

TEST_P(OrderChangedWhilePlaying, DecidesWhatFollows) {
    const auto& [row, late] = GetParam();
    std::vector<std::wstring> songs;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        ASSERT_TRUE(WriteFile(home + "/" + name, ReadFile(SourceDir() + "/tests/fixtures/cbr_44k_stereo.mp3")));
        songs.push_back(WidePath(home + "/" + name));
    }
    SetAudioBackend(late ? "null@1000" : "null");
    settings->repeat = row.repeat;
    if ((settings->shuffle != 0) != row.shuffle) window->OnCommand(IDM_SHUFFLE);
    for (int song : row.list) ASSERT_TRUE(window->AddEntry(songs[song]));
    ASSERT_TRUE(window->Play(row.play));
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }));
    const std::wstring playing = engine->GetPath();
    // The next song was chosen at the start. A second is enough to hear what follows and to
    // change the order before the decoder reaches the end; on the late device the decoder is
    // at the end at once and the device a second behind, so less of the song is left to play.
    ASSERT_TRUE(engine->Seek(engine->GetDuration() - (late ? 400 : 1000)));
    if (late) {
        ASSERT_TRUE(PumpUntil([&] { return EngineTestAccess::JoinAhead(*engine); }, 4000));
    }
    window->Forget();
    row.change(*window, songs);
    if (late) {
        EXPECT_EQ(engine->GetPath(), playing) << "the join was heard before the change";
    }
    // The end: the run stops, or another song joins, or the same one again from its start.
    int last = 0;
    ASSERT_TRUE(PumpUntil([&] {
        const int position = engine->GetPosition();
        const bool again = position < last - 500;
        last = position;
        return window->ends > 0 || engine->GetPath() != playing || again;
    }, 6000));
    Pump(300);
    if (row.next < 0) {
        EXPECT_EQ(kStopped, engine->GetState());
    } else {
        EXPECT_NE(kStopped, engine->GetState());
        EXPECT_EQ(WideToUtf8(songs[row.next]), WideToUtf8(engine->GetPath()));
    }
    window->OnCommand(IDM_STOP);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OrderChangedWhilePlaying,
    ::testing::Combine(
        ::testing::Values(
            OrderChange{"RepeatOne", 0, false, {0, 1}, 0,
                        [](RecordingWindow& w, const auto&) { w.OnCommand(IDM_REPEAT_ONE); }, 0},
            OrderChange{"NoRepeatAtTheLastEntry", 1, false, {0, 1}, 1,
                        [](RecordingWindow& w, const auto&) { w.OnCommand(IDM_REPEAT_NONE); }, -1},
            OrderChange{"ShuffleOffAtTheLastEntry", 0, true, {0, 1, 2}, 2,
                        [](RecordingWindow& w, const auto&) { w.OnCommand(IDM_SHUFFLE); }, -1},
            OrderChange{"AnEntryInsertedAfterIt", 0, false, {0, 1}, 0,
                        [](RecordingWindow& w, const auto& songs) { w.GetPlaylist().InsertEntry(songs[2], 1); }, 2},
            OrderChange{"TheNextEntryRemoved", 0, false, {0, 1, 2}, 0,
                        [](RecordingWindow& w, const auto&) { w.DeleteEntry(1); }, 2},
            OrderChange{"ItMovedToTheEnd", 0, false, {0, 1, 2}, 0,
                        [](RecordingWindow& w, const auto&) {
                            w.MoveDown(0);
                            w.MoveDown(1);
                        },
                        -1}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<OrderChange, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "MadeAfterTheJoin" : "");
    });

TEST_F(WindowTest, FirstFileAddedIsOpenedButNotPlayed) {
    std::wstring path = Tone("first.wav", 2.0);
    ASSERT_TRUE(window->AddEntry(path));
    EXPECT_EQ(0, window->GetCurrentIndex());
    EXPECT_EQ(path, engine->GetPath());
    EXPECT_GT(engine->GetDuration(), 1900);
    Pump(200);
    EXPECT_EQ(kStopped, engine->GetState());
    EXPECT_TRUE(window->played.empty());
}

TEST_F(WindowTest, SecondStopReleasesTheOutput) {
    settings->output.alwaysOpenDev = 1;  // the device stays open between runs
    SetAudioBackend("null");
    AddTones(1, 5.0);
    ASSERT_TRUE(window->Play(-1));
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }));
    window->OnCommand(IDM_STOP);
    EXPECT_EQ(kStopped, engine->GetState());
    EXPECT_TRUE(engine->IsOutputOpen());
    window->OnCommand(IDM_STOP);
    EXPECT_FALSE(engine->IsOutputOpen());
}

TEST_F(WindowTest, StopWithResumeKeepsThePosition) {
    settings->resume = 1;
    SetAudioBackend("null");
    AddTones(1, 5.0);
    ASSERT_TRUE(window->Play(-1));
    ASSERT_TRUE(PumpUntil([&] { return engine->GetPosition() >= 600; }));
    window->OnCommand(IDM_STOP);
    int stoppedAt = engine->GetPosition();
    EXPECT_GE(stoppedAt, 600);
    EXPECT_EQ(0, settings->resumeTime);
    window->OnCommand(IDM_PLAY_PAUSE);
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }));
    EXPECT_GE(engine->GetPosition(), stoppedAt - 100);
    // Without resume the next play starts at the beginning.
    settings->resume = 0;
    window->OnCommand(IDM_STOP);
    EXPECT_EQ(0, engine->GetPosition());
}

TEST_F(WindowTest, PreviousAndNextWrap) {
    AddTones(3);
    settings->repeat = 0;
    window->OpenEntry(2);
    window->OnCommand(IDM_NEXT);
    EXPECT_EQ(0, window->GetCurrentIndex());
    window->OnCommand(IDM_PREVIOUS);
    EXPECT_EQ(2, window->GetCurrentIndex());
    window->OnCommand(IDM_PREVIOUS);
    EXPECT_EQ(1, window->GetCurrentIndex());
    // Stopped, they only select.
    EXPECT_TRUE(window->played.empty());
    EXPECT_EQ(kStopped, engine->GetState());
}

TEST_F(WindowTest, AStreamThatFailsSaysWhyInTheTitleLine) {
    IcyServer server({"--status", "404", "--status-line", "http"});
    ASSERT_TRUE(server.Started());
    SetAudioBackend("null");
    ASSERT_TRUE(window->AddEntry(server.WideUrl("/gone")));
    window->freezeAtEnd = true;
    ASSERT_TRUE(window->Play(0));
    ASSERT_TRUE(PumpUntil([&] { return window->ends > 0; }));
    EXPECT_EQ(window->failureText, L"404 Not Found");
    EXPECT_TRUE(window->IsTimerActive(3));
    window->OnTimer(3);  // the few seconds are over
    EXPECT_EQ(window->failureText, L"");
}

TEST_F(WindowTest, VolumeStepsClamp) {
    struct Row {
        uint32_t left, right;
        int command;
        uint32_t expectLeft, expectRight;
    } rows[] = {
        {65000, 1000, IDM_VOLUME_UP, 65535, 2311},
        {1000, 65000, IDM_VOLUME_DOWN, 0, 63690},
        {65535, 65535, IDM_VOLUME_UP, 65535, 65535},
        {0, 0, IDM_VOLUME_DOWN, 0, 0},
    };
    for (const Row& r : rows) {
        SetWaveVolume(r.right << 16 | r.left);
        window->OnCommand(r.command);
        uint32_t v = GetWaveVolume();
        EXPECT_EQ(r.expectLeft, v & 0xFFFF) << r.left;
        EXPECT_EQ(r.expectRight, v >> 16) << r.right;
        EXPECT_TRUE(window->volumeDisplay);
        EXPECT_TRUE(window->IsTimerActive(3));
    }
}

TEST_F(WindowTest, SleepTimerStopsPlayback) {
    for (int powerOff : {0, 1}) {
        SCOPED_TRACE(powerOff);
        window->ClearPlaylist();
        SetAudioBackend("null");
        AddTones(1, 5.0);
        settings->sleepMinutes = 1;
        settings->sleepPowerOff = powerOff;
        ASSERT_TRUE(window->Play(-1));
        ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }));
        settings->sleepElapsed = 0;
        settings->sleepLastTick = static_cast<int32_t>(GetTickCount());
        window->SetTimer(8, 5000);
        window->OnTimer(8);  // not a minute yet
        EXPECT_EQ(kPlaying, engine->GetState());
        settings->sleepLastTick = static_cast<int32_t>(GetTickCount() - 60001);
        window->OnTimer(8);
        EXPECT_EQ(kStopped, engine->GetState());
        EXPECT_EQ(-1, settings->sleepElapsed);
        EXPECT_FALSE(window->IsTimerActive(8));
        // Switching off also lets go of the audio device.
        if (powerOff) {
            EXPECT_FALSE(engine->IsOutputOpen());
        }
    }
}

TEST_F(WindowTest, SnapsToTheWorkAreaWithinEightPixels) {
    QRect work = window->screen()->availableGeometry();
    QSize size = window->frameGeometry().size();
    struct Row {
        int x, y, expectX, expectY;
    } rows[] = {
        {work.x() + 5, work.y() + 100, work.x(), work.y() + 100},
        {work.x() + 8, work.y() + 100, work.x() + 8, work.y() + 100},
        {work.x() + 100, work.y() + 7, work.x() + 100, work.y()},
        {work.right() + 1 - size.width() - 5, work.bottom() + 1 - size.height() - 3,
         work.right() + 1 - size.width(), work.bottom() + 1 - size.height()},
    };
    for (const Row& r : rows) {
        window->move(r.x, r.y);
        window->OnMove(r.x, r.y);
        Pump(20);
        EXPECT_EQ(QPoint(r.expectX, r.expectY), window->pos()) << r.x << "," << r.y;
    }
}

TEST_F(WindowTest, AcceleratorsDriveCommandsOnlyFromTheWindow) {
    AddTones(3);
    EXPECT_TRUE(window->TranslateAccelerator(Qt::Key_Right, Qt::NoModifier));
    EXPECT_EQ(1, window->GetCurrentIndex());
    EXPECT_TRUE(window->TranslateAccelerator(Qt::Key_N, Qt::NoModifier));
    EXPECT_EQ(2, window->GetCurrentIndex());
    // F has no command; Q needs Ctrl; a held Shift is another key.
    EXPECT_TRUE(window->TranslateAccelerator(Qt::Key_F, Qt::NoModifier));
    EXPECT_FALSE(window->TranslateAccelerator(Qt::Key_Q, Qt::NoModifier));
    EXPECT_FALSE(window->TranslateAccelerator(Qt::Key_N, Qt::ShiftModifier));
    EXPECT_EQ(27u, window->GetAccelerators().size());
}

TEST_F(WindowTest, KeysOfAChildControlAreNotCommands) {
    AddTones(3);
    QTest::keyClick(window.get(), Qt::Key_N);
    EXPECT_EQ(1, window->GetCurrentIndex());
    // A child with the focus that leaves the key alone: the key reaches the window, which
    // does not take it for an accelerator.
    QWidget child(window.get());
    child.setFocusPolicy(Qt::StrongFocus);
    child.show();
    child.setFocus();
    ASSERT_EQ(&child, window->focusWidget());
    QTest::keyClick(&child, Qt::Key_N);
    EXPECT_EQ(1, window->GetCurrentIndex());
}

TEST_F(WindowTest, MenusCarryTheCheckMarks) {
    settings->repeat = 2;
    settings->shuffle = 1;
    settings->windowTopMost = 0;
    for (MenuKind kind : {kWindowMenu, kTrayMenu}) {
        std::unique_ptr<QMenu> menu(window->BuildMenu(kind));
        auto checked = [&](int id) {
            QAction* a = menu->findChild<QAction*>(QString::number(id));
            return a && a->isChecked();
        };
        EXPECT_TRUE(checked(IDM_REPEAT_ONE));
        EXPECT_FALSE(checked(IDM_REPEAT_NONE));
        EXPECT_TRUE(checked(IDM_SHUFFLE));
        EXPECT_FALSE(checked(IDM_TOP_MOST));
    }
}

TEST_F(WindowTest, CloseSavesPlaylistResumePointAndVolume) {
    AddTones(2);
    settings->resume = 1;
    window->OpenEntry(1);
    SetWaveVolume(0x40004000);
    window->close();
    EXPECT_TRUE(FileExists(window->GetDefaultPlaylistPath()));
    window.reset();
    SetWaveVolume(0xFFFFFFFF);

    // The next start restores the list, the entry and the volume.
    window = std::make_unique<RecordingWindow>();
    ASSERT_TRUE(window->Create(std::wstring(), 1));
    EXPECT_EQ(2, window->GetEntryCount());
    EXPECT_EQ(1, window->GetCurrentIndex());
    EXPECT_EQ(std::vector<int>{1}, window->opened) << "loading the list opens nothing";
    EXPECT_EQ(0x40004000u, GetWaveVolume());
}

// A playlist the close cannot write is not lost silently: the window says which file and why
// before it goes, and the old file stays.
TEST_F(WindowTest, CloseSaysWhatItCouldNotSave) {
    AddTones(1);
    const std::string blocked = WideToUtf8(window->GetDefaultPlaylistPath());
    ASSERT_TRUE(MakeDirectory(WidePath(blocked)));
    ASSERT_TRUE(WriteFileAtomic(WidePath(blocked + "/kept"), "old"));
    std::string said;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != "unsavedAtClose") return;
        said = box->text().toStdString();
        box->accept();
    });
    watch.start(20);
    window->close();
    EXPECT_NE(std::string::npos, said.find("The playlist could not be saved to " + blocked)) << said;
    EXPECT_NE(std::string::npos, said.find("Is a directory")) << said;
    EXPECT_TRUE(FileExists(WidePath(blocked + "/kept")));
}

// A window closed while the application's loop is not running (a start that ends early, or
// a window made again) leaves nothing behind that ends the next modal loop at once.
TEST_F(WindowTest, AWindowClosedOutsideTheLoopLeavesLaterDialogsRunning) {
    window->close();
    window.reset();
    QDialog dialog;
    bool acceptedByTimer = false;
    QTimer::singleShot(30, &dialog, [&] {
        acceptedByTimer = true;
        dialog.accept();
    });
    EXPECT_EQ(QDialog::Accepted, dialog.exec());
    EXPECT_TRUE(acceptedByTimer) << "the dialog's loop ended before it was answered";
}

}  // namespace
}  // namespace vl::test
