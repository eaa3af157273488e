/*
 * Exercises the casts from an entity, or a handle to one, to its attached state, along with the
 * small handle and lock helpers. Two classes are registered at namespace scope, one under the
 * snapshot class and one with no parent, and the test objects take on those classes by setting
 * their type record. The handle tests own their entity through a pointer so that they can destroy
 * it midway and ask again with the same handle, which must then give null, false or zero.
 */
#include "world/attached_state.h"

#include <gtest/gtest.h>

#include <memory>

#include "character/class/character_snapshot.h"
#include "engine/core/name_hash.h"

namespace {

ClassDescriptor* RegisterTestClass(ClassDescriptor* descriptor, const char* name, uint64_t parentHash) {
    TypeRegistry::Register(descriptor, nullptr, HashName64(name), nullptr, 0, parentHash);
    return descriptor;
}

ClassDescriptor gChildSnapshotClass{};
ClassDescriptor gUnrelatedClass{};
// Initializing this pointer is what registers the class. The parent hash alone links it to the
// snapshot class in the registry; the C++ inheritance below plays no part in that.
ClassDescriptor* const kChildSnapshot =
    RegisterTestClass(&gChildSnapshotClass, "AttachedStateTestChildSnapshot", CharacterSnapshot::kTypeHash);
ClassDescriptor* const kUnrelated = RegisterTestClass(&gUnrelatedClass, "AttachedStateTestUnrelated", 0);

// An attached object of a registered class, valid or not.
class UnrelatedState : public AttachedState {
public:
    UnrelatedState() { typeRecord = TypeRegistry::RecordOf(kUnrelated); }
};

class ChildSnapshot : public CharacterSnapshot {
public:
    explicit ChildSnapshot(bool valid) : valid_(valid) {
        // The base constructor has already run, so this assignment decides which class the casts
        // see.
        typeRecord = TypeRegistry::RecordOf(kChildSnapshot);
    }
    bool IsValid() const override { return valid_; }

private:
    bool valid_;
};

TEST(AttachedStateCasts, SnapshotCastTestsPresenceValidityAndClass) {
    WorldEntity entity;
    EXPECT_EQ(GetAttachedSnapshot(static_cast<const WorldEntity*>(nullptr)), nullptr);
    EXPECT_EQ(GetAttachedSnapshot(&entity), nullptr);  // nothing attached

    CharacterSnapshot snapshot;
    entity.attachedState = &snapshot;
    EXPECT_EQ(GetAttachedSnapshot(&entity), &snapshot);
    EXPECT_EQ(GetAttachedStateB(&entity), nullptr);

    ChildSnapshot child(true);
    entity.attachedState = &child;
    EXPECT_EQ(GetAttachedSnapshot(&entity), &child);  // derived class passes

    UnrelatedState unrelated;
    entity.attachedState = &unrelated;
    EXPECT_EQ(GetAttachedSnapshot(&entity), nullptr);  // valid but foreign

    // This has the class that passed above, so the null result can come only from its validity.
    ChildSnapshot invalidChild(false);
    entity.attachedState = &invalidChild;
    EXPECT_EQ(GetAttachedSnapshot(&entity), nullptr);

    AttachedStateB b;
    entity.attachedState = &b;
    EXPECT_EQ(GetAttachedStateB(&entity), &b);
    EXPECT_EQ(GetAttachedSnapshot(&entity), nullptr);
    // The entity is declared first and so destroyed last; clearing the pointer keeps it from
    // outliving the states with a dangling attachment.
    entity.attachedState = nullptr;
}

TEST(AttachedStateCasts, HandleCastsGiveNullForEmptyAndStaleHandles) {
    CharacterSnapshot snapshot;
    AttachedStateB b;
    auto entity = std::make_unique<WorldEntity>();
    entity->attachedState = &snapshot;
    entity->scriptId = 0x1234567890ull;
    const EntityHandle live = entity->GetHandle();
    // Both variants keep the live slot and change just the id, so a lookup that trusted the slot
    // alone would wrongly find the entity.
    const EntityHandle newerId{live.slot, live.id + 1};
    const EntityHandle noId{live.slot, 0};

    EXPECT_EQ(GetAttachedSnapshot(live), &snapshot);
    EXPECT_EQ(GetAttachedStateB(live), nullptr);
    for (const EntityHandle& h : {EntityHandle{}, newerId, noId}) {
        EXPECT_EQ(GetAttachedSnapshot(h), nullptr);
        EXPECT_EQ(GetAttachedStateB(h), nullptr);
    }
    // The handle names the entity, not its state, so a swapped attachment shows through the same
    // handle.
    entity->attachedState = &b;
    EXPECT_EQ(GetAttachedStateB(live), &b);

    entity.reset();  // the slot no longer holds an entity
    EXPECT_EQ(GetAttachedSnapshot(live), nullptr);
    EXPECT_EQ(GetAttachedStateB(live), nullptr);
}

TEST(HandleUtilities, KindOfAndSecondIdFollowTheResolvedEntity) {
    auto entity = std::make_unique<WorldEntity>();
    entity->typeRecord = TypeRegistry::RecordOf(kChildSnapshot);
    entity->scriptId = 77;
    const EntityHandle live = entity->GetHandle();

    EXPECT_TRUE(IsKindOf(live, TypeRegistry::RecordOf(kChildSnapshot)));
    EXPECT_TRUE(IsKindOf(live, CharacterSnapshot::StaticType()));  // its base
    EXPECT_FALSE(IsKindOf(live, TypeRegistry::RecordOf(kUnrelated)));
    EXPECT_FALSE(IsKindOf(live, nullptr));

    uint64_t id = 5;
    EXPECT_EQ(*GetSecondId(live, &id), 77u);
    EXPECT_EQ(*GetSecondId(EntityHandle{}, &id), 0u);
    entity.reset();
    EXPECT_FALSE(IsKindOf(live, TypeRegistry::RecordOf(kChildSnapshot)));
    // The call before left 0 here, so a fresh non-zero value is needed to prove that the stale
    // handle writes its zero.
    id = 5;
    EXPECT_EQ(*GetSecondId(live, &id), 0u);
}

TEST(HandleUtilities, SmallValueOperations) {
    // The slot address is made up: copying and comparing may use it as a value, but nothing here
    // may resolve it.
    const EntityHandle source{reinterpret_cast<HandleSlot*>(0x40), 9};
    EntityHandle destination{};
    EXPECT_EQ(CopyHandle(&source, &destination), &destination);
    EXPECT_EQ(destination, source);

    uint64_t word = ~0ull;
    EXPECT_EQ(*ClearWord(&word), 0u);
    int32_t index = 3;
    EXPECT_EQ(*IndexNone(&index), -1);
    ScaleRecord record{9, 9, 9.0f};
    ScaleRecord::Init(&record);
    EXPECT_EQ(record.word, 0u);
    EXPECT_EQ(record.value, 0u);
    EXPECT_EQ(record.scale, 1.0f);
    EXPECT_EQ(PassThrough(41), 41);
}

TEST(HandleUtilities, LockGuardGivesItsSharedHoldBackOnce) {
    RwLock lock;
    // The guard takes no hold of its own and adopts one taken by hand. With two held, the first
    // release goes from 2 to 1, and a second that wrongly unlocked would show as 0.
    lock.LockShared();
    lock.LockShared();
    ScopedLockGuard guard{&lock, __FILE__, __func__, __LINE__};
    ScopedLockGuard::Release(&guard);
    EXPECT_EQ(lock.SharedDepthOfThisThread(), 1);
    ScopedLockGuard::Release(&guard);  // nothing more is given back
    EXPECT_EQ(lock.SharedDepthOfThisThread(), 1);
    lock.UnlockShared();

    ScopedLockGuard empty{nullptr, nullptr, nullptr, 0};
    ScopedLockGuard::Release(&empty);
}

}  // namespace
