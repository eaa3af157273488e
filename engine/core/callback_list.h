#pragma once

// A fixed list of plain function callbacks, registered at start-up and called from any
// thread: entries are atomics, so a call that races a late registration sees whole entries.

#include <atomic>
#include <cstdint>

template <typename Callback, int32_t Capacity>
class CallbackList {
public:
    static constexpr int32_t kCapacity = Capacity;

    // Registers once: a callback already registered is not added again. False when full.
    bool Register(Callback callback) {
        const int32_t count = count_.load(std::memory_order_acquire);
        for (int32_t i = 0; i < count; ++i) {
            if (callbacks_[i].load(std::memory_order_relaxed) == callback) return true;
        }
        if (count >= Capacity) return false;
        callbacks_[count].store(callback, std::memory_order_relaxed);
        count_.store(count + 1, std::memory_order_release);
        return true;
    }

    // Calls every registered callback with `args`, in registration order.
    template <typename... Args>
    void Notify(Args... args) const {
        const int32_t count = count_.load(std::memory_order_acquire);
        for (int32_t i = 0; i < count; ++i) callbacks_[i].load(std::memory_order_relaxed)(args...);
    }

    int32_t Count() const { return count_.load(std::memory_order_acquire); }
    // The callback registered `index`-th, for callers that stop at the first one that answers.
    Callback At(int32_t index) const { return callbacks_[index].load(std::memory_order_relaxed); }
    void Reset() { count_.store(0, std::memory_order_release); }

private:
    std::atomic<Callback> callbacks_[Capacity] = {};
    std::atomic<int32_t> count_{0};
};
