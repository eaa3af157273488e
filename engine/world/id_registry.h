#pragma once

// Objects of one kind filed under 64-bit ids, safe to use from any thread: filing an id
// again replaces what was there, and taking an object out leaves an id that another object
// took since untouched.

#include <cstdint>
#include <mutex>
#include <unordered_map>

template <typename T>
class IdRegistry {
public:
    void Register(uint64_t id, T* object) {
        std::lock_guard<std::mutex> hold(mutex_);
        byId_[id] = object;
    }
    void Unregister(uint64_t id, const T* object) {
        std::lock_guard<std::mutex> hold(mutex_);
        const auto it = byId_.find(id);
        if (it != byId_.end() && it->second == object) byId_.erase(it);
    }
    T* Find(uint64_t id) {
        std::lock_guard<std::mutex> hold(mutex_);
        const auto it = byId_.find(id);
        return it != byId_.end() ? it->second : nullptr;
    }

    // The first filed object the test accepts, or null; the test runs under the registry's lock.
    template <typename Test>
    T* FindIf(Test test) {
        std::lock_guard<std::mutex> hold(mutex_);
        for (const auto& [id, object] : byId_)
            if (test(object)) return object;
        return nullptr;
    }

    void Clear() {
        std::lock_guard<std::mutex> hold(mutex_);
        byId_.clear();
    }

private:
    std::mutex mutex_;
    std::unordered_map<uint64_t, T*> byId_;
};
