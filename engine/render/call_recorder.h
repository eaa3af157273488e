#pragma once

// What a headless draw call leaves for its readers: how many times it ran and what it was
// last given. Draws come from job threads and tests read from theirs, hence the lock.

#include <cstdint>
#include <mutex>

template <class Value>
class CallRecorder {
public:
    void Record(const Value& value) {
        std::lock_guard lock(mutex_);
        ++count_;
        last_ = value;
    }

    int32_t Count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }

    Value Last() const {
        std::lock_guard lock(mutex_);
        return last_;
    }

    void Reset() {
        std::lock_guard lock(mutex_);
        count_ = 0;
        last_ = {};
    }

private:
    mutable std::mutex mutex_;
    int32_t count_ = 0;
    Value last_ = {};
};
