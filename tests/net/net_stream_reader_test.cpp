// The stream reader against the local radio server on 127.0.0.1.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/message_sink.h"
#include "engine/input/net_stream_reader.h"
#include "support/icy_server.h"
#include "support/test_support.h"

namespace vl {
namespace {

using test::IcyServer;
using Clock = std::chrono::steady_clock;

// Whole milliseconds on the steady clock since since, truncated.
long ElapsedMs(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Reads exactly n bytes (or what there is); the bytes read.
std::string ReadBytes(NetStreamReader& reader, size_t n, bool* ok = nullptr) {
    std::string out(n, '\0');
    uint32_t count = 0;
    // Read reports success and the byte count separately; a false result can still come with
    // bytes.
    bool result = reader.Read(reinterpret_cast<uint8_t*>(&out[0]), static_cast<uint32_t>(n), count);
    if (ok) *ok = result;
    // The string keeps only the bytes delivered, so a short read shows as a shorter string.
    out.resize(count);
    return out;
}

// One IcyServer serves the whole suite: it is made once before the first test and deleted after
// the last, and each test first checks it is running.
class NetStreamReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new IcyServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server_->Started()); }

    bool OpenAt(NetStreamReader& reader, const std::string& pathAndQuery) {
        // Open is not tried when the URL is refused.
        return reader.SetUrl(server_->WideUrl(pathAndQuery)) && reader.Open();
    }
    // The file the server streams, to compare audio against.
    std::string FileBytes() { return test::ReadFile(server_->File()); }

    static IcyServer* server_;
};
IcyServer* NetStreamReaderTest::server_ = nullptr;

TEST_F(NetStreamReaderTest, AnswersThatOpenOrFail) {
    struct Row {
        const char* query;
        bool opens;
    } rows[] = {
        {"/?status-line=icy", true},
        {"/?status-line=http", true},
        {"/?trickle-ms=2", true},        // a slow head is still a head
        {"/?status=404", false},
        {"/?status=500&status-line=http", false},
        {"/?split-status=1", false},     // the first piece ends inside the status word
        {"/?long-head=3000", false},     // no end within 2047 bytes
        {"/?status=302&no-location=1", false},
        {"/chain/10", true},             // ten redirects are followed
        {"/chain/11", false},            // the eleventh is not
        {"/loop", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        NetStreamReader reader;
        auto start = Clock::now();
        EXPECT_EQ(OpenAt(reader, row.query), row.opens);
        // Every row must be settled by the server's answer well before any time limit would end
        // it.
        EXPECT_LT(ElapsedMs(start), 4000) << "gave up by a timeout instead of the answer";
        // GetUrl keeps the URL that was asked for, after redirects and after a failed open alike.
        EXPECT_EQ(reader.GetUrl(), server_->WideUrl(row.query));
        reader.Close();
        // SetBufferBlocks is refused while a stream holds blocks (see BufferSettingsWhileOpen), so
        // true here shows that Close after any open left none.
        EXPECT_TRUE(reader.SetBufferBlocks(8)) << "blocks left after a failed open";
    }
}

TEST_F(NetStreamReaderTest, RequestTextAndHost) {
    NetStreamReader reader;
    reader.SetUserAgent(L"Versolune (Linux)");
    ASSERT_TRUE(OpenAt(reader, "/live"));
    reader.Close();
    // An empty path gives a bare origin; the byte-wise copy to a wide string works because the URL
    // is ASCII.
    std::string url = server_->Url("");  // no path: the target is "/"
    ASSERT_TRUE(reader.SetUrl(std::wstring(url.begin(), url.end())));
    ASSERT_TRUE(reader.Open());
    reader.Close();
    std::string recorded = server_->Recorded();
    // The Host line names the port, which is not 80: virtual hosts on one server tell the
    // stations apart by it.
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server_->Port()) + "\r\n";
    // The Host line carries the port because it is not 80.
    EXPECT_NE(recorded.find("GET /live HTTP/1.0\r\n" + host + "Accept: */*\r\nIcy-MetaData:1\r\n"
                            "User-Agent: Versolune (Linux)\r\n\r\n"),
              std::string::npos)
        << recorded;
    EXPECT_NE(recorded.find("GET / HTTP/1.0\r\n" + host), std::string::npos) << recorded;
}

TEST_F(NetStreamReaderTest, ThroughProxy) {
    NetStreamReader reader;
    // The proxy is the test server itself, so it records the request a proxy would get while
    // radio.test is never contacted.
    reader.SetProxy(true, L"127.0.0.1:" + std::to_wstring(server_->Port()));
    ASSERT_TRUE(reader.SetUrl(L"http://radio.test:8000/live?proxy-check=1"));
    ASSERT_TRUE(reader.Open());
    reader.Close();
    std::string recorded = server_->Recorded();
    // The target is the absolute URL, and the Host line names the address actually connected to,
    // the proxy.
    EXPECT_NE(recorded.find("GET http://radio.test:8000/live?proxy-check=1 HTTP/1.0\r\nHost: 127.0.0.1:" +
                            std::to_string(server_->Port()) + "\r\n"),
              std::string::npos)
        << recorded;
    std::wstring proxy;
    // Only the result is checked, not the proxy text returned.
    EXPECT_TRUE(reader.GetProxy(proxy));
}

TEST_F(NetStreamReaderTest, RedirectToAnotherPortKeepsTheUrl) {
    IcyServer other({"--name", "Other Station"});
    ASSERT_TRUE(other.Started());
    NetStreamReader reader;
    // The start path answers with a redirect to the second server's /moved.
    std::string query = "/start?redirect=" + other.Url("/moved");
    ASSERT_TRUE(OpenAt(reader, query));
    std::wstring name;
    EXPECT_TRUE(reader.GetStreamInfo(&name, nullptr, nullptr));
    EXPECT_EQ(name, L"Other Station");
    // The name comes from the server redirected to, but GetUrl still gives the URL first opened.
    EXPECT_EQ(reader.GetUrl(), server_->WideUrl(query));
    EXPECT_NE(other.Recorded().find("GET /moved HTTP/1.0\r\n"), std::string::npos);
    bool ok = false;
    // The redirected connection's audio must match the start of server_'s file.
    EXPECT_EQ(ReadBytes(reader, 5000, &ok), FileBytes().substr(0, 5000));
    EXPECT_TRUE(ok);
}

TEST_F(NetStreamReaderTest, StationHeaders) {
    struct Row {
        const char* station;
        bool has;
        const wchar_t* name;
        const wchar_t* genre;
    } rows[] = {
        {"icy", true, L"Test Radio", L"Test"},
        {"ice", true, L"Test Radio", L"Test"},
        {"both", true, L"ICE Test Radio", L"ICE Test"},
        {"none", false, L"", L""},
    };
    // Either header family gives name and genre; with both, the ice- values win. With none,
    // GetStreamInfo returns false and its outputs are not compared.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.station);
        NetStreamReader reader;
        ASSERT_TRUE(OpenAt(reader, std::string("/?station=") + row.station));
        EXPECT_EQ(reader.HasStationHeaders(), row.has);
        std::wstring name = L"?", genre = L"?", url = L"?";
        EXPECT_EQ(reader.GetStreamInfo(&name, &genre, &url), row.has);
        if (row.has) {
            EXPECT_EQ(name, row.name);
            EXPECT_EQ(genre, row.genre);
        }
        // Unlike Close, Reset also clears the URL, not just the station data.
        reader.Reset();
        EXPECT_FALSE(reader.GetStreamInfo(&name, &genre, &url));
        EXPECT_EQ(reader.GetUrl(), L"");
    }
}

// Metadata every 16000 bytes, each block sent in two pieces, kinds cycling through a title, an
// empty block and a longest (4081-byte) block; the server closes after 100000 audio bytes.
TEST_F(NetStreamReaderTest, MetadataNeverReachesTheAudio) {
    NetStreamReader reader;
    MessageQueue queue;
    reader.SetNotifyWindow(&queue);
    ASSERT_TRUE(OpenAt(reader,
                       "/?metaint=16000&split-meta=1&chunk=1000&meta=title,empty,max"
                       "&title=Artist%20-%20Song&title=&close-after=100000"));
    bool ok = true;
    // One byte more than the server sends, so Read must end false at end of stream with exactly
    // 100000 bytes.
    std::string audio = ReadBytes(reader, 100001, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(reader.IsEndOfStream());
    ASSERT_EQ(audio.size(), 100000u);
    // Comparing with == keeps the two 100000-byte strings out of a failure message.
    EXPECT_TRUE(audio == test::LoopedBytes(FileBytes(), 100000)) << "audio differs from the file";

    // Blocks after 16000 .. 96000 bytes: title, empty, max, title, empty, max; the titles
    // alternate between "Artist - Song" and "".
    std::vector<std::wstring> titles;
    Message m;
    while (queue.Get(m, 0)) {
        ASSERT_EQ(m.message, WM_ENGINE_TITLE);
        titles.push_back(reinterpret_cast<const wchar_t*>(m.wParam));
    }
    // Of the six blocks, the two empty ones post nothing, so four posts are expected, and an empty
    // title is still posted.
    EXPECT_EQ(titles.size(), 4u);
    if (!titles.empty()) {
        EXPECT_EQ(titles.back(), L"");
    }
    std::wstring title = L"?";
    // An empty title that was sent counts as a title: true with "".
    EXPECT_TRUE(reader.GetStreamTitle(title));
    EXPECT_EQ(title, L"");
}

TEST_F(NetStreamReaderTest, ServerClosesAfter3000Bytes) {
    NetStreamReader reader;
    ASSERT_TRUE(OpenAt(reader, "/?close-after=3000"));
    // Waits until the reader has seen the close and let go of the socket, so all 3000 bytes are in
    // its blocks.
    ASSERT_TRUE(test::WaitUntil([&] { return !reader.HasSocket(); }));
    EXPECT_TRUE(reader.IsEndOfStream());
    EXPECT_EQ(reader.GetFilledBlocks(), 2);
    std::string file = FileBytes();
    EXPECT_EQ(ReadBytes(reader, 2047), file.substr(0, 2047));
    // Blocks hold 2048 bytes, so 3000 bytes fill two. A block is freed only when its last byte is
    // read, which is why 2047 bytes leave two and one more leaves one.
    EXPECT_EQ(reader.GetFilledBlocks(), 2);  // the first block holds a whole 2048 bytes
    EXPECT_EQ(ReadBytes(reader, 1), file.substr(2047, 1));
    EXPECT_EQ(reader.GetFilledBlocks(), 1);
    bool ok = true;
    // 3000 - 2048 leaves 952 bytes; Read returns them and reports false because it cannot fill
    // 1000 at end of stream.
    EXPECT_EQ(ReadBytes(reader, 1000, &ok), file.substr(2048, 952));
    EXPECT_FALSE(ok);
    uint32_t total = 1, filled = 1;
    EXPECT_EQ(reader.GetBufferState(total, filled), 0);
}

TEST_F(NetStreamReaderTest, BufferSettingsWhileOpen) {
    NetStreamReader reader;
    ASSERT_TRUE(reader.SetBufferBlocks(4));
    ASSERT_TRUE(OpenAt(reader, "/?pace=1"));
    // Refused while open, and the count stays 4.
    EXPECT_FALSE(reader.SetBufferBlocks(8));
    EXPECT_EQ(reader.GetBufferBlocks(), 4);
    uint32_t total = 0, filled = 0;
    ASSERT_TRUE(test::WaitUntil([&] { return reader.GetFilledBlocks() > 0; }));
    EXPECT_GT(reader.GetBufferState(total, filled), 0);
    // The total is in bytes: blocks times kStreamBlockSize.
    EXPECT_EQ(total, 4u * kStreamBlockSize);
    reader.Close();
    EXPECT_TRUE(reader.SetBufferBlocks(8));
}

// Runs call on another thread, asks the reader to stop after 300 ms and returns how long the
// call took to come back after that.
long StopDuring(NetStreamReader& reader, const std::function<void()>& call) {
    // Atomic because the worker sets it and this thread reads it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        call();
        done = true;
    });
    // The pause gives call time to start waiting; the check after it shows the wait had not
    // already ended.
    Sleep(300);
    EXPECT_FALSE(done.load()) << "returned before the stop";
    auto stop = Clock::now();
    reader.RequestStop();
    while (!done && ElapsedMs(stop) < 10000) Sleep(5);
    long ms = ElapsedMs(stop);
    // Joining before return keeps done and call alive for as long as the worker uses them.
    worker.join();
    return ms;
}

TEST_F(NetStreamReaderTest, StopDuringConnect) {
    // A listener whose backlog is full drops further connection attempts: the connect hangs.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t size = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    std::vector<int> fillers;
    // Four non-blocking connects fill the zero backlog; the listener never accepts, so the
    // reader's own connect gets no answer.
    for (int i = 0; i < 4; ++i) {
        int f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(f, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        fillers.push_back(f);
    }
    // Gives the fillers' handshakes time to take the queue before the reader connects.
    Sleep(100);

    NetStreamReader reader;
    ASSERT_TRUE(reader.SetUrl(L"http://127.0.0.1:" + std::to_wstring(ntohs(address.sin_port)) + L"/"));
    bool opened = true;
    long ms = StopDuring(reader, [&] { opened = reader.Open(); });
    EXPECT_FALSE(opened);
    // Open must give up within 500 ms of RequestStop, though the connect itself would wait far
    // longer.
    EXPECT_LT(ms, 500);
    for (int f : fillers) close(f);
    close(listener);
}

TEST_F(NetStreamReaderTest, StopDuringHead) {
    // A silent server sends no head, and a trickling one sends it too slowly to finish in 300 ms.
    // Either way Open is still waiting for the head when the stop comes.
    for (const char* query : {"/?silent=1", "/?trickle-ms=400"}) {
        SCOPED_TRACE(query);
        NetStreamReader reader;
        ASSERT_TRUE(reader.SetUrl(server_->WideUrl(query)));
        bool opened = true;
        long ms = StopDuring(reader, [&] { opened = reader.Open(); });
        EXPECT_FALSE(opened);
        EXPECT_LT(ms, 500);
    }
}

TEST_F(NetStreamReaderTest, AHeadTricklingForeverFailsWithinItsTimeLimit) {
    NetStreamReader reader;
    StreamLimits limits;
    // headMs caps the time for the whole head, not the gap between its bytes.
    limits.headMs = 1000;
    reader.SetLimits(limits);
    auto start = Clock::now();
    EXPECT_FALSE(OpenAt(reader, "/?trickle-ms=300"));  // each byte well within the stall limit
    long ms = ElapsedMs(start);
    // At 300 ms a byte the head cannot finish in 1000 ms, so the open fails at that limit and not
    // before it.
    EXPECT_GE(ms, 1000);
    EXPECT_LT(ms, 4000);
    EXPECT_FALSE(reader.HasSocket());
    // The failure reason is kept for the caller after Open returns false.
    EXPECT_EQ(reader.GetFailure(), "no answer");
}

TEST_F(NetStreamReaderTest, StopDuringStall) {
    NetStreamReader reader;
    ASSERT_TRUE(OpenAt(reader, "/?stall-after=5000&stall=10"));
    // The server sends 5000 bytes and then stalls.
    EXPECT_EQ(ReadBytes(reader, 4096), FileBytes().substr(0, 4096));
    bool ok = true;
    std::string rest;
    // The read wants more than is buffered, so it waits. A stopped read returns false, no bytes, a
    // closed socket and no end of stream, so a stop is told apart from the server's close.
    long ms = StopDuring(reader, [&] { rest = ReadBytes(reader, 1000, &ok); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(rest.empty());
    EXPECT_LT(ms, 500);
    EXPECT_FALSE(reader.HasSocket());
    EXPECT_FALSE(reader.IsEndOfStream());
}

TEST_F(NetStreamReaderTest, CloseWakesAWaitingRead) {
    NetStreamReader reader;
    // Nothing is sent after the head, so the read below can only wait.
    ASSERT_TRUE(OpenAt(reader, "/?stall-after=0&stall=10"));
    bool ok = true;
    std::thread worker([&] { ReadBytes(reader, 100, &ok); });
    // Lets the worker's read start waiting before Close is called from this thread.
    Sleep(200);
    auto start = Clock::now();
    reader.Close();
    worker.join();
    EXPECT_FALSE(ok);
    // Close must wake the waiting read, which returns false within 500 ms.
    EXPECT_LT(ElapsedMs(start), 500);
}

}  // namespace
}  // namespace vl
