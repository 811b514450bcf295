#pragma once
// versolune-play --sync-lyrics TEXTFILE FILE: plays FILE and stamps the lines of TEXTFILE as
// they are sung. On a terminal: Space stamps the next line, Backspace takes the last stamp
// back, q saves and ends. Piped: one command a line on standard input ("stamp", "undo",
// "save"), so that scripts can drive it; the end of the input ends without saving. Each stamp
// prints "stamp LINE POSITION_MS TEXT", each undo "undo LINE", the save "saved LRC_PATH".
// The .lrc is saved beside FILE (else in the lyrics folder) with a backup of the old one.
#include <string>

namespace vl {

class PlayerEngine;

// The exit status: 0 saved, 1 when a file could not be read, played or written.
int SyncLyrics(PlayerEngine& engine, const std::string& textFile, const std::string& musicFile);

}  // namespace vl
