#include "engine/parallel/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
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

std::size_t helperCount() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u) - 1;
}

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
    const std::size_t helpers = std::min<std::size_t>(shared->total - 1, helperCount());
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

struct JobStream::Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> jobs;
    bool closed = false;
    std::exception_ptr error;

    // Runs one job taken off the queue; false when there is none and none
    // will come (or, for the calling thread, none now).
    bool runOne(bool wait) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> held(lock);
            if (wait)
                changed.wait(held, [this] { return closed || !jobs.empty(); });
            if (jobs.empty())
                return false;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        try {
            job();
        } catch (...) {
            const std::lock_guard<std::mutex> held(lock);
            if (!error)
                error = std::current_exception();
        }
        return true;
    }
};

// The thread that adds jobs keeps working meanwhile, and so, mostly, does
// the window's: a core is left to each.
JobStream::JobStream()
    : shared_(std::make_shared<Shared>())
    , maximumHelpers_(std::max<std::size_t>(helperCount(), 2) - 1) {}

JobStream::~JobStream() {
    try {
        finish();
    } catch (...) {
        // A job's exception is given to whoever calls finish(); a stream
        // left by an exception of its own only waits for its helpers.
    }
}

void JobStream::add(std::function<void()> job) {
    {
        const std::lock_guard<std::mutex> held(shared_->lock);
        shared_->jobs.push_back(std::move(job));
    }
    shared_->changed.notify_one();
    // Each job after the first brings a helper until there are enough: a
    // stream of one job is run by the calling thread alone.
    if (++added_ > 1 && helpers_.size() < maximumHelpers_) {
        try {
            helpers_.emplace_back([shared = shared_] {
                while (shared->runOne(true)) {
                }
            });
        } catch (const std::system_error&) {
            maximumHelpers_ = helpers_.size(); // no thread to be had: fewer helpers
        }
    }
}

void JobStream::finish() {
    {
        const std::lock_guard<std::mutex> held(shared_->lock);
        shared_->closed = true;
    }
    shared_->changed.notify_all();
    while (shared_->runOne(false)) {
    }
    for (std::thread& helper : helpers_)
        helper.join();
    helpers_.clear();
    std::exception_ptr error;
    {
        const std::lock_guard<std::mutex> held(shared_->lock);
        std::swap(error, shared_->error);
    }
    if (error)
        std::rethrow_exception(error);
}
