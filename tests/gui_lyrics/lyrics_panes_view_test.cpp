// The lyric panes' view held by a window of any kind: the pane widgets it made never outlive
// it, and a parent that takes them first leaves it nothing to delete twice.
#include <gtest/gtest.h>

#include <QFont>
#include <QWidget>

#include <memory>

#include "lyrics/qt/lyrics_pane.h"
#include "lyrics/qt/lyrics_panes_view.h"
#include "support/gui_fixture.h"
#include "ui/qt/player_core.h"

namespace vl::test {
namespace {

class NoFace : public PlayerFace {
public:
    bool OpenEntry(int) override { return false; }
    bool Play(int) override { return false; }
    void Stop() override {}
    void LoadLyricsOf(const PlaylistEntry&) override {}
    void ShowStopped() override {}
};

class PlainHost : public LyricsPanesHost {
public:
    LyricsPaneColors GetPaneColors() const override { return {}; }
    const QFont& PanesFont() const override { return font; }
    double CheckedLyricsPosition() const override { return 0.0; }
    const std::vector<std::wstring>& LineReadings() const override { return readings; }
    bool PanesSeen() const override { return false; }
    bool PlayLyricsFrom(int) override { return false; }
    QFont font;
    std::vector<std::wstring> readings;
};

using LyricsPanesViewLife = GuiTest;

TEST_F(LyricsPanesViewLife, ThePanesGoWithTheViewOrWithTheirParentWhicheverGoesFirst) {
    NoFace face;
    PlayerCore core(face);
    PlainHost host;

    // The view goes first: its panes go with it, so nothing is left to draw through it.
    QWidget parent;
    {
        LyricsPanesView view(core, host);
        view.CreatePanes(&parent, [](const QPoint&) {});
        ASSERT_EQ(2, parent.findChildren<LyricsPane*>().size());
    }
    EXPECT_TRUE(parent.findChildren<LyricsPane*>().isEmpty());

    // The parent goes first: the view lets go of the panes it took with it.
    LyricsPanesView view(core, host);
    auto owner = std::make_unique<QWidget>();
    view.CreatePanes(owner.get(), [](const QPoint&) {});
    ASSERT_NE(nullptr, view.Pane(0));
    owner.reset();
    EXPECT_EQ(nullptr, view.Pane(0));
    EXPECT_EQ(nullptr, view.Pane(1));
}

}  // namespace
}  // namespace vl::test
