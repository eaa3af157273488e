/*
 * Makes and destroys the pending records and their private value copies, counting the heap-106
 * blocks they hold. Create takes a block through TakeBlock and builds the record in it; Destroy
 * runs the destructor, which releases values and handles, and then returns the block. The flush
 * resets the heap when the count is zero, so a block taken here must go back through GiveBlock.
 * The destructors do not touch completions: whoever destroys a record must first signal, hand over
 * or release its completion.
 */
#include "events/service/pending_event_request.h"

#include <atomic>
#include <new>

#include "engine/memory/memory.h"
#include "events/sorted_key_vector.h"

namespace {

constexpr HeapTag kHeap{kPendingRequestHeap, 0};

// Blocks of heap 106 taken and not given back; counted before a block is taken, so a reset
// that sees none cannot pull memory from under a record being made.
std::atomic<int64_t> g_liveBlocks{0};

void* TakeBlock(size_t size) {
    g_liveBlocks.fetch_add(1, std::memory_order_acq_rel);
    void* block = MemAllocTagged(size, &kHeap);
    if (block == nullptr) g_liveBlocks.fetch_sub(1, std::memory_order_acq_rel);
    return block;
}

void GiveBlock(void* block, size_t size) {
    // Freed before the count drops, so a count of zero means the memory is really back.
    MemFreeTagged(block, size, &kHeap);
    g_liveBlocks.fetch_sub(1, std::memory_order_acq_rel);
}

// A copy remembers its own records, which stay its own if the vector grows past them.
struct ValueCopy : LockedKeyVector {
    KeyedValue* own = nullptr;
    uint64_t ownCapacity = 0;
};

// The header and records of a value copy, in that order, so a release gives them back
// newest first.
LockedKeyVector* MakeCopy(LockedKeyVector* source, uint64_t capacity) {
    void* header = TakeBlock(sizeof(ValueCopy));
    if (header == nullptr) return nullptr;
    void* storage = capacity > 0 ? TakeBlock(capacity * sizeof(KeyedValue)) : nullptr;
    if (capacity > 0 && storage == nullptr) {
        GiveBlock(header, sizeof(ValueCopy));
        return nullptr;
    }
    auto* items = static_cast<KeyedValue*>(storage);
    // Constructs the full capacity, not just the part in use, because ReleaseValues destroys that
    // many.
    for (uint64_t i = 0; i < capacity; ++i) new (&items[i]) KeyedValue{};
    auto* copy = new (header) ValueCopy;
    copy->own = items;
    copy->ownCapacity = capacity;
    copy->vector = {items, capacity, 0};
    if (source != nullptr) {
        // Others may be using the source, so it is locked for reading; the copy is still known to
        // this function alone.
        source->lock.LockShared();
        LockedKeyVector::CopyFrom(copy, source);
        source->lock.UnlockShared();
    }
    return copy;
}

template <typename T>
T* CreateIn106() {
    void* block = TakeBlock(sizeof(T));
    if (block == nullptr) return nullptr;
    return new (block) T;
}

// T must be the record's exact type, since sizeof(T) is the size given back; the final classes
// pass themselves.
template <typename T>
void DestroyIn106(T* record) {
    record->~T();
    GiveBlock(record, sizeof(T));
}

}  // namespace

LockedKeyVector* PendingEventRequest::CopyValuesWithRoom(LockedKeyVector* source, uint64_t extra) {
    const uint64_t n = source != nullptr ? LockedKeyVector::Size(source) : 0;
    if (n + extra == 0) return nullptr;
    // With 3 values and an extra of 2, the copy has room for 3 + 4 = 7 records.
    return MakeCopy(source, n + 2 * extra);
}

LockedKeyVector* PendingEventRequest::CopyValues(LockedKeyVector* source) {
    const uint64_t n = source != nullptr ? LockedKeyVector::Size(source) : 0;
    if (n == 0) return nullptr;
    return MakeCopy(source, n);
}

void PendingEventRequest::ReleaseValues(LockedKeyVector* values) {
    if (values == nullptr) return;
    // The cast holds only for vectors from MakeCopy, as others lack the own and ownCapacity
    // fields. Both are read out before the destructor runs.
    auto* copy = static_cast<ValueCopy*>(values);
    KeyedValue* own = copy->own;
    const uint64_t capacity = copy->ownCapacity;
    // Storage the copy grew into goes back to its own heap; the copy's records come from here.
    SortedKeyVector::Free(&copy->vector);
    copy->~ValueCopy();
    if (own != nullptr) {
        for (uint64_t i = 0; i < capacity; ++i) own[i].~KeyedValue();
        GiveBlock(own, capacity * sizeof(KeyedValue));
    }
    GiveBlock(copy, sizeof(ValueCopy));
}

int64_t PendingEventRequest::LiveBlocks() {
    return g_liveBlocks.load(std::memory_order_acquire);
}

void PendingEventRequest::DetachValues(LockedKeyVector** shared) {
    if (shared == nullptr || *shared == nullptr) return;
    // PushStart compares the pointer before and after to learn whether the copy was made.
    if (LockedKeyVector* copy = CopyValues(*shared)) *shared = copy;
}

PendingRaise* PendingRaise::Create() {
    PendingRaise* record = CreateIn106<PendingRaise>();
    if (record != nullptr) record->kind = kRaise;
    return record;
}

PendingRaise::~PendingRaise() {
    ReleaseValues(values);
    EventInstanceHandle::Release(&instance);
}

void PendingRaise::Destroy() {
    DestroyIn106(this);
}

PendingInstanceStep* PendingInstanceStep::Create() {
    PendingInstanceStep* record = CreateIn106<PendingInstanceStep>();
    if (record != nullptr) record->kind = kInstanceStep;
    return record;
}

void PendingInstanceStep::OwnRecord(void* copy, void (*release)(void* copy)) {
    // A second call gives the earlier copy back first.
    if (ownRecord != nullptr && releaseOwnRecord != nullptr) releaseOwnRecord(ownRecord);
    ownRecord = copy;
    releaseOwnRecord = release;
    record = copy;
}

PendingInstanceStep::~PendingInstanceStep() {
    ReleaseValues(values);
    EventInstanceHandle::Release(&instance);
    // A borrowed record leaves ownRecord null and is not released.
    if (ownRecord != nullptr && releaseOwnRecord != nullptr) releaseOwnRecord(ownRecord);
}

void PendingInstanceStep::Destroy() {
    DestroyIn106(this);
}

PendingStart* PendingStart::Create() {
    PendingStart* record = CreateIn106<PendingStart>();
    if (record != nullptr) record->kind = kStart;
    return record;
}

PendingStart::~PendingStart() {
    // The flush sets the slot idle once a participant has the start, so this cancel is for starts
    // that were not delivered.
    if (slot.IsArmed()) EngineRequestSlot::Cancel(&slot);
    if (ownsValues != 0) ReleaseValues(request.values);
    EventInstanceHandle::Release(&request.instance);
}

void PendingStart::Destroy() {
    DestroyIn106(this);
}
