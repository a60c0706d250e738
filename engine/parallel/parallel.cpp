#include "engine/parallel/parallel.h"

#include <malloc.h>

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

// The helper threads of the whole process: started when work first needs
// them, at most helperCount() of them, and kept waiting for the next task
// instead of being started anew for every list (a thread's start and its
// own malloc arena cost more than the chunks a small list gives it). The
// pool is never destroyed: its threads wait for tasks until the process
// ends.
class HelperPool {
public:
    static HelperPool& instance() {
        static HelperPool* const pool = new HelperPool;
        return *pool;
    }

    // Queues `task` for a helper; false when no helper is to be had (none
    // running and none could be started), in which case the task is dropped.
    bool post(std::function<void()> task) {
        std::unique_lock<std::mutex> held(lock_);
        tasks_.push_back(std::move(task));
        if (idle_ < tasks_.size() && started_ < helperCount()) {
            try {
                std::thread([this] { serve(); }).detach();
                ++started_;
            } catch (const std::system_error&) {
                // No thread to be had now: the helpers there are take the task.
            }
        }
        if (started_ == 0) {
            tasks_.pop_back();
            return false;
        }
        held.unlock();
        ready_.notify_one();
        return true;
    }

private:
    void serve() {
        std::unique_lock<std::mutex> held(lock_);
        for (;;) {
            ++idle_;
            ready_.wait(held, [this] { return !tasks_.empty(); });
            --idle_;
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            held.unlock();
            task(); // tasks catch their own exceptions
            task = nullptr;
            held.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    std::size_t idle_ = 0;
    std::size_t started_ = 0;
};

} // namespace

void ReturnFreedMemory() {
    malloc_trim(0);
}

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
        if (!HelperPool::instance().post([shared] { shared->work(); }))
            break; // no thread to be had: the calling thread works alone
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
    std::size_t helping = 0; // helpers working through the jobs
    std::exception_ptr error;

    // A helper's part: the jobs until the stream is closed and none is
    // left. A helper that starts only then touches nothing but this.
    void help() {
        {
            const std::lock_guard<std::mutex> held(lock);
            if (closed && jobs.empty())
                return;
            ++helping;
        }
        while (runOne(true)) {
        }
        {
            const std::lock_guard<std::mutex> held(lock);
            --helping;
        }
        changed.notify_all();
    }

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
    if (++added_ > 1 && helpers_ < maximumHelpers_) {
        if (HelperPool::instance().post([shared = shared_] { shared->help(); }))
            ++helpers_;
        else
            maximumHelpers_ = helpers_; // no thread to be had: fewer helpers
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
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> held(shared_->lock);
        shared_->changed.wait(held, [this] { return shared_->helping == 0; });
        std::swap(error, shared_->error);
    }
    if (error)
        std::rethrow_exception(error);
}
