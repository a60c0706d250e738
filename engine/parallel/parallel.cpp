#include "engine/parallel/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// What the threads of one ForEachChunk share. A helper that starts after
// the work is done finds no chunk left and touches nothing but this, which
// it keeps alive itself.
struct Chunks {
    std::size_t count = 0;
    std::size_t chunk = 0;
    std::size_t total = 0; // number of chunks
    const std::function<void(std::size_t, std::size_t)>* body = nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex errorLock;
    std::exception_ptr error;

    // Takes chunks until none is left.
    void work() {
        for (;;) {
            const std::size_t k = next.fetch_add(1);
            if (k >= total)
                return;
            try {
                (*body)(k * chunk, std::min(count, (k + 1) * chunk));
            } catch (...) {
                const std::lock_guard<std::mutex> lock(errorLock);
                if (!error)
                    error = std::current_exception();
            }
            if (done.fetch_add(1) + 1 == total)
                done.notify_all();
        }
    }
};

} // namespace

void ForEachChunk(std::size_t count, std::size_t chunk,
                  const std::function<void(std::size_t, std::size_t)>& body) {
    if (count == 0)
        return;
    chunk = std::max<std::size_t>(chunk, 1);
    auto shared = std::make_shared<Chunks>();
    shared->count = count;
    shared->chunk = chunk;
    shared->total = (count + chunk - 1) / chunk;
    shared->body = &body;
    const std::size_t helpers =
        std::min<std::size_t>(shared->total, std::clamp(std::thread::hardware_concurrency(), 1u, 8u)) - 1;
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            std::thread([shared] { shared->work(); }).detach();
        } catch (const std::system_error&) {
            break; // no thread to be had: fewer helpers
        }
    }
    shared->work();
    for (std::size_t done = shared->done.load(); done != shared->total; done = shared->done.load())
        shared->done.wait(done);
    if (shared->error)
        std::rethrow_exception(shared->error);
}
