#pragma once

// The reference scheduler the job benchmarks time ours beside: the well-known simple task
// system of one queue per worker, written plainly. Each queue is a deque under its own mutex
// with its own condition variable. A push tries each queue once with try_lock, starting from a
// rotating index, and only then blocks on one; a worker tries every queue with try_lock,
// starting from its own, spins a while doing so, and then sleeps on its own queue. A task that
// waits for a latch runs other tasks meanwhile; a thread outside the pool that waits blocks,
// as a caller waiting on a future does, which is also what our job system lets such a thread do.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ReferencePool {
public:
    using Entry = void (*)(uint64_t argument);

    // Counts down once per finished task that names it.
    struct Latch {
        std::atomic<int64_t> count;
    };

    explicit ReferencePool(int32_t workers) : queues_(static_cast<size_t>(workers)) {
        for (auto& queue : queues_) queue = std::make_unique<Queue>();
        for (int32_t i = 0; i < workers; ++i) threads_.emplace_back([this, i] { WorkerLoop(i); });
    }

    ~ReferencePool() {
        for (auto& queue : queues_) queue->Close();
        for (std::thread& thread : threads_) thread.join();
    }

    ReferencePool(const ReferencePool&) = delete;
    ReferencePool& operator=(const ReferencePool&) = delete;

    void Submit(Entry entry, uint64_t argument, Latch* latch) {
        const Task task{entry, argument, latch};
        const size_t count = queues_.size();
        const size_t start = next_.fetch_add(1, std::memory_order_relaxed);
        for (size_t n = 0; n < count; ++n) {
            if (queues_[(start + n) % count]->TryPush(task)) return;
        }
        queues_[start % count]->Push(task);
    }

    void Wait(Latch* latch) {
        if (t_pool == this) {
            while (latch->count.load(std::memory_order_acquire) > 0) {
                Task task;
                if (TryTakeAny(static_cast<size_t>(t_index), &task)) {
                    Run(task);
                } else {
                    __builtin_ia32_pause();
                }
            }
            return;
        }
        for (int32_t spin = 0; spin < kSpins; ++spin) {
            if (latch->count.load(std::memory_order_acquire) <= 0) return;
            __builtin_ia32_pause();
        }
        for (int64_t seen = latch->count.load(std::memory_order_acquire); seen > 0;
             seen = latch->count.load(std::memory_order_acquire)) {
            latch->count.wait(seen, std::memory_order_acquire);
        }
    }

private:
    // How long an idle worker keeps sweeping the queues, and an outside waiter its latch,
    // before sleeping.
    static constexpr int32_t kSweeps = 64;
    static constexpr int32_t kSpins = 4000;

    struct Task {
        Entry entry = nullptr;
        uint64_t argument = 0;
        Latch* latch = nullptr;
    };

    class alignas(64) Queue {
    public:
        bool TryPush(const Task& task) {
            {
                std::unique_lock<std::mutex> hold(mutex_, std::try_to_lock);
                if (!hold) return false;
                tasks_.push_back(task);
            }
            ready_.notify_one();
            return true;
        }

        void Push(const Task& task) {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                tasks_.push_back(task);
            }
            ready_.notify_one();
        }

        bool TryPop(Task* out) {
            std::unique_lock<std::mutex> hold(mutex_, std::try_to_lock);
            if (!hold || tasks_.empty()) return false;
            *out = tasks_.front();
            tasks_.pop_front();
            return true;
        }

        // False once the queue is closed and empty.
        bool Pop(Task* out) {
            std::unique_lock<std::mutex> hold(mutex_);
            ready_.wait(hold, [this] { return closed_ || !tasks_.empty(); });
            if (tasks_.empty()) return false;
            *out = tasks_.front();
            tasks_.pop_front();
            return true;
        }

        void Close() {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                closed_ = true;
            }
            ready_.notify_all();
        }

    private:
        std::mutex mutex_;
        std::condition_variable ready_;
        std::deque<Task> tasks_;
        bool closed_ = false;
    };

    // The pool and queue of the calling worker thread; null outside any pool.
    static inline thread_local ReferencePool* t_pool = nullptr;
    static inline thread_local int32_t t_index = 0;

    bool TryTakeAny(size_t first, Task* out) {
        const size_t count = queues_.size();
        for (size_t n = 0; n < count; ++n) {
            if (queues_[(first + n) % count]->TryPop(out)) return true;
        }
        return false;
    }

    static void Run(const Task& task) {
        task.entry(task.argument);
        if (task.latch && task.latch->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            task.latch->count.notify_all();
        }
    }

    void WorkerLoop(int32_t index) {
        t_pool = this;
        t_index = index;
        const size_t own = static_cast<size_t>(index);
        for (;;) {
            Task task;
            bool found = false;
            for (int32_t sweep = 0; sweep < kSweeps && !found; ++sweep) {
                found = TryTakeAny(own, &task);
                if (!found) __builtin_ia32_pause();
            }
            if (!found && !queues_[own]->Pop(&task)) return;
            Run(task);
        }
    }

    std::vector<std::unique_ptr<Queue>> queues_;
    std::vector<std::thread> threads_;
    std::atomic<size_t> next_{0};
};
