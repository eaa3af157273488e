#pragma once

#include <barrier>
#include <cstddef>
#include <mutex>
#include <vector>

// Threads that free half of their blocks themselves and post the other half to the next thread,
// which frees them: blocks freed on another thread than the one that took them.
template <typename Block>
class HalfMail {
public:
    explicit HalfMail(int threads) : boxes_(static_cast<size_t>(threads)) {}

    // Posts every other block of `mine` to the thread after `t`, frees the rest through
    // `release`, waits at `sync` until every thread has posted, then frees what it was sent.
    template <typename Release>
    void Exchange(int t, const std::vector<Block>& mine, std::barrier<>& sync, Release release) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            std::vector<Block>& next = boxes_[(static_cast<size_t>(t) + 1) % boxes_.size()];
            for (size_t i = 0; i < mine.size(); i += 2) next.push_back(mine[i]);
        }
        for (size_t i = 1; i < mine.size(); i += 2) release(mine[i]);
        sync.arrive_and_wait();
        std::vector<Block> received;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            received.swap(boxes_[static_cast<size_t>(t)]);
        }
        for (const Block& block : received) release(block);
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<Block>> boxes_;
};
