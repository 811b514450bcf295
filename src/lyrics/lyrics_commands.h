#pragma once
// The lyrics window's menus and modes: popup ids and the commands of the show and sentence
// modes (the command ids are in ui/commands.h).
#include "ui/commands.h"

namespace vl {

// Popup ids of the menu bar's "Play" and "Tool" menus (their check marks).
constexpr int kPlayPopupId = 40049;
constexpr int kToolPopupId = 40050;

// Show mode -> command, sentence mode -> command.
constexpr int kShowModeCommands[5] = {IDM_SHOW_PLAYLIST, IDM_SHOW_PLAYLIST_LYRICS, IDM_SHOW_LYRICS,
                                      IDM_SHOW_LYRICS_COMPARISON, IDM_SHOW_ALL};
constexpr int kSentenceModeCommands[3] = {IDM_ONE_SENTENCE, IDM_SCROLL_SENTENCE, IDM_MULTI_SENTENCE};

// "Lyrics Mode": 0 -> 1 -> 2 -> 3 -> 4 -> 0; any other stored value steps to 1.
inline int NextShowMode(int mode) { return mode >= 0 && mode < 4 ? mode + 1 : mode == 4 ? 0 : 1; }

}  // namespace vl
