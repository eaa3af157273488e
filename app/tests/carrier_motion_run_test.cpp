// Carrier motion in a bounded run of the program with the default data: each data carrier takes
// its motion step, reads its ground probe (one frame behind, so from the second frame) and
// projects its move target in every frame.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/class/world_passage.h"
#include "character/variants/character_variants.h"
#include "engine/actors/entity_attachment.h"
#include "engine/actors/perception_component.h"
#include "engine/animation/animation_setup.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/spatial/collision_object.h"
#include "engine/world/entity_state.h"

namespace {

// The expected totals scale with this: with two carriers, a step taken once a frame by each adds
// up to 2 * 60 = 120. It has to be at least 2, because the last test wants an answer count
// strictly between 0 and kFrames.
constexpr uint32_t kFrames = 60;

// Holds the totals of one run over all carriers, not per carrier. fastChanges and followFrames are
// read because the line is matched as a whole; the test compares only the other three.
struct MotionLine {
    uint64_t steps = 0, groundHits = 0, moveTargets = 0, fastChanges = 0, followFrames = 0;
};

// Tries the format on the captured lines in order and stops at the first that yields all five
// numbers. sscanf stops at the first mismatch, so an unrelated line gives fewer conversions and
// the search goes on. On false, out may hold some numbers from a partial match, so callers assert
// the result before using it.
bool ReadMotionLine(const ScopedLogCapture& capture, MotionLine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read = std::sscanf(
            line.text.c_str(),
            "carrier motion: %" SCNu64 " motion steps, %" SCNu64 " ground hits, %" SCNu64
            " move targets, %" SCNu64 " fast changes, %" SCNu64 " follow frames",
            &out->steps, &out->groundHits, &out->moveTargets, &out->fastChanges, &out->followFrames);
        if (read == 5) return true;
    }
    return false;
}

// Checks the run from two sides: the state left in the carriers after the last frame, then the
// totals the program logged. The state shows that both carriers took part, which a total alone
// could not.
TEST(CarrierMotionRun, TheDataCarriersStepTheirMotionProbeTheGroundAndProjectTheirTargets) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    CharacterVariantB::MotionCounts& counts = CharacterVariantB::GetMotionCounts();
    // The counters are reached through a shared reference and outlive a single run, so they are
    // zeroed before RunProgram. Otherwise an earlier test's 120 steps would be added to this run's
    // 120.
    for (std::atomic<uint64_t>* c : {&counts.motionSteps, &counts.groundHits, &counts.moveTargets,
                                     &counts.fastChanges, &counts.followFrames})
        c->store(0);
    // The capture has to exist before the run starts, since ReadMotionLine searches only the lines
    // it collected.
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);

    uint64_t carriers = 0;
    for (Character* character : BuiltCharacters()) {
        const CharacterVariantB* carrier = CharacterVariantB::CastAny(character);
        if (carrier == nullptr) continue;
        ++carriers;
        SCOPED_TRACE(character->GetDisplayName());
        EXPECT_EQ(carrier->moveTargetSet, 1) << "its target ahead is projected";
        EXPECT_NE(carrier->lastSteerValue, -1.0f) << "its ground probe answered";
        EXPECT_EQ(carrier->steerBlockSet, 1) << "its transform was snapshot";
        // Compares squared ground distance and leaves height out. An offset of 0.6 in x and 0.7 in
        // z gives 0.36 + 0.49 = 0.85 and passes; 0.8 and 0.7 give 1.13 and fail.
        const Vec4 d = carrier->smoothedPosition.position - carrier->transform.position;
        EXPECT_LT(d.x * d.x + d.z * d.z, 1.0f) << "its smoothed position keeps up with it";
    }
    // Guards the products below: with no carriers the loop would check nothing and the expected
    // totals would all be 0.
    ASSERT_EQ(carriers, 2u) << "the two reach characters";

    MotionLine line;
    ASSERT_TRUE(ReadMotionLine(capture, &line));
    EXPECT_EQ(line.steps, carriers * kFrames) << "one motion step a frame each";
    EXPECT_EQ(line.moveTargets, carriers * kFrames);
    // The probe is answered one frame late, so each carrier misses its first frame: 2 * 59 = 118
    // hits against 120 steps.
    EXPECT_EQ(line.groundHits, carriers * (kFrames - 1)) << "the ground answers from the second frame";
    // Comes after the last use of the carrier pointers, because the characters leave the world
    // here.
    WorldPassage::RemoveCharactersAtShutdown();
    EndProgramRunForTests();
}

// Fields stand in the order the log line prints them. told and listed are parsed to reach the
// later numbers but are not compared.
struct FrameLine {
    uint64_t namedSteps = 0, told = 0, listed = 0, gaitCalls = 0, tellings = 0, shown = 0, blends = 0,
             pairs = 0, presence = 0, setups = 0;
};

// Works like ReadMotionLine, with ten conversions needed; the numbers in parentheses count as
// conversions of their own.
bool ReadFrameLine(const ScopedLogCapture& capture, FrameLine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read =
            std::sscanf(line.text.c_str(),
                        "carrier frame: %" SCNu64 " named-time steps (%" SCNu64 " told), %" SCNu64
                        " script ids listed, %" SCNu64 " gait-test calls, %" SCNu64
                        " visibility tellings (%" SCNu64 " shown), %" SCNu64 " rider-bone blends, %" SCNu64
                        " ignore pairs, %" SCNu64 " presence refreshes, %" SCNu64 " set-ups built",
                        &out->namedSteps, &out->told, &out->listed, &out->gaitCalls, &out->tellings,
                        &out->shown, &out->blends, &out->pairs, &out->presence, &out->setups);
        if (read == 10) return true;
    }
    return false;
}

// Most totals here grow once a frame per carrier, but ignore pairs and animation set-ups are
// counted once for the whole run, so their expected values do not contain kFrames.
TEST(CarrierMotionRun, TheDataCarriersKeepTheirEngineObjectsInStepEachFrame) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    CharacterVariantB::MotionCounts& counts = CharacterVariantB::GetMotionCounts();
    for (std::atomic<uint64_t>* c :
         {&counts.namedTimeSteps, &counts.namedTimeTellings, &counts.scriptIdsListed, &counts.gaitTestCalls,
          &counts.visibilityTellings, &counts.shownTellings, &counts.boneBlends, &counts.ignorePairs,
          &counts.presenceUpdates, &counts.setupsBuilt})
        c->store(0);
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);

    uint64_t carriers = 0, posed = 0;
    for (Character* character : BuiltCharacters()) {
        CharacterVariantB* carrier = CharacterVariantB::CastAny(character);
        if (carrier == nullptr) continue;
        ++carriers;
        SCOPED_TRACE(character->GetDisplayName());
        EXPECT_EQ(carrier->namedTimes.steps, kFrames);
        // Find gives null when the key has no entry, so the pointer is asserted before its type is
        // read.
        const NamedTimeStore::Entry* spawned =
            NamedTimeStore::Find(&carrier->namedTimes, CharacterVariantB::kSpawnTimeKey);
        ASSERT_NE(spawned, nullptr) << "stamped at spawn";
        EXPECT_EQ(spawned->valueType, CharacterVariantB::kSpawnTimeType);
        // The helper takes one sample a frame, while the logged gait-test calls run at two a
        // frame: 60 samples per carrier here, 2 * 2 * 60 = 240 calls in the line below.
        EXPECT_EQ(carrier->gaitNavHelper->samples, kFrames);
        ASSERT_NE(carrier->perceptionComponent, nullptr);
        EXPECT_EQ(carrier->perceptionComponent->hides, kFrames)
            << "nobody rides a carrier: hidden each frame";
        EXPECT_EQ(carrier->visibilityFlags & Character::kShownBit, 0);
        ASSERT_NE(carrier->ownPresence, nullptr);
        // Compares addresses, not contents: the carrier's record pointer must lead to the words of
        // its own presence object.
        EXPECT_EQ(carrier->presenceRecord, carrier->ownPresence->words);
        // Exact float equality is intended: the presence must hold the very x of the final
        // transform, so a refresh made before the last move would show up here.
        EXPECT_EQ(carrier->ownPresence->vector.x, carrier->transform.position.x)
            << "its presence is where it is";
        const AnimationSetupRecord* setup = AnimationSetups::Find(Entity::GetAnimationComponent(carrier));
        ASSERT_NE(setup, nullptr) << "its animation set-up was built as it entered";
        EXPECT_EQ(setup->nodeCount, 2);
        EXPECT_EQ(setup->poseBindingFinished, 1);
        // Counted rather than expected on the spot, because the blend total below is derived from
        // the carriers that really kept a rest for this bone.
        if (carrier->riderBoneRests[1].kept != 0) ++posed;
    }
    ASSERT_EQ(carriers, 2u);

    FrameLine line;
    ASSERT_TRUE(ReadFrameLine(capture, &line));
    EXPECT_EQ(line.namedSteps, carriers * kFrames);
    EXPECT_EQ(line.gaitCalls, 2 * carriers * kFrames) << "two gait-test calls a frame each";
    EXPECT_EQ(line.tellings, carriers * kFrames);
    EXPECT_EQ(line.shown, 0u);
    EXPECT_EQ(posed, carriers) << "the reach skeleton has the rider bones";
    EXPECT_EQ(line.blends, posed * kFrames) << "the channel clip plays every frame";
    // One pair for the run, not one per frame or per carrier, since only one of the two carriers
    // has a boarded rider.
    EXPECT_EQ(line.pairs, 1u) << "the one boarded rider pairs its body with its carrier's";
    EXPECT_EQ(line.presence, carriers * kFrames);
    EXPECT_EQ(line.setups, carriers);
    WorldPassage::RemoveCharactersAtShutdown();
    EndProgramRunForTests();
}

// The first four are made once per carrier, so 2 is expected of each; the last three build up
// while frames run.
struct PartsLine {
    uint64_t objects = 0, collisions = 0, movement = 0, sets = 0, forwards = 0, lateral = 0, answered = 0;
};

// Needs all seven numbers from a single line, in the printed order.
bool ReadPartsLine(const ScopedLogCapture& capture, PartsLine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read =
            std::sscanf(line.text.c_str(),
                        "carrier parts: %" SCNu64 " engine objects, %" SCNu64 " collision objects, %" SCNu64
                        " movement records, %" SCNu64 " animation sets; %" SCNu64
                        " interaction forwards, %" SCNu64 " lateral frames, %" SCNu64 " updates answered",
                        &out->objects, &out->collisions, &out->movement, &out->sets, &out->forwards,
                        &out->lateral, &out->answered);
        if (read == 7) return true;
    }
    return false;
}

// Covers what a carrier receives on entering the world, then the few per-frame paths that the
// default data leaves idle or uses on one carrier only.
TEST(CarrierMotionRun, TheDataCarriersEnterWithTheirEngineObjectsAndMovementRecords) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    CharacterVariantB::MotionCounts& counts = CharacterVariantB::GetMotionCounts();
    // Objects, records and sets are counted as the carriers enter, which happens inside
    // RunProgram, so zeroing any later would wipe the counts under test.
    for (std::atomic<uint64_t>* c :
         {&counts.engineObjects, &counts.collisionObjects, &counts.movementRecords, &counts.animationSets,
          &counts.interactionForwards, &counts.lateralFrames, &counts.updateAnswers})
        c->store(0);
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);

    uint64_t carriers = 0, answering = 0;
    for (Character* character : BuiltCharacters()) {
        const CharacterVariantB* carrier = CharacterVariantB::CastAny(character);
        if (carrier == nullptr) continue;
        ++carriers;
        SCOPED_TRACE(character->GetDisplayName());
        // Asserted, not just expected, because the next line indexes the first attachment.
        ASSERT_EQ(carrier->attachmentCount, 1);
        EXPECT_EQ(carrier->attachments[0]->key, CharacterVariantB::kEngineObjectKind);
        CollisionObject object;
        // Read reports through its result whether it found an object for this carrier; the assert
        // keeps the checks below from looking at an unfilled local.
        ASSERT_TRUE(CollisionObjects::Read(carrier, &object)) << "its collision object is the registry's";
        EXPECT_EQ(object.ownerId, static_cast<uint64_t>(carrier->id));
        EXPECT_GE(object.footprintUpdates, 1u);
        EXPECT_EQ(carrier->animationSetWord, CharacterVariantB::kDefaultAnimationSetWord);
        // The data files the carriers' movement record: words 51 to 65 and flags 5.
        EXPECT_EQ(carrier->stanceProfile[0], 51u);
        // Checking the first and last value catches a record copied from the wrong offset or cut
        // short. The flags share the array, at an index of their own.
        EXPECT_EQ(carrier->stanceProfile[CharacterVariantB::kMovementValueCount - 1], 65u);
        EXPECT_EQ(carrier->stanceProfile[CharacterVariantB::kMovementFlagsWord], 5u);
        // Notes which carriers have an occupant of type 2 at the end of the run, to be matched
        // with the answered updates below.
        if (CharacterVariantB::GetOccupantOfTypeY(carrier, 2) != nullptr) ++answering;
    }
    ASSERT_EQ(carriers, 2u);

    PartsLine line;
    ASSERT_TRUE(ReadPartsLine(capture, &line));
    EXPECT_EQ(line.objects, carriers);
    EXPECT_EQ(line.collisions, carriers);
    EXPECT_EQ(line.movement, carriers);
    EXPECT_EQ(line.sets, carriers);
    EXPECT_EQ(line.forwards, 0u) << "no data carrier moves in mode 1";
    EXPECT_EQ(line.lateral, 0u) << "no data carrier follows a path";
    // The occupancy policy answers for the frames it heard of the boarded rider.
    EXPECT_EQ(answering, 1u);
    // A range, not an exact count: the single answering carrier may answer in 1 to 59 of the 60
    // frames, but not in all of them, as its rider boards during the run.
    EXPECT_GT(line.answered, 0u);
    EXPECT_LT(line.answered, kFrames);
    WorldPassage::RemoveCharactersAtShutdown();
    EndProgramRunForTests();
}

}  // namespace
