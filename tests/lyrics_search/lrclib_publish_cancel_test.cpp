// A publish stopped while its request waits for a service that never answers ends at once.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "lyrics/lrclib_client.h"
#include "lyrics/lyrics_publish.h"

namespace vl::test {
namespace {

TEST(LrclibPublish, CancelEndsARequestThatWaitsForItsAnswer) {
    // Listening on 127.0.0.1 and never accepting: the client's connection is made and its
    // request sent, and no answer ever comes.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(listener, 4));
    ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));

    LrclibClient client(L"http://127.0.0.1:" + std::to_wstring(ntohs(address.sin_port)));
    PublishRecord record;
    record.track = L"Song";
    record.artist = L"Band";
    record.plainLyrics = L"a line";
    std::string message;
    bool stored = true;
    std::thread publishing([&] { stored = client.Publish(record, message); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    client.Cancel();
    publishing.join();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5);
    EXPECT_FALSE(stored);
    EXPECT_EQ("cancelled", message);
    close(listener);
}

}  // namespace
}  // namespace vl::test
