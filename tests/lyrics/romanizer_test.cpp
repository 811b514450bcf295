#include "lyrics/romanizer.h"

#include <gtest/gtest.h>

#include <string>

#include "lyrics/lyrics_model.h"
#include "platform/text.h"

namespace vl {
namespace {

struct Reading {
    const char* line;
    const char* reading;
};

std::wstring W(const char* utf8) { return Utf8ToWide(utf8); }

// Readings as a dictionary gives them.
TEST(Romanizer, KoreanInTheRevisedRomanization) {
    const Reading rows[] = {
        {"사랑해요", "saranghaeyo"},  {"안녕하세요", "annyeonghaseyo"}, {"감사합니다", "gamsahamnida"},
        {"고맙습니다", "gomapseumnida"}, {"한국어", "hangugeo"},     {"아리랑 아리랑", "arirang arirang"},
        {"같이 가요", "gachi gayo"},    {"신라", "silla"},            {"종로", "jongno"},
        {"독립", "dongnip"},           {"좋다", "jota"},             {"설날", "seollal"},
        {"대한민국", "daehanminguk"},   {"학교", "hakgyo"},
    };
    for (const Reading& r : rows) EXPECT_EQ(W(r.reading), RomanizeLine(W(r.line))) << r.line;
}

TEST(Romanizer, ChineseInPinyin) {
    const Reading rows[] = {
        {"我爱你中国", "wǒ ài nǐ zhōng guó"},  {"月亮代表我的心", "yuè liàng dài biǎo wǒ de xīn"},
        {"你好", "nǐ hǎo"},                    {"天空", "tiān kōng"},
        {"北京欢迎你", "běi jīng huān yíng nǐ"}, {"山水", "shān shuǐ"},
        {"明月", "míng yuè"},                  {"花开", "huā kāi"},
        {"春风", "chūn fēng"},                 {"大海", "dà hǎi"},
        {"朋友", "péng yǒu"},                  {"时间", "shí jiān"},
    };
    for (const Reading& r : rows) EXPECT_EQ(W(r.reading), RomanizeLine(W(r.line))) << r.line;
}

// Kana as written (へ "he", を "wo", long vowels spelled out); compared without the blanks
// between words, which kakasi places by its own dictionary. Kanji that read otherwise in a
// name or a set phrase are read as kakasi's dictionary has them alone (君の名は comes out
// "kun no mei ha"), so no such line is here.
TEST(Romanizer, JapaneseInHepburnKanaAndKanjiAlike) {
    const Reading rows[] = {
        {"さくらさくら", "sakurasakura"},     {"ありがとう", "arigatou"},
        {"東京へ行きましょう", "toukyouheikimashou"}, {"学校に行きます", "gakkouniikimasu"},
        {"ちゃんと見て", "chantomite"},       {"きっと大丈夫", "kittodaijoubu"},
        {"夢を見た", "yumewomita"},           {"雨が降る", "amegafuru"},
        {"ラーメン", "raamen"},               {"コーヒーが好き", "koohiigasuki"},
        {"花火が上がる", "hanabigaagaru"},    {"しんぶん", "shinbun"},
    };
    for (const Reading& r : rows) {
        std::wstring reading = RomanizeLine(W(r.line));
        std::erase(reading, L' ');
        EXPECT_EQ(W(r.reading), reading) << r.line;
    }
}

TEST(Romanizer, OtherLinesHaveNoReadingAndASongIsReadLineByLine) {
    EXPECT_EQ(L"", RomanizeLine(L"Are you sleeping?"));
    EXPECT_EQ(L"", RomanizeLine(L""));
    LyricsModel m;
    m.LoadBytes("[00:01.00]Hello\n[00:02.00]\xec\x82\xac\xeb\x9e\x91\n[00:03.00]\xe4\xbd\xa0\xe5\xa5\xbd`Hi\n");
    const std::vector<std::wstring> readings = RomanizeLyrics(m);
    ASSERT_EQ(3u, readings.size());
    EXPECT_EQ(L"", readings[0]);
    EXPECT_EQ(L"sarang", readings[1]);
    EXPECT_EQ(W("nǐ hǎo"), readings[2]);
}

}  // namespace
}  // namespace vl
