#pragma once

// A small table of one value per actor, under a lock: the engine keeps a few such side records
// (a guard, a damage multiplier) for the handful of actors that have one, so a walk beats a hash.

#include <cstdint>
#include <mutex>

#include "engine/world/entity.h"

template <typename Value, int32_t Capacity>
class ActorValueTable {
public:
    // False for null and for an actor without a value; *out is left alone then.
    bool Find(const WorldEntity* actor, Value* out) const {
        if (actor == nullptr) return false;
        const std::lock_guard hold(lock_);
        const int32_t at = IndexOf(actor->GetHandle());
        if (at < 0) return false;
        *out = entries_[at].value;
        return true;
    }
    // Files or replaces the actor's value; false for null or when the table is full.
    bool Set(const WorldEntity* actor, const Value& value) {
        if (actor == nullptr) return false;
        const EntityHandle handle = actor->GetHandle();
        const std::lock_guard hold(lock_);
        const int32_t at = IndexOf(handle);
        if (at >= 0) {
            entries_[at].value = value;
            return true;
        }
        if (count_ == Capacity) return false;
        entries_[count_++] = Entry{handle, value};
        return true;
    }
    // Forgets the actor's value (the last entry takes its place); false only for null.
    bool Drop(const WorldEntity* actor) {
        if (actor == nullptr) return false;
        const EntityHandle handle = actor->GetHandle();
        const std::lock_guard hold(lock_);
        const int32_t at = IndexOf(handle);
        if (at >= 0) entries_[at] = entries_[--count_];
        return true;
    }
    void Clear() {
        const std::lock_guard hold(lock_);
        count_ = 0;
    }

private:
    struct Entry {
        EntityHandle actor;
        Value value;
    };
    int32_t IndexOf(const EntityHandle& actor) const {
        for (int32_t i = 0; i < count_; ++i)
            if (entries_[i].actor == actor) return i;
        return -1;
    }

    mutable std::mutex lock_;
    Entry entries_[Capacity] = {};
    int32_t count_ = 0;
};
