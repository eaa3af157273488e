#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "behaviour/behaviour_module.h"
#include "character/class/area_record.h"
#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "character/class/tests/failing_heap.h"
#include "engine/core/assert.h"
#include "engine/world/location_ref.h"

namespace {

constexpr uint64_t kLocationModuleId = 0xa2410893a449b952;

// A module that says where it recorded a location, and how long ago.
class RecordingModule : public BehaviourModule {
public:
    bool GetRecordedLocation(LocationRef* out, float* outSeconds) const override {
        if (!recorded) return false;
        *out = LocationRef::At(Vec4{1.0f, 2.0f, 3.0f, 0.0f});
        *outSeconds = 4.5f;
        return true;
    }
    bool recorded = true;
};

TEST(CharacterSnapshotWriter, CreateInGivenStorageAllocatesNothingAndTakesItsDefaults) {
    Character c;
    alignas(CharacterSnapshot) static unsigned char storage[sizeof(CharacterSnapshot)];
    FailingHeap heap;
    CharacterSnapshot* s = nullptr;
    {
        ScopedHeap scope(&heap);
        s = static_cast<CharacterSnapshot*>(
            CharacterSnapshot::Create(static_cast<WorldEntity*>(&c), storage));
    }
    ASSERT_EQ(static_cast<void*>(s), static_cast<void*>(storage));
    EXPECT_EQ(heap.count, 0);
    EXPECT_EQ(s->owner, c.GetHandle());
    EXPECT_EQ(s->capacity, CharacterSnapshot::kCapacity);
    EXPECT_EQ(s->areaHandle.id, ~0u);
    EXPECT_EQ(s->areaHandle.slot, 0xffff);
    EXPECT_EQ(s->fallbackTrackedTeam, 255);
    EXPECT_EQ(s->definitionKey, -1);
    EXPECT_EQ(s->moduleLocationAge, FLT_MAX);
    EXPECT_EQ(s->itemState.code, 41);
    EXPECT_EQ(s->itemState.value, -1.0f);
    EXPECT_FALSE(CharacterSnapshot::GetFlag(s, 3, 6));
    EXPECT_EQ(CharacterSnapshot::Cast(s), s);
    s->~CharacterSnapshot();
}

TEST(CharacterSnapshotWriter, WithoutAreaRecordTheAreaHandleStaysAndTheCharacterCountsOutside) {
    Character c;
    CharacterSnapshot s;
    s.areaHandle = {7, 3};
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.areaHandle.id, 7u);
    EXPECT_EQ(s.areaHandle.slot, 3);
    EXPECT_TRUE(CharacterSnapshot::GetFlag(&s, 3, 4));

    // With a record but no assigned area, the handle is the pool's none and the character is
    // not outside.
    AreaRecord record;
    c.areaRecord = &record;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.areaHandle.id, ~0u);
    EXPECT_FALSE(CharacterSnapshot::GetFlag(&s, 3, 4));
    c.areaRecord = nullptr;
}

TEST(CharacterSnapshotWriter, AnUnchangedDefinitionKeyKeepsTheValuesCopiedUnderIt) {
    Character c;
    CharacterSnapshot s;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.definitionKey, 0) << "the zero-filled definition's key";
    EXPECT_EQ(s.definitionValues[0], 0u);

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
    for (uint32_t before :
         {0u, CharacterSnapshot::kKnownPositionValid | CharacterSnapshot::kApproachPointValid}) {
        CharacterSnapshot s;
        s.validFlags = before;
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
    for (const Case& k : {Case{kLocationModuleId, true, 4.5f}, Case{kLocationModuleId, false, FLT_MAX},
                          Case{kLocationModuleId + 1, true, FLT_MAX}}) {
        module.nameId = k.id;
        module.recorded = k.recorded;
        CharacterSnapshot s;
        s.moduleLocationAge = 1.0f;
        c.WriteSnapshot(&s);
        EXPECT_EQ(s.moduleLocationAge, k.age) << k.id << " " << k.recorded;
        EXPECT_EQ(LocationRef::IsValid(s.moduleLocation), k.age != FLT_MAX);
    }
    c.activeModule = nullptr;
}

TEST(CharacterSnapshotWriter, TheCharacterWritesItsOwnRotationIndicesAndFlags) {
    Character c;
    c.transform.rotation = Quat{0.0f, 0.6f, 0.0f, 0.8f};
    c.coordinatorIndex = 4;
    c.activeModuleIndex = 0;
    c.reportedModuleIndex = 12;
    c.indexedRecordIndex = -1;
    c.targetDistance = 6.5f;
    c.itemState.code = 99;
    c.statusFlags[3] = 0x08;                        // status flag 3
    Character::InteractionFlags(&c) = 0x10 | 0x20;  // bits 4 and 5
    Character::BusyFlags3(&c) = 0x01;
    c.pathFlags = 0x01;
    CharacterSnapshot s;
    c.WriteSnapshot(&s);
    EXPECT_EQ(s.rotation.y, 0.6f);
    EXPECT_EQ(s.rotation.w, 0.8f);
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
    EXPECT_EQ(s.baseFlagsB & 0x04, 0x04) << "bit 0 of pathFlags";
}

TEST(CharacterSnapshotWriter, AnObjectOfAnotherClassTakesOnlyTheBaseStages) {
    Character c;
    c.contactRadius = 2.0f;
    CharacterBaseSnapshot base;
    c.WriteSnapshot(&base);
    EXPECT_EQ(base.contactRadius, 2.0f);
    EXPECT_EQ(CharacterSnapshot::Cast(&base), nullptr);
}

}  // namespace
