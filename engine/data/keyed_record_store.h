#pragma once

// Records kept by 64-bit key. Each record stays where it was filed while others come and go
// (so a pointer to it stays good), and the store keeps a sorted table of its keys and record
// pointers, rebuilt on request, for the binary searches of readers that know only the table.

#include <cstdint>
#include <map>
#include <vector>

// A sorted table of keyed records: keys ascending (unsigned), one record pointer per key.
struct KeyedRecordTable {
    int32_t count;
    const uint64_t* keys;
    void* const* records;

    // The record under key by binary search; null for a key it lacks and for a null or empty
    // table.
    static void* Find(const KeyedRecordTable* table, uint64_t key);
};

template <typename Stored>
class KeyedRecordStore {
public:
    // The record filed under key, or null.
    Stored* Find(uint64_t key) {
        const auto found = stored_.find(key);
        return found != stored_.end() ? &found->second : nullptr;
    }
    const Stored* Find(uint64_t key) const { return const_cast<KeyedRecordStore*>(this)->Find(key); }
    // The record under key; a value-initialised one is filed first when there is none.
    Stored& FindOrAdd(uint64_t key) { return stored_[key]; }
    int32_t Count() const { return static_cast<int32_t>(stored_.size()); }
    // Forgets every record; the table keeps its pointers until the next rebuild.
    void Clear() { stored_.clear(); }
    // visit(key, const Stored&) for every record, keys ascending.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (const auto& [key, record] : stored_) visit(key, record);
    }

    // Rebuilds the table: each key's record pointer is recordOf(Stored&), a pointer into the
    // stored record (the record itself or a part of it).
    template <typename RecordOf>
    void RebuildTable(RecordOf recordOf) {
        keys_.clear();
        records_.clear();
        for (auto& [key, record] : stored_) {
            keys_.push_back(key);
            records_.push_back(recordOf(record));
        }
        table_ = {static_cast<int32_t>(keys_.size()), keys_.data(), records_.data()};
    }
    // As of the last rebuild; empty before the first.
    const KeyedRecordTable* Table() const { return &table_; }

private:
    std::map<uint64_t, Stored> stored_;
    std::vector<uint64_t> keys_;
    std::vector<void*> records_;
    KeyedRecordTable table_{0, nullptr, nullptr};
};
