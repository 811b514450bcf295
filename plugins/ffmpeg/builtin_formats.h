#pragma once
// The files the player's own inputs play, told by what they hold: this plug-in leaves them alone,
// so they keep their own decoders (and the MPEG input its subband equalizer). Plug-ins are asked
// before the built-in inputs, which is why this matters. What other inputs take by the name the
// player tells the plug-in when it loads.
#include <string>

class FfmpegFile;

// By the first bytes of the file, without FFmpeg: Ogg whose only stream is Vorbis, a file
// HoldsBuiltInFormat would decline once FFmpeg had opened it.
bool StartsAsOggVorbis(const std::string& path);
// By what the file holds: raw MPEG audio, native FLAC, Ogg Vorbis, and WAV in the kinds the WAV
// input converts.
bool HoldsBuiltInFormat(const FfmpegFile& file);
