#pragma once

// An open-addressing hash map from a pointer key to a 64-bit value: robin-hood probing,
// backward-shift deletion, and an occupancy bitset beside the entries that the iterators
// walk. The capacity is fixed when the map is made; storage comes from the current heap.

#include <cstdint>

class Allocator;

class PointerKeyMap {
public:
    struct Entry {
        int32_t hash;  // kEmptyHash while the entry is free
        const void* key;
        uint64_t value;
    };

    struct Bitset {
        uint64_t* words;
        uint32_t bitCount;
        uint32_t wordCount;
    };

    class Iterator {
    public:
        Iterator() = default;
        Iterator(Entry* entries, const Bitset* occupancy, uint32_t capacity);

        // The first occupied entry at or after `position` (the end when none).
        Iterator& At(uint32_t position);
        // The next occupied entry after the current one.
        Iterator& Next();

        uint32_t Position() const { return position_; }
        bool IsEnd() const { return position_ >= capacity_; }
        Entry& operator*() const { return entries_[position_]; }
        Entry* operator->() const { return &entries_[position_]; }
        bool operator==(const Iterator& other) const { return position_ == other.position_; }

    private:
        // From the bits left in the current word (word `wordIndex`), to the next set bit.
        Iterator& Advance(uint32_t wordIndex);

        Entry* entries_ = nullptr;
        const Bitset* occupancy_ = nullptr;
        uint64_t word_ = 0;  // the current bitset word without the bits up to the position
        uint32_t position_ = 0;
        [[maybe_unused]] int32_t marker_ = -1;  // kept for the record's layout
        uint32_t capacity_ = 0;
    };

    static constexpr int32_t kEmptyHash = -2;

    PointerKeyMap() = default;
    ~PointerKeyMap();
    PointerKeyMap(const PointerKeyMap&) = delete;
    PointerKeyMap& operator=(const PointerKeyMap&) = delete;

    // Takes the entries and the bitset from the current heap; false when that fails (the map
    // then holds nothing and every insert fails) or for a capacity of 0.
    bool Init(uint32_t capacity);
    // Gives the storage back to the heap it came from.
    void Release();

    // FNV-1a over the 8 bytes of the key in memory order.
    static int32_t Hash(const void* key);

    Iterator Find(const void* key);
    // The slot of the key when it is present, else the capacity.
    uint32_t FindFrom(const void* key, int32_t hash, uint32_t start) const;
    // The iterator where the new key lives; the end (and no change) when the key is already
    // present. A full map is a failed check.
    Iterator Insert(const void* key, uint64_t value);
    Iterator Erase(Iterator position);
    void EraseAt(uint32_t slot);
    Iterator End();
    Iterator Begin();

    uint32_t HomeSlot(int32_t hash) const;
    uint32_t Distance(int32_t hash, uint32_t slot) const;

    uint32_t Capacity() const { return capacity_; }
    uint32_t Size() const { return size_; }
    const Entry& EntryAt(uint32_t slot) const { return entries_[slot]; }
    bool IsOccupied(uint32_t slot) const;

private:
    void SetBit(uint32_t slot);
    void ClearBit(uint32_t slot);
    uint32_t NextSlot(uint32_t slot) const { return slot + 1 == capacity_ ? 0 : slot + 1; }

    Entry* entries_ = nullptr;
    Bitset occupancy_ = {};
    uint32_t capacity_ = 0;
    uint32_t size_ = 0;
    Allocator* heap_ = nullptr;
};
