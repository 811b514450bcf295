/*
 * Reads lines of Chinese, Japanese or Korean script in Latin letters, with RomanizeLine choosing
 * the script from the characters present. Korean is worked out here from the arithmetic of the
 * Unicode Hangul syllable block, using tables of letters and the sound changes between
 * neighbouring syllables. Japanese goes through kakasi after the line is converted to EUC-JP, and
 * Chinese goes through ICU's Han-Latin transliterator. kakasi and the transliterator are each set
 * up once on first use, and both are called only under g_mutex. The Korean path uses no shared
 * state.
 */
#include "lyrics/romanizer.h"

#include <iconv.h>
#include <cerrno>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

#include "lyrics/lyrics_model.h"
#include "platform/text.h"

extern "C" {
#include <libkakasi.h>
}

namespace vl {

namespace {

// The Hangul syllables block only: jamo written on their own are not counted as Hangul.
bool IsHangul(wchar_t c) { return c >= 0xAC00 && c <= 0xD7A3; }
bool IsKana(wchar_t c) { return (c >= 0x3041 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF); }
// CJK Unified Ideographs and Extension A; other Han extensions are not counted.
bool IsHan(wchar_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF); }

// Korean syllables: initial, vowel, final (jamo orders of the Unicode syllable block).
const char* const kInitials[19] = {"g", "kk", "n", "d", "tt", "r", "m", "b", "pp", "s",
                                   "ss", "", "j", "jj", "ch", "k", "t", "p", "h"};
// Indexed by a syllable's vowel part. 21 vowels times 28 finals gives the 588 syllables per
// initial that RomanizeKorean divides by.
const char* const kVowels[21] = {"a",  "ae", "ya", "yae", "eo", "e",  "yeo", "ye", "o",  "wa", "wae",
                                 "oe", "yo", "u",  "wo",  "we", "wi", "yu",  "eu", "ui", "i"};
// The sound a final has before a consonant or at the end.
const char* const kFinals[28] = {"",  "k", "k", "k", "n", "n", "n",  "t", "l", "k", "m", "l", "l", "l",
                                 "p", "l", "m", "p", "p", "t", "t", "ng", "t", "t", "k", "t", "p", "t"};
// A final before a syllable that begins with a vowel: what stays, and what opens the next.
struct Linked {
    const char* stays;
    const char* opens;
};
// A compound final splits across the gap: index 3 keeps "k" and opens the next syllable with "s".
// A single consonant moves whole to the next syllable, while index 21 keeps "ng" because "ng"
// never opens a syllable.
const Linked kLinked[28] = {{"", ""},   {"", "g"},  {"", "kk"}, {"k", "s"}, {"", "n"},  {"n", "j"}, {"", "n"},
                            {"", "d"},  {"", "r"},  {"l", "g"}, {"l", "m"}, {"l", "b"}, {"l", "s"}, {"l", "t"},
                            {"l", "p"}, {"", "r"},  {"", "m"},  {"", "b"},  {"p", "s"}, {"", "s"},  {"", "ss"},
                            {"ng", ""}, {"", "j"},  {"", "ch"}, {"", "k"},  {"", "t"},  {"", "p"},  {"", ""}};

enum Sound { kNone, kK, kT, kP, kN, kL, kM, kNg };
// Classes a final by the sound kFinals gives it, so a compound final shares the class of the sound
// it makes.
Sound SoundOf(int final) {
    const std::string f = kFinals[final];
    if (f == "k") return kK;
    if (f == "t") return kT;
    if (f == "p") return kP;
    if (f == "n") return kN;
    if (f == "l") return kL;
    if (f == "m") return kM;
    if (f == "ng") return kNg;
    return kNone;
}

// Indexes into the tables above; for example, kInitials[11] is the silent initial.
constexpr int kInitialG = 0, kInitialN = 2, kInitialD = 3, kInitialR = 5, kInitialM = 6, kInitialSilent = 11,
              kInitialJ = 12;
constexpr int kFinalD = 7, kFinalT = 25, kFinalH = 27, kVowelI = 20;

// Han-Latin, made once (it takes a while), and kakasi, set up once.
std::mutex g_mutex;
// Made on the first call. If ICU cannot create it the pointer is null, and every Chinese line then
// reads empty.
icu::Transliterator* HanLatin() {
    static std::unique_ptr<icu::Transliterator> t = [] {
        UErrorCode error = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, error));
        return U_SUCCESS(error) ? std::move(made) : nullptr;
    }();
    return t.get();
}

// The output buffer is four times the input plus 16 bytes, and is cut back to the bytes actually
// written.
std::string Convert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string out(in.size() * 4 + 16, '\0');
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    // A byte the target encoding can't take is dropped and conversion goes on. Any other error
    // stops it, keeping what was converted so far.
    while (il > 0 && iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
        if (errno != EILSEQ || il == 0) break;
        ++ip;  // a character EUC-JP has not: left out
        --il;
    }
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

std::wstring Japanese(const std::wstring& line) {
    // kakasi is configured once per process; if that fails, every Japanese line reads empty.
    static const bool ready = [] {
        char* argv[] = {const_cast<char*>("kakasi"), const_cast<char*>("-Ja"), const_cast<char*>("-Ha"),
                        const_cast<char*>("-Ka"), const_cast<char*>("-Ea"), const_cast<char*>("-s")};
        return kakasi_getopt_argv(6, argv) == 0;
    }();
    if (!ready) return std::wstring();
    std::string euc = Convert("EUC-JP", "UTF-8", WideToUtf8(line));
    if (euc.empty()) return std::wstring();
    char* read = kakasi_do(euc.data());
    if (!read) return std::wstring();
    std::string ascii = read;
    // The buffer from kakasi_do is copied first and only then freed.
    kakasi_free(read);
    // The long-vowel mark comes out as '^': the vowel before it, again.
    std::string out;
    for (char c : ascii) {
        // Only after a vowel: "o^" becomes "oo", while a '^' at the start or after a consonant
        // stays as it is.
        if (c == '^' && !out.empty() && std::string("aeiou").find(out.back()) != std::string::npos) c = out.back();
        out += c;
    }
    return Utf8ToWide(out);
}

std::wstring Chinese(const std::wstring& line) {
    icu::Transliterator* t = HanLatin();
    if (!t) return std::wstring();
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(WideToUtf8(line));
    t->transliterate(text);
    std::string out;
    text.toUTF8String(out);
    return Utf8ToWide(out);
}

}  // namespace

// A syllable's index s splits into initial s/588, vowel s%588/28 and final s%28. For example, 한 is
// s = 10588, giving initial 18 (h), vowel 0 (a) and final 4 (n). 국 is s = 365, giving g, u and
// final 1, so "한국" reads "hanguk".
std::wstring RomanizeKorean(const std::wstring& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (!IsHangul(c)) {
            // Anything outside the block passes through and breaks the chain, so sound changes
            // apply only between adjacent syllables.
            out += WideToUtf8(std::wstring(1, c));
            continue;
        }
        const int s = c - 0xAC00;
        const int initial = s / 588, vowel = s % 588 / 28, final = s % 28;
        const bool previousHangul = i > 0 && IsHangul(text[i - 1]);
        const int previousFinal = previousHangul ? (text[i - 1] - 0xAC00) % 28 : 0;
        // How this syllable opens, after what the previous one ended with.
        std::string opens = kInitials[initial];
        if (previousHangul && previousFinal != 0) {
            const Sound before = SoundOf(previousFinal);
            // A silent initial takes the consonant carried over from the previous final. In 한국어, 어
            // opens with "g" from 국, and 국 keeps nothing of its final, so the word reads
            // "hangugeo".
            if (initial == kInitialSilent) opens = kLinked[previousFinal].opens;
            if (initial == kInitialSilent && vowel == kVowelI && previousFinal == kFinalD) opens = "j";
            if (initial == kInitialSilent && vowel == kVowelI && previousFinal == kFinalT) opens = "ch";
            // An r initial reads l after an l or n final, and n after any other final: 신라 reads
            // "silla".
            if (initial == kInitialR) opens = before == kL || before == kN ? "l" : "n";
            if (initial == kInitialN && before == kL) opens = "l";
            // A final h makes the next g, d, j breathed.
            if (previousFinal == kFinalH && initial == kInitialG) opens = "k";
            if (previousFinal == kFinalH && initial == kInitialD) opens = "t";
            if (previousFinal == kFinalH && initial == kInitialJ) opens = "ch";
        }
        out += opens;
        out += kVowels[vowel];
        if (final == 0) continue;
        // How it ends, before what the next one begins with.
        const bool nextHangul = i + 1 < text.size() && IsHangul(text[i + 1]);
        // -1 when no syllable follows; the final then keeps its sound from kFinals.
        const int nextInitial = nextHangul ? (text[i + 1] - 0xAC00) / 588 : -1;
        const Sound sound = SoundOf(final);
        std::string ends = kFinals[final];
        if (nextInitial == kInitialSilent) ends = kLinked[final].stays;
        else if (nextInitial == kInitialN || nextInitial == kInitialM || nextInitial == kInitialR) {
            if (sound == kK) ends = "ng";
            else if (sound == kT) ends = "n";
            else if (sound == kP) ends = "m";
            if (nextInitial == kInitialR && sound == kN) ends = "l";
        } else if (final == kFinalH && nextHangul) {
            ends = "";
        }
        if (final == kFinalH && nextInitial == kInitialSilent) ends = "";
        out += ends;
    }
    return Utf8ToWide(out);
}

std::wstring RomanizeLine(const std::wstring& line) {
    bool hangul = false, kana = false, han = false;
    for (wchar_t c : line) {
        hangul = hangul || IsHangul(c);
        kana = kana || IsKana(c);
        han = han || IsHan(c);
    }
    // Hangul anywhere wins, so a line mixing Hangul and Han is read as Korean with the Han left as
    // it is. Kana anywhere makes a line Japanese, kanji included.
    if (hangul) return RomanizeKorean(line);
    if (!kana && !han) return std::wstring();
    // The lock also covers the first-use setup of kakasi and the transliterator, since both are
    // set up inside these calls.
    std::lock_guard<std::mutex> lock(g_mutex);
    return kana ? Japanese(line) : Chinese(line);
}

std::vector<std::wstring> RomanizeLyrics(const LyricsModel& model) {
    // One reading per line, index for index with the model.
    std::vector<std::wstring> readings(static_cast<size_t>(model.GetLineCount()));
    for (int i = 0; i < model.GetLineCount(); ++i) readings[static_cast<size_t>(i)] = RomanizeLine(model.GetLine(i).text);
    return readings;
}

}  // namespace vl
