/*
 * Runs WriteSnapshot on characters prepared by hand and compares the fields and flag bits it
 * leaves in the snapshot. Small subclasses answer the virtual queries the writer asks, while
 * records, components and knowledge entries are attached directly. Many tests put a stale value in
 * the snapshot or write the same one repeatedly, because some fields are replaced on each write
 * and others keep their old value when their source is absent. The registries, the area pool and
 * the player character outlive a single test, so the tests that use them undo their changes.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "behaviour/behaviour_module.h"
#include "character/class/area_record.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_area.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/class/character_type_ref.h"
#include "character/class/tests/failing_heap.h"
#include "character/core/action_record.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "components/character_component2.h"
#include "components/character_component27.h"
#include "components/character_component5.h"
#include "engine/actors/component_table.h"
#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/data/data_loader.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/object_registry.h"
#include "engine/navigation/link_object.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_notices.h"
#include "engine/world/location_ref.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/event_tracker.h"
#include "knowledge/events/event_post.h"
#include "navigation/area_pool.h"
#include "navigation/area_records.h"
#include "tasks/task259c.h"
#include "tasks/task_controller.h"
#include "world/handle_and_transform.h"

namespace {

// The test below also tries this id plus one, to show that the writer asks for the location under
// this exact id.
constexpr uint64_t kLocationModuleId = 0xa2410893a449b952;

// A module that says where it recorded a location, and how long ago.
class RecordingModule : public BehaviourModule {
public:
    bool GetRecordedLocation(LocationRef* out, float* outSeconds) const override {
        // Returning false leaves both outputs untouched, so the writer cannot take an age or a
        // place from them in that case.
        if (!recorded) return false;
        *out = LocationRef::At(Vec4{1.0f, 2.0f, 3.0f, 0.0f});
        *outSeconds = 4.5f;
        return true;
    }
    bool recorded = true;
};

TEST(CharacterSnapshotWriter, CreateInGivenStorageAllocatesNothingAndTakesItsDefaults) {
    Character c;
    // The storage must have the class's own alignment and size, since the object is built in place
    // there.
    alignas(CharacterSnapshot) static unsigned char storage[sizeof(CharacterSnapshot)];
    FailingHeap heap;
    CharacterSnapshot* s = nullptr;
    {
        // The counting heap covers the Create call alone; whatever the character allocated earlier
        // does not enter the count.
        ScopedHeap scope(&heap);
        s = static_cast<CharacterSnapshot*>(
            CharacterSnapshot::Create(static_cast<WorldEntity*>(&c), storage));
    }
    ASSERT_EQ(static_cast<void*>(s), static_cast<void*>(storage));
    EXPECT_EQ(heap.count, 0);
    EXPECT_EQ(s->owner, c.GetHandle());
    EXPECT_EQ(s->capacity, CharacterSnapshot::kCapacity);
    // An id and slot of all ones mean no area; an id of zero would not say so.
    EXPECT_EQ(s->areaHandle.id, ~0u);
    EXPECT_EQ(s->areaHandle.slot, 0xffff);
    EXPECT_EQ(s->fallbackTrackedTeam, 255);
    EXPECT_EQ(s->definitionKey, -1);
    EXPECT_EQ(s->moduleLocationAge, FLT_MAX);
    EXPECT_EQ(s->itemState.code, 41);
    EXPECT_EQ(s->itemState.value, -1.0f);
    EXPECT_FALSE(CharacterSnapshot::GetFlag(s, 3, 6));
    EXPECT_EQ(CharacterSnapshot::Cast(s), s);
    // The object lives in static storage, so its destructor is called by hand and there is no
    // memory to give back.
    s->~CharacterSnapshot();
}

TEST(CharacterSnapshotWriter, WithoutAreaRecordTheAreaHandleStaysAndTheCharacterCountsOutside) {
    Character c;
    CharacterSnapshot s;
    // An arbitrary handle that no default would give, so an untouched one can be told from one
    // written again.
    s.areaHandle = {7, 3};
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.areaHandle.id, 7u);
    EXPECT_EQ(s.areaHandle.slot, 3);
    EXPECT_TRUE(CharacterSnapshot::GetFlag(&s, 3, 4));

    // With a record but no assigned area, the handle is the pool's none and the character
    // counts as outside.
    AreaRecord record;
    c.areaRecord = &record;
    // The last write left this bit set. Clearing it first makes the next check prove that the
    // writer sets it again.
    CharacterSnapshot::SetFlag(&s, 3, 4, false);
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.areaHandle.id, ~0u);
    EXPECT_TRUE(CharacterSnapshot::GetFlag(&s, 3, 4));
    c.areaRecord = nullptr;
}

// Takes the place of the data service's name hash. The text comes with a length, so it is copied
// into a string to get the terminator that the parser's plain pointer needs. The hexadecimal
// property name in the JSON is thereby read as a key.
uint64_t KeyOfName(const char* text, size_t length) {
    return WorldBuild::ParseKeyText(std::string(text, length).c_str());
}

// A kind-2 area names the registry object its definition gives; other kinds, a definition
// without the property or an id nothing is filed under name none.
TEST(CharacterSnapshotWriter, AKindTwoAreaNamesTheObjectItsDefinitionGives) {
    // The coordinator registry is shared state: it is emptied and started before the character
    // joins, and emptied again at the end of the test.
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
    Character c;
    c.team = 3;
    Character::JoinCoordinator(&c);
    AreaRecord record;
    record.owner = c.GetHandle();
    c.areaRecord = &record;
    AreaHandle handle{};
    // The pool hands out the handle, so the area has to be added before the character can be
    // assigned to it.
    ASSERT_TRUE(AreaPool::Add(GetAreaPool(), 301, Transform{}, &handle));
    AreaAssignment::AssignArea(&c, handle);
    RegistryObject object;
    ASSERT_TRUE(ObjectRegistry::Add(&object));
    StartupDataService service{};
    StartupDataService::SetKeyHash(&service, &KeyOfName);
    // The definition refers to the object by its id number and not by a pointer, so the writer has
    // to look it up in the registry at each write.
    const std::string json = "{\"0xa1c61651e42bb213\": " + std::to_string(object.id) + "}";
    const StartupDataLoadParams params = {nullptr, "area.json", json.c_str(), json.size(), 256, 4, {}, false};
    StartupData* definition = StartupDataService::Load(&service, params);
    ASSERT_NE(definition, nullptr);
    Area* area = AreaPool::Edit(GetAreaPool(), handle);

    // Kinds 2 and 6 both name the object, kinds 1 and 3 do not even with a definition, and kind 2
    // without a definition names none.
    const struct {
        uint8_t kind;
        bool withDefinition;
        bool named;
    } cases[] = {{2, true, true}, {6, true, true}, {1, true, false}, {3, true, false}, {2, false, false}};
    for (const auto& k : cases) {
        area->kind = k.kind;
        area->definition = k.withDefinition ? &definition->root : nullptr;
        CharacterSnapshot s;
        // A wrong but non-null pointer. The cases that expect null pass only if the writer clears
        // the field and does not merely skip it.
        s.areaObject = &s;
        c.WriteSnapshot(&s);
        EXPECT_EQ(s.areaObject, k.named ? &object : nullptr) << +k.kind << k.withDefinition;
        // The handle is written in each case, whether or not the area names an object.
        EXPECT_EQ(s.areaHandle.id, 301u);
    }
    // The area and its definition still give the same id after this, so the null below comes from
    // the failed lookup alone.
    ObjectRegistry::Remove(&object);
    area->kind = 2;
    area->definition = &definition->root;
    CharacterSnapshot s;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.areaObject, nullptr) << "nothing filed under the id any more";

    // The area points into the definition, so that pointer is dropped before the definition is
    // released. The area itself is removed from the pool last, after the character's record and
    // the assignments are gone.
    area->definition = nullptr;
    StartupDataService::Release(definition);
    c.areaRecord = nullptr;
    AreaAssignment::ClearAssignments();
    AreaPool::Remove(GetAreaPool(), handle);
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

TEST(CharacterSnapshotWriter, AnUnchangedDefinitionKeyKeepsTheValuesCopiedUnderIt) {
    Character c;
    CharacterSnapshot s;
    // A new snapshot has the key -1, which differs from the definition's 0, so the first write
    // reads the values.
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.definitionKey, 0) << "the zero-filled definition's key";
    EXPECT_EQ(s.definitionValues[0], 0u);

    // The key is now 0 on both sides. The nines do not come from the definition, so their survival
    // shows that the copy was skipped; whoever changes a definition's values under the same key
    // will not see them arrive here.
    s.definitionValues[0] = s.definitionValues[2] = 9;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.definitionValues[0], 9u);
    EXPECT_EQ(s.definitionValues[2], 9u);

    s.definitionKey = 5;  // another key: the values are read again
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.definitionKey, 0);
    EXPECT_EQ(s.definitionValues[0], 0u);
    EXPECT_EQ(s.definitionValues[2], 0u);
}

TEST(CharacterSnapshotWriter, WithoutPrimaryRecordTheStampIsNeverAndTheValidBitsStay) {
    Character c;
    // Both states of the two bits are tried because the writer neither sets nor clears them
    // without a primary record. A set bit by itself therefore does not tell that a record exists
    // now; the stamp does.
    for (uint32_t before :
         {0u, CharacterSnapshot::kKnownPositionValid | CharacterSnapshot::kApproachPointValid}) {
        CharacterSnapshot s;
        s.validFlags = before;
        // The stamp and the location are stale on purpose: unlike the bits, they must be replaced.
        s.primaryRecordStamp = 77;
        s.primaryRecordLocation = LocationRef::At(Vec4{1.0f, 1.0f, 1.0f, 0.0f});
        c.WriteSnapshot(&s);
        EXPECT_EQ(s.primaryRecordStamp, kNeverTime);
        EXPECT_FALSE(LocationRef::IsValid(s.primaryRecordLocation));
        EXPECT_EQ(s.validFlags & 0x1800u, before);
    }
}

TEST(CharacterSnapshotWriter, TheModuleLocationIsCarriedOnlyFromTheRecordingModule) {
    ScopedAssertThrow assertThrow;
    Character c;
    RecordingModule module;
    c.activeModule = &module;
    struct Case {
        uint64_t id;
        bool recorded;
        float age;
    };
    // The cases are the right id with a location, the right id with none, and a wrong id that does
    // have one. Just the first carries the age 4.5; the others give FLT_MAX, which stands for no
    // location.
    for (const Case& k : {Case{kLocationModuleId, true, 4.5f}, Case{kLocationModuleId, false, FLT_MAX},
                          Case{kLocationModuleId + 1, true, FLT_MAX}}) {
        module.nameId = k.id;
        module.recorded = k.recorded;
        CharacterSnapshot s;
        // A stale age of 1 would look like a recent location if the writer left it alone.
        s.moduleLocationAge = 1.0f;
        c.WriteSnapshot(&s);
        EXPECT_EQ(s.moduleLocationAge, k.age) << k.id << " " << k.recorded;
        EXPECT_EQ(LocationRef::IsValid(s.moduleLocation), k.age != FLT_MAX);
    }
    // The module was declared after the character and dies first, so the character must not keep
    // pointing at it.
    c.activeModule = nullptr;
}

TEST(CharacterSnapshotWriter, TheCharacterWritesItsOwnRotationIndicesAndFlags) {
    Character c;
    // A unit quaternion, as 0.36 + 0.64 = 1, with two different parts so that a swap of y and w
    // would show.
    c.transform.rotation = Quat{0.0f, 0.6f, 0.0f, 0.8f};
    c.coordinatorIndex = 4;
    c.activeModuleIndex = 0;
    c.reportedModuleIndex = 12;
    c.indexedRecordIndex = -1;
    c.targetDistance = 6.5f;
    c.itemState.code = 99;
    c.statusFlags[3] = 0x08;                        // status flag 3
    // Bits 4 and 5 are set and 6 and 7 are clear. The middle two cross over on the way, so bit 5
    // turns up at 1.6; a straight copy of the upper four bits would set 1.5 and fail the table
    // below.
    Character::InteractionFlags(&c) = 0x10 | 0x20;  // bits 4 and 5
    Character::BusyFlags3(&c) = 0x01;
    c.pathFlags = 0x01;
    CharacterSnapshot s;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.rotation.y, 0.6f);
    EXPECT_EQ(s.rotation.w, 0.8f);
    EXPECT_EQ(s.spatialTransform.rotation.y, 0.6f) << "where it stands in the spatial world";
    EXPECT_EQ(s.coordinatorIndex, 4);
    EXPECT_EQ(s.activeModuleIndex, 0);
    EXPECT_EQ(s.reportedModuleIndex, 12u);
    EXPECT_EQ(s.indexedRecordIndex, -1);
    EXPECT_EQ(s.targetDistance, 6.5f);
    EXPECT_EQ(s.actionValue, 10) << "no action record";
    EXPECT_EQ(s.itemState.code, 99);
    EXPECT_EQ(s.fallbackTrackedHandle, EntityHandle{});
    struct Bit {
        int32_t byte;
        int32_t bit;
        bool set;
    };
    // Interaction bits 4, 6, 5, 7 land on snapshot bits 1.4 to 1.7 in this order.
    for (const Bit& b :
         {Bit{1, 0, true}, Bit{1, 4, true}, Bit{1, 5, false}, Bit{1, 6, true}, Bit{1, 7, false},
          Bit{2, 0, true}, Bit{3, 0, true}, Bit{0, 0, false}, Bit{0, 7, true}})
        EXPECT_EQ(CharacterSnapshot::GetFlag(&s, b.byte, b.bit), b.set) << b.byte << "." << b.bit;
    // The bit moves from position 0 to position 2, hence the mask 0x04.
    EXPECT_EQ(s.baseFlagsB & 0x04, 0x04) << "bit 0 of pathFlags";
}

TEST(CharacterSnapshotWriter, TheCoordinatorsKeyAndTheTypesFlagWriteTheirBits) {
    Character c;
    CharacterSnapshot s;
    // Set in advance, because a clear bit could not show whether the writer left it or cleared it.
    CharacterSnapshot::SetFlag(&s, 3, 5, true);
    c.WriteSnapshot(&s);
    EXPECT_TRUE(CharacterSnapshot::GetFlag(&s, 3, 5)) << "unchanged without a coordinator entry";
    EXPECT_TRUE(CharacterSnapshot::GetFlag(&s, 4, 2)) << "no type flag record: bit 14 is clear";
    ActorCoordinator coordinator;
    EventPost post;
    post.owner = &coordinator;
    // The character reaches its coordinator through the post's owner. From here on the bit is
    // written at each call, where before it was left alone.
    c.registryEntry = &post;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, c.GetHandle()));
    c.WriteSnapshot(&s);
    EXPECT_FALSE(CharacterSnapshot::GetFlag(&s, 3, 5)) << "the coordinator holds no key for it";
    // Taking a role files a key for the character with the coordinator, and that turns the bit on.
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &c, 0x3452d12a5fdb629e, 0));
    c.WriteSnapshot(&s);
    EXPECT_TRUE(CharacterSnapshot::GetFlag(&s, 3, 5));
    // 0x4000 is bit 14. The snapshot bit is its inverse, so setting the flag clears 4.2.
    CharacterProfileRecord profile{0x4000, 0, 0, {}, 0};
    c.typeRef.profile = &profile;
    c.WriteSnapshot(&s);
    EXPECT_FALSE(CharacterSnapshot::GetFlag(&s, 4, 2));
    // 0x2000 is the neighbouring bit 13. With bit 14 clear again the snapshot bit returns, which
    // shows that no other bit is read.
    profile.flags = 0x2000;
    c.WriteSnapshot(&s);
    EXPECT_TRUE(CharacterSnapshot::GetFlag(&s, 4, 2));
    c.typeRef.profile = nullptr;
    c.registryEntry = nullptr;
}

TEST(CharacterSnapshotWriter, AnObjectOfAnotherClassTakesOnlyTheBaseStages) {
    Character c;
    c.contactRadius = 2.0f;
    // The writer tells the two classes apart with Cast, which gives null here. The fields of the
    // character's own stage do not exist in this object, so that stage has to be skipped.
    CharacterBaseSnapshot base;
    c.WriteSnapshot(&base);
    EXPECT_EQ(base.contactRadius, 2.0f);
    EXPECT_EQ(CharacterSnapshot::Cast(&base), nullptr);
}

// A record that knows where its subject was and when it was last seen.
class PlacedRecord : public KnowledgeEntryBase {
public:
    bool HasPosition() const override { return placed; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        // Init runs first so that the parts the test does not set have defined values; the
        // position alone is then replaced, with the radius carried in its w.
        HandleAndTransform::Init(out);
        out->transform.position = position;
        return out;
    }
    // The second argument is ignored, so the stamp is the same whichever sense or channel the
    // caller asks about.
    GameTime* GetLastSeenStamp(GameTime* out, int32_t) const override {
        *out = 1234;
        return out;
    }
    bool placed = true;
    Vec4 position{};
};

// Answers with the entry the test picked, which spares the test from filling a real container.
class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

TEST(CharacterSnapshotWriter, TheApproachPointStandsShortOfTheKnownPlaceByItsRadius) {
    Character c;
    auto* knowledge = new PrimaryKnowledge;
    PlacedRecord record;
    knowledge->primary = &record;
    c.knowledge = knowledge;
    c.transform.position = Vec4{1.0f, 2.0f, 3.0f, 7.0f};
    record.position = Vec4{4.0f, 6.0f, 3.0f, 2.0f};  // 5 away, radius 2 in w
    CharacterSnapshot s;
    // The three handles start out naming the character itself, so unset handles afterwards prove
    // that each was written.
    s.fallbackTrackedHandle = s.heldItemHandle = s.componentLink = c.GetHandle();
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.fallbackTrackedHandle, EntityHandle{}) << "nothing tracked";
    EXPECT_EQ(s.heldItemHandle, EntityHandle{});
    EXPECT_EQ(s.componentLink, EntityHandle{});
    EXPECT_EQ(s.primaryRecordStamp, 1234);
    EXPECT_TRUE(LocationRef::IsValid(s.primaryRecordLocation));
    EXPECT_EQ(s.knownPosition.y, 6.0f);
    EXPECT_EQ(s.primaryRecordRadius, 2.0f);
    EXPECT_EQ(s.validFlags & 0x1800u, 0x1800u);
    // The offset to the known place is (3, 4, 0) and 5 long. Taking off the radius of 2 leaves 3,
    // a share of 3 / 5 = 0.6, so the point is (2.8, 4.4, 3).
    EXPECT_NEAR(s.approachPoint.x, 1.0f + 3.0f * 0.6f, 1e-5f);
    EXPECT_NEAR(s.approachPoint.y, 2.0f + 4.0f * 0.6f, 1e-5f);
    EXPECT_EQ(s.approachPoint.z, 3.0f);
    EXPECT_EQ(s.approachPoint.w, 7.0f) << "the character's own w";

    // A known place where the character stands gives no direction: the point is the character's.
    record.position = Vec4{1.0f, 2.0f, 3.0f, 2.0f};
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.approachPoint.x, 1.0f);
    EXPECT_EQ(s.approachPoint.y, 2.0f);
    // The offset is zero here, and dividing it by its length would give NaN. One NaN in the point
    // would spread through any later arithmetic.
    EXPECT_FALSE(std::isnan(s.approachPoint.z));

    // A record without a position gives the stamp only.
    record.placed = false;
    // A new snapshot is used because s still has both valid bits from the writes above, and they
    // could be mistaken for this one's.
    CharacterSnapshot bare;
    c.WriteSnapshot(&bare);
    EXPECT_EQ(bare.primaryRecordStamp, 1234);
    EXPECT_FALSE(LocationRef::IsValid(bare.primaryRecordLocation));
    EXPECT_EQ(bare.validFlags & 0x1800u, 0u);
}

// A character whose state tests answer from one mask, and with an action record.
class Flagged : public Character {
public:
    bool IsInOverrideState() const override { return (on & 0x001) != 0; }
    bool IsStateLocked() const override { return (on & 0x002) != 0; }
    bool IsStateFlagS() const override { return (on & 0x004) != 0; }
    bool IsStateBlockF() const override { return (on & 0x008) != 0; }
    bool IsStateFlagR() const override { return (on & 0x010) != 0; }
    // Answers the other way round from its neighbours: a mask of zero means allowed. That way zero
    // stands for the ordinary state, and 0x020 is the departure from it.
    bool IsActionAllowed() const override { return (on & 0x020) == 0; }
    bool IsStateFlagP() const override { return (on & 0x040) != 0; }
    bool IsStateFlagQ() const override { return (on & 0x080) != 0; }
    void* GetActionRecord() const override { return action; }
    uint32_t on = 0;
    ActionRecord* action = nullptr;
};

TEST(CharacterSnapshotWriter, EachStateTestLandsOnItsOwnBit) {
    Flagged c;
    // Written with no state test on. The cases below are judged by their difference from it, so
    // bits that are set in the ordinary state need no mention in the table.
    CharacterSnapshot baseline;
    baseline.typeCode = 5;
    c.WriteSnapshot(&baseline);
    EXPECT_EQ(baseline.typeCode, 0) << "no type record";
    EXPECT_EQ(baseline.baseFlagsB, 0) << "no definition flag, nothing else set";
    struct Case {
        uint32_t on;
        uint8_t interaction;
        int32_t byte;
        int32_t bit;
        uint8_t baseFlagsB;
    };
    // A byte of -1 means that no snapshot flag changes, as for 0x040 and 0x080, which land in
    // baseFlagsB instead. The last two rows leave the state tests off and set interaction bits 6
    // and 7.
    const Case cases[] = {
        {0x001, 0, 2, 7, 0}, {0x002, 0, 3, 2, 0}, {0x004, 0, 3, 3, 0},     {0x008, 0, 4, 7, 0},
        {0x010, 0, 2, 2, 0}, {0x020, 0, 0, 7, 0}, {0x040, 0, -1, 0, 0x10}, {0x080, 0, -1, 0, 0x08},
        {0, 0x40, 1, 5, 0},  {0, 0x80, 1, 7, 0},
    };
    for (const Case& k : cases) {
        c.on = k.on;
        Character::InteractionFlags(&c) = k.interaction;
        CharacterSnapshot s;
        c.WriteSnapshot(&s);
        uint8_t expected[5];
        std::memcpy(expected, baseline.snapshotFlags, sizeof(expected));
        // The bit is flipped and not set, so one rule fits both directions. For 0x001 bit 2.7 goes
        // on; for 0x020, where the action is no longer allowed, bit 0.7 goes off.
        if (k.byte >= 0) expected[k.byte] ^= static_cast<uint8_t>(1u << k.bit);
        // Comparing the five bytes whole also catches a state that reaches a second bit besides
        // its own.
        for (int32_t byte = 0; byte < 5; ++byte)
            EXPECT_EQ(s.snapshotFlags[byte], expected[byte])
                << std::hex << k.on << " " << +k.interaction << " byte " << byte;
        // The mask keeps bits 2 to 4. Bit 2 comes from pathFlags, which is clear here, so bits 3
        // and 4 are what the table can change.
        EXPECT_EQ(s.baseFlagsB & 0x1c, k.baseFlagsB) << std::hex << k.on;
    }

    // The bits the writer owns are written over, the constant ones cleared, and so are stale base
    // flags.
    c.on = 0;
    Character::InteractionFlags(&c) = 0;
    CharacterSnapshot s;
    // Starting from all ones shows which bits are really written over, as a writer that merely
    // sets bits would leave them on.
    std::memset(s.snapshotFlags, 0xff, sizeof(s.snapshotFlags));
    s.baseFlagsB = 0x1c;
    c.WriteSnapshot(&s);
    // A set bit means that the snapshot must match the baseline there. In byte 3, 0x1f leaves out
    // 3.5 to 3.7: bit 3.5 keeps its old value without a coordinator entry, and bit 3.7 without a
    // target.
    const uint8_t written[5] = {0xfd, 0xff, 0xbf, 0x1f, 0xe0};
    for (int32_t byte = 0; byte < 5; ++byte)
        EXPECT_EQ(s.snapshotFlags[byte] & written[byte], baseline.snapshotFlags[byte] & written[byte])
            << byte;
    EXPECT_EQ(s.baseFlagsB & 0x1c, 0);
}

// A record that answers a probe value of its own and remembers where it was asked from.
class ProbedRecord : public PlacedRecord {
public:
    void WriteProbeValue(const Transform& probe, int32_t* out) const override {
        // The query is const, so the place it was asked from goes into a mutable member for the
        // test to read afterwards.
        askedFrom = probe.position;
        *out = value;
    }
    int32_t value = 0x15;
    mutable Vec4 askedFrom{};
};

TEST(CharacterSnapshotWriter, TheFrameRequestTheHeldItemStateTheProbeAndTheBodysPolygonAreCopied) {
    Flagged c;
    // A table is made just when the character has none, so one that already exists is not
    // replaced.
    if (c.componentTable == nullptr) c.componentTable = CharacterComponentTable::Create();
    CharacterComponent5* held = CharacterComponent5::Create(&c);
    ASSERT_NE(held, nullptr);
    ComponentTable::Set(c.componentTable, 5, held);
    CharacterSnapshot s;
    // Stale values again: both must become zero when their source is absent.
    s.probeValue = 7;
    s.spatialLayer = 9;
    c.WriteSnapshot(&s);
    for (int32_t bit = 1; bit <= 3; ++bit) EXPECT_FALSE(CharacterSnapshot::GetFlag(&s, 1, bit)) << bit;
    EXPECT_EQ(s.probeValue, 0u) << "no primary record";
    EXPECT_EQ(s.spatialLayer, 0u) << "off the navigation surface";

    // Only flag 0 of the frame request's flag byte is asked.
    c.frameRequest.flagsD = 0x02;
    c.WriteSnapshot(&s);
    EXPECT_FALSE(CharacterSnapshot::GetFlag(&s, 1, 1));
    c.frameRequest.flagsD = 0x01;
    c.WriteSnapshot(&s);
    EXPECT_TRUE(CharacterSnapshot::GetFlag(&s, 1, 1));

    // The held-item component in its special state answers its second state test.
    held->stateKey = CharacterComponent5::kSpecialStateKey;
    c.WriteSnapshot(&s);
    EXPECT_FALSE(CharacterSnapshot::GetFlag(&s, 1, 2)) << "no graph: not in an item-pose state";
    EXPECT_TRUE(CharacterSnapshot::GetFlag(&s, 1, 3));

    auto* knowledge = new PrimaryKnowledge;
    ProbedRecord record;
    knowledge->primary = &record;
    c.knowledge = knowledge;
    c.transform.position = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    c.physicsBody.polygonRef = 0xabc;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.probeValue, 0x15u);
    // The expected place is taken from the character's own query, so the check does not depend on
    // how the probe is offset from its position.
    Transform probe;
    c.GetProbeTransform(&probe);
    EXPECT_EQ(record.askedFrom.x, probe.position.x) << "asked from the character's probe transform";
    EXPECT_EQ(record.askedFrom.y, probe.position.y);
    EXPECT_EQ(s.spatialLayer, 0xabcu) << "the polygon under the character's body";
    EXPECT_EQ(PhysicsBody::GetLayerValue(&c.physicsBody, 0), 0u) << "only the navigation layer";
}

TEST(CharacterSnapshotWriter, TheActionRecordGivesTheValueAfterItsItemIdAndItsSixthWordAsAFloat) {
    Flagged c;
    // The fields hold different numbers, so reading the wrong word shows: the halves of the id are
    // 1 and 9, wordA is 2, and actionValue alone is 7.
    ActionRecord action;
    action.itemId = 0x0000000100000009;  // a low word that would pass for the value
    action.actionValue = 7;
    action.wordA = 2;
    action.actionFloat = 2.5f;
    c.action = &action;
    CharacterSnapshot s;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.actionValue, 7);
    EXPECT_EQ(s.actionFloat, 2.5f);
    // Without the record both fields go back to their defaults, so the 7 and 2.5 of the last write
    // do not linger.
    c.action = nullptr;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.actionValue, 10);
    EXPECT_EQ(s.actionFloat, 0.0f);
}

// The target state: only with the view option and an interactive target; bit 3.7 by the
// target's kind, bit 4.0 by the link component's transform mode (others keep the bit).
TEST(CharacterSnapshotWriter, TheTargetStateFollowsTheTargetsKindAndTheLinksMode) {
    class Targeting : public Character {
    public:
        void* GetCurrentTarget() const override { return target; }
        void* target = nullptr;
    };
    Targeting c;
    if (c.componentTable == nullptr) c.componentTable = CharacterComponentTable::Create();
    CharacterComponent2* link = CharacterComponent2::Create();
    ASSERT_NE(link, nullptr);
    ComponentTable::Set(c.componentTable, 2, link);
    InteractiveEntity object;
    object.kind = 1;
    // The writer recognises an interactive target by its registration, so the object has to be
    // registered before it can count.
    InteractiveEntity::Register(&object);
    CharacterSnapshot s;
    // One bit starts set and the other clear, so a write in either direction would show while the
    // view option is off.
    CharacterSnapshot::SetFlag(&s, 4, 0, true);
    c.target = &object;
    link->mode = 1;
    c.WriteSnapshot(&s);
    EXPECT_FALSE(CharacterSnapshot::GetFlag(&s, 3, 7)) << "no view option: both bits stay";
    EXPECT_TRUE(CharacterSnapshot::GetFlag(&s, 4, 0));
    c.flags |= 0x02;
    // Kinds 0 and 1 set bit 3.7, and kinds 2 and 3 clear it. Modes 0 and 2 set bit 4.0, and modes
    // 1, 3 and 4 clear it. Mode 5 leaves it alone, which is why it comes twice: once after a clear
    // bit and once after a set one.
    struct Case {
        uint8_t kind;
        int32_t mode;
        bool bit37;
        bool bit40;
    };
    // Each case starts from the last one's bits, so an unchanged bit shows.
    for (const Case& k :
         {Case{1, 1, true, false}, Case{2, 0, false, true}, Case{0, 3, true, false}, Case{3, 2, false, true},
          Case{1, 4, true, false}, Case{1, 5, true, false}, Case{1, 0, true, true}, Case{1, 5, true, true}}) {
        object.kind = k.kind;
        link->mode = k.mode;
        c.WriteSnapshot(&s);
        EXPECT_EQ(CharacterSnapshot::GetFlag(&s, 3, 7), k.bit37) << int(k.kind) << " " << k.mode;
        EXPECT_EQ(CharacterSnapshot::GetFlag(&s, 4, 0), k.bit40) << int(k.kind) << " " << k.mode;
    }
    object.kind = 4;
    c.target = nullptr;
    c.WriteSnapshot(&s);
    EXPECT_TRUE(CharacterSnapshot::GetFlag(&s, 3, 7)) << "no target: both bits stay";
    EXPECT_TRUE(CharacterSnapshot::GetFlag(&s, 4, 0));
    InteractiveEntity unregistered;
    unregistered.kind = 4;
    c.target = &unregistered;
    c.WriteSnapshot(&s);
    EXPECT_TRUE(CharacterSnapshot::GetFlag(&s, 3, 7)) << "a target that is no interactive object";
    // The registry would otherwise go on listing an object that ends with this test.
    InteractiveEntity::Forget(&object);
}

// While the character targets a link it stands, for the spatial world, at the link's entry,
// and at its exit once it has taken the link; any other target leaves its own placement.
TEST(CharacterSnapshotWriter, AtALinkTheSpatialTransformIsItsEntryUntilTheCharacterTakesIt) {
    class Targeting : public Character {
    public:
        void* GetCurrentTarget() const override { return target; }
        void* target = nullptr;
    };
    Targeting c;
    c.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    // The link is given no such rotation, so finding this one after the move to the entry shows
    // that the position alone comes from the link.
    c.transform.rotation = Quat{0.0f, 1.0f, 0.0f, 0.0f};
    CharacterSnapshot s;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.spatialTransform.position.x, 1.0f);
    LinkObject link;
    link.entry.position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
    link.exit.position = Vec4{9.0f, 0.0f, 0.0f, 1.0f};
    c.target = &link;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.spatialTransform.position.x, 5.0f) << "the entry";
    EXPECT_EQ(s.spatialTransform.rotation.y, 1.0f) << "facing as the character does";
    Character other;
    // The link has a user now, but not this character. The writer has to compare the handles;
    // asking whether any user is set would wrongly give the exit.
    link.user = other.GetHandle();
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.spatialTransform.position.x, 5.0f) << "another mover uses it";
    link.user = c.GetHandle();
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.spatialTransform.position.x, 9.0f) << "the exit, once taken";
    InteractiveEntity object;
    // The kind number alone matches a link. Treating this object as one would read an entry and an
    // exit it does not have, so the class has to be checked as well.
    object.kind = LinkObject::kLinkKind;
    InteractiveEntity::Register(&object);
    c.target = &object;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.spatialTransform.position.x, 1.0f) << "an interactive object of the same kind is no link";
    InteractiveEntity::Forget(&object);
}

// Bit 3.1: the slot-27 component holds the character in its override state. The waiting task
// marks the snapshot with -1; other tasks leave the marker.
TEST(CharacterSnapshotWriter, TheOverrideHoldAndTheWaitingTaskMarkTheSnapshot) {
    Flagged c;
    if (c.componentTable == nullptr) c.componentTable = CharacterComponentTable::Create();
    CharacterComponent27* node = CharacterComponent27::Create(&c);
    ASSERT_NE(node, nullptr);
    // The slot takes the node's table interface and not the node pointer itself.
    ComponentTable::Set(c.componentTable, 27, ActionNodeComponent::TableInterface(node));
    CharacterSnapshot s;
    // The four combinations of override and node state are tried; either one alone leaves the bit
    // clear.
    for (const uint32_t on : {0u, 1u}) {
        for (const uint8_t state : {uint8_t{0}, uint8_t{1}}) {
            c.on = on;
            node->stateA = state;
            c.WriteSnapshot(&s);
            EXPECT_EQ(CharacterSnapshot::GetFlag(&s, 3, 1), on == 1 && state == 1) << on << " " << +state;
        }
    }
    // Any value but -1 would do; it shows that a write without the task does not reset the marker.
    s.taskMarker = 5;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.taskMarker, 5) << "no task";
    Task259CParams params;
    // The parameters are initialised before the push, which receives them as a plain pointer and a
    // size.
    Task259CParams::Init(&params);
    ASSERT_TRUE(
        TaskControllerBase::Push(c.taskController, 0, Task259CParams::kTypeId, &params, sizeof(params)));
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.taskMarker, -1);
    // Cancelled so that the task does not stay current on a character about to be destroyed.
    TaskControllerBase::CancelCurrent(c.taskController);
}

// A character paired with another one, for the view members.
class Paired : public Character {
public:
    // Follows the convention of writing to the caller's handle and returning that same pointer.
    // Until a test fills it in, the handle is a default one and names nobody.
    EntityHandle* GetPairedHandle(EntityHandle* out) const override {
        *out = paired;
        return out;
    }
    bool IsCarried() const override { return carried; }
    bool IsStateFlagF() const override { return flagF; }
    bool IsVetoedByLink() const override { return vetoed; }
    EntityHandle paired;
    bool carried = false;
    bool flagF = false;
    bool vetoed = false;
};

// Hand points and the paired entity's flags are written only with the view option and an
// event tracker; a socket set without both sockets gives no point.
TEST(CharacterSnapshotWriter, TheHandPointsAndThePairsFlagsNeedTheViewOptionAndAnEventTracker) {
    Paired c;
    Paired mate;
    mate.carried = true;
    c.paired = mate.GetHandle();
    EntityParameterSet own;
    // A hand point is the middle between the two sockets. For this set, (2, 0, 4) and (4, 2, 2)
    // give (3, 1, 3).
    EntityParameterSet::Add(&own, 0xf170dca7466d11c1, Vec4{2.0f, 0.0f, 4.0f, 0.0f});
    EntityParameterSet::Add(&own, 0x784a7089a57078e0, Vec4{4.0f, 2.0f, 2.0f, 0.0f});
    EntityParameterSet halfSet;
    EntityParameterSet::Add(&halfSet, 0xf170dca7466d11c1, Vec4{1.0f, 1.0f, 1.0f, 0.0f});
    Entity::SetParameterSet(&c, &own);
    Entity::SetParameterSet(&mate, &halfSet);
    EventTracker tracker;

    CharacterSnapshot s;
    s.baseFlagsA = 0x03;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.validFlags & 0xc000u, 0u) << "no view option";
    EXPECT_EQ(s.baseFlagsA, 0) << "bits 0 and 1 cleared";
    EventTracker early;
    // The two conditions are tried one at a time, first the tracker alone and then the view option
    // alone, since either by itself must not be enough.
    c.eventTracker = &early;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.validFlags & 0xe000u, 0u) << "a tracker without the view option";
    c.eventTracker = nullptr;

    c.flags |= 0x02;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.validFlags & 0xc000u, 0u) << "no event tracker";

    EXPECT_EQ(s.validFlags & CharacterSnapshot::kEventPointAValid, 0u);

    c.eventTracker = &tracker;
    tracker.pointA = Vec4{7.0f, 0.0f, 0.0f, 0.0f};
    tracker.pointB = Vec4{0.0f, 8.0f, 0.0f, 0.0f};
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.validFlags & 0xc000u, CharacterSnapshot::kHandPointSelfValid) << "the mate has one socket";
    EXPECT_NE(s.validFlags & CharacterSnapshot::kEventPointAValid, 0u);
    EXPECT_EQ(s.eventPointA.x, 7.0f);
    EXPECT_EQ(s.eventPointB.y, 8.0f);
    EXPECT_EQ(s.eventPointValid, 1u);
    EXPECT_EQ(s.playerNavDistance, 0.0f) << "no distinguished character";
    EXPECT_EQ(s.handPointSelf.x, 3.0f);
    EXPECT_EQ(s.handPointSelf.y, 1.0f);
    EXPECT_EQ(s.handPointSelf.z, 3.0f);
    // The comparison is exact: being carried gives 0x20 and nothing more. The steps below do the
    // same for 0x01 and 0x02, so each also shows that the flag of the step before was cleared.
    EXPECT_EQ(s.baseFlagsA, 0x20) << "the mate is carried";

    mate.carried = false;
    mate.flagF = true;
    // The mate still uses this set, so its second socket completes the pair: the middle of (1, 1,
    // 1) and (3, 3, 3) is (2, 2, 2).
    EntityParameterSet::Add(&halfSet, 0x784a7089a57078e0, Vec4{3.0f, 3.0f, 3.0f, 0.0f});
    c.WriteSnapshot(&s);
    EXPECT_NE(s.validFlags & CharacterSnapshot::kHandPointPairedValid, 0u);
    EXPECT_EQ(s.handPointPaired.y, 2.0f);
    EXPECT_EQ(s.baseFlagsA, 0x01);
    mate.flagF = false;
    mate.vetoed = true;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.baseFlagsA, 0x02);

    // A paired entity that is no character gives its hand point but no flags.
    WorldEntity thing;
    // The set with both sockets goes to a plain world entity: the hand point needs no character,
    // but the state flags can be asked of one alone.
    Entity::SetParameterSet(&thing, &halfSet);
    c.paired = thing.GetHandle();
    // The flag is preset and the valid bits are cleared, so the next write must produce the hand
    // point anew while leaving the flag as it is.
    s.baseFlagsA = 0x20;
    s.validFlags = 0;
    c.WriteSnapshot(&s);
    EXPECT_NE(s.validFlags & CharacterSnapshot::kHandPointPairedValid, 0u);
    EXPECT_EQ(s.baseFlagsA, 0x20) << "bit 5 stays";
    c.paired = mate.GetHandle();

    // From the distinguished character's aim origin to this character's probe position.
    struct Aiming : Character {
        Vec4* GetAimOrigin(Vec4* out) const override { return &(*out = Vec4{-6.0f, 0.0f, 0.0f, 1.0f}); }
    } player;
    // This place is 5 from the world's origin, but 9 in x and 4 in z from the aim origin, about
    // 9.85 in all. The bound of 9 below can therefore tell the two starting points apart.
    c.transform.position = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    SetPlayerCharacter(&player);
    Vec4 origin{};
    player.GetAimOrigin(&origin);
    Transform probe;
    c.GetProbeTransform(&probe);
    const Vec4 d{probe.position.x - origin.x, probe.position.y - origin.y, probe.position.z - origin.z, 0.0f};
    c.WriteSnapshot(&s);
    EXPECT_FLOAT_EQ(s.playerNavDistance, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    EXPECT_GT(s.playerNavDistance, 9.0f) << "from the distinguished character, not from the origin";
    // The player character is a global pointer to a local object here, so it is reset before that
    // object goes.
    SetPlayerCharacter(nullptr);
    c.eventTracker = nullptr;
}

// An entry about a subject whose tests answer as set.
class AboutRecord : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    // The three answers start out true, so an entry counts by default and a test turns off just
    // the one it is about.
    bool IsValid() const override { return valid; }
    bool HasStateB() const override { return confirmed; }
    bool IsAlertable() const override { return alertable; }
    EntityHandle subject;
    bool valid = true;
    bool confirmed = true;
    bool alertable = true;
};

// A knowledge container over a chain of entries the test links (and owns).
class ChainKnowledge : public ActorKnowledge {
public:
    ChainKnowledge() : ActorKnowledge(0) {}
    // An iterator is simply a pointer to an entry, so a walk follows Next from the first entry
    // until the null that End gives. The using lines keep the base's other Begin and End overloads
    // visible, which these overrides would hide.
    void Begin(Iterator* out) const override { *out = first; }
    void End(Iterator* out) const override { *out = nullptr; }
    using ActorKnowledge::Begin;
    using ActorKnowledge::End;
    KnowledgeEntryBase* first = nullptr;
};

// Each current entry about a character that has itself confirmed the distinguished character,
// and would raise the alarm, counts; only characters with the view option and an event tracker
// count, and only while the distinguished character exists.
TEST(CharacterSnapshotWriter, TheKnowingCountCountsCurrentEntriesAboutCharactersWhoKnowTheDistinguished) {
    Character player;
    Character c;
    Character mates[4];
    ChainKnowledge* theirs[4];
    AboutRecord aboutPlayer[4];
    AboutRecord aboutMate[4];
    auto* own = new ChainKnowledge;
    // Each mate gets a container with a single entry about the player. The character's own
    // container holds a chain of four entries, one for each mate, and the last one's Next is null
    // to end the walk.
    for (int32_t i = 0; i < 4; ++i) {
        theirs[i] = new ChainKnowledge;
        aboutPlayer[i].subject = player.GetHandle();
        theirs[i]->first = &aboutPlayer[i];
        mates[i].knowledge = theirs[i];
        aboutMate[i].subject = mates[i].GetHandle();
        aboutMate[i].Next = i + 1 < 4 ? &aboutMate[i + 1] : nullptr;
    }
    own->first = &aboutMate[0];
    c.knowledge = own;
    aboutPlayer[1].confirmed = false;  // mate 1 has not confirmed the distinguished character
    aboutPlayer[2].alertable = false;  // mate 2 would not raise the alarm
    WorldEntity thing;
    EventTracker tracker;
    c.eventTracker = &tracker;
    CharacterSnapshot s;
    // A stale count, so the zero below has to be written and is not just the initial value.
    s.knowingCount = 9;
    SetPlayerCharacter(&player);
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.knowingCount, 0) << "no view option";

    c.flags |= 0x02;
    // The count takes two steps: from the character's entry to the mate it is about, then to that
    // mate's own entry about the player. Mates 1 and 2 fail the second step, which leaves 4 - 2 =
    // 2.
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.knowingCount, 2) << "mates 0 and 3";
    aboutMate[3].valid = false;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.knowingCount, 1) << "an entry no longer valid is not current";
    // The entry is made valid again first, so the changed subject is the sole reason for the next
    // drop to 1.
    aboutMate[3].valid = true;
    aboutMate[3].subject = thing.GetHandle();
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.knowingCount, 1) << "an entry about something that is no character";

    c.knowledge = nullptr;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.knowingCount, 0) << "no knowledge";
    // The container is put back so that the next zero can come from the absent player alone.
    c.knowledge = own;
    SetPlayerCharacter(nullptr);
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.knowingCount, 0) << "no distinguished character";
    c.eventTracker = nullptr;
    // The entries are locals that are destroyed before the characters, so the containers let go of
    // them first.
    for (int32_t i = 0; i < 4; ++i) theirs[i]->first = nullptr;
    own->first = nullptr;
}

// A character overriding the held item, for the handle the snapshot names.
class Holding : public Character {
public:
    void* GetHeldItem() const override { return held; }
    void* held = nullptr;
};

TEST(CharacterSnapshotWriter, TheHeldItemIsNamedByThePrimaryItemsHandleOnlyWhileHeld) {
    Holding c;
    ItemEntity primary;
    // The handle is set from the start, yet the first write must leave the snapshot's handle
    // unset: naming a primary item does not mean holding it.
    c.primaryItem = primary.GetHandle();
    CharacterSnapshot s;
    c.WriteSnapshot(&s);
    EXPECT_FALSE(s.heldItemHandle.IsSet()) << "not held";
    // The record's contents do not matter. Its presence says that something is held, and the
    // handle then comes from primaryItem.
    HeldItem record{};
    c.held = &record;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.heldItemHandle, primary.GetHandle());
    // The item is destroyed before the character, so the handle is dropped while the item still
    // exists.
    c.primaryItem.Clear();
}

// Bit 0.0: the distinguished character knows a character of the variant that watches it,
// unless the sequence overrides it, its movement is locked or it is busy with something.
TEST(CharacterSnapshotWriter, TheDistinguishedCharacterKnowsAFreeWatchingVariant) {
    CharacterVariantD d;
    BehaviourStateRecord state{};
    state.flags = BehaviourStateRecord::kKnowsAll;
    // State, selector key and an unlocked movement component are all in place before the first
    // write, so the missing player is what keeps the bit clear there.
    d.behaviourState = &state;
    d.variantSelector.key = 1;
    d.componentTable = CharacterComponentTable::Create();
    CharacterComponent0* movement = CharacterComponent0::Create(&d);
    ComponentTable::Set(d.componentTable, 0, movement);
    Character player;
    Character plain;
    CharacterSnapshot s;
    d.WriteSnapshot(&s);
    EXPECT_FALSE(CharacterSnapshot::GetFlag(&s, 0, 0)) << "no distinguished character";
    SetPlayerCharacter(&player);
    d.WriteSnapshot(&s);
    EXPECT_TRUE(CharacterSnapshot::GetFlag(&s, 0, 0));
    // The same snapshot still has the bit from the write before, so an ordinary character has to
    // clear it and not just refrain from setting it.
    plain.WriteSnapshot(&s);
    EXPECT_FALSE(CharacterSnapshot::GetFlag(&s, 0, 0)) << "not the watching variant";
    // The lock is the one thing changed since the write that set the bit, so it alone accounts for
    // the bit being cleared.
    movement->locked = 1;
    d.WriteSnapshot(&s);
    EXPECT_FALSE(CharacterSnapshot::GetFlag(&s, 0, 0)) << "movement locked";
    // Both the global player pointer and the state pointer refer to locals of this test, so they
    // are reset before those go.
    SetPlayerCharacter(nullptr);
    d.behaviourState = nullptr;
}

}  // namespace
