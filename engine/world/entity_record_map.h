#pragma once

// A small table from entities to records they own elsewhere, kept under one lock because
// characters file and read their records from the frame's workers. A null record removes the
// entity's entry; a full table refuses a new one.

#include <cstdint>
#include <mutex>

class WorldEntity;

template <typename Record, int32_t Capacity>
class EntityRecordMap {
public:
    Record* Find(const WorldEntity* entity) {
        std::lock_guard<std::mutex> hold(lock_);
        return FindLocked(entity);
    }

    bool Set(const WorldEntity* entity, Record* record) {
        std::lock_guard<std::mutex> hold(lock_);
        for (int32_t i = 0; i < count_; ++i) {
            if (entries_[i].entity != entity) continue;
            if (record != nullptr)
                entries_[i].record = record;
            else
                entries_[i] = entries_[--count_];
            return true;
        }
        if (record == nullptr) return true;
        if (count_ >= Capacity) return false;
        entries_[count_++] = Entry{entity, record};
        return true;
    }

    // Runs change(record) under the lock when the entity has a record.
    template <typename Change>
    void Update(const WorldEntity* entity, Change change) {
        std::lock_guard<std::mutex> hold(lock_);
        if (Record* record = FindLocked(entity)) change(record);
    }

    void Reset() {
        std::lock_guard<std::mutex> hold(lock_);
        count_ = 0;
    }

private:
    struct Entry {
        const WorldEntity* entity;
        Record* record;
    };

    Record* FindLocked(const WorldEntity* entity) const {
        for (int32_t i = 0; i < count_; ++i)
            if (entries_[i].entity == entity) return entries_[i].record;
        return nullptr;
    }

    std::mutex lock_;
    Entry entries_[Capacity] = {};
    int32_t count_ = 0;
};
