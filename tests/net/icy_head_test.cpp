// The text side of stream connections: targets, the request, the response head, and the
// removal of in-band metadata, all without sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/message_sink.h"
#include "platform/text.h"
#include "engine/input/icy_head.h"
#include "engine/input/net_stream_reader.h"
#include "engine/input/stream_playlist.h"

namespace vl {
namespace {

// Each row gives a URL, whether a proxy is wanted, the proxy text, and what ResolveIcyTarget must
// give. With a non-empty proxy in use, host and port are the proxy's and the request target is the
// whole URL, so the proxy forwards it. A proxy without a port gets 80. An https URL with a proxy
// is refused. A port of 0, above 65535 or too long to parse fails, as do CR or LF anywhere and
// bracketed hosts that are empty, unclosed or followed by text other than a port.
TEST(IcyTarget, HostPortAndRequestTarget) {
    struct Row {
        const char* url;
        bool useProxy;
        const char* proxy;
        bool ok;
        const char* host;
        int port;
        const char* target;
    } rows[] = {
        {"http://radio.test:8000/live", false, "", true, "radio.test", 8000, "/live"},
        {"http://radio.test", false, "", true, "radio.test", 80, "/"},
        {"http://radio.test/a/b?c=d", false, "", true, "radio.test", 80, "/a/b?c=d"},
        {"http://radio.test:/x", false, "", true, "radio.test", 80, "/x"},
        {"radio.test:81/y", false, "", true, "radio.test", 81, "/y"},  // redirect targets lack the prefix
        {"http://radio.test:8000/live", true, "proxy.test:3128", true, "proxy.test", 3128, "http://radio.test:8000/live"},
        {"http://radio.test:8000/live", true, "http://proxy.test:3128/", true, "proxy.test", 3128, "http://radio.test:8000/live"},
        {"http://radio.test:8000/live", true, "proxy.test", true, "proxy.test", 80, "http://radio.test:8000/live"},
        {"http://radio.test:8000/live", true, "", true, "radio.test", 8000, "/live"},  // empty proxy: direct
        {"http://radio.test:8000/live", false, "proxy.test:3128", true, "radio.test", 8000, "/live"},
        {"", false, "", false, "", 0, ""},
        {"http://", false, "", false, "", 0, ""},
        {"http://:8000/x", false, "", false, "", 0, ""},
        {"http://radio.test:0/", false, "", false, "", 0, ""},
        {"http://radio.test:70000/", false, "", false, "", 0, ""},
        {"http://radio.test:99999999999999999999/", false, "", false, "", 0, ""},
        {"https://radio.test/live", false, "", true, "radio.test", 443, "/live"},
        {"https://radio.test:8443", false, "", true, "radio.test", 8443, "/"},
        {"https://radio.test/live", true, "proxy.test:3128", false, "", 0, ""},  // would need a tunnel
        {"http://radio.test/a\r\nX-Injected: 1", false, "", false, "", 0, ""},    // no lines of the server's
        {"http://radio.test/a\rb", false, "", false, "", 0, ""},
        {"http://[::1]:8000/live", false, "", true, "::1", 8000, "/live"},  // IPv6 literals
        {"http://[2001:db8::7]/", false, "", true, "2001:db8::7", 80, "/"},
        {"https://[::1]", false, "", true, "::1", 443, "/"},
        {"http://radio.test/", true, "[::1]:3128", true, "::1", 3128, "http://radio.test/"},
        {"http://[::1:8000/live", false, "", false, "", 0, ""},
        {"http://[]:8000/", false, "", false, "", 0, ""},
        {"http://[::1]x/", false, "", false, "", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        IcyTarget target;
        // ASSERT ends the whole test at the first row whose result differs, so the rows after it
        // go unchecked in that run.
        ASSERT_EQ(ResolveIcyTarget(row.url, row.useProxy, row.proxy, target), row.ok);
        // After a false result nothing in target is compared; what it holds then is left open.
        if (!row.ok) continue;
        EXPECT_EQ(target.host, row.host);
        EXPECT_EQ(target.port, row.port);
        EXPECT_EQ(target.requestTarget, row.target);
        EXPECT_EQ(target.tls, std::string(row.url).rfind("https://", 0) == 0);
    }
}

// The Host line leaves out the port only when it is the scheme's default: 80 without TLS and 443
// with it. So a TLS target on port 80 writes ":80". IPv6 hosts are put in brackets before the port
// is added.
TEST(IcyTarget, RequestTextNamesThePortUnlessItIsTheSchemes) {
    struct Row {
        IcyTarget target;
        const char* host;
    } rows[] = {
        {{"radio.test", 8000, "/live"}, "radio.test:8000"},
        {{"radio.test", 80, "/live"}, "radio.test"},
        {{"radio.test", 443, "/live", true}, "radio.test"},
        {{"radio.test", 80, "/live", true}, "radio.test:80"},
        {{"::1", 8000, "/live"}, "[::1]:8000"},
        {{"::1", 80, "/live"}, "[::1]"},
    };
    for (const Row& row : rows) {
        // The request is compared as one exact string, so any change of header order, spacing or
        // the HTTP/1.0 version fails every row.
        EXPECT_EQ(BuildIcyRequest(row.target, "Versolune (Linux)"),
                  std::string("GET /live HTTP/1.0\r\nHost: ") + row.host +
                      "\r\nAccept: */*\r\nIcy-MetaData:1\r\nUser-Agent: Versolune (Linux)\r\n\r\n");
    }
}

// Feeds text to a head reader in the given piece sizes (the last size repeats).
IcyHeadReader::Step FeedHead(IcyHeadReader& reader, const std::string& text, std::vector<size_t> pieces) {
    // at is the offset into text; i picks the next piece size.
    size_t at = 0, i = 0;
    IcyHeadReader::Step step = IcyHeadReader::Step::NeedMore;
    // Feeding stops once the reader leaves NeedMore (Done or Failed), so bytes after a finished
    // head are never handed to it. Empty text never enters the loop and returns NeedMore.
    while (at < text.size() && step == IcyHeadReader::Step::NeedMore) {
        // Each piece is clamped by what text is left and by reader.SpaceLeft(), so the copy never
        // passes the reader's buffer. The index sticks at the last size: with {10, 1} and the
        // 14-byte "ICY 200 OK\r\n\r\n", the pieces are 10, 1, 1, 1, 1.
        size_t n = std::min({pieces[std::min(i++, pieces.size() - 1)], text.size() - at, reader.SpaceLeft()});
        std::memcpy(reader.Space(), text.data() + at, n);
        at += n;
        // The bytes go straight into the reader's own buffer; Commit tells it how many were added
        // and judges the head so far.
        step = reader.Commit(n);
    }
    return step;
}

// The status line is judged on the first piece. A piece ending inside "ICY" or before the code
// fails with status -1, while a first piece of exactly "ICY 200 OK" is enough. The bound counts
// the blank line: 12 bytes of status line, 2035 x's and the 4 ending bytes make 2051, so the end
// is not reached within 2047 bytes and the head fails. With 2031 x's the head is exactly 2047
// bytes and is accepted.
TEST(IcyHead, StatusAndBound) {
    using Step = IcyHeadReader::Step;
    const std::string blank = "\r\n\r\n";
    struct Row {
        std::string text;
        std::vector<size_t> pieces;
        Step step;
        int status;
    } rows[] = {
        {"ICY 200 OK" + blank, {4096}, Step::Done, 200},
        {"HTTP/1.0 200 OK" + blank, {4096}, Step::Done, 200},
        {"HTTP/1.1 302 Found\r\nLocation: http://b/" + blank, {4096}, Step::Done, 302},
        {"HTTP/1.1 301 Moved Permanently\r\nLocation: https://b/" + blank, {4096}, Step::Done, 301},
        {"HTTP/1.1 307 Temporary Redirect\r\nlocation: https://b/" + blank, {4096}, Step::Done, 307},
        {"HTTP/1.0 404 Not Found" + blank, {4096}, Step::Failed, 404},
        {"ICY 200 OK" + blank, {2, 4096}, Step::Failed, -1},   // first piece ends inside the word
        {"ICY 200 OK" + blank, {4, 4096}, Step::Failed, -1},   // ... or before the code
        {"ICY 200 OK" + blank, {10, 1}, Step::Done, 200},      // the rest a byte at a time
        {"ICY 200 OK\r\n", {4096}, Step::NeedMore, 200},
        {"ICY OK 200" + blank, {4096}, Step::Failed, -1},
        {"ICY -200" + blank, {4096}, Step::Failed, -1},
        {"ICY 99999999999999999999200" + blank, {4096}, Step::Failed, -1},
        {std::string("\0ICY 200", 8) + blank, {4096}, Step::Failed, -1},
        {"", {4096}, Step::NeedMore, 0},
        {"ICY 200 OK\r\n" + std::string(2035, 'x') + blank, {4096}, Step::Failed, 200},  // 2047 without the end
        {"ICY 200 OK\r\n" + std::string(2031, 'x') + blank, {4096}, Step::Done, 200},    // ends at byte 2047
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        IcyHeadReader reader;
        EXPECT_EQ(FeedHead(reader, row.text, row.pieces), row.step);
        // Nothing is committed for empty text, so that row's status is not compared.
        if (!row.text.empty()) {
            // Failed heads still report a status when their status line parsed: 404, and 200 for
            // the over-long head. Malformed, negative, overflowing or NUL-led lines give -1.
            EXPECT_EQ(reader.Head().status, row.status);
        }
    }
}

// Header names match without regard to case. The content type is lowercased and cut at its first
// ';', and a negative Content-Length reads as -1, like a missing one. X-Content-Type and
// Content-Location are not taken for Content-Type and Location. Leading spaces of a value are
// dropped, so "  /live" gives "/live". statusText is the status line after its first word.
TEST(IcyHead, StatusTextLengthTypeAndLocation) {
    struct Row {
        std::string text;
        std::string statusText;
        bool icy;
        long long length;
        std::string type;
        std::string location;
    } rows[] = {
        {"ICY 200 OK\r\n\r\n", "200 OK", true, -1, "", ""},
        {"HTTP/1.0 404 Not Found\r\n\r\n", "404 Not Found", false, -1, "", ""},
        {"HTTP/1.1 200 OK\r\ncontent-length: 1234\r\nContent-Type: Audio/X-SCPLS; charset=utf-8\r\n\r\n",
         "200 OK", false, 1234, "audio/x-scpls", ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: -3\r\nX-Content-Type: a/b\r\n\r\n", "200 OK", false, -1, "", ""},
        {"HTTP/1.1 302 Found\r\nContent-Location: /x\r\nLOCATION:  /live\r\n\r\n", "302 Found", false, -1, "", "/live"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        IcyHeadReader reader;
        // The result is not checked because every row ends with the blank line and fits in one
        // 4096-byte piece.
        FeedHead(reader, row.text, {4096});
        const IcyHead& h = reader.Head();
        EXPECT_EQ(h.statusText, row.statusText);
        EXPECT_EQ(h.icy, row.icy);
        EXPECT_EQ(h.contentLength, row.length);
        EXPECT_EQ(h.contentType, row.type);
        EXPECT_EQ(h.location, row.location);
    }
}

TEST(IcyHead, StationHeadersAndBody) {
    IcyHeadReader reader;
    // Bytes after the blank line ("BODY") are not head. The reader keeps them so they can be read
    // as the start of the stream.
    std::string head =
        "ICY 200 OK\r\nicy-name:  Radio One\r\nicy-genre:Jazz\r\nice-genre: Blues\r\n"
        "icy-url:\r\nicy-metaint:16000\r\n\r\nBODY";
    ASSERT_EQ(FeedHead(reader, head, {4096}), IcyHeadReader::Step::Done);
    const IcyHead& h = reader.Head();
    EXPECT_TRUE(h.hasStationHeaders);
    EXPECT_EQ(h.name, "Radio One");
    EXPECT_EQ(h.genre, "Blues");  // ice- wins over icy-
    // icy-url with an empty value leaves hasUrl false, while the other station headers still set
    // hasStationHeaders.
    EXPECT_FALSE(h.hasUrl);       // an empty value stores nothing
    EXPECT_EQ(h.metaInterval, 16000);
    // Body points into the reader's buffer just past the blank line; BodyLength is 4 here.
    EXPECT_EQ(std::string(reader.Body(), reader.BodyLength()), "BODY");
}

// ParseIcyHeaders is given the whole text, status line included. A name is cut to 256 bytes and at
// an embedded NUL. A name of only spaces is empty but still marks station headers. icy-metaint
// alone never marks them. A negative or non-numeric metaint gives 0, and one that overflows is
// clamped to INT_MAX. Location is cut to 256 bytes.
TEST(IcyHead, HostileValues) {
    struct Row {
        std::string headers;
        bool station;
        size_t nameLength;
        int metaInterval;
        std::string location;
    } rows[] = {
        {"icy-name:" + std::string(1500, 'n') + "\r\n", true, 256, 0, ""},
        {"icy-name:" + std::string(300, ' ') + "\r\n", true, 0, 0, ""},
        {"icy-name", true, 0, 0, ""},  // the name ends the head text
        {"icy-metaint:-5\r\n", false, 0, 0, ""},
        {"icy-metaint:99999999999999999999\r\n", false, 0, 2147483647, ""},
        {"icy-metaint:x\r\n", false, 0, 0, ""},
        {"Location: " + std::string(1000, 'L') + "\r\n", false, 0, 0, std::string(256, 'L')},
        {"Location: \r\n", false, 0, 0, ""},
        {std::string("icy-name:a\0b\r\n", 14), true, 1, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.headers.substr(0, 30));
        IcyHead head;
        std::string text = "ICY 200 OK\r\n" + row.headers + "\r\n\r\n";
        // text.size() is passed so the row with a NUL byte is parsed past it rather than ending at
        // it.
        ParseIcyHeaders(text.data(), text.size(), head);
        EXPECT_EQ(head.hasStationHeaders, row.station);
        EXPECT_EQ(head.name.size(), row.nameLength);
        EXPECT_EQ(head.metaInterval, row.metaInterval);
        EXPECT_EQ(head.location, row.location);
    }
}

// A metadata block for `text`: the length byte, then the text padded to whole 16-byte units.
std::string MetaBlock(const std::string& text, size_t units = 0) {
    // By default units is the text length rounded up to 16. "StreamTitle='Kept';" is 19 bytes, so
    // (19+15)/16 = 2 units and a 33-byte block.
    if (units == 0) units = (text.size() + 15) / 16;
    // The length byte counts 16-byte units, so one block carries at most 255 units, that is 4080
    // bytes of text.
    std::string block(1, static_cast<char>(units));
    block += text.substr(0, units * 16);
    // Text longer than units*16 has already been cut; this pads with zero bytes to exactly 1 +
    // units*16.
    block.resize(1 + units * 16, '\0');
    return block;
}

struct TitleRow {
    std::string text;
    bool ok;
    std::wstring title;
};

TEST(StreamTitle, FromCompleteBlock) {
    // The code page is process-wide; an empty setting gives the default reading. In it, text that
    // is all valid UTF-8 is read as UTF-8 and anything else is read byte by byte as Windows-1252,
    // where 0x80 becomes the euro sign.
    SetAnsiCodePage("");
    TitleRow rows[] = {
        {"StreamTitle='Caf\xe9 Br\xfbl\xe9';", true, L"Caf\u00e9 Br\u00fbl\u00e9"},  // Latin-1, as Icecast sends
        {"StreamTitle='Caf\xc3\xa9 \x80';", true, L"Caf\u00c3\u00a9 \u20ac"},      // not all UTF-8: Windows-1252
        {"StreamTitle='Caf\xc3\xa9';", true, L"Caf\u00e9"},                         // UTF-8
        {"StreamTitle='Artist - Song';StreamUrl='';", true, L"Artist - Song"},
        {"StreamTitle='';", true, L""},
        {"StreamTitle=';", true, L""},
        {"StreamTitle=';StreamUrl='x';", true, L""},
        {"StreamTitle='No end'", false, L""},
        {"StreamUrl='x';", false, L""},
        {"StreamTitle=", false, L""},
        {"StreamTitle='" + std::string(600, 'a') + "';", true, std::wstring(259, L'a')},
    };
    for (const TitleRow& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        NetStreamReader reader;
        // With an interval of 4, "abcd" is audio, the block follows, then "efgh".
        reader.SetMetaInterval(4);
        std::string piece = "abcd" + MetaBlock(row.text) + "efgh";
        // StripMetadata removes the block in place, moves the later audio down behind "abcd", and
        // returns the number of bytes removed; the kept audio is at the start of the piece.
        EXPECT_EQ(reader.StripMetadata(reinterpret_cast<uint8_t*>(&piece[0]), piece.size()),
                  piece.size() - 8);
        EXPECT_EQ(piece.substr(0, 8), "abcdefgh");
        std::wstring title;
        // A block whose title has no closing "';" or no StreamTitle gives false. A title of 600
        // bytes comes back cut to 259 characters.
        EXPECT_EQ(reader.GetStreamTitle(title), row.ok);
        EXPECT_EQ(title, row.title);
    }
}

// Builds audio with metadata after every `interval` bytes; returns the stream and fills `audio`.
std::string BuildStream(int interval, int blocks, std::string& audio, std::mt19937& rng) {
    std::string stream;
    // Blocks cycle through an empty one-byte block, 2 units, 3 units, empty again, the longest
    // 255-unit block, and 2 units.
    const size_t unitsByBlock[] = {0, 2, 3, 0, 255, 2};
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < interval; ++i) {
            // Audio bytes take every value, including ones that would read as length bytes, so any
            // misplaced cut shows up as wrong audio.
            char c = static_cast<char>(rng());
            audio += c;
            stream += c;
        }
        size_t units = unitsByBlock[b % 6];
        std::string text = "StreamTitle='Title " + std::to_string(b) + "';";
        // Zero units means a single zero byte; MetaBlock with 0 would instead size the block from
        // the text.
        stream += units == 0 ? std::string(1, '\0') : MetaBlock(text, units);
    }
    return stream;
}

TEST(StripMetadata, NoMetadataByteReachesTheAudio) {
    const int intervals[] = {1, 2, 16, 100, 16000};
    // A 1-byte piece splits length bytes and blocks at every place, and 100000 holds the whole
    // stream when the interval is small.
    const size_t pieceSizes[] = {1, 2, 3, 17, 2048, 100000};
    for (int interval : intervals)
        for (size_t pieceSize : pieceSizes) {
            SCOPED_TRACE("interval " + std::to_string(interval) + " piece " + std::to_string(pieceSize));
            // Seeding from interval and piece size makes each case repeatable.
            std::mt19937 rng(interval * 7 + static_cast<int>(pieceSize));
            std::string audio;
            std::string stream = BuildStream(interval, 12, audio, rng);
            NetStreamReader reader;
            MessageQueue queue;
            reader.SetNotifyWindow(&queue);
            reader.SetMetaInterval(interval);
            std::string out;
            for (size_t at = 0; at < stream.size(); at += pieceSize) {
                std::string piece = stream.substr(at, pieceSize);
                // The removed bytes are at the piece's end, so the first size minus removed bytes
                // are audio.
                uint32_t removed = reader.StripMetadata(reinterpret_cast<uint8_t*>(&piece[0]), piece.size());
                ASSERT_LE(removed, piece.size());
                out += piece.substr(0, piece.size() - removed);
            }
            EXPECT_EQ(out, audio);
            // Blocks 1, 2, 4, 5, 7, 8, 10, 11 carry text; the last one is the title.
            std::wstring title;
            EXPECT_TRUE(reader.GetStreamTitle(title));
            EXPECT_EQ(title, L"Title 11");
            // One title per piece that completed a block: never more posts than text blocks.
            size_t posts = queue.Size();
            EXPECT_GE(posts, 1u);
            EXPECT_LE(posts, 8u);
            if (pieceSize < static_cast<size_t>(interval)) {
                EXPECT_EQ(posts, 8u);
            }
        }
}

TEST(StripMetadata, EmptyBlockIsOneByteAndKeepsTheTitle) {
    NetStreamReader reader;
    reader.SetMetaInterval(2);
    std::string piece = "ab" + MetaBlock("StreamTitle='Kept';") + "cd" + std::string(1, '\0') + "ef";
    uint32_t removed = reader.StripMetadata(reinterpret_cast<uint8_t*>(&piece[0]), piece.size());
    // 33 = 1 + 2*16 for the 19-byte title, plus 1 for the empty block.
    EXPECT_EQ(removed, 33u + 1u);
    EXPECT_EQ(piece.substr(0, 6), "abcdef");
    std::wstring title;
    EXPECT_TRUE(reader.GetStreamTitle(title));
    // The empty block after it does not clear the title.
    EXPECT_EQ(title, L"Kept");
}

TEST(StripMetadata, LongestBlockSplitAcrossPiecesGivesItsTitle) {
    NetStreamReader reader;
    MessageQueue queue;
    reader.SetNotifyWindow(&queue);
    reader.SetMetaInterval(3);
    // 255 units make a block of 1 + 4080 = 4081 bytes, so the 4087-byte stream is fed in five
    // 1000-byte pieces with the block spread across all of them.
    std::string stream = "xyz" + MetaBlock("StreamTitle='Far';", 255) + "uvw";
    ASSERT_EQ(stream.size(), 3u + kMaxMetaBlock + 3u);
    std::string out;
    std::wstring title;
    for (size_t at = 0; at < stream.size(); at += 1000) {
        // This is checked before each piece, including the last one, so no title appears until the
        // block's final byte is in.
        EXPECT_FALSE(reader.GetStreamTitle(title)) << "title before the block is whole";
        std::string piece = stream.substr(at, 1000);
        uint32_t removed = reader.StripMetadata(reinterpret_cast<uint8_t*>(&piece[0]), piece.size());
        out += piece.substr(0, piece.size() - removed);
    }
    EXPECT_EQ(out, "xyzuvw");
    EXPECT_TRUE(reader.GetStreamTitle(title));
    EXPECT_EQ(title, L"Far");
    Message m;
    // A timeout of 0 takes only a message already queued; Size 0 afterwards shows that exactly one
    // title was posted.
    ASSERT_TRUE(queue.Get(m, 0));
    EXPECT_EQ(m.message, WM_ENGINE_TITLE);
    // wParam carries a pointer to a NUL-terminated wide string holding the title.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(m.wParam)), L"Far");
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(StreamTitle, ACodePageThatIsSetWins) {
    // These three bytes are not valid UTF-8. With a code page set, they are read through it,
    // giving the three letters expected instead of the Windows-1252 reading.
    SetAnsiCodePage("ISO-8859-5");
    NetStreamReader reader;
    reader.SetMetaInterval(1);
    std::string piece = "a" + MetaBlock("StreamTitle='\xbf\xe0\xd8';");
    reader.StripMetadata(reinterpret_cast<uint8_t*>(&piece[0]), piece.size());
    std::wstring title;
    EXPECT_TRUE(reader.GetStreamTitle(title));
    EXPECT_EQ(title, L"\u041f\u0440\u0438");
    // Restores the default so the process-wide setting does not reach later tests.
    SetAnsiCodePage("");
}

// The playlist types count whatever the URL. For text/plain or no type, a path ending in .pls or
// .m3u counts, without regard to case and ignoring the query. A specific media type such as
// audio/mpeg or application/ogg wins over the extension.
TEST(StreamPlaylist, AnswersThatArePlaylistsAndTheirEntries) {
    struct Row {
        const char* type;
        const char* url;
        bool playlist;
    } kinds[] = {
        {"audio/x-scpls", "http://r/x", true},       {"audio/x-mpegurl", "http://r/x", true},
        {"audio/mpegurl", "http://r/x", true},       {"text/plain", "http://r/listen.pls", true},
        {"", "http://r/a.M3U?x=1", true},            {"audio/mpeg", "http://r/listen.pls", false},
        {"application/ogg", "http://r/a.m3u", false}, {"text/html", "http://r/live", false},
    };
    for (const Row& row : kinds) EXPECT_EQ(IsStreamPlaylist(row.type, row.url), row.playlist) << row.type << " " << row.url;

    struct Parse {
        std::string text;
        std::vector<std::string> entries;
    } texts[] = {
        {"\xEF\xBB\xBF[playlist]\r\nNumberOfEntries=2\r\nFile2=http://b/2\r\nTitle1=x\r\nFile1=https://a/1\r\n",
         {"https://a/1", "http://b/2"}},
        {"#EXTM3U\n#EXTINF:-1,Radio\nhttp://a/live\n\n  http://b/live  \nrelative.mp3\n", {"http://a/live", "http://b/live"}},
        {"\xEF\xBB\xBFhttp://a/first\r\n", {"http://a/first"}},
        {"[playlist]\nFile1=/local/file.mp3\nFilex=http://a/\n", {}},
        {"", {}},
    };
    // PLS entries come out in File number order, not line order; a BOM is skipped. M3U comment and
    // blank lines are skipped and entries trimmed. Relative paths, local paths and keys like
    // "Filex" give no entry, and empty text gives none.
    for (const Parse& row : texts) EXPECT_EQ(ParseStreamPlaylist(row.text), row.entries) << row.text;
}

TEST(StreamSettings, BufferAndPrebufferRules) {
    NetStreamReader reader;
    // One block is refused for the buffer. Prebuffer counts of 1 and 33 are refused.
    EXPECT_FALSE(reader.SetBufferBlocks(1));
    EXPECT_FALSE(reader.SetPrebufferBlocks(1));
    EXPECT_FALSE(reader.SetPrebufferBlocks(33));
    EXPECT_TRUE(reader.SetPrebufferBlocks(20));
    EXPECT_TRUE(reader.SetBufferBlocks(8));
    EXPECT_EQ(reader.GetBufferBlocks(), 8);
    // Setting a buffer smaller than the prebuffer lowers the prebuffer with it, from 20 to 8.
    EXPECT_EQ(reader.GetPrebufferBlocks(), 8);  // lowered with the buffer
    EXPECT_TRUE(reader.SetUrl(L"https://radio.test/"));
    EXPECT_FALSE(reader.SetUrl(L"HTTP://radio.test/"));
    EXPECT_FALSE(reader.SetUrl(L"ftp://radio.test/"));
    EXPECT_TRUE(reader.SetUrl(L"http://radio.test/"));
    // Both start at 1, so the check below proves a reader with nothing open writes 0 to both.
    uint32_t total = 1, filled = 1;
    EXPECT_EQ(reader.GetBufferState(total, filled), 0);
    EXPECT_EQ(total + filled, 0u);
}

}  // namespace
}  // namespace vl
