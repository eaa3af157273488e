/*
 * Exercises the role slots and keyed values of an event context, the clean-up pass that settles
 * roles before a raise, and the remapping of a value container around another role. The static
 * calls take the context as their first argument, and the checks read its slot arrays and count
 * directly or through the fixture's helpers, where an empty role reads as 0. Entities come from
 * the fixture's Make, which is given an x position and the script id that the checks later look
 * for. Player, group and team relations live outside the contexts, so the fixture clears them
 * around the tests. Value containers are counted, and each one obtained here has to be released.
 */
#include "events/event_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/actors/actor_entity.h"
#include "engine/core/assert.h"
#include "engine/world/entity_queries.h"
#include "engine/world/world.h"
#include "events/event_service.h"
#include "events/response_rules.h"
#include "events/tests/event_context_fixture.h"

namespace {

// An actor whose inactivity the test sets.
class TestActor : public ActorEntity {
public:
    bool IsInactive() const override { return inactive; }
    bool inactive = false;
};

class EventContextTest : public EventContextFixture<TestActor> {
protected:
    void SetUp() override {
        TypeRegistry::Build();
        ResetWorldState();
        PlayerGroup::ResetForTests();
    }
    // The role-resolving test sets a player character, group members and a hostile team pair, none
    // of which belongs to a context. Left in place, they could add player roles to contexts
    // resolved by a later test.
    void TearDown() override {
        SetPlayerCharacter(nullptr);
        PlayerGroup::ResetForTests();
        TeamRelations::Reset(TeamRelations::GetTable());
    }
};

TEST_F(EventContextTest, RoleSlotsTakeLiveEntitiesUpToSeven) {
    TestActor* a = Make(0, 11);
    auto gone = std::make_unique<TestActor>();
    // The handle is taken while the actor lives and the actor is then destroyed, so the handle
    // outlives what it named. Setting it must fail without using up a slot.
    const EntityHandle stale = gone->GetHandle();
    gone.reset();

    EventContext context;
    EXPECT_FALSE(EventContext::SetRoleEntity(&context, 0, stale));
    EXPECT_EQ(context.roleCount, 0u);
    EXPECT_FALSE(EventContext::HasRole(&context, 0));
    // One entity may fill several roles: the same handle goes into all seven, which brings the
    // count to its limit.
    for (int32_t role = 0; role < kEventRoleCount; ++role)
        EXPECT_TRUE(EventContext::SetRoleEntity(&context, role, a->GetHandle()));
    EXPECT_FALSE(EventContext::SetRoleEntity(&context, 0, a->GetHandle()));  // no eighth slot
    EXPECT_EQ(context.roleCount, 7u);
    EventContext other;
    // These are the two values just outside the valid range 0 to 6. Each must be refused on
    // setting, reading and removing, and must leave both counts as they were.
    for (int32_t role : {-1, kEventRoleCount}) {
        EXPECT_FALSE(EventContext::SetRoleEntity(&other, role, a->GetHandle())) << role;
        // Seeded with a non-zero value so that a result left unwritten could not pass for the
        // expected 0.
        uint64_t id = 5;
        EXPECT_EQ(*EventContext::GetRoleEntityId(&context, &id, role), 0u) << role;
        EXPECT_EQ(EventContext::RemoveRole(&context, role), 0u) << role;
    }
    EXPECT_EQ(other.roleCount, 0u);
    EXPECT_EQ(context.roleCount, 7u);
    // The context is constructed inside this local block, so it needs the block's size and
    // alignment and is ended by an explicit destructor call instead of a delete.
    alignas(EventContext) unsigned char block[sizeof(EventContext)];
    EventContext* withRole0 = EventContext::ConstructWithRole0(block, a->GetHandle(), 0x4);
    EXPECT_EQ(RoleIds(withRole0), (std::vector<uint64_t>{11, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(withRole0->flags, 0x4);
    withRole0->~EventContext();
    EXPECT_TRUE(EventContext::HasFixedRoleKey(&context));
    EXPECT_TRUE(EventContext::HasSecondaryKey(&context));
}

TEST_F(EventContextTest, RoleKeysAreTheTablesSevenAndOnlyRoleZeroIsPrimary) {
    struct Case {
        uint64_t key;
        bool role;
        bool nonPrimary;
    };
    // Roles 0, 1 and 6 cover the primary key and both ends of the non-primary range. 0x1234 is not
    // in the table, so it must fail both questions; a key that is merely not primary is not yet a
    // role key.
    for (const Case& c :
         {Case{kEventRoleKeys[0], true, false}, Case{kEventRoleKeys[1], true, true},
          Case{kEventRoleKeys[kEventRoleCount - 1], true, true}, Case{0x1234, false, false}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(EventContext::IsRoleKey(c.key), c.role);
        EXPECT_EQ(EventContext::IsNonPrimaryRoleKey(c.key), c.nonPrimary);
    }
}

TEST_F(EventContextTest, RemoveRoleMovesTheLastSlotIntoTheGap) {
    TestActor* a = Make(0, 1);
    TestActor* b = Make(0, 2);
    TestActor* c = Make(0, 3);
    EventContext context;
    EventContext::SetRoleEntity(&context, 0, a->GetHandle());
    EventContext::SetRoleEntity(&context, 1, b->GetHandle());
    EventContext::SetRoleEntity(&context, 2, c->GetHandle());
    // Slots hold ids 1, 2, 3. Removing role 0 returns its id, 1, and copies the last slot over the
    // first, which leaves 3, 2 and a cleared third key. Slot order therefore does not follow role
    // order after a removal, and code must look a role up by its key, not by its index.
    EXPECT_EQ(EventContext::RemoveRole(&context, 0), 1u);
    ASSERT_EQ(context.roleCount, 2u);
    EXPECT_EQ(context.roleIds[0], 3u);
    EXPECT_EQ(context.roleKeys[2], 0u);
    EXPECT_EQ(EventContext::RemoveRole(&context, 5), kEventRoleKeys[5]);  // no slot: its key
    EXPECT_EQ(context.roleCount, 2u);
}

TEST_F(EventContextTest, SortByDistanceOrdersTwoEntriesToo) {
    // The farther entity comes first, at distance 5 against 1, so a sort that skips very short
    // lists would leave the ids as 1, 2 and fail.
    WorldEntity* pair[2] = {Make(5, 1), Make(1, 2)};
    SortByDistance(pair, 2, Vec4{0, 0, 0, 1});
    EXPECT_EQ(pair[0]->scriptId, 2u);
    EXPECT_EQ(pair[1]->scriptId, 1u);
}

TEST_F(EventContextTest, SortByDistanceOrdersLongListsNearestFirst) {
    std::vector<WorldEntity*> entities;
    const float xs[] = {9, -3, 7, 1, -8, 4, 0.5f, -2, 6, 5, -7, 3};
    for (float x : xs) entities.push_back(Make(x, 1));
    // The offset of 0.25 separates the mirrored positions: 3 and -3 lie 2.75 and 3.25 away, 7 and
    // -7 lie 6.75 and 7.25 away. With no ties, just one order is right.
    const Vec4 reference{0.25f, 0, 0, 1};
    SortByDistance(entities.data(), static_cast<int32_t>(entities.size()), reference);
    EXPECT_TRUE(
        std::is_sorted(entities.begin(), entities.end(), [&](const WorldEntity* a, const WorldEntity* b) {
            return DistanceSquared3(a->transform.position, reference) <
                   DistanceSquared3(b->transform.position, reference);
        }));
}

TEST_F(EventContextTest, ResolveRolesSwapsDropsAndAddsTheHostilePlayersGroup) {
    TestActor* first = Make(0, 1);
    TestActor* second = Make(0, 2);
    TestActor* player = Make(0, 40);
    TestActor* member = Make(0, 50);
    first->team = 3;
    second->team = 4;
    player->team = 9;
    SetPlayerCharacter(player);
    // Hostile to the second only: after the swap it is the primary the player is tested against.
    TeamRelations::SetHostile(TeamRelations::GetTable(), 9, 4, true);
    // The empty first handle shows that members keep their place: they map to roles 5 and 6 by
    // index, so role 5 stays empty and the member lands in role 6 instead of moving up.
    const EntityHandle members[2] = {EntityHandle{}, member->GetHandle()};
    PlayerGroup::SetMembers(player, members, 2);

    EventContext swapped;
    swapped.flags = EventContext::kSwapPrimaryAndSecond;
    EventContext::SetRoleEntity(&swapped, 0, first->GetHandle());
    EventContext::SetRoleEntity(&swapped, 1, second->GetHandle());
    // Starting from ids 1 and 2, the swap makes 2 the primary. Its team 4 is hostile to the
    // player's team 9, so the player, id 40, enters role 4 and the group follows. Tested before
    // the swap, the primary would be on team 3 and no player would be added.
    EventContext::ResolveRoles(&swapped);
    EXPECT_EQ(RoleIds(&swapped), (std::vector<uint64_t>{2, 1, 0, 0, 40, 0, 50}));

    EventContext alone;
    alone.flags = EventContext::kSwapPrimaryAndSecond;
    EventContext::SetRoleEntity(&alone, 0, first->GetHandle());
    // With the swap flag set and no second entity there is nothing to put in role 0, so the
    // context ends with no roles instead of keeping its old primary.
    EventContext::ResolveRoles(&alone);
    EXPECT_EQ(alone.roleCount, 0u);

    EventContext same;
    EventContext::SetRoleEntity(&same, 0, first->GetHandle());
    EventContext::SetRoleEntity(&same, 1, first->GetHandle());
    // An entity cannot be its own second: the duplicate in role 1 is dropped and the primary
    // stays. Team 3 is not hostile to the player, so the player roles stay empty too.
    EventContext::ResolveRoles(&same);
    EXPECT_EQ(RoleIds(&same), (std::vector<uint64_t>{1, 0, 0, 0, 0, 0, 0}));

    // The same inactive actor is resolved twice. Without a flag the primary is dropped;
    // kKeepInactivePrimary is what lets it stay.
    first->inactive = true;
    EventContext inactive;
    EventContext::SetRoleEntity(&inactive, 0, first->GetHandle());
    EventContext::ResolveRoles(&inactive);
    EXPECT_EQ(inactive.roleCount, 0u);
    EventContext kept;
    kept.flags = EventContext::kKeepInactivePrimary;
    EventContext::SetRoleEntity(&kept, 0, first->GetHandle());
    EventContext::ResolveRoles(&kept);
    EXPECT_EQ(kept.roleCount, 1u);
}

// Re-centring on role r swaps the ids of roles 0 and r; every other role keeps its entity.
TEST_F(EventContextTest, RemapRoleValuesSwapsOnlyRoleZeroAndTheRole) {
    LockedKeyVector* values = ResponseRules::MakeEmptyValues(ResponseRules::GetStore(), kEventRoleCount);
    for (int32_t j = 0; j < kEventRoleCount; ++j) {
        SortedKeyInsertResult result;
        const TypedValue id = TypedValue::MakeKey(100 + j);
        LockedKeyVector::Insert(values, &result, &kEventRoleKeys[j], &id);
    }
    for (int32_t r = 1; r < kEventRoleCount; ++r) {
        SCOPED_TRACE(r);
        // Each pass starts from the same source container, which the remap must leave unchanged,
        // or later passes would see ids that were already swapped.
        LockedKeyVector* recentred = EventService::RemapRoleValues(nullptr, kEventRoleKeys[r], values);
        for (int32_t j = 0; j < kEventRoleCount; ++j) {
            // For r = 2 the ids read 102, 101, 100, 103 and so on: role 0 takes 102, role 2 takes
            // 100, and the rest keep 100 + j.
            const uint64_t expected = j == 0 ? 100 + r : j == r ? 100 : 100 + j;
            EXPECT_EQ(ResponseRules::FindValue(recentred, kEventRoleKeys[j]).GetKey(), expected) << j;
        }
        ResponseRules::ReleaseValues(recentred);
    }
    ResponseRules::ReleaseValues(values);
}

TEST_F(EventContextTest, RemapRoleValuesRecentresOnTheRole) {
    LockedKeyVector* values = ResponseRules::MakeEmptyValues(ResponseRules::GetStore(), 3);
    const uint64_t other = 0x1234;
    for (const auto& [key, id] :
         {std::pair{kEventRoleKeys[0], 1ull}, std::pair{kEventRoleKeys[2], 3ull}, std::pair{other, 9ull}}) {
        SortedKeyInsertResult result;
        const TypedValue value = TypedValue::MakeKey(id);
        LockedKeyVector::Insert(values, &result, &key, &value);
    }
    // Role 0's own key and a key that is no role leave nothing to swap, so the caller gets the
    // same pointer back. These two calls add nothing to release, which the final count of live
    // containers confirms.
    EXPECT_EQ(EventService::RemapRoleValues(nullptr, kEventRoleKeys[0], values), values);
    EXPECT_EQ(EventService::RemapRoleValues(nullptr, other, values), values);
    // Role 2 becomes the centre: ids 1 and 3 trade places, while 9, stored under a key that is no
    // role, is carried over unchanged. The result is a new container with its own release.
    LockedKeyVector* recentred = EventService::RemapRoleValues(nullptr, kEventRoleKeys[2], values);
    ASSERT_NE(recentred, values);
    const auto read = [&](uint64_t key) { return ResponseRules::FindValue(recentred, key).GetKey(); };
    EXPECT_EQ(read(kEventRoleKeys[0]), 3u);
    EXPECT_EQ(read(kEventRoleKeys[2]), 1u);
    EXPECT_EQ(read(other), 9u);
    ResponseRules::ReleaseValues(recentred);
    ResponseRules::ReleaseValues(values);
    EXPECT_EQ(ResponseRules::LiveContainers(), 0);
}

// A copy takes roles, values and flags; a clone is an empty context of the same class, handed
// to its receiver before it is returned.
TEST_F(EventContextTest, CopiesTakeEverythingAndClonesStartEmptyInTheirClass) {
    TestActor* a = Make(0, 11);
    TestActor* b = Make(0, 12);
    alignas(EventContextWithNearby) unsigned char block[sizeof(EventContextWithNearby)];
    EventContext* source = EventContext::ConstructForPair(block, a->GetHandle(), b->GetHandle(), 0x10);
    EventContext::SetValue(source, 0x99, TypedValue::MakeInt(5));
    EventContext copy;
    source->CopyTo(&copy);
    EXPECT_EQ(RoleIds(&copy), (std::vector<uint64_t>{11, 12, 0, 0, 0, 0, 0}));
    EXPECT_EQ(copy.flags, 0x10);
    EXPECT_EQ(ValueOf(&copy, 0x99), 5u);
    source->~EventContext();

    // Notes each clone in the order it arrives, so the last entry can be compared with the clone
    // just returned. It holds plain pointers and does not own them.
    struct Receiver : EventContextReceiver {
        void Accept(EventContext* context) override { accepted.push_back(context); }
        std::vector<EventContext*> accepted;
    } receiver;
    alignas(EventContextWithNearby) unsigned char nearbyBlock[sizeof(EventContextWithNearby)];
    EventContext* nearby = EventContext::ConstructWithNearby(nearbyBlock, a->GetHandle(), 0x10, 0, nullptr);
    EXPECT_EQ(RoleIds(nearby), (std::vector<uint64_t>{11, 0, 0, 0, 0, 0, 0}));
    alignas(EventContextForEntity) unsigned char entityBlock[sizeof(EventContextForEntity)];
    EventContext* forEntity = EventContext::ConstructForEntity(entityBlock, a->GetHandle(), 4);
    const EventContext* originals[] = {&copy, nearby, forEntity};
    for (const EventContext* original : originals) {
        EventContext* clone = original->CloneFor(&receiver);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(receiver.accepted.back(), clone);
        // Dereferencing inside typeid compares the dynamic classes, so a clone made as the plain
        // base class would fail for the two derived originals.
        EXPECT_EQ(typeid(*clone), typeid(*original));
        EXPECT_EQ(clone->roleCount, 0u);
        EXPECT_EQ(clone->flags, 0);
        EXPECT_EQ(LockedKeyVector::Size(&clone->values), 0u);
        // Clones are given back through Release, unlike the originals built in local blocks, which
        // are destroyed in place below.
        EventContext::Release(clone);
    }
    // One hand-over for each of the three originals. The stored pointers are stale by now, so they
    // are counted and not followed.
    EXPECT_EQ(receiver.accepted.size(), 3u);
    nearby->~EventContext();
    forEntity->~EventContext();
}

}  // namespace
