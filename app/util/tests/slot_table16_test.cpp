/*
 * Checks the sixteen-slot table by looking at the three places an add writes to: the slot, the
 * made object and the registry's list. The fixture registers a heap that can be told to fail and
 * sets the table up with that heap's id. The tests then cover the four adds, the disabled and the
 * full table, a failed allocation and adds from several threads.
 */
#include "app/util/slot_table16.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/world/slot_registry.h"

namespace {

// A heap that gives blocks of the default heap until told to fail.
class SwitchableHeap : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        return failing ? nullptr : GetDefaultAllocator()->Alloc(size, alignment);
    }
    // Free ignores the failing switch, so blocks given out earlier can still go back to the heap
    // they came from.
    void Free(void* block, size_t size, size_t alignment) override {
        GetDefaultAllocator()->Free(block, size, alignment);
    }
    bool failing = false;
};

class SlotTable16Test : public ::testing::Test {
protected:
    static constexpr int32_t kHeap = 57;

    void SetUp() override {
        // The table knows its heap only by id, so the heap is registered before an add can ask for
        // memory. TearDown goes the other way round: the objects are released while the heap is
        // still registered.
        HeapRegistry::Register(&kHeap, &heap_);
        SlotTable16::Init(&table_, &registry_, kHeap);
    }
    void TearDown() override {
        SlotTable16::Release(&table_);
        HeapRegistry::Register(&kHeap, nullptr);
    }

    ScopedAssertThrow assertThrow_;
    SwitchableHeap heap_;
    EngineSlotRegistry registry_;
    SlotTable16 table_ = {};
    // Only the addresses of these two are used; the made objects must hold the same pointers.
    int descriptor_ = 0;
    int context_ = 0;
};

TEST_F(SlotTable16Test, EachAddMakesItsKindAndFillsTheNextSlot) {
    struct Case {
        // The adds take different parameters, so lambdas without captures wrap them into one
        // pointer type and fix the extra bytes.
        void (*add)(SlotTable16*, const void*, void*, uint8_t weight);
        SlotObjectKind kind;
        uint8_t weight;
        // A weight of 0 is stored as 1, while 1, 7 and 255 are stored unchanged; weightCopy gets
        // the adjusted value too.
        uint8_t storedWeight;
        // Extra bytes that an add does not take are expected to be 0, as in both places for Add2.
        uint8_t extra[2];
    };
    const Case cases[] = {
        {[](SlotTable16* t, const void* d, void* c, uint8_t w) { SlotTable16::Add(t, d, 0xff, w, c, 1); },
         SlotObjectKind::kFirst,
         0,
         1,
         {1, 0}},
        {[](SlotTable16* t, const void* d, void* c, uint8_t w) { SlotTable16::Add2(t, d, 0xff, w, c); },
         SlotObjectKind::kSecond,
         1,
         1,
         {0, 0}},
        {[](SlotTable16* t, const void* d, void* c, uint8_t w) { SlotTable16::Add3(t, d, 0xff, w, c, 1, 1); },
         SlotObjectKind::kThird,
         7,
         7,
         {1, 1}},
        {[](SlotTable16* t, const void* d, void* c, uint8_t w) { SlotTable16::Add4(t, d, 0xff, w, c, 1); },
         SlotObjectKind::kFourth,
         255,
         255,
         {1, 0}},
    };
    for (int32_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        // Set again before each add, because the add before it has cleared the flag and a stale 0
        // would prove nothing.
        table_.dirty = 1;
        c.add(&table_, &descriptor_, &context_, c.weight);
        const SlotTable16::Slot& slot = table_.slots[i];
        ASSERT_NE(slot.object, nullptr) << i;
        EXPECT_EQ(slot.object->kind, c.kind);
        EXPECT_EQ(slot.object->heapId, kHeap);
        EXPECT_EQ(slot.object->descriptor, &descriptor_);
        EXPECT_EQ(slot.object->context, &context_);
        EXPECT_EQ(slot.object->registration.registry, &registry_);
        EXPECT_EQ(slot.object->extra[0], c.extra[0]);
        EXPECT_EQ(slot.object->extra[1], c.extra[1]);
        EXPECT_EQ(slot.setting, 0xff);
        EXPECT_EQ(slot.weight, c.storedWeight);
        EXPECT_EQ(slot.weightCopy, c.storedWeight);
        EXPECT_EQ(table_.dirty, 0);
        ASSERT_EQ(registry_.objects.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(registry_.objects[i], slot.object);
    }
}

TEST_F(SlotTable16Test, DisabledTableChangesNothingAndTakesNoLock) {
    table_.enabled = 0;
    SlotTable16::Add(&table_, &descriptor_, 1, 1, &context_, 0);
    SlotTable16::Add3(&table_, &descriptor_, 1, 1, &context_, 0, 0);
    EXPECT_EQ(table_.slots[0].object, nullptr);
    // Still the 1 that Init left, since a disabled add returns before it touches the table.
    EXPECT_EQ(table_.dirty, 1);
    EXPECT_TRUE(registry_.objects.empty());
    EXPECT_EQ(table_.lock.LastLockSite().line(), 0u);
}

TEST_F(SlotTable16Test, SixteenAddsFillTheTableInOrderAndTheSeventeenthStops) {
    for (uint8_t i = 0; i < 16; ++i) SlotTable16::Add2(&table_, &descriptor_, i, 1, &context_);
    // Each add had its own setting, so setting i in slot i shows that the slots fill from the
    // lowest up.
    for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(table_.slots[i].setting, i);
    EXPECT_THROW(SlotTable16::Add2(&table_, &descriptor_, 16, 1, &context_), AssertionFailure);
    // The count stays at 16, so the refused add has registered nothing, and the lock is given up
    // again when the failed check throws.
    EXPECT_EQ(registry_.objects.size(), 16u);
    EXPECT_FALSE(table_.lock.IsHeldExclusiveByThisThread());
}

TEST_F(SlotTable16Test, FailedAllocationLeavesAFreeSlotAndRegistersNull) {
    heap_.failing = true;
    SlotTable16::Add(&table_, &descriptor_, 3, 0, &context_, 1);
    // The slot's bytes are written even though no object was made. Only a null object marks a slot
    // as free, so the next add takes slot 0 again and replaces setting 3 with 4.
    EXPECT_EQ(table_.slots[0].object, nullptr);
    EXPECT_EQ(table_.slots[0].setting, 3);
    ASSERT_EQ(registry_.objects.size(), 1u);
    // A failed allocation is registered all the same, so whoever walks the registry's list must
    // expect null entries.
    EXPECT_EQ(registry_.objects[0], nullptr);

    heap_.failing = false;
    SlotTable16::Add(&table_, &descriptor_, 4, 2, &context_, 1);
    ASSERT_NE(table_.slots[0].object, nullptr);  // the free slot is taken again
    EXPECT_EQ(table_.slots[0].setting, 4);
    EXPECT_EQ(table_.slots[1].object, nullptr);
}

TEST_F(SlotTable16Test, AddsFromSeveralThreadsFillDistinctSlots) {
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 4; ++t) {
        threads.emplace_back([this] {
            for (int32_t i = 0; i < 4; ++i) SlotTable16::Add4(&table_, &descriptor_, 1, 1, &context_, 0);
        });
    }
    // Joining first makes the slots' contents visible here, so they can be read without the lock.
    for (std::thread& thread : threads) thread.join();
    std::set<SlotObject*> objects;
    for (const SlotTable16::Slot& slot : table_.slots) objects.insert(slot.object);
    // The set drops duplicates, so sixteen members without null mean that the 4 x 4 adds each got
    // a slot of their own. Two threads picking the same free slot would have left another one
    // null.
    EXPECT_EQ(objects.size(), 16u);
    EXPECT_EQ(objects.count(nullptr), 0u);
}

}  // namespace
