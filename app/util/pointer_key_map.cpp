/*
 * Implements a fixed-capacity hash map from pointers to 64-bit values, with open addressing and
 * linear probing. Insert lets an entry far from its home slot displace one that is nearer to its
 * own, which allows lookups to stop early, and erasing shifts the following entries back so that
 * no gap breaks a probe run. The occupancy bitset decides which slots are live and also drives the
 * iterators. Init must succeed before anything can be stored; the map never grows.
 */
#include "app/util/pointer_key_map.h"

#include <bit>
#include <cstring>
#include <utility>

#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/memory/memory.h"

namespace {

constexpr size_t kStorageAlignment = 16;

// Alloc and Free both get their sizes from these helpers, so a block is returned with the size it
// was requested with.
size_t EntryBytes(uint32_t capacity) {
    return sizeof(PointerKeyMap::Entry) * capacity;
}

size_t WordBytes(uint32_t wordCount) {
    return sizeof(uint64_t) * wordCount;
}

}  // namespace

// A new iterator stands at the end, which is why Begin and Find start from End() and then call At.
PointerKeyMap::Iterator::Iterator(Entry* entries, const Bitset* occupancy, uint32_t capacity)
    : entries_(entries), occupancy_(occupancy), position_(capacity), capacity_(capacity) {}

// Moves to the first occupied slot at or after the position. For position 70 it takes word 1 and
// masks off bits 0 to 5, so the search begins at slot 70.
PointerKeyMap::Iterator& PointerKeyMap::Iterator::At(uint32_t position) {
    if (position >= capacity_) {
        position_ = capacity_;
        return *this;
    }
    word_ = occupancy_->words[position / 64] & (~uint64_t{0} << (position % 64));
    return Advance(position / 64);
}

PointerKeyMap::Iterator& PointerKeyMap::Iterator::Next() {
    if (IsEnd()) return *this;
    return Advance(position_ / 64);
}

PointerKeyMap::Iterator& PointerKeyMap::Iterator::Advance(uint32_t wordIndex) {
    while (word_ == 0) {
        if (++wordIndex >= occupancy_->wordCount) {
            position_ = capacity_;
            return *this;
        }
        word_ = occupancy_->words[wordIndex];
    }
    position_ = wordIndex * 64 + static_cast<uint32_t>(std::countr_zero(word_));
    // Bits of the last word past the bit count are not entries.
    if (position_ >= occupancy_->bitCount) {
        position_ = capacity_;
        return *this;
    }
    // word_ is a copy, so later changes to the bitset within this word are not seen by Next.
    word_ &= word_ - 1;  // the bits after the position remain
    return *this;
}

PointerKeyMap::~PointerKeyMap() {
    Release();
}

// Discards the old contents first, even when it then fails. Capacity is rounded up to whole words:
// 65 slots need 2.
bool PointerKeyMap::Init(uint32_t capacity) {
    Release();
    if (capacity == 0) return false;
    const uint32_t wordCount = (capacity + 63) / 64;
    heap_ = HeapScope::Current();
    auto* entries = static_cast<Entry*>(heap_->Alloc(EntryBytes(capacity), kStorageAlignment));
    auto* words = static_cast<uint64_t*>(heap_->Alloc(WordBytes(wordCount), kStorageAlignment));
    if (entries == nullptr || words == nullptr) {
        heap_->Free(entries, EntryBytes(capacity), kStorageAlignment);
        heap_->Free(words, WordBytes(wordCount), kStorageAlignment);
        heap_ = nullptr;
        return false;
    }
    for (uint32_t i = 0; i < capacity; ++i) entries[i] = {kEmptyHash, nullptr, 0};
    std::memset(words, 0, WordBytes(wordCount));
    entries_ = entries;
    occupancy_ = {words, capacity, wordCount};
    capacity_ = capacity;
    size_ = 0;
    return true;
}

void PointerKeyMap::Release() {
    // A null heap_ marks a map without storage, so releasing twice, or after a failed Init, does
    // nothing.
    if (heap_ == nullptr) return;
    heap_->Free(entries_, EntryBytes(capacity_), kStorageAlignment);
    heap_->Free(occupancy_.words, WordBytes(occupancy_.wordCount), kStorageAlignment);
    entries_ = nullptr;
    occupancy_ = {};
    capacity_ = 0;
    size_ = 0;
    heap_ = nullptr;
}

// Hashes the address itself, not what it points to, so a null key is hashed like any other.
int32_t PointerKeyMap::Hash(const void* key) {
    uint8_t bytes[sizeof(key)];
    std::memcpy(bytes, &key, sizeof(key));
    return static_cast<int32_t>(HashName32(reinterpret_cast<const char*>(bytes), sizeof(bytes)));
}

uint32_t PointerKeyMap::HomeSlot(int32_t hash) const {
    // The unsigned cast keeps the remainder in range for a negative hash; capacity_ must not be 0.
    return static_cast<uint32_t>(hash) % capacity_;
}

uint32_t PointerKeyMap::Distance(int32_t hash, uint32_t slot) const {
    // Adding capacity_ first handles runs that wrap: with capacity 8, home 6 and slot 1, the
    // distance is (1 + 8 - 6) % 8 = 3.
    return (slot + capacity_ - HomeSlot(hash)) % capacity_;
}

bool PointerKeyMap::IsOccupied(uint32_t slot) const {
    return (occupancy_.words[slot / 64] >> (slot % 64)) & 1u;
}

void PointerKeyMap::SetBit(uint32_t slot) {
    occupancy_.words[slot / 64] |= uint64_t{1} << (slot % 64);
}

void PointerKeyMap::ClearBit(uint32_t slot) {
    occupancy_.words[slot / 64] &= ~(uint64_t{1} << (slot % 64));
}

PointerKeyMap::Iterator PointerKeyMap::End() {
    return Iterator(entries_, &occupancy_, capacity_);
}

PointerKeyMap::Iterator PointerKeyMap::Begin() {
    return End().At(0);
}

// Emptiness is read from the bitset, not the stored hash: a key may hash to the empty mark.
uint32_t PointerKeyMap::FindFrom(const void* key, int32_t hash, uint32_t start) const {
    uint32_t slot = start;
    // The bound ends the search in a full map, where no empty slot would stop it.
    for (uint32_t probe = 0; probe < capacity_; ++probe) {
        if (!IsOccupied(slot)) return capacity_;
        const Entry& entry = entries_[slot];
        if (entry.hash == hash && entry.key == key) return slot;
        // Insert would have put the key here in place of a resident nearer its home, so the key
        // cannot lie further on.
        if (probe > Distance(entry.hash, slot)) return capacity_;
        slot = NextSlot(slot);
    }
    return capacity_;
}

PointerKeyMap::Iterator PointerKeyMap::Find(const void* key) {
    if (capacity_ == 0) return End();
    const int32_t hash = Hash(key);
    uint32_t slot = FindFrom(key, hash, HomeSlot(hash));
    return slot == capacity_ ? End() : End().At(slot);
}

PointerKeyMap::Iterator PointerKeyMap::Insert(const void* key, uint64_t value) {
    if (capacity_ == 0) return End();
    const int32_t hash = Hash(key);
    // A key already present keeps its old value and End() is returned. Testing this before the
    // size means a duplicate does not trip the full-map check.
    if (FindFrom(key, hash, HomeSlot(hash)) != capacity_) return End();
    if (!Check(size_ < capacity_, "size_ < capacity_", "pointer-key map full")) return End();
    Entry carried = {hash, key, value};
    uint32_t slot = HomeSlot(hash);
    uint32_t probe = 0;
    uint32_t firstPlacement = capacity_;
    // The size check above guarantees a free slot, so this loop ends.
    while (IsOccupied(slot)) {
        Entry& resident = entries_[slot];
        const uint32_t residentDistance = Distance(resident.hash, slot);
        // With capacity 8, a key of home 2 reaching slot 3 at probe 1 displaces a resident whose
        // home is 3 (distance 0). The resident is then carried to slot 4 with probe 1.
        if (residentDistance < probe) {
            std::swap(carried, resident);
            // Only the first swap places the new key; later ones move displaced entries, so the
            // returned iterator needs this slot.
            if (firstPlacement == capacity_) firstPlacement = slot;
            probe = residentDistance;
        }
        slot = NextSlot(slot);
        ++probe;
    }
    entries_[slot] = carried;
    SetBit(slot);
    ++size_;
    return End().At(firstPlacement != capacity_ ? firstPlacement : slot);
}

void PointerKeyMap::EraseAt(uint32_t slot) {
    if (slot >= capacity_ || !IsOccupied(slot)) return;
    uint32_t hole = slot;
    for (;;) {
        const uint32_t next = NextSlot(hole);
        // An entry in its home slot must not move back, as lookups start there. If slots 3, 4 and
        // 5 have distances 0, 1 and 0, erasing 3 moves 4 into it and stops before 5.
        if (!IsOccupied(next) || Distance(entries_[next].hash, next) == 0) break;
        entries_[hole] = entries_[next];
        // From the second pass on, the hole's bit was cleared when its entry moved, so it is set
        // again.
        SetBit(hole);
        ClearBit(next);
        hole = next;
    }
    entries_[hole] = {kEmptyHash, nullptr, 0};
    ClearBit(hole);
    --size_;
}

PointerKeyMap::Iterator PointerKeyMap::Erase(Iterator position) {
    if (position.IsEnd()) return End();
    const uint32_t slot = position.Position();
    EraseAt(slot);
    // The shift may have refilled this slot, so iteration resumes at it and not after it; a loop
    // that erases must not also call Next.
    return End().At(slot);
}
