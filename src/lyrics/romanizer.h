#pragma once
// Lines in Chinese, Japanese or Korean script read in Latin letters: Hanyu Pinyin with tone
// marks for Chinese (ICU's Han-Latin), Hepburn for Japanese, kana and kanji alike (kakasi's
// dictionary; long vowels spelled out as kakasi writes them, "toukyou"), and the Revised
// Romanization for Korean (its letters and the sound changes between syllables). The script
// is told per line: Hangul makes it Korean, kana Japanese, Han alone Chinese.
//
// Readings are shown only; nothing of them is ever written into a lyric file.
//
// Threads: any; ICU's transliterator and kakasi are shared and used under one lock.
#include <string>
#include <vector>

namespace vl {

class LyricsModel;

// The reading of a line; empty for a line without those scripts.
std::wstring RomanizeLine(const std::wstring& line);

// The Revised Romanization of Korean text (other characters as they are).
std::wstring RomanizeKorean(const std::wstring& text);

// The readings of every line of a model, by line index (empty where a line needs none).
std::vector<std::wstring> RomanizeLyrics(const LyricsModel& model);

}  // namespace vl
