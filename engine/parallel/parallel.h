#pragma once

// Work over many items shared with a few helper threads: listing a large
// folder, making the rows and entries of a large take, sort keys; and the
// merge of the runs such work sorts.
//
// The calling thread works through the chunks itself and never waits for a
// helper that has not started: on a busy machine it may simply do all the
// work alone. It waits only for the chunks a helper has taken.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

// Runs body(from, to) for consecutive chunks of at most `chunk` items that
// together cover 0 .. count, in any order and on any of the threads, and
// returns when every chunk is done. The first exception thrown by body is
// passed on then (the other chunks still run).
void ForEachChunk(std::size_t count, std::size_t chunk,
                  const std::function<void(std::size_t, std::size_t)>& body);

// Merges the sorted runs [first, second) of `items` (in order, each run
// starting where the one before may have left room) round by round, two
// at a time, and leaves the merged items in `items`, from its start.
// `less` orders the items; runs are taken as given, without copying the
// whole of `items` more than once per round.
template <typename Item, typename Less>
void MergeSortedRuns(std::vector<Item>& items, std::vector<std::pair<std::size_t, std::size_t>> runs,
                     const Less& less) {
    std::vector<Item> merged(items.size());
    while (runs.size() > 1) {
        std::vector<std::pair<std::size_t, std::size_t>> next;
        for (std::size_t k = 0; k < runs.size(); k += 2) {
            const auto [from, end] = runs[k];
            const auto first = items.begin() + static_cast<std::ptrdiff_t>(from);
            const auto last = items.begin() + static_cast<std::ptrdiff_t>(end);
            const auto out = merged.begin() + static_cast<std::ptrdiff_t>(from);
            if (k + 1 == runs.size()) {
                std::copy(first, last, out);
                next.emplace_back(from, end);
                continue;
            }
            const auto [from2, end2] = runs[k + 1];
            const auto stop = std::merge(first, last, items.begin() + static_cast<std::ptrdiff_t>(from2),
                                         items.begin() + static_cast<std::ptrdiff_t>(end2), out, less);
            next.emplace_back(from, static_cast<std::size_t>(stop - merged.begin()));
        }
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
