/*
 * Runs the visibility and proximity queries against a small world built by hand: entities entered
 * in a real world manager's pool, a fixed main camera, and the shared registries for groups,
 * spheres, areas and links. The fixture publishes the manager as a service, because the pool
 * queries fetch it from there, and puts the shared state back after each test. Small subclasses of
 * slot containers, knowledge entries and characters let a test switch one condition at a time, so
 * that each refusal can be traced to its cause.
 */
#include <gtest/gtest.h>

#include <new>

#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "character/class/keyed_aim_point.h"
#include "character/class/visibility_queries.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/render/camera.h"
#include "engine/spatial/area_volume.h"
#include "engine/spatial/spatial_index.h"
#include "engine/world/entity_links.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "navigation/target_slots.h"
#include "world/entity_pool.h"
#include "world/tests/sensed_knowledge.h"
#include "world/world_entity_manager.h"

namespace {

// The registered typed kinds and the keyed-entry holder kind, built once.
ClassDescriptor g_typedKind{};
ClassDescriptor g_otherKind{};
ClassDescriptor g_holderKind{};
bool RegisterKinds() {
    // The static's initializer runs on the first call alone, so later tests reuse the registered
    // kinds. The descriptors are globals because the registry is given their addresses and
    // outlives any single test.
    static const bool done = [] {
        TypeRegistry::Register(&g_typedKind, nullptr, kTypedWorldObjectKinds[0], nullptr, 0, 0);
        TypeRegistry::Register(&g_otherKind, nullptr, 0x0bad0bad0bad, nullptr, 0, 0);
        // Unlike the two kinds above, this one names Character's type hash: the keyed-entry query
        // casts the holders it finds to Character before reading their slots.
        TypeRegistry::Register(&g_holderKind, nullptr, 0xf2b5f55becfd0df1, nullptr, 0, Character::kTypeHash);
        TypeRegistry::Build();
        return true;
    }();
    return done;
}

// A world manager with a pool the test fills, the main camera at the origin looking along +z.
class VisibilityQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterKinds());
        // Raw storage with 128-byte alignment; TearDown therefore runs the destructor by hand and
        // frees it with the same alignment.
        memory_ = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
        manager_ = WorldEntityManager::Construct(memory_);
        WorldEntityManager::Init(manager_);
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        // The camera is shared by the whole process, so its old value is kept for TearDown.
        saved_ = *Camera::Get(0);
        *Camera::Get(0) = Camera{1, Vec4{0, 0, 0, 1}, Vec4{0, 0, 1, 0}, 0.7071068f, 100.0f};
        // The counters run on across tests, and some tests compare them with exact numbers.
        ResetVisibilityQueryCounts();
        ResetRecentAimEntries();
    }
    void TearDown() override {
        *Camera::Get(0) = saved_;
        WorldGroups::ResetForTests();
        SpatialIndex::Clear(SpatialIndex::Get());
        AreaVolumes::Reset();
        EntityLinks::Reset();
        ResetRecentAimEntries();
        // The service entry goes first, so that a lookup can't return a manager that is being torn
        // down.
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldEntityManager::Release(manager_);
        manager_->~WorldEntityManager();
        ::operator delete (memory_, std::align_val_t{128});
    }
    // Places an entity and gives it a record in the manager's pool, which is what the pool queries
    // walk. The exclusive lock matches the shared one those queries take. A failed assertion here
    // leaves this helper, not the calling test.
    void Enter(WorldEntity* entity, const Vec4& at) {
        entity->transform.position = at;
        ScopedExclusiveLock hold(&manager_->worldLock);
        auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&manager_->entityPool));
        ASSERT_NE(record, nullptr);
        record->pending = 0;
        EntityHandle::FromEntity(&record->handle, entity);
        InteractionRecord::Init(&record->interaction);
    }

    ScopedAssertThrow assertThrow_;
    void* memory_ = nullptr;
    WorldEntityManager* manager_ = nullptr;
    Camera saved_{};
};

TEST_F(VisibilityQueryTest, VisibleEntitiesAreThoseWhoseSnapshotTheCameraSeesUpToTheCapacity) {
    WorldEntity ahead, aside, behind, bare;
    CharacterSnapshot snapshots[3];
    WorldEntity* withSnapshots[3] = {&ahead, &aside, &behind};
    // Two places in front of the camera and one behind it; aside is off the axis but still in
    // view.
    const Vec4 places[3] = {{0, 0, 10, 1}, {1, 0, 20, 1}, {0, 0, -10, 1}};
    for (int32_t i = 0; i < 3; ++i) {
        snapshots[i].transform.position = places[i];
        withSnapshots[i]->attachedState = &snapshots[i];
        Enter(withSnapshots[i], places[i]);
    }
    Enter(&bare, Vec4{0, 0, 5, 1});  // in view, but without a snapshot
    EntityHandle out[8];
    ASSERT_EQ(CollectVisibleEntities(out, 8), 2);
    // Results come in the order the pool is walked, not by distance.
    EXPECT_EQ(out[0].Resolve(), &ahead);
    EXPECT_EQ(out[1].Resolve(), &aside);
    EXPECT_EQ(CollectVisibleEntities(out, 1), 1) << "stops at the capacity";
    EXPECT_EQ(CollectVisibleEntities(nullptr, 8), 0);
    EXPECT_TRUE(IsEntitySnapshotVisible(ahead.GetHandle()));
    EXPECT_FALSE(IsEntitySnapshotVisible(behind.GetHandle()));
    EXPECT_FALSE(IsEntitySnapshotVisible(bare.GetHandle())) << "no snapshot: never visible";
    snapshots[0].valid = 0;
    EXPECT_FALSE(IsEntitySnapshotVisible(ahead.GetHandle())) << "an invalid snapshot counts as none";
    // Two collects count, with 2 and 1 entities, which makes 3. The call with a null buffer
    // returns before counting, and the single-entity checks don't count at all.
    const VisibilityQueryCounts counts = ReadVisibilityQueryCounts();
    EXPECT_EQ(counts.visibleCollects, 2u);
    EXPECT_EQ(counts.visibleEntities, 3u);
}

TEST_F(VisibilityQueryTest, TheNearestTypedObjectStartsFromTheSquareOfTheLimitAndKeepsToTheNavigationArea) {
    Character c;
    Transform::InitIdentity(&c.transform);
    WorldEntity near, equal, far, untyped;
    for (WorldEntity* e : {&near, &equal, &far}) e->typeRecord = TypeRegistry::RecordOf(&g_typedKind);
    untyped.typeRecord = TypeRegistry::RecordOf(&g_otherKind);
    // The closest of the four at distance 1, so it would win if the kind were not checked.
    untyped.transform.position = Vec4{0, 0, 1, 1};
    far.transform.position = Vec4{0, 0, 5, 1};
    near.transform.position = Vec4{3, 0, 0, 1};
    equal.transform.position = Vec4{0, 0, 3, 1};
    // The join order matters: near comes before equal, both 3 away, and the search replaces its
    // result only for a strictly smaller distance.
    for (WorldEntity* e : {&untyped, &far, &near, &equal}) WorldGroups::Join(WorldGroup::TypedObjects, e);

    EXPECT_EQ(FindNearestTypedWorldObject(&c, Vec4{2, 0, 0, 0}, false, 0), &near)
        << "a limit of 2 starts at 4, past the object 3 away; equal distances keep the earlier";
    // The 9s in y and z have no effect, since only x is read as the limit.
    EXPECT_EQ(FindNearestTypedWorldObject(&c, Vec4{1.5f, 9, 9, 0}, false, 0), nullptr) << "2.25 is below 3";
    // The reach is the radius 1 plus a tolerance of 0.5. The object equal lies 2 from this origin
    // and is left out although it is nearer to the character; far stands on the origin itself.
    c.navigationQuery.origin = Vec4{0, 0, 5, 1};
    c.navigationQuery.radius = 1.0f;
    EXPECT_EQ(FindNearestTypedWorldObject(&c, Vec4{3, 0, 0, 0}, false, 0), &far)
        << "only its area is accepted";
}

TEST_F(VisibilityQueryTest, TheKeyListTakesEveryTypedObjectWithoutAListAndTheLinkedKeyWithOne) {
    WorldEntity item, other;
    item.typeRecord = TypeRegistry::RecordOf(&g_typedKind);
    other.typeRecord = TypeRegistry::RecordOf(&g_otherKind);
    const uint64_t list[2] = {0x11, 0x22};
    EXPECT_FALSE(IsTypedObjectInKeyList(nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(IsTypedObjectInKeyList(nullptr, &other, nullptr, 0)) << "not a typed kind";
    EXPECT_TRUE(IsTypedObjectInKeyList(nullptr, &item, nullptr, 0)) << "no list";
    // Without the tag the linked key stays 0, and 0 is not in the list.
    EXPECT_FALSE(IsTypedObjectInKeyList(nullptr, &item, list, 2)) << "its key is 0";
    EntityLinks::SetDefinitionKey(&item, 0x22);
    EXPECT_FALSE(IsTypedObjectInKeyList(nullptr, &item, list, 2)) << "untagged: no key";
    Entity::AddTag(&item, 0x9f6eeb8259b5ee25);
    EXPECT_TRUE(IsTypedObjectInKeyList(nullptr, &item, list, 2));
    // The key 0x22 is the second entry, so a count of 1 ends the search before it.
    EXPECT_FALSE(IsTypedObjectInKeyList(nullptr, &item, list, 1)) << "only the first count keys";
    // Starts at 7 to show that the output is overwritten with 0 when the object has no key.
    uint64_t key = 7;
    EXPECT_EQ(*GetLinkedKey(&key, &other), 0u);
}

TEST_F(VisibilityQueryTest, TheViewRayPassesThroughASphereAheadOnlyAndAPointQueryFindsAnArea) {
    struct Case {
        const char* what;
        Vec4 at;
        bool under;
    } cases[] = {
        {"on the axis", {0, 0, 10, 1}, true},
        {"within the radius of it", {0.4f, 0, 10, 1}, true},
        {"beyond the radius", {0.6f, 0, 10, 1}, false},
        {"behind", {0, 0, -10, 1}, false},
    };
    for (const Case& c : cases) {
        WorldEntity e;
        // With the view along +z the distance from the ray is just the x offset: 0.4 squared is
        // 0.16, below the 0.25 of a 0.5 radius, while 0.6 squared is 0.36.
        e.transform.position = c.at;
        SpatialIndex::Add(SpatialIndex::Get(), &e, 0.5f);
        EXPECT_EQ(IsEntityUnderViewRay(&e), c.under) << c.what;
        // Taken out before e goes out of scope at the end of the pass.
        SpatialIndex::Remove(SpatialIndex::Get(), &e);
    }
    WorldEntity e;
    e.transform.position = Vec4{1, 1, 1, 1};
    // Asked before and after the area is added, so the area alone accounts for the hit.
    EXPECT_FALSE(HasPointQueryHit(&e));
    ASSERT_TRUE(AreaVolumes::Add(5, Vec4{0, 0, 0, 0}, Vec4{2, 2, 2, 0}));
    EXPECT_TRUE(HasPointQueryHit(&e));
}

// A slot container whose holders the test sets directly. A slot left with its default handle
// counts as free.
class TwoSlots : public SlotContainer {
public:
    bool IsSlotFree(int32_t slot) const override { return !holders[slot].IsValid(); }
    EntityHandle GetSlotHolder(int32_t slot) const override { return holders[slot]; }
    EntityHandle holders[2];
};

TEST_F(VisibilityQueryTest, ASlotIsOursWhenFreeOrHeldByUsAndOtherwiseNamesItsHolder) {
    WorldEntity us, them;
    TwoSlots slots;
    slots.holders[1] = them.GetHandle();
    EntityHandle holder;
    // Slot 0 has no holder, so the answer is yes whoever asks.
    EXPECT_TRUE(CheckSlotOwner(&slots, 0, us.GetHandle(), &holder));
    EXPECT_FALSE(CheckSlotOwner(&slots, 1, us.GetHandle(), &holder));
    EXPECT_EQ(holder.Resolve(), &them);
    EXPECT_TRUE(CheckSlotOwner(&slots, 1, them.GetHandle(), &holder));
}

// Entry source for a target slot: writes one entry per entity, up to three or the capacity if that
// is smaller, and returns the number written. The argument must point to at least three entities.
int32_t ThreeEntries(TargetEntry* out, int32_t capacity, void* argument) {
    auto* entities = static_cast<WorldEntity*>(argument);
    int32_t n = 0;
    for (; n < 3 && n < capacity; ++n) {
        out[n] = TargetEntry{};
        out[n].flags = TargetEntry::kEntity;
        TargetEntry::SetHandle(&out[n], entities[n].GetHandle());
    }
    return n;
}

TEST_F(VisibilityQueryTest, KeyedEntriesNearAPointAreThoseNotChosenLatelyThatStandOnScreen) {
    Character holder;
    holder.typeRecord = TypeRegistry::RecordOf(&g_holderKind);
    holder.transform.position = Vec4{0, 0, 10, 1};
    SpatialIndex::Add(SpatialIndex::Get(), &holder, 1.0f);
    WorldEntity entries[3];
    entries[0].transform.position = Vec4{0, 0, 12, 1};   // on screen
    entries[1].transform.position = Vec4{0, 0, -12, 1};  // behind the camera
    entries[2].transform.position = Vec4{1, 0, 12, 1};   // on screen, chosen lately below
    TargetSlots slots{};
    TargetSlots::Reset(&slots);
    ASSERT_GE(TargetSlots::Add(&slots, kKeyedAimKey, 3, 0, &ThreeEntries, entries), 0);
    holder.targetSlots = &slots;
    // Marks the third entry as chosen lately. It stands on screen, so being recent is the one
    // reason to leave it out.
    AppendRecentAimEntry(TargetSlots::GetEntry(&slots, 2));

    TargetEntry out[4];
    ASSERT_EQ(CollectVisibleKeyedEntries(Vec4{0, 0, 10, 1}, out, 4), 1);
    EXPECT_EQ(TargetEntry::GetHandle(&out[0]).Resolve(), &entries[0]);
    // The holder is 80 units from this point, well past the 30-unit search radius.
    EXPECT_EQ(CollectVisibleKeyedEntries(Vec4{0, 0, 90, 1}, out, 4), 0) << "no holder near that point";
    // Detached before the slots are reset, and the holder leaves the index before it goes out of
    // scope.
    holder.targetSlots = nullptr;
    TargetSlots::Reset(&slots);
    SpatialIndex::Remove(SpatialIndex::Get(), &holder);
}

// A knowledge entry whose active state the test can flip while its subject stays the same.
class ActiveEntry : public SensedEntry {
public:
    bool StateTestC() const override { return active; }
    bool active = true;
};

// A character whose action gate the test can close; a gated character is passed over by the
// tracked-entity query.
class GatedCharacter : public Character {
public:
    bool ActionGate() const override { return gated; }
    bool gated = false;
};

TEST_F(VisibilityQueryTest, ATrackedEntityIsNearWhenTheCharacterKnowsItAndItsRecordLiesWithinTheLimit) {
    // The tracked entity's own secondary record places it one unit from the point.
    GatedCharacter tracked;
    // The tracked type is a character class of the game's own.
    tracked.typeRecord = TypeRegistry::RecordOf(TypeRegistry::Find(0x9ac5fba6ad7337b9));
    auto* trackedKnowledge = new ListedKnowledge;
    PlaceRecord place(Vec4{1, 0, 0, 1});
    trackedKnowledge->secondary = &place;
    tracked.knowledge = trackedKnowledge;
    // The entity itself stands 20 units away, so a match within a limit of 2 shows that the place
    // comes from its record.
    Enter(&tracked, Vec4{20, 0, 0, 1});
    Character c;
    auto* knowledge = new ListedKnowledge;
    ActiveEntry entry;
    entry.subject = tracked.GetHandle();
    knowledge->head = &entry;
    c.knowledge = knowledge;

    EXPECT_TRUE(Character::IsTrackedTaggedEntityNearPoint(&c, Vec4{}, 2.0f)) << "1 squared is below 2";
    EXPECT_FALSE(Character::IsTrackedTaggedEntityNearPoint(&c, Vec4{}, 0.5f)) << "the limit is squared";
    entry.active = false;
    EXPECT_FALSE(Character::IsTrackedTaggedEntityNearPoint(&c, Vec4{}, 2.0f)) << "its entry is not active";
    entry.active = true;
    tracked.gated = true;
    EXPECT_FALSE(Character::IsTrackedTaggedEntityNearPoint(&c, Vec4{}, 2.0f)) << "gated";
    tracked.gated = false;
    // Still a Character object in C++, but its type record now names another class, and the query
    // goes by the record.
    tracked.typeRecord = TypeRegistry::RecordOf(&g_holderKind);
    EXPECT_FALSE(Character::IsTrackedTaggedEntityNearPoint(&c, Vec4{}, 2.0f)) << "not of the tracked type";
    Character unknowing;
    EXPECT_FALSE(Character::IsTrackedTaggedEntityNearPoint(&unknowing, Vec4{}, 100.0f)) << "no knowledge";
    const VisibilityQueryCounts counts = ReadVisibilityQueryCounts();
    // Six calls were made above and only the first one succeeded; the call without knowledge is
    // counted as asked too.
    EXPECT_EQ(counts.trackedAsked, 6u);
    EXPECT_EQ(counts.trackedFound, 1u);
    // Locals are destroyed in reverse order, so entry goes before c and place before tracked.
    // Unlinking them here keeps the knowledge objects from pointing at destroyed locals.
    knowledge->head = nullptr;
    trackedKnowledge->secondary = nullptr;
}

}  // namespace
