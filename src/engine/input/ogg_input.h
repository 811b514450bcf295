#pragma once
// The Ogg Vorbis file input: its row (kOggSource, engine/input/source.h) over the files of
// engine/input/ogg_file.h, whose functions it shares.
#include "engine/input/ogg_file.h"
