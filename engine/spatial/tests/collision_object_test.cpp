/*
 * Covers a fixed pool of collision objects, at most one per owning entity, that tests create, look
 * up, copy out and destroy through static calls. An object carries a group that a timed override
 * can replace, a probe filter tied to the record that registered it, and a footprint. The pool is
 * shared, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include "engine/spatial/collision_object.h"

namespace {

class CollisionObjectTest : public ::testing::Test {
protected:
    void TearDown() override { CollisionObjects::Reset(); }
};

TEST_F(CollisionObjectTest, TheTimedGroupIsTheOverrideUpToItsStampThenTheDefaultOrNothing) {
    WorldEntity owner;
    EntityClock clock{0, 100, 0, 1.0f};
    // The time is taken from the owner's clock, so changing clock.now in the loop moves the object
    // through its override without touching the object.
    owner.clock = &clock;
    CollisionObject* object = CollisionObjects::Create(&owner);
    ASSERT_NE(object, nullptr);
    object->defaultGroup = 5;
    // Group 9 holds up to and including time 100. At 101 the default 5 takes over, or 0 when the
    // flag says there is no default.
    CollisionObjects::SetOverrideGroup(&owner, 9, 100);
    struct Case {
        GameTime now;
        uint32_t flags;
        uint16_t group;
    } cases[] = {{99, 0, 9},
                 {100, 0, 9},
                 {101, 0, 5},
                 {101, CollisionObject::kNoDefaultGroup, 0},
                 {100, CollisionObject::kNoDefaultGroup, 9}};
    for (const Case& c : cases) {
        clock.now = c.now;
        object->flags = c.flags;
        // Read fills a copy, and the timed group is worked out from that copy rather than from the
        // live object.
        CollisionObject copy;
        ASSERT_TRUE(CollisionObjects::Read(&owner, &copy));
        EXPECT_EQ(GetTimedValue16(&copy), c.group) << "at " << c.now << " flags " << c.flags;
    }
}

TEST_F(CollisionObjectTest, EachOwnerHasOneObjectAndAnOwnerThatWentFreesItsObject) {
    WorldEntity a;
    EXPECT_EQ(CollisionObjects::Find(&a), nullptr);
    CollisionObject* first = CollisionObjects::Create(&a);
    EXPECT_EQ(CollisionObjects::Create(&a), first) << "asking again gives the same object";
    EXPECT_EQ(CollisionObjects::Find(&a), first);
    first->defaultGroup = 3;
    {
        // One slot is already held by a, so these owners take exactly the rest of the pool.
        WorldEntity gone[CollisionObjects::kCapacity - 1];
        for (WorldEntity& e : gone) ASSERT_NE(CollisionObjects::Create(&e), nullptr);
        WorldEntity oneTooMany;
        EXPECT_EQ(CollisionObjects::Create(&oneTooMany), nullptr) << "every object is taken";
    }
    // The owners in the block above have been destroyed without a Destroy call; Create must notice
    // that they are gone and reuse one of their slots.
    WorldEntity later;
    CollisionObject* reused = CollisionObjects::Create(&later);
    ASSERT_NE(reused, nullptr) << "an object whose owner went is free again";
    // A reused slot starts from cleared values, while the live owner's object keeps its group 3.
    EXPECT_EQ(reused->defaultGroup, 0);
    EXPECT_EQ(CollisionObjects::Find(&a)->defaultGroup, 3);
    CollisionObjects::Destroy(&a);
    // Destroying again finds no object for a; it must not free the slot that later now holds.
    CollisionObjects::Destroy(&a);
    EXPECT_EQ(CollisionObjects::Find(&a), nullptr);
    EXPECT_EQ(CollisionObjects::Find(&later), reused) << "a second destroy takes nothing else";
    CollisionObject copy;
    EXPECT_FALSE(CollisionObjects::Read(&a, &copy));
}

TEST_F(CollisionObjectTest, AFilterIsReleasedOnlyByTheRecordThatHoldsIt) {
    WorldEntity owner;
    // These two integers serve just as distinct addresses that stand for the probes' records;
    // their values are not read.
    int first = 0;
    int second = 0;
    EXPECT_FALSE(CollisionObjects::RegisterProbeFilter(&owner, nullptr, &first, 1)) << "no object yet";
    CollisionObjects::Create(&owner);
    auto filter = [](const EntityHandle&, void*, uint8_t) -> uint8_t { return 1; };
    ASSERT_TRUE(CollisionObjects::RegisterProbeFilter(&owner, filter, &first, 1));
    // An object has room for one filter, so this registration replaces the first probe's filter,
    // record and value.
    ASSERT_TRUE(CollisionObjects::RegisterProbeFilter(&owner, filter, &second, 2));
    CollisionObjects::ReleaseProbeFilter(&owner, &first);
    CollisionObject copy;
    ASSERT_TRUE(CollisionObjects::Read(&owner, &copy));
    EXPECT_EQ(copy.filterRecord, &second) << "the earlier probe leaves the later one's record";
    EXPECT_EQ(copy.filterValue, 2);
    CollisionObjects::ReleaseProbeFilter(&owner, &second);
    ASSERT_TRUE(CollisionObjects::Read(&owner, &copy));
    EXPECT_EQ(copy.filterRecord, nullptr);
    EXPECT_EQ(copy.filter, nullptr);
}

}  // namespace

TEST_F(CollisionObjectTest, AnObjectMadeForAnIdKeepsItsMakerAndTheFootprintItIsHanded) {
    WorldEntity owner, stranger;
    const Vec4 corners[4] = {{1, 0, 1, 1}, {-1, 0, 1, 1}, {1, 0, -1, 1}, {-1, 0, -1, 1}};
    EXPECT_FALSE(CollisionObjects::SetFootprint(&owner, corners)) << "no object yet";
    // CreateFor stores the line of its call, and the madeAtLine check below subtracts 3 from its
    // own line to match it. Adding or removing a line between the two breaks the test.
    CollisionObject* object = CollisionObjects::CreateFor(&owner, 42);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->ownerId, 42u);
    EXPECT_EQ(object->madeAtLine, static_cast<uint32_t>(__LINE__ - 3));
    // The second call makes nothing new, but it does overwrite the id with the latest one.
    EXPECT_EQ(CollisionObjects::CreateFor(&owner, 7), object) << "one object for the owner";
    EXPECT_EQ(object->ownerId, 7u);
    CollisionObjects::Create(&stranger);
    ASSERT_TRUE(CollisionObjects::SetFootprint(&owner, corners));
    // Handing over the same corners again still counts as an update.
    ASSERT_TRUE(CollisionObjects::SetFootprint(&owner, corners));
    CollisionObject copy;
    ASSERT_TRUE(CollisionObjects::Read(&owner, &copy));
    EXPECT_EQ(copy.footprintUpdates, 2u);
    EXPECT_EQ(copy.footprint[3].x, -1.0f);
    EXPECT_EQ(copy.footprint[3].z, -1.0f);
    ASSERT_TRUE(CollisionObjects::Read(&stranger, &copy));
    EXPECT_EQ(copy.footprintUpdates, 0u) << "another owner's object is untouched";
}
