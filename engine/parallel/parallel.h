#pragma once

// Work over many items shared with a few helper threads: listing a large
// folder, making the rows and entries of a large take, sort keys; the
// merge of the runs such work sorts; and the freeing of large lists.
//
// The helpers of ForEachChunk and JobStream are one pool for the whole
// process, at most one fewer than the cores (and seven), started when work
// first needs them and then kept for the next work. The calling thread
// works through the chunks itself and never waits for a helper that has not
// started: on a busy machine it may simply do all the work alone. It waits
// only for the chunks a helper has taken.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Runs body(from, to) for consecutive chunks of at most `chunk` items that
// together cover 0 .. count, in any order and on any of the threads, and
// returns when every chunk is done. The first exception thrown by body is
// passed on then (the other chunks still run).
void ForEachChunk(std::size_t count, std::size_t chunk,
                  const std::function<void(std::size_t, std::size_t)>& body);

// Starts `work` on a thread of its own and gives its result through the
// future; when no thread is to be had, `work` runs when the result is asked
// for.
template <typename Work> auto RunAhead(Work work) -> std::future<decltype(work())> {
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(work));
    }
}

// Jobs handed to helper threads while the calling thread is still finding
// them (reading a large folder, say): from the second job on, each job
// brings a helper (up to two fewer than the cores), and the helpers run
// jobs as they come; finish() runs on the calling thread whatever no
// helper has taken yet, waits for the rest and passes on the first
// exception a job threw (the other jobs still run). A stream that only
// ever gets one job runs it on the calling thread in finish() and starts no
// thread. Jobs must not touch what the calling thread changes meanwhile.
class JobStream {
public:
    JobStream();
    ~JobStream();
    JobStream(const JobStream&) = delete;
    JobStream& operator=(const JobStream&) = delete;

    void add(std::function<void()> job);
    void finish();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::size_t helpers_ = 0; // helpers asked for
    std::size_t maximumHelpers_;
    std::size_t added_ = 0;
};

// Gives the pages that freed memory left whole back to the system. The
// allocator keeps them otherwise, in the pools of the threads that made the
// items, where the work that follows on other threads cannot use them.
void ReturnFreedMemory();

// Frees lists on a helper thread: the rows of a large list are many small
// blocks, and freeing 100,000 of them holds up the caller for tens of
// milliseconds it need not wait. The items must be the list's alone (texts
// they share with others are fine: their counts are atomic). A large
// release waits for the one before; the destructor waits for the last.
class BackgroundRelease {
public:
    // Lists shorter than this are freed at once: a thread would cost more.
    static constexpr std::size_t MinimumItems = 4096;

    BackgroundRelease() = default;
    ~BackgroundRelease() { wait(); }
    BackgroundRelease(const BackgroundRelease&) = delete;
    BackgroundRelease& operator=(const BackgroundRelease&) = delete;

    // Takes the items of `list` (which is left empty) and frees them. A
    // short list is freed at once, without waiting for a large one still
    // being freed: an empty list is handed over with every new listing.
    template <typename Item> void release(std::vector<Item>& list) {
        std::vector<Item> items;
        items.swap(list);
        if (items.size() < MinimumItems)
            return;
        releaseWhole(std::move(items));
    }

    // Takes `held` and frees it on the helper whatever its size: a few
    // objects that own much memory each (whole levels of names, say).
    template <typename Held> void releaseWhole(Held held) {
        wait();
        try {
            freed_ = std::async(std::launch::async, [held = std::move(held)]() mutable {
                { const Held gone = std::move(held); }
                ReturnFreedMemory();
            });
        } catch (const std::system_error&) {
            // No thread to be had: everything was freed here.
        }
    }

    // Returns when everything released so far is freed.
    void wait() {
        if (freed_.valid())
            freed_.get();
    }

private:
    std::future<void> freed_;
};

// Merges the sorted runs [first, second) of `items` (in order, each run
// starting where the one before may have left room) round by round, two
// at a time, and leaves the merged items in `items`, from its start.
// `less` orders the items and is called from several threads: it must only
// read. Runs are taken as given, without copying the whole of `items` more
// than once per round; the pairs of a round are merged on several threads.
template <typename Item, typename Less>
void MergeSortedRuns(std::vector<Item>& items, std::vector<std::pair<std::size_t, std::size_t>> runs,
                     const Less& less) {
    std::vector<Item> merged(items.size());
    while (runs.size() > 1) {
        // Each pair's merge fills its own part of `merged`, from where its
        // first run starts.
        std::vector<std::pair<std::size_t, std::size_t>> next;
        for (std::size_t k = 0; k < runs.size(); k += 2) {
            const std::size_t length = runs[k].second - runs[k].first +
                                       (k + 1 < runs.size() ? runs[k + 1].second - runs[k + 1].first : 0);
            next.emplace_back(runs[k].first, runs[k].first + length);
        }
        ForEachChunk(next.size(), 1, [&](std::size_t first, std::size_t last) {
            for (std::size_t pair = first; pair < last; ++pair) {
                const std::size_t k = 2 * pair;
                const auto [from, end] = runs[k];
                const auto begin = items.begin() + static_cast<std::ptrdiff_t>(from);
                const auto stop = items.begin() + static_cast<std::ptrdiff_t>(end);
                const auto out = merged.begin() + static_cast<std::ptrdiff_t>(from);
                if (k + 1 == runs.size()) {
                    std::copy(begin, stop, out);
                    continue;
                }
                const auto [from2, end2] = runs[k + 1];
                std::merge(begin, stop, items.begin() + static_cast<std::ptrdiff_t>(from2),
                           items.begin() + static_cast<std::ptrdiff_t>(end2), out, less);
            }
        });
        items.swap(merged);
        runs = std::move(next);
    }
    if (runs.empty()) {
        items.clear();
        return;
    }
    const auto [from, end] = runs.front();
    if (from != 0)
        std::copy(items.begin() + static_cast<std::ptrdiff_t>(from),
                  items.begin() + static_cast<std::ptrdiff_t>(end), items.begin());
    items.resize(end - from);
}
