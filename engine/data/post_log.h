#pragma once

// A fixed ring of posts kept in order, for the engine's value channels: readers take the
// latest post under an id, and once the ring is full each new post drops the oldest.

#include <cstdint>
#include <mutex>

template <typename Post, int32_t Capacity>
class PostLog {
public:
    void Append(const Post& post) {
        const std::lock_guard guard(lock_);
        posts_[count_ % Capacity] = post;
        ++count_;
    }

    // The latest kept post whose id (`Post::*idField`) is `id`; false when there is none.
    template <typename Id>
    bool Latest(Id Post::*idField, Id id, Post* out) const {
        const std::lock_guard guard(lock_);
        const uint64_t kept = count_ < Capacity ? count_ : Capacity;
        for (uint64_t back = 1; back <= kept; ++back) {
            const Post& post = posts_[(count_ - back) % Capacity];
            if (post.*idField != id) continue;
            *out = post;
            return true;
        }
        return false;
    }

    // Posts ever made, the dropped ones counted.
    uint64_t Count() const {
        const std::lock_guard guard(lock_);
        return count_;
    }

    void Reset() {
        const std::lock_guard guard(lock_);
        count_ = 0;
    }

private:
    mutable std::mutex lock_;
    Post posts_[Capacity]{};
    uint64_t count_ = 0;
};
