/*
 * Checks the list of keyed objects an entity carries: filling it to capacity, replacing a record,
 * failing to allocate it, and moving the entity in memory. Assertions are made to throw, so a
 * refused attach has to report itself by returning null; one that asserted would fail the test.
 */
#include "engine/world/attached_objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/world/entity.h"

namespace {

TEST(AttachedObjects, AKeyHoldsOneRecordAndAFullEntityRefusesANewKeyButStillReplaces) {
    ScopedAssertThrow assertThrow;
    WorldEntity entity;
    // One object more than the list holds, so the refused attach has a real address too.
    int objects[AttachedObjectList::kCapacity + 1] = {};
    EXPECT_EQ(FindAttachedObject(&entity, 1), nullptr);
    EXPECT_EQ(CountAttachedObjects(&entity), 0);

    // Key i + 1 gets objects[i], which is why key 4 is expected to hold objects[3] further down.
    for (int32_t i = 0; i < AttachedObjectList::kCapacity; ++i)
        ASSERT_NE(entity.AttachObject(AttachRecord{uint64_t(i + 1), &objects[i], 0}), nullptr) << i;
    EXPECT_EQ(entity.AttachObject(AttachRecord{99, &objects[AttachedObjectList::kCapacity], 0}), nullptr);
    EXPECT_EQ(FindAttachedObject(&entity, 99), nullptr);

    const AttachRecord* replaced = entity.AttachObject(AttachRecord{3, &objects[0], 1});
    ASSERT_EQ(replaced, FindAttachedObject(&entity, 3)) << "a known key is replaced even when full";
    EXPECT_EQ(replaced->object, &objects[0]);
    EXPECT_EQ(replaced->replicated, 1);
    EXPECT_EQ(CountAttachedObjects(&entity), AttachedObjectList::kCapacity);
    // A neighbouring key shows that the replacement touched no other record.
    EXPECT_EQ(FindAttachedObject(&entity, 4)->object, &objects[3]);
    EXPECT_EQ(FindAttachedObject(nullptr, 3), nullptr);
}

// A heap with no memory left: the entity's list cannot be made.
class EmptyHeap : public Allocator {
public:
    void* Alloc(size_t /*size*/, size_t /*alignment*/) override { return nullptr; }
    void Free(void* /*block*/, size_t /*size*/, size_t /*alignment*/) override {}
};

TEST(AttachedObjects, WithoutMemoryForItsListAnEntityAttachesNothingAndCanAttachLater) {
    ScopedAssertThrow assertThrow;
    WorldEntity entity;
    int object = 0;
    EmptyHeap empty;
    // The list is made at the first attach and not with the entity, so the empty heap needs to be
    // on top only around that call.
    HeapScope::Push(&empty);
    const AttachRecord* refused = entity.AttachObject(AttachRecord{1, &object, 0});
    HeapScope::Pop();
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(CountAttachedObjects(&entity), 0);
    // The failed attempt must leave nothing behind that stops the list from being made now, from
    // the usual heap.
    ASSERT_NE(entity.AttachObject(AttachRecord{1, &object, 0}), nullptr);
    EXPECT_EQ(CountAttachedObjects(&entity), 1);
}

// An entity moved in memory keeps its attached objects; those that lay inside the moved block
// move with it, the others stay where they are.
TEST(AttachedObjects, ARelocatedEntityRebasesOnlyObjectsInsideTheMovedBlock) {
    ScopedAssertThrow assertThrow;
    struct Owning : WorldEntity {
        int inside = 0;
    };
    // Raw storage, so that the bytes can be copied and exactly one destructor run by hand.
    alignas(32) unsigned char from[sizeof(Owning)];
    alignas(32) unsigned char to[sizeof(Owning)];
    auto* entity = new (from) Owning();
    int outside = 0;
    entity->AttachObject(AttachRecord{1, &entity->inside, 0});
    entity->AttachObject(AttachRecord{2, &outside, 0});

    std::memcpy(static_cast<void*>(to), static_cast<void*>(from), sizeof(Owning));
    auto* moved = reinterpret_cast<Owning*>(to);
    // Takes the distance moved and the bounds of the old block; a pointer between those bounds is
    // shifted by the distance, and others are left alone.
    moved->Relocate(to - from, from, from + sizeof(Owning));
    EXPECT_EQ(FindAttachedObject(moved, 1)->object, &moved->inside);
    EXPECT_EQ(FindAttachedObject(moved, 2)->object, &outside);
    moved->~Owning();  // the copy owns the list and the slot now
}

}  // namespace
