// Work shared with helper threads: every item once, whatever the count and
// the chunk size, and an exception passed on after the rest is done; lists
// freed in the background, each item once, and all of them by the time the
// releaser says so.

#include "engine/parallel/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(ForEachChunk, EveryItemOnce) {
    struct Case {
        std::size_t count;
        std::size_t chunk;
    };
    const Case cases[] = {{0, 16},  {1, 16},        {15, 16},      {16, 16},
                          {17, 16}, {100000, 1000}, {99999, 4096}, {50, 0}};
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> seen(c.count);
        std::atomic<int> calls{0};
        ForEachChunk(c.count, c.chunk, [&](std::size_t from, std::size_t to) {
            ++calls;
            EXPECT_LT(from, to);
            EXPECT_LE(to - from, std::max<std::size_t>(c.chunk, 1));
            for (std::size_t i = from; i < to; ++i)
                ++seen[i];
        });
        for (std::size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(seen[i].load(), 1) << c.count << " " << c.chunk << " " << i;
        const std::size_t chunk = std::max<std::size_t>(c.chunk, 1);
        EXPECT_EQ(std::size_t(calls.load()), (c.count + chunk - 1) / chunk);
    }
}

TEST(ForEachChunk, ExceptionIsPassedOnAfterEveryChunkRan) {
    std::atomic<int> chunks{0};
    EXPECT_THROW(ForEachChunk(64, 1,
                              [&](std::size_t from, std::size_t) {
                                  ++chunks;
                                  if (from == 7)
                                      throw std::runtime_error("chunk 7");
                              }),
                 std::runtime_error);
    EXPECT_EQ(chunks.load(), 64);
}

// An item that counts its destruction and the threads it was destroyed on.
struct Counted {
    Counted(std::atomic<int>* freedCount, std::atomic<int>* elsewhereCount)
        : freed(freedCount)
        , elsewhere(elsewhereCount) {}
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    std::atomic<int>* freed;
    std::atomic<int>* elsewhere;
    std::thread::id owner = std::this_thread::get_id();
    ~Counted() {
        ++*freed;
        if (std::this_thread::get_id() != owner)
            ++*elsewhere;
    }
};

TEST(BackgroundRelease, FreesEveryItemOnceSmallListsAtOnceLargeOnesOnAHelper) {
    std::atomic<int> freed{0};
    std::atomic<int> elsewhere{0};
    const auto list = [&](std::size_t count) {
        std::vector<std::unique_ptr<Counted>> items;
        for (std::size_t i = 0; i < count; ++i)
            items.push_back(std::make_unique<Counted>(&freed, &elsewhere));
        return items;
    };
    {
        BackgroundRelease release;
        auto small = list(BackgroundRelease::MinimumItems - 1);
        release.release(small);
        EXPECT_TRUE(small.empty());
        EXPECT_EQ(freed.load(), int(BackgroundRelease::MinimumItems - 1));
        EXPECT_EQ(elsewhere.load(), 0);

        auto large = list(BackgroundRelease::MinimumItems);
        release.release(large);
        EXPECT_TRUE(large.empty());
        release.wait();
        EXPECT_EQ(freed.load(), int(2 * BackgroundRelease::MinimumItems - 1));
        EXPECT_EQ(elsewhere.load(), int(BackgroundRelease::MinimumItems));

        // The releaser's end waits for the last release.
        auto last = list(3 * BackgroundRelease::MinimumItems);
        release.release(last);
    }
    EXPECT_EQ(freed.load(), int(5 * BackgroundRelease::MinimumItems - 1));
}

} // namespace
