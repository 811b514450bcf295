#include "lyrics/qt/lyrics_follower.h"

#include "engine/player_engine.h"
#include "lyrics/lyrics_settings.h"
#include "lyrics/qt/lyrics_panes_view.h"
#include "ui/qt/player_core.h"

namespace vl {

LyricsFollower::LyricsFollower(PlayerCore& core, LyricsPanesView& panes) : core(core), panes(panes) {}

const LyricsSettings* LyricsFollower::Settings() const {
    return static_cast<const LyricsSettings*>(core.settings.get());
}

int LyricsFollower::AllSongsOffsetMs() const {
    const LyricsSettings* s = Settings();
    return s ? s->lyricsOffsetMs : 0;
}

bool LyricsFollower::Check(int ms) {
    const double p = (ms + AllSongsOffsetMs()) * 0.001;
    const int state = core.engine->GetState();
    const LyricsSettings* s = Settings();
    if (p == checkedPosition || state == kStopped || s->showMode == 0) return false;
    const double delta = p - checkedPosition;
    // A short step forward searches on from the current line; anything else searches whole.
    const bool incremental = delta > 0 && delta <= 1.0;
    if (core.lyrics.Locate(p, incremental, s->sentenceMode != 0)) {
        if (PanesChanged(p)) panes.InvalidatePanes();
    }
    // Lyrics without times move through the text as the song goes on.
    else if (core.lyrics.IsUnsynced() && state == kPlaying && core.engine->GetDuration() > 0)
        panes.InvalidatePanes();
    panes.FollowWords(p);
    ReportLine(ms);
    checkedPosition = p;
    return true;
}

bool LyricsFollower::PanesChanged(double p) {
    const int tag = core.lyrics.GetCurrentTag();
    const bool changed = tag != drawnTag;
    drawnTag = tag;
    if (changed || tag < 0) return true;
    // The current line lights when its tag is reached (before the first tag it is current
    // but not yet lit).
    const double at = core.lyrics.GetTag(tag).time;
    if ((checkedPosition < at) != (p < at)) return true;
    // Scrolling lines move with the position, a glide frame at a time while the glide runs,
    // else at every check.
    return Settings()->sentenceMode == 1 && !panes.IsGliding();
}

void LyricsFollower::ReportLine(int positionMs) {
    if (!onLyricLine) return;
    const VisibleLine& current = core.lyrics.GetVisibleLine(kLyricCurrentSlot);
    if (reported.Changed(current)) onLyricLine(positionMs, current);
}

void LyricsFollower::Note(int ms) {
    // The line timer runs on the lyrics' position, as the panes and the desktop lyrics do.
    core.Clock().Anchor(ms + AllSongsOffsetMs(), core.engine->GetState() == kPlaying);
    Aim();
    panes.StartSmoothScroll();
}

void LyricsFollower::Aim() {
    const LyricsSettings* s = Settings();
    core.Clock().Aim(s && s->showMode != 0 && core.lyrics.IsLoaded() ? &core.lyrics : nullptr);
}

void LyricsFollower::Forget() {
    checkedPosition = -1000.0;
    reported.Reset();
    drawnTag = -1;
    panes.InvalidatePanes();
}

}  // namespace vl
