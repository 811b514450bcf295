/*
 * Cleans tag text in two ways. The Search functions strip brackets, guest credits and version
 * suffixes but keep case, for use as query words. The Normalised functions also fold the text
 * through Folded for exact comparison. ChooseHit keeps the hits whose normalised song and singer
 * equal the track's and whose length is within tolerance, then ranks them. Every cleaner falls
 * back to its input when cleaning leaves nothing.
 */
#include "lyrics/lyrics_matching.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "engine/input/tags.h"
#include "platform/files.h"
#include "platform/trimmed_text.h"

namespace vl {

namespace {

// NFD, combining marks dropped, case folded; letters and digits kept, everything else one blank.
std::wstring Folded(const std::wstring& text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    std::wstring out;
    bool blank = true;
    // For example, "Don't Stop!" becomes "don t stop". The apostrophe becomes one blank, and the
    // trailing blank from "!" is popped later. Because blank starts true, leading punctuation adds
    // nothing.
    auto put = [&](UChar32 c) {
        if (u_charType(c) == U_NON_SPACING_MARK) return;
        if (u_isalnum(c)) {
            c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
            out += static_cast<wchar_t>(c);
            blank = false;
        } else if (!blank) {
            out += L' ';
            blank = true;
        }
    };
    for (wchar_t ch : text) {
        UChar32 c = static_cast<UChar32>(ch);
        UChar buffer[32];
        // A character with no decomposition gives a negative length and is put unchanged. Status
        // is reset afterwards so that the next character is decomposed again.
        int32_t n = U_SUCCESS(status) ? unorm2_getDecomposition(nfd, c, buffer, 32, &status) : -1;
        if (n <= 0 || U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            put(c);
            continue;
        }
        for (int32_t i = 0; i < n;) {
            UChar32 d;
            U16_NEXT(buffer, i, n, d);
            put(d);
        }
    }
    while (!out.empty() && out.back() == L' ') out.pop_back();
    return out;
}

std::wstring Lower(const std::wstring& s) {
    std::wstring out = s;
    for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

// Drops "(...)", "[...]" and "{...}" parts.
std::wstring WithoutBrackets(const std::wstring& s) {
    std::wstring out;
    // Brackets of any kind nest together, and a closer at depth 0 is kept. An unclosed opener
    // drops the rest of the text, so "Song (live" becomes "Song ".
    int depth = 0;
    for (wchar_t c : s) {
        if (c == L'(' || c == L'[' || c == L'{') ++depth;
        else if ((c == L')' || c == L']' || c == L'}') && depth > 0) --depth;
        else if (depth == 0) out += c;
    }
    return out;
}

// Cuts at the first " feat." / " ft." / " featuring " word.
std::wstring WithoutFeaturing(const std::wstring& s) {
    std::wstring lower = Lower(s);
    size_t cut = std::wstring::npos;
    // The earliest marker of any kind wins. Lowercasing keeps the length, so the cut made on lower
    // applies to s unchanged.
    for (const wchar_t* word : {L" feat.", L" feat ", L" ft.", L" ft ", L" featuring "}) cut = std::min(cut, lower.find(word));
    return cut == std::wstring::npos ? s : s.substr(0, cut);
}

// "Title - Remastered 2011", "Title - Live at ...": a dashed suffix that names a version.
std::wstring WithoutVersionSuffix(const std::wstring& s) {
    size_t dash = s.rfind(L" - ");
    if (dash == std::wstring::npos || dash == 0) return s;
    // tail starts at the last " - ", and any substring match counts. "Song - 2011 Remaster" and
    // "Song - Remix" both become "Song", while "Song - Part 2" is kept.
    std::wstring tail = Lower(s.substr(dash));
    for (const wchar_t* word : {L"remaster", L"live", L"version", L"edit", L"mix", L"mono", L"stereo", L"acoustic"})
        if (tail.find(word) != std::wstring::npos) return s.substr(0, dash);
    return s;
}

}  // namespace

std::wstring SearchTitle(const std::wstring& title) {
    std::wstring clean = Trimmed(WithoutVersionSuffix(WithoutFeaturing(WithoutBrackets(title))));
    return clean.empty() ? title : clean;
}

std::wstring SearchArtist(const std::wstring& artist) {
    std::wstring clean = Trimmed(WithoutFeaturing(WithoutBrackets(artist)));
    return clean.empty() ? artist : clean;
}

std::wstring NormalisedTitle(const std::wstring& title) {
    std::wstring folded = Folded(WithoutVersionSuffix(WithoutFeaturing(WithoutBrackets(title))));
    // A title of brackets alone stays comparable.
    return folded.empty() ? Folded(title) : folded;
}

std::wstring NormalisedArtist(const std::wstring& artist) {
    std::wstring folded = Folded(WithoutFeaturing(WithoutBrackets(artist)));
    // Applied after folding, so "The Beatles" and "Beatles" compare equal. "The" alone has no
    // following blank and stays "the".
    if (folded.compare(0, 4, L"the ") == 0) folded.erase(0, 4);
    return folded.empty() ? Folded(artist) : folded;
}

LyricsTrack TrackForEntry(const PlaylistEntry& entry) {
    LyricsTrack track;
    track.artist = FirstTagValue(entry.tags.artist);  // several artists: the first names the song
    track.title = entry.tags.title;
    track.album = entry.tags.album;
    if (track.title.empty()) {
        std::wstring name = BaseName(entry.path);
        size_t dot = name.rfind(L'.');
        if (dot != std::wstring::npos && dot > 0) name.resize(dot);
        // The name is split only when no artist tag exists. A dot at position 0 is not taken as an
        // extension.
        size_t dash = name.find(L" - ");
        if (dash != std::wstring::npos && track.artist.empty()) {
            track.artist = name.substr(0, dash);
            track.title = name.substr(dash + 3);
        } else {
            track.title = name;
        }
    }
    if (entry.trackInfo.duration > 0) track.seconds = entry.trackInfo.duration / 1000.0;
    return track;
}

bool HitHasLyrics(const LyricsHit& hit) {
    if (!hit.record) return !hit.address.empty();
    return hit.instrumental || !hit.synced.empty() || !hit.plain.empty();
}

int ChooseHit(const std::vector<LyricsHit>& hits, const LyricsTrack& track) {
    const std::wstring title = NormalisedTitle(track.title), artist = NormalisedArtist(track.artist);
    int best = -1;
    int bestRank = 0;
    double bestGap = 0.0;
    for (size_t i = 0; i < hits.size(); ++i) {
        const LyricsHit& h = hits[i];
        if (!HitHasLyrics(h) || NormalisedTitle(h.song) != title) continue;
        if (!artist.empty() && NormalisedArtist(h.singer) != artist) continue;
        bool bothKnown = track.seconds > 0 && h.seconds > 0;
        // When either length is unknown the gap is 0, so such a hit passes the check and wins ties
        // as if its length were exact.
        double gap = bothKnown ? std::fabs(track.seconds - h.seconds) : 0.0;
        if (gap > kLengthToleranceSeconds) continue;
        // A record without lyrics but "instrumental" is the last choice; a lyric file address
        // counts as synced.
        int rank = !h.record || !h.synced.empty() ? 0 : !h.plain.empty() ? 1 : 2;
        // Rank is compared before gap, so a synced hit 1.5 s off beats a plain hit 0 s off. The
        // strict comparisons keep the earliest hit among equals.
        if (best < 0 || rank < bestRank || (rank == bestRank && gap < bestGap)) {
            best = static_cast<int>(i);
            bestRank = rank;
            bestGap = gap;
        }
    }
    return best;
}

void OrderByLength(std::vector<LyricsHit>& hits, double seconds) {
    if (seconds <= 0) return;
    // HUGE_VAL puts hits of unknown length last, and stable_sort keeps the given order among equal
    // gaps.
    auto gap = [seconds](const LyricsHit& h) { return h.seconds > 0 ? std::fabs(h.seconds - seconds) : HUGE_VAL; };
    std::stable_sort(hits.begin(), hits.end(), [&](const LyricsHit& a, const LyricsHit& b) { return gap(a) < gap(b); });
}

}  // namespace vl
