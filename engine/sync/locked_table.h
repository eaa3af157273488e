#pragma once

// A fixed table of entries under one lock: the shape of the engine's small process-wide stores
// that the frame's workers read and write. Entries are found by a match the caller gives, or
// added at the end and visited in the order they came; a removed entry takes the last one's
// place.

#include <cstdint>
#include <mutex>

template <typename Entry, int32_t Capacity>
class LockedTable {
public:
    // Runs `use` on the first entry `match` accepts, under the lock; false when none does.
    template <typename Match, typename Use>
    bool With(Match match, Use use) {
        std::lock_guard<std::mutex> hold(lock_);
        Entry* entry = Find(match);
        if (entry == nullptr) return false;
        use(*entry);
        return true;
    }

    // Runs `update` on the first entry `match` accepts, or adds `fresh`; false when the
    // entry is new and every place is taken.
    template <typename Match, typename Update>
    bool Upsert(Match match, Update update, const Entry& fresh) {
        std::lock_guard<std::mutex> hold(lock_);
        if (Entry* entry = Find(match)) {
            update(*entry);
            return true;
        }
        if (count_ >= Capacity) return false;
        entries_[count_++] = fresh;
        return true;
    }

    // Replaces the first entry `match` accepts with `entry`, or adds it.
    template <typename Match>
    bool Put(Match match, const Entry& entry) {
        return Upsert(
            match, [&](Entry& found) { found = entry; }, entry);
    }

    // Adds the entry after the others; false when every place is taken.
    bool Add(const Entry& entry) {
        std::lock_guard<std::mutex> hold(lock_);
        if (count_ >= Capacity) return false;
        entries_[count_++] = entry;
        return true;
    }

    // The entry at the index into out; false outside the table. The test of the capacity tells
    // the compiler what Add keeps, that the count never passes it.
    bool At(int32_t index, Entry* out) {
        std::lock_guard<std::mutex> hold(lock_);
        if (index < 0 || index >= count_ || index >= Capacity) return false;
        *out = entries_[index];
        return true;
    }

    // Runs `visit` on the entries in order, under the lock, until it answers true; whether one
    // did.
    template <typename Visitor>
    bool Visit(Visitor visit) {
        std::lock_guard<std::mutex> hold(lock_);
        for (int32_t i = 0; i < count_; ++i)
            if (visit(entries_[i])) return true;
        return false;
    }

    // Forgets the first entry `match` accepts, if any.
    template <typename Match>
    void Remove(Match match) {
        std::lock_guard<std::mutex> hold(lock_);
        if (Entry* entry = Find(match)) *entry = entries_[--count_];
    }

    int32_t Count() {
        std::lock_guard<std::mutex> hold(lock_);
        return count_;
    }

    void Clear() {
        std::lock_guard<std::mutex> hold(lock_);
        count_ = 0;
    }

private:
    template <typename Match>
    Entry* Find(Match match) {
        for (int32_t i = 0; i < count_; ++i)
            if (match(entries_[i])) return &entries_[i];
        return nullptr;
    }

    std::mutex lock_;
    Entry entries_[Capacity];
    int32_t count_ = 0;
};
