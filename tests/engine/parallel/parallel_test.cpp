// Work shared with helper threads: every item once, whatever the count and
// the chunk size (or however the jobs come), an exception passed on after
// the rest is done, and the same few helpers for work after work; lists freed in the background, each item
// once, and all of them by the time the releaser says so.

#include "engine/parallel/parallel.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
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

// Jobs added while earlier ones run: each runs once, a lone job runs on the
// calling thread, and an exception reaches finish() after the other jobs.
TEST(JobStream, RunsEveryJobOnceWhileMoreAreAdded) {
    for (const int count : {0, 1, 2, 500}) {
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
        std::atomic<int> elsewhere{0};
        const std::thread::id caller = std::this_thread::get_id();
        JobStream jobs;
        for (int i = 0; i < count; ++i) {
            jobs.add([&, i] {
                ++runs[static_cast<std::size_t>(i)];
                if (std::this_thread::get_id() != caller)
                    ++elsewhere;
            });
        }
        jobs.finish();
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << count << " " << i;
        if (count == 1) {
            EXPECT_EQ(elsewhere.load(), 0);
        }
    }
}

TEST(JobStream, ExceptionReachesFinishAfterTheOtherJobs) {
    std::atomic<int> ran{0};
    JobStream jobs;
    for (int i = 0; i < 64; ++i) {
        jobs.add([&ran, i] {
            ++ran;
            if (i == 7)
                throw std::runtime_error("job 7");
        });
    }
    EXPECT_THROW(jobs.finish(), std::runtime_error);
    EXPECT_EQ(ran.load(), 64);
    jobs.finish(); // the exception was passed on once
}

// Many lists one after another are worked through by the same helpers: no
// more threads than the cores (seven helpers at most, and the caller) ever
// take part, however many lists and streams there are. Kernel thread ids
// are counted, which are not handed out again soon after a thread ends.
TEST(HelperThreads, AreReusedFromListToListAndStreamToStream) {
    std::mutex lock;
    std::set<pid_t> threads;
    const auto note = [&] {
        const std::lock_guard<std::mutex> held(lock);
        threads.insert(::gettid());
    };
    for (int round = 0; round < 40; ++round) {
        ForEachChunk(64, 1, [&](std::size_t, std::size_t) {
            note();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        });
        JobStream jobs;
        for (int i = 0; i < 16; ++i) {
            jobs.add([&] {
                note();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            });
        }
        jobs.finish();
    }
    const std::size_t cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    EXPECT_LE(threads.size(), cores);
}

TEST(MergeSortedRuns, MergesRunsWithRoomBetweenThemIntoOneSortedList) {
    // Runs of several lengths (some empty), each sorted, with unused room
    // after some of them; an odd number of runs leaves one alone per round.
    for (const std::size_t runCount :
         {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(5), std::size_t(37)}) {
        std::vector<int> items;
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        std::vector<int> expected;
        unsigned seed = 7;
        for (std::size_t r = 0; r < runCount; ++r) {
            const std::size_t from = items.size();
            std::vector<int> run((r * 37) % 11);
            for (int& value : run) {
                seed = seed * 1103515245u + 12345u;
                value = int(seed >> 16) % 100;
            }
            std::sort(run.begin(), run.end());
            items.insert(items.end(), run.begin(), run.end());
            expected.insert(expected.end(), run.begin(), run.end());
            runs.emplace_back(from, items.size());
            items.resize(items.size() + r % 3, -1); // room nobody sorts
        }
        std::sort(expected.begin(), expected.end());
        MergeSortedRuns(items, runs, std::less<int>());
        EXPECT_EQ(items, expected) << runCount << " runs";
    }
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

// An item whose destruction holds on until its gate opens (or a bound
// passes, so a fault shows as a failure rather than a hang).
struct Gated {
    std::shared_future<void> gate;
    std::atomic<bool>* done;
    ~Gated() {
        gate.wait_for(std::chrono::seconds(10));
        *done = true;
    }
};

TEST(BackgroundRelease, ShortListsAreFreedWhileALargeOneIsStillBeingFreed) {
    std::promise<void> open;
    std::atomic<bool> largeDone{false};
    std::atomic<int> freed{0};
    std::atomic<int> elsewhere{0};
    BackgroundRelease release;
    std::vector<std::unique_ptr<Gated>> large;
    large.push_back(std::unique_ptr<Gated>(new Gated{open.get_future().share(), &largeDone}));
    for (std::size_t i = 1; i < BackgroundRelease::MinimumItems; ++i)
        large.push_back(nullptr);
    release.release(large);

    std::vector<std::unique_ptr<Counted>> empty;
    release.release(empty);
    std::vector<std::unique_ptr<Counted>> small;
    small.push_back(std::make_unique<Counted>(&freed, &elsewhere));
    release.release(small);
    EXPECT_EQ(freed.load(), 1);
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_FALSE(largeDone.load());

    open.set_value();
    release.wait();
    EXPECT_TRUE(largeDone.load());
}

} // namespace
