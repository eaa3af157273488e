// What a carrier makes of the engine's calls as it enters the world, and the heading it hands
// the component serving its motion mode.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "character/class/item_records.h"
#include "character/variants/tests/carrier_fixture.h"
#include "character/variants/tests/variant_fixture.h"
#include "engine/actors/entity_attachment.h"
#include "engine/animation/stance_profiles.h"
#include "engine/data/data_loader.h"
#include "engine/motion/motion_mode_server.h"
#include "engine/spatial/collision_object.h"
#include "navigation/tick_profiles.h"
#include "navigation/tuning_record.h"

namespace {

// The four registries are reached through static calls and outlive a single test, so whatever one
// test files in them would still be found by the next. The fixture empties them after the carrier
// fixture's own teardown has run.
class CarrierWorldEntryTest : public CarrierSpawnTest {
protected:
    void TearDown() override {
        CarrierSpawnTest::TearDown();
        StanceProfiles::Reset();
        TickProfiles::Reset();
        CollisionObjects::Reset();
        MotionModeServer::Reset();
    }
    CarrierData records_;
};

TEST_F(CarrierWorldEntryTest, ACarrierEntersWithItsEngineObjectCollisionObjectAndAnimationSet) {
    ScopedAssertThrow assertThrow;
    // Both counters are read before the spawn and compared as differences, so the checks hold
    // whatever earlier spawns left in them.
    const uint64_t objects = CharacterVariantB::GetMotionCounts().engineObjects.load();
    const uint64_t sets = CharacterVariantB::GetMotionCounts().animationSets.load();
    CharacterVariantB* carrier = SpawnOk();
    ASSERT_EQ(carrier->attachmentCount, 1) << "its engine object replaces the keyed attachment";
    EXPECT_EQ(carrier->attachments[0]->key, CharacterVariantB::kEngineObjectKind);
    EXPECT_EQ(carrier->attachments[0]->owner.Resolve(), carrier);
    EXPECT_EQ(CharacterVariantB::GetMotionCounts().engineObjects.load(), objects + 1);
    EXPECT_EQ(carrier->animationSetWord, CharacterVariantB::kDefaultAnimationSetWord);
    EXPECT_EQ(CharacterVariantB::GetMotionCounts().animationSets.load(), sets + 1);

    // Read fills this local with the object's state at that moment. It does not follow later
    // changes, which is why the test reads it again after the footprint update.
    CollisionObject object;
    ASSERT_TRUE(CollisionObjects::Read(carrier, &object));
    EXPECT_EQ(carrier->collisionObject, CollisionObjects::Find(carrier));
    EXPECT_EQ(carrier->collisionMarked, 1);
    EXPECT_EQ(object.ownerId, static_cast<uint64_t>(carrier->id));
    EXPECT_GT(object.madeAtLine, 0u);
    // The footprint is handed over at once, and again whenever the carrier updates it.
    EXPECT_EQ(object.footprintUpdates, 1u);
    EXPECT_EQ(object.footprint[2].x, carrier->footprint[2].x);
    carrier->transform.position.x += 3.0f;
    CharacterVariantB::UpdateFootprint(carrier);
    ASSERT_TRUE(CollisionObjects::Read(carrier, &object));
    EXPECT_EQ(object.footprintUpdates, 2u);
    // The position is subtracted from both sides and so cancels: what is checked is that the
    // object's corner 0 has the same x as the carrier's after the move, to within 1e-5.
    EXPECT_NEAR(object.footprint[0].x - carrier->transform.position.x,
                carrier->footprint[0].x - carrier->transform.position.x, 1e-5f);

    carrier->OnRemoveFromWorld(0, 0, 0);
    EXPECT_EQ(CollisionObjects::Find(carrier), nullptr) << "given back as it leaves";
    EXPECT_EQ(carrier->collisionObject, nullptr);
    const uint32_t footprints = carrier->footprintUpdates;
    CharacterVariantB::UpdateFootprint(carrier);
    EXPECT_EQ(carrier->footprintUpdates, footprints) << "no footprint without the object";
}

TEST_F(CarrierWorldEntryTest, ACarrierWithoutRoomForACollisionObjectGoesOnUnmarked) {
    ScopedAssertThrow assertThrow;
    // kCapacity distinct owners use up the room, so nothing is left for the carrier. The spawn
    // must still succeed: running out leaves a carrier unmarked, with a null object and no
    // footprint updates, and is not a refusal.
    WorldEntity others[CollisionObjects::kCapacity];
    for (WorldEntity& other : others) ASSERT_NE(CollisionObjects::Create(&other), nullptr);
    CharacterVariantB* carrier = SpawnOk();
    EXPECT_EQ(carrier->collisionObject, nullptr);
    EXPECT_EQ(carrier->collisionMarked, 0);
    EXPECT_EQ(carrier->footprintUpdates, 0u);
}

TEST_F(CarrierWorldEntryTest, TheMovementRecordFillsTheFirstFifteenWordsAndTheFlagsWord) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB* carrier = SpawnOk();
    // 999 is none of the values the record holds (100 upwards, and 7 for the flags), so a word
    // that still reads 999 was not written.
    for (uint64_t& word : carrier->stanceProfile) word = 999;
    SpawnResult out;
    Entity::ReleaseProfileSource(carrier);
    carrier->RefreshStanceProfile(&out, false);
    EXPECT_EQ(out.code, CharacterVariantB::kNoMovementSource) << "no profile source";
    EXPECT_EQ(carrier->stanceProfile[0], 999u);

    // Two different empty outcomes: without a profile source the refresh answers
    // kNoMovementSource, with a source but no matching record it answers 0. Both leave the block
    // as it was.
    ASSERT_NE(Entity::CreateProfileSource(carrier), nullptr);
    carrier->RefreshStanceProfile(&out, false);
    EXPECT_EQ(out.code, 0) << "nothing filed for the carrier";
    EXPECT_EQ(carrier->stanceProfile[0], 999u) << "its fields stay";

    StanceProfile record{};
    for (int32_t i = 0; i < StanceProfile::kWordCount; ++i) record.words[i] = 100 + i;
    record.flags = 7;
    // Records are filed by profile key, set and item class. This one matches the key and the class
    // but not the set, so the refresh must pass it by.
    StanceProfiles::File(CharacterVariantB::kDefaultProfileKey, 0x1234, 0, record);  // another set
    carrier->RefreshStanceProfile(&out, false);
    EXPECT_EQ(carrier->stanceProfile[0], 999u) << "only the movement record's set counts";
    StanceProfiles::File(CharacterVariantB::kDefaultProfileKey, CharacterVariantB::kMovementRecordKey, 0,
                         record);
    const uint64_t copied = CharacterVariantB::GetMotionCounts().movementRecords.load();
    carrier->RefreshStanceProfile(&out, true);
    EXPECT_EQ(out.code, 0);
    // Word i of the record lands in word i of the block, so word 3 becomes 103. The flags go to a
    // word of their own, and the 999 right after it shows where the copy stops.
    for (int32_t i = 0; i < CharacterVariantB::kMovementValueCount; ++i)
        EXPECT_EQ(carrier->stanceProfile[i], 100u + i) << i;
    EXPECT_EQ(carrier->stanceProfile[CharacterVariantB::kMovementFlagsWord], 7u);
    EXPECT_EQ(carrier->stanceProfile[CharacterVariantB::kMovementFlagsWord + 1], 999u) << "the rest stays";
    EXPECT_EQ(CharacterVariantB::GetMotionCounts().movementRecords.load(), copied + 1);
}

TEST_F(CarrierWorldEntryTest, SlotRecordsComeFromTheMovementSetOrTheCharactersOwn) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB* carrier = SpawnOk();
    SpawnResult out;
    TickProfiles::Reset();
    carrier->BindSlotRecordsOrFallback(&out, 1);
    EXPECT_EQ(out.code, Character::kNoSlotRecords) << "neither is filed";

    constexpr uint64_t kOwnProfile = 0x0ddba11;
    ASSERT_NE(carrier->tuningRecord, nullptr);
    carrier->tuningRecord->tickProfileKey = kOwnProfile;
    // Filled with 4 where the movement set below uses 2, so slotRecords tells which of the two was
    // bound.
    ASSERT_TRUE(TickProfiles::Add(kOwnProfile, EventFlagDefinition{{4, 0, 4, 0, 4}}));
    carrier->BindSlotRecordsOrFallback(&out, 1);
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(carrier->slotRecordKey, kOwnProfile) << "the character's own when the set has none";
    EXPECT_EQ(carrier->slotRecordFlag, 1);

    ASSERT_TRUE(
        TickProfiles::Add(CharacterVariantB::kMovementRecordKey, EventFlagDefinition{{2, 0, 2, 0, 2}}));
    // With both filed the movement set wins. The caller's flag of 1 counts for the character's own
    // profile, not for the set: slotRecordFlag was 1 above and is 0 here.
    carrier->BindSlotRecordsOrFallback(&out, 1);
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(carrier->slotRecordKey, CharacterVariantB::kMovementRecordKey);
    EXPECT_EQ(carrier->slotRecordFlag, 0) << "the set binds without the flag";
    EXPECT_EQ(carrier->slotRecords[0], 2);
}

TEST_F(CarrierWorldEntryTest, InModeOneTheForwardGoesToTheModesComponentUnlessItHolds) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB* carrier = SpawnOk();
    // Turned a quarter about y: the heading handed on is its forward, +x, flat and unit long.
    carrier->transform.rotation = Quat{0.0f, std::sin(0.7854f), 0.0f, std::cos(0.7854f)};
    struct Case {
        const char* what;
        int32_t motionMode;
        int32_t serverMode;  // -1: no server
        bool hold;
        bool taken;
    };
    const Case cases[] = {
        {"mode 1, a free server", 1, 1, false, true},
        {"mode 1, the server holds it", 1, 1, true, false},
        {"mode 1, no server", 1, -1, false, false},
        {"mode 1, a server of another mode", 1, 2, false, false},
        {"another mode", 2, 1, false, false},
    };
    for (const Case& c : cases) {
        // Drops the server of the case before; otherwise the "no server" case would still find
        // one.
        MotionModeServer::Reset();
        Entity::SetMotionMode(carrier, c.motionMode, -1.0f);
        MotionModeServer* server =
            c.serverMode >= 0 ? MotionModeServer::Create(carrier, c.serverMode) : nullptr;
        if (server != nullptr) server->hold = c.hold ? 1 : 0;
        const uint64_t forwards = CharacterVariantB::GetMotionCounts().interactionForwards.load();
        carrier->ForwardInteraction();
        EXPECT_EQ(CharacterVariantB::GetMotionCounts().interactionForwards.load() - forwards,
                  c.taken ? 1u : 0u)
            << c.what;
        if (server == nullptr) continue;
        EXPECT_EQ(server->headingsTaken, c.taken ? 1u : 0u) << c.what;
        if (!c.taken) continue;
        // 0.7854 rounds pi / 4, the half angle a quaternion takes for a quarter turn, so x and z
        // are compared to 1e-3. A turn about y leaves y alone, so it is held to 1e-6.
        EXPECT_NEAR(server->heading.x, 1.0f, 1e-3f) << c.what;
        EXPECT_NEAR(server->heading.y, 0.0f, 1e-6f) << c.what;
        EXPECT_NEAR(server->heading.z, 0.0f, 1e-3f) << c.what;
    }
    // Pitched straight down it has no flat forward to hand on.
    MotionModeServer::Reset();
    Entity::SetMotionMode(carrier, 1, -1.0f);
    MotionModeServer* server = MotionModeServer::Create(carrier, 1);
    ASSERT_NE(server, nullptr);
    // A quarter turn about x takes +z to -y. The x and z parts are then both near 0 and give no
    // direction to make unit long, so even a free server of mode 1 is handed nothing.
    carrier->transform.rotation = Quat{std::sin(0.7854f), 0.0f, 0.0f, std::cos(0.7854f)};
    carrier->ForwardInteraction();
    EXPECT_EQ(server->headingsTaken, 0u);
    Entity::SetMotionMode(carrier, 0, -1.0f);
}

// A carrier whose engine stance the test sets.
class StancedCarrier : public CharacterVariantB {
public:
    float GetStanceValue() const override { return stance; }
    float stance = 1.0f;
};

TEST(CarrierMovementRecord, InStanceOneTheHeldItemsClassChoosesTheRecord) {
    ScopedAssertThrow assertThrow;
    StancedCarrier carrier;
    ASSERT_NE(Entity::CreateProfileSource(&carrier), nullptr);
    {
        // The id ending in e01 is the item the carrier holds; e02 is the key its definition is
        // filed under. The type of 3 is what the record is chosen by.
        const JsonData item("item.json", R"({"itemId": "0x5ca7000000000e01", "type": 3})");
        ASSERT_NE(item.Root(), nullptr);
        const char* why = nullptr;
        ASSERT_TRUE(ItemRecords::AddDefinitionFromData(0x5ca7000000000e02, item.Root(), &why));
    }

    StanceProfile plain{};
    plain.flags = 10;
    StanceProfile ofType{};
    ofType.flags = 13;
    StanceProfile ofClassOne{};
    ofClassOne.flags = 11;  // outside stance 1 the item's class is 0, never 1
    for (const auto& [itemClass, record] :
         {std::pair{0, &plain}, std::pair{3, &ofType}, std::pair{1, &ofClassOne}})
        StanceProfiles::File(carrier.profileKey, CharacterVariantB::kMovementRecordKey, itemClass, *record);
    struct Case {
        float stance;
        uint64_t item;
        uint64_t flags;
    };
    // Stance 1 with the known item reads its type 3 and gets flags 13. Stance 0 takes class 0 and
    // gets 10 although the item is held. The item ending in e09 has no definition and falls to
    // class 0 too.
    for (const Case& k : {Case{1.0f, 0x5ca7000000000e01, 13}, Case{0.0f, 0x5ca7000000000e01, 10},
                          Case{1.0f, 0x5ca7000000000e09, 10}}) {
        carrier.stance = k.stance;
        carrier.currentItemId = k.item;
        SpawnResult result;
        carrier.RefreshStanceProfile(&result, false);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(carrier.stanceProfile[CharacterVariantB::kMovementFlagsWord], k.flags)
            << k.stance << " " << std::hex << k.item;
    }
    // This is a plain TEST on a local carrier with no fixture behind it, so it gives back the
    // source and empties the registries itself.
    Entity::ReleaseProfileSource(&carrier);
    StanceProfiles::Reset();
    ItemRecords::Reset();
}

}  // namespace
