#pragma once

// Work over many items shared with a few helper threads: listing a large
// folder, making the rows and entries of a large take.
//
// The calling thread works through the chunks itself and never waits for a
// helper that has not started: on a busy machine it may simply do all the
// work alone. It waits only for the chunks a helper has taken.

#include <cstddef>
#include <functional>

// Runs body(from, to) for consecutive chunks of at most `chunk` items that
// together cover 0 .. count, in any order and on any of the threads, and
// returns when every chunk is done. The first exception thrown by body is
// passed on then (the other chunks still run).
void ForEachChunk(std::size_t count, std::size_t chunk, const std::function<void(std::size_t, std::size_t)>& body);
