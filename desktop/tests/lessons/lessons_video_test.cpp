// The lesson-video list as the program fetches it: the real web client against the loopback
// test service.
#include <gtest/gtest.h>

#include <thread>

#include "fake_system.h"
#include "lessons.h"
#include "main.h"
#include "service/service_fixture.h"
#include "store.h"
#include "temp_dir.h"

using namespace std::chrono_literals;

TEST(LessonVideos, TheListArrivesFromTheWebHostThroughTheClient) {
    TempDir dir;
    FakeSystem system;
    system.set("XDG_DATA_HOME", dir.path.string());
    store::reset_for_test();
    service::test_service();
    EXPECT_EQ(lessons::video_document_url(), "https://api.brimlet.example/app/lesvideos.json");

    main_::connect_web_fetchers();
    // The fetcher is connected before the reset and the first request for the slot, so that this
    // request goes through the web client.
    lessons::reset_videos_for_test();
    const std::shared_ptr<lessons::VideoSlot> slot = lessons::lesson_video_slot();
    std::optional<std::vector<std::string>> list;
    // At most 200 waits of 50 ms, about ten seconds, for the fetch in the background.
    for (int i = 0; i < 200 && !list; ++i) {
        {
            // The lock covers only the copy. Sleeping while holding it would keep the fetching
            // thread from storing its list.
            std::lock_guard guard(slot->lock);
            list = slot->list;
        }
        if (!list) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(list) << "the fetch did not end";
    EXPECT_EQ(*list, (std::vector<std::string>{"dQw4w9WgXcQ", "https://www.youtube.com/watch?v=abcdefghijk", ""}));
    EXPECT_EQ(lessons::video_entry(1), "https://www.youtube.com/watch?v=abcdefghijk");
    // The list has three entries, so index 3 is the first one past its end and gives nothing.
    EXPECT_FALSE(lessons::video_entry(3));

    bool asked = false;
    for (const nlohmann::json& r : service::logged_requests())
        asked |= r["method"] == "GET" && r["path"] == "/app/lesvideos.json" && r["host"] == "api.brimlet.example";
    EXPECT_TRUE(asked);

    // No service at all: the list is there, empty, and no lesson offers a film.
    service::route_to(service::test_service(), service::test_service().untrusted_port);
    EXPECT_FALSE(lessons::fetch_video_document());
    // The route is put back and the fetcher removed, so that later tests do not inherit them.
    service::route_to(service::test_service(), service::test_service().port);

    lessons::set_video_fetcher({});
    lessons::reset_videos_for_test();
    store::reset_for_test();
}
