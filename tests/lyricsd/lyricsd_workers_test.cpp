// The service's workers: keep-alive clients that go on asking do not keep a newcomer waiting.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "lyricsd/catalogue.h"
#include "lyricsd/service.h"
#include "support/test_support.h"

namespace vl {
namespace {

TEST(LyricsdWorkers, AClientWaitingForAWorkerIsServedSoon) {
    const std::string db = test::TempDir() + "/index.sqlite";
    {
        lyricsd::Catalogue catalogue;
        ASSERT_TRUE(catalogue.Open(db, true, nullptr));
    }
    lyricsd::ServiceOptions options;
    options.dbPath = db;
    options.threads = 2;
    lyricsd::Service service(options);
    const int port = service.Bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::thread server([&service] { service.Run(); });

    // Two keep-alive clients hold both workers, asking every 50 ms: far more often than an
    // idle connection is dropped, far less often than the keep-alive count would end it.
    std::atomic<bool> stop{false};
    std::atomic<int> closedByService{0};
    std::vector<std::thread> busy;
    for (int i = 0; i < 2; ++i) {
        busy.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            while (!stop) {
                if (auto res = client.Get("/songsearch.htm"); res && res->get_header_value("Connection") == "close")
                    ++closedByService;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    auto started = std::chrono::steady_clock::now();
    httplib::Client newcomer("127.0.0.1", port);
    newcomer.set_read_timeout(30, 0);
    auto res = newcomer.Get("/songsearch.htm");
    auto waited = std::chrono::steady_clock::now() - started;
    stop = true;
    for (std::thread& t : busy) t.join();
    service.Stop();
    server.join();

    ASSERT_TRUE(res);
    EXPECT_EQ(200, res->status);
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_GT(closedByService.load(), 0);
}

}  // namespace
}  // namespace vl
