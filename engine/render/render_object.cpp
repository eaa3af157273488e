/*
 * Hands out render objects from a fixed table, keeps their on-screen and in-view bits for recent
 * frames and runs the callbacks of sleeping objects. One occupancy bit per object decides what
 * Acquire may take and which objects RunSleepingCallbacks visits. Acquire, Release and Reset
 * change occupancy under one lock, which the visibility and callback methods do not take.
 */
#include "engine/render/render_object.h"

#include <bit>
#include <cstring>
#include <new>

#include "engine/sync/sync.h"

namespace {

Mutex g_tableLock;

RenderObjectTable* MakeTable() {
    static RenderObjectTable table;
    // Static storage starts as zeros, which would make the history slots look like records of
    // frame 0; Reset marks them empty.
    RenderObjectTable::Reset(&table);
    return &table;
}

bool IndexInRange(int32_t index) {
    return index >= 0 && index < RenderObjectTable::kCapacity;
}

void SetBit(uint64_t* words, int32_t index, bool on) {
    const uint64_t bit = uint64_t{1} << (index % 64);
    if (on) {
        words[index / 64] |= bit;
    } else {
        words[index / 64] &= ~bit;
    }
}

bool TestBit(const uint64_t* words, int32_t index) {
    return (words[index / 64] >> (index % 64) & 1u) != 0;
}

}  // namespace

void RenderObject::MoveTo(RenderObject* object, const Transform& transform) {
    object->transform = transform;
    ++object->moves;
}

RenderObject* RenderObjectTable::Acquire(RenderObjectTable* table, const WorldEntity* owner) {
    g_tableLock.Lock();
    RenderObject* object = nullptr;
    for (int32_t w = 0; w < kWords && object == nullptr; ++w) {
        if (table->occupancy[w] == ~uint64_t{0}) continue;
        // The lowest clear bit is the first free object: if word 1 holds binary 1011, countr_one
        // is 2 and index 66 is taken. A full word would give 64, an index in the next word, hence
        // the skip above.
        const int32_t index = w * 64 + std::countr_one(table->occupancy[w]);
        table->occupancy[w] |= uint64_t{1} << (index % 64);
        object = &table->objects[index];
        // Rebuilding in place clears the transform, counters and callback left by the last owner.
        new (object) RenderObject{};
        object->owner = EntityHandle::FromEntity(owner);
        Transform::InitIdentity(&object->transform);
        object->live = 1;
    }
    g_tableLock.Unlock();
    return object;
}

void RenderObjectTable::Release(RenderObjectTable* table, RenderObject* object) {
    const int32_t index = IndexOf(table, object);
    if (!IndexInRange(index)) return;
    g_tableLock.Lock();
    object->live = 0;
    object->sleepCallback.store(nullptr, std::memory_order_relaxed);
    SetBit(table->occupancy, index, false);
    g_tableLock.Unlock();
}

int32_t RenderObjectTable::IndexOf(const RenderObjectTable* table, const RenderObject* object) {
    if (object == nullptr) return -1;
    const auto offset = reinterpret_cast<uintptr_t>(object) - reinterpret_cast<uintptr_t>(table->objects);
    return static_cast<int32_t>(offset / sizeof(RenderObject));
}

void RenderObjectTable::RecordVisibility(RenderObjectTable* table, int64_t frame, int32_t index,
                                         bool onScreen, bool inView) {
    // A negative frame would give a negative slot, and -1 is the mark of an empty one.
    if (!IndexInRange(index) || frame < 0) return;
    FrameVisibility& record = table->history[frame % kFrameHistory];
    // Frames four apart share a slot: frame 9 lands in slot 1 and wipes frame 5. Clearing the slot
    // makes objects not yet recorded in the new frame read as off. Frames must come in rising
    // order, since a late write for frame 5 would wipe frame 9.
    if (record.frame != frame) {
        std::memset(&record, 0, sizeof(record));
        record.frame = frame;
    }
    SetBit(record.onScreen, index, onScreen);
    SetBit(record.inView, index, inView);
}

bool RenderObjectTable::ReadVisibility(const RenderObjectTable* table, int64_t frame, int32_t index,
                                       bool* onScreen, bool* inView) {
    if (!IndexInRange(index) || frame < 0) return false;
    const FrameVisibility& record = table->history[frame % kFrameHistory];
    // On a mismatch the two outputs are left untouched.
    if (record.frame != frame) return false;
    *onScreen = TestBit(record.onScreen, index);
    *inView = TestBit(record.inView, index);
    return true;
}

void RenderObjectTable::RegisterSleeping(RenderObject* object, RenderObjectCallback callback) {
    // This release store pairs with the acquire load in RunSleepingCallbacks, so the callback sees
    // what the registering thread wrote before. A second registration replaces the first.
    object->sleepCallback.store(callback, std::memory_order_release);
}

void RenderObjectTable::UnregisterSleeping(RenderObject* object) {
    object->sleepCallback.store(nullptr, std::memory_order_release);
}

int32_t RenderObjectTable::RunSleepingCallbacks(RenderObjectTable* table) {
    int32_t ran = 0;
    for (int32_t w = 0; w < kWords; ++w) {
        // The loop works on a copy of the word, so a callback that acquires or releases objects
        // does not disturb the walk. Each step drops the lowest set bit, as binary 1100 becomes
        // 1000.
        for (uint64_t bits = table->occupancy[w]; bits != 0; bits &= bits - 1) {
            RenderObject* object = &table->objects[w * 64 + std::countr_zero(bits)];
            const RenderObjectCallback callback = object->sleepCallback.load(std::memory_order_acquire);
            if (callback == nullptr) continue;
            callback(object);
            ++ran;
        }
    }
    return ran;
}

void RenderObjectTable::Reset(RenderObjectTable* table) {
    g_tableLock.Lock();
    for (uint64_t& word : table->occupancy) word = 0;
    // The other fields may stay as they are, because Acquire rebuilds the object.
    for (RenderObject& object : table->objects) {
        object.live = 0;
        object.sleepCallback.store(nullptr, std::memory_order_relaxed);
    }
    for (FrameVisibility& record : table->history) {
        std::memset(&record, 0, sizeof(record));
        record.frame = -1;
    }
    g_tableLock.Unlock();
}

RenderObjectTable* GetRenderObjectTable() {
    static RenderObjectTable* table = MakeTable();
    return table;
}
