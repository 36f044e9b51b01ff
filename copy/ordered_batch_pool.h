#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace tarnwick {

// Runs work on a pool of threads and hands the results back on the calling thread in the order it was added. Work goes
// out in batches, so handing it over costs little next to a piece that takes no time, and at most a window of batches
// is under way ahead of the oldest not yet handed back. A pool of one thread is the calling thread itself: each piece
// runs and is handed back as it is added.
template <typename Work, typename Result>
class OrderedBatchPool {
public:
    struct Sizes {
        unsigned threads = 1;
        size_t batch = 32;  // pieces of work handed to a thread at a time
        size_t window = 16; // batches under way at most
        std::chrono::milliseconds wake{50};
    };
    struct Calls {
        // On a pool thread, or on the calling thread for a pool of one.
        std::function<Result(const Work&)> run;
        // On a pool thread where run ran out of memory: that piece's result, so that one piece fails rather than the
        // program. On the calling thread it is thrown on.
        std::function<Result(const Work&)> outOfMemory;
        // On the calling thread, in the order the work was added.
        std::function<void(const Work&, Result&)> handBack;
        // On the calling thread, every Sizes::wake while it waits for the oldest batch, with its first piece; optional.
        std::function<void(const Work&)> waiting;
    };

    OrderedBatchPool(Sizes sizes, Calls calls) : sizes_(sizes), calls_(std::move(calls))
    {
        for (unsigned i = 0; sizes_.threads > 1 && i < sizes_.threads; ++i)
            threads_.emplace_back([this] { Serve(); });
    }

    // Waits for the batches a thread has begun; those not begun are dropped unrun.
    ~OrderedBatchPool()
    {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            queue_.clear();
        }
        workToDo_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    bool OnCallingThread() const { return threads_.empty(); }

    void Add(Work work)
    {
        if (OnCallingThread()) {
            Result result = calls_.run(work);
            calls_.handBack(work, result);
            return;
        }
        gathering_.push_back(std::move(work));
        if (gathering_.size() >= sizes_.batch)
            HandOut();
    }

    // Hands out what was added since the last batch and waits for all of it, handing every result back.
    void WaitForAll()
    {
        HandOut();
        std::unique_lock lock(mutex_);
        while (!window_.empty())
            HandBackDone(lock, true);
    }

private:
    struct Batch {
        std::vector<Work> work;
        std::vector<Result> results;
        bool done = false;
    };

    void HandOut()
    {
        if (gathering_.empty())
            return;
        std::unique_lock lock(mutex_);
        Batch& batch = window_.emplace_back();
        batch.work = std::move(gathering_);
        gathering_.clear();
        queue_.push_back(&batch);
        workToDo_.notify_one();
        HandBackDone(lock, window_.size() >= sizes_.window);
    }

    // Hands back the finished batches at the window's front; with wait, first waits for the front one while it is full.
    void HandBackDone(std::unique_lock<std::mutex>& lock, bool wait)
    {
        while (!window_.empty()) {
            Batch& front = window_.front();
            if (!front.done) {
                if (!wait)
                    return;
                if (!frontDone_.wait_for(lock, sizes_.wake, [&] { return front.done; })) {
                    lock.unlock();
                    if (calls_.waiting)
                        calls_.waiting(front.work.front());
                    lock.lock();
                    continue;
                }
            }
            // Only this thread changes the window: the batch stays while the lock is let go.
            lock.unlock();
            for (size_t i = 0; i < front.work.size(); ++i)
                calls_.handBack(front.work[i], front.results[i]);
            lock.lock();
            window_.pop_front();
            wait = wait && window_.size() >= sizes_.window;
        }
    }

    void Serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            workToDo_.wait(lock, [&] { return closing_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            Batch* batch = queue_.front();
            queue_.pop_front();
            lock.unlock();
            batch->results.reserve(batch->work.size());
            for (const Work& work : batch->work)
                batch->results.push_back(RunOnPoolThread(work));
            lock.lock();
            batch->done = true;
            frontDone_.notify_one();
        }
    }

    // An exception cannot leave a pool thread.
    Result RunOnPoolThread(const Work& work)
    {
        try {
            return calls_.run(work);
        } catch (const std::bad_alloc&) {
            return calls_.outOfMemory(work);
        }
    }

    const Sizes sizes_;
    const Calls calls_;
    std::vector<Work> gathering_; // the batch being filled, on the calling thread alone

    std::mutex mutex_; // for the members below and each batch's done
    std::condition_variable workToDo_, frontDone_;
    std::deque<Batch> window_; // grows at the back and shrinks at the front, so batches stay put
    std::deque<Batch*> queue_; // those no thread has begun
    bool closing_ = false;

    std::vector<std::thread> threads_; // last, so that they start once all above is made
};

} // namespace tarnwick
