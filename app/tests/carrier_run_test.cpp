// Carriers in a bounded run of the program with the default data: the two reach characters
// spawn as carriers with the data's carrier records, count themselves, pick a gait, probe their
// contacts on the level's ground and update in every frame; a controlled rider is seated in front
// of reach_2, whose interaction points it then engages; none is counted once the run ends.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/class/world_passage.h"
#include "character/variants/character_variants.h"
#include "components/character_component16.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "entities/types/controlled_rider.h"

namespace {

constexpr uint32_t kFrames = 60;

struct CarrierLine {
    uint64_t spawned = 0, refused = 0, inWorld = 0, count = 0, updates = 0, gaitPicks = 0, probes = 0,
             hits = 0, seatings = 0;
};

bool ReadCarrierLine(const ScopedLogCapture& capture, CarrierLine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read = std::sscanf(line.text.c_str(),
                                     "carriers: %" SCNu64 " spawned (%" SCNu64 " refused), %" SCNu64
                                     " in the world (carrierCount %" SCNu64 "); %" SCNu64 " updates, %" SCNu64
                                     " gait picks, %" SCNu64 " contact probes (%" SCNu64
                                     " contact hits), %" SCNu64 " seatings",
                                     &out->spawned, &out->refused, &out->inWorld, &out->count, &out->updates,
                                     &out->gaitPicks, &out->probes, &out->hits, &out->seatings);
        if (read == 9) return true;
    }
    return false;
}

TEST(CarrierRun, TheDataCarriersSpawnPickAGaitProbeTheGroundAndUpdateEachFrame) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    CharacterVariantB::ResetCounts();
    CharacterVariantB::ResetMessageCounts();
    ResetControlledRiderCounts();
    CharacterComponent16::ResetPointCounts();
    // Earlier runs in this process may have left their carriers counted.
    const int32_t before = CharacterVariantB::carrierCount.load();
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);

    uint64_t carriers = 0;
    for (Character* character : BuiltCharacters()) {
        const CharacterVariantB* carrier = CharacterVariantB::CastAny(character);
        if (carrier == nullptr) continue;
        ++carriers;
        SCOPED_TRACE(character->GetDisplayName());
        EXPECT_EQ(carrier->profileKey, CharacterVariantB::kDefaultProfileKey);
        EXPECT_NE(carrier->requestedGaitClip, 0u) << "a clip of its gait table";
        EXPECT_NE(CharacterVariantB::GetGaitTable(carrier), nullptr) << "its gait table came with the data";
        EXPECT_GT(CharacterVariantB::GetTargetSpeed(carrier), 0.0f) << "its speed table came with the data";
        EXPECT_NE(CharacterVariantB::GetSettings(carrier), nullptr) << "its settings came with the data";
        for (const FamilyAStateRecord& state : carrier->contactStates)
            EXPECT_EQ(state.channelA.hasPointA, 1) << "its contacts found the ground";
    }
    EXPECT_EQ(carriers, 2u) << "the two reach characters";

    CarrierLine line;
    ASSERT_TRUE(ReadCarrierLine(capture, &line));
    EXPECT_EQ(line.spawned, carriers);
    EXPECT_EQ(line.refused, 0u);
    EXPECT_EQ(line.count, before + carriers) << "each spawn counted itself";
    EXPECT_GE(line.inWorld, carriers);
    EXPECT_EQ(line.updates, carriers * kFrames) << "each carrier once a frame";
    EXPECT_GE(line.gaitPicks, carriers);
    EXPECT_EQ(line.probes, carriers * kFrames);
    EXPECT_EQ(line.hits, CharacterVariantB::kContactCount * carriers * (kFrames - 1))
        << "all four contacts from the second frame on";
    // The carriers' clips raise their step events: each is an effect record with the contacts
    // and a noise where the carrier stands, and a second one where the front rider sits; the
    // only message served is the front rider's request to be seated, and no rider steers them,
    // though each carrier's state object ticks its control once a frame.
    uint64_t served = 1, dropped = 1, effects = 0, noises = 0, cues = 1, steps = 1, ticks = 0;
    bool found = false;
    for (const LogLine& l : capture.Lines())
        found = found ||
                std::sscanf(l.text.c_str(),
                            "carrier messages: %" SCNu64 " served, %" SCNu64
                            " event messages dropped; %" SCNu64 " step effects, %" SCNu64 " noises, %" SCNu64
                            " cues; %" SCNu64 " ridden control steps in %" SCNu64 " control ticks",
                            &served, &dropped, &effects, &noises, &cues, &steps, &ticks) == 7;
    ASSERT_TRUE(found);
    EXPECT_GT(effects, 0u);
    EXPECT_GT(noises, effects) << "the ridden carrier's steps make a second noise";
    EXPECT_LE(noises, 2 * effects);
    EXPECT_EQ(served, 1u) << "the front rider's seat request";
    EXPECT_EQ(cues, 0u);
    EXPECT_EQ(steps, 0u);
    EXPECT_EQ(ticks, carriers * kFrames);

    // The controlled rider asks reach_2 to seat it in front once and is seated; with it there,
    // reach_2's slot-16 component searches every frame it may start one, and begins and holds
    // one of its data's points until the point's clip passes its end mark.
    uint64_t riders = 0, seated = 0, requests = 0, refreshes = 0;
    uint64_t ridden = 0, searches = 0, foundPoints = 0, begun = 0, ended = 0, held = 0, deferred = 1;
    bool riderLine = false, pointLine = false;
    for (const LogLine& l : capture.Lines()) {
        riderLine = riderLine ||
                    std::sscanf(l.text.c_str(),
                                "controlled riders: %" SCNu64 " spawned, %" SCNu64
                                " seated in front (%" SCNu64 " seat requests), %" SCNu64 " query refreshes",
                                &riders, &seated, &requests, &refreshes) == 4;
        pointLine =
            pointLine || std::sscanf(l.text.c_str(),
                                     "carrier points: %" SCNu64 " updates with a front rider, %" SCNu64
                                     " searches (%" SCNu64 " found), %" SCNu64 " points begun, %" SCNu64
                                     " ended, %" SCNu64 " held frames, %" SCNu64 " deferred",
                                     &ridden, &searches, &foundPoints, &begun, &ended, &held, &deferred) == 7;
    }
    ASSERT_TRUE(riderLine);
    ASSERT_TRUE(pointLine);
    EXPECT_EQ(riders, 1u);
    EXPECT_EQ(seated, 1u);
    EXPECT_EQ(requests, 1u) << "seated after its first request";
    EXPECT_EQ(refreshes, kFrames);
    EXPECT_EQ(ridden, kFrames - 1) << "from the frame after the request on";
    EXPECT_GE(searches, 1u);
    EXPECT_LE(searches, ridden);
    EXPECT_GE(foundPoints, 1u);
    EXPECT_EQ(begun, foundPoints) << "nothing waits in the data, so each point found begins";
    EXPECT_GE(held, 1u);
    EXPECT_LE(ended, begun);
    EXPECT_EQ(deferred, 0u);
    // The program's end, as the executable runs it: the characters leave the world.
    WorldPassage::RemoveCharactersAtShutdown();
    EXPECT_EQ(CharacterVariantB::carrierCount.load(), before) << "every carrier left the world";
    EXPECT_EQ(CharacterVariantB::GetCounts().removed.load(), carriers);
    EndProgramRunForTests();
}

}  // namespace
