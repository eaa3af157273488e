// Variant-A characters in a bounded run of the program with the default data: every watcher
// and the escort of the final class spawn through the class with both rigs registered, a cue
// player and a timed status each, the escort on team 7 of the player's side, and each cue
// player is ticked once in every frame. Each character runs its two state-record queries every
// frame, answers its animation state and readiness, keeps a presence record, steps its owned
// objects, marks its refreshed facts and binds its animation parameters as it enters; the
// escort's clip raises the cue event it takes.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/variants/character_variants.h"
#include "engine/animation/animation.h"
#include "engine/bodies/limb_rig_registry.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/data/keyed_vector.h"
#include "engine/world/entity_component.h"
#include "engine/world/entity_state.h"
#include "navigation/tuning_record.h"

namespace {

constexpr uint32_t kFrames = 90;

struct VariantALine {
    uint64_t spawned = 0, finalClass = 0, rigs = 0, refused = 0, cuePlayers = 0, statuses = 0, ticks = 0,
             reports = 0, drivers = 0, timeOuts = 0, cueEvents = 0, entryCues = 0, queries = 0, answered = 0,
             presence = 0, controllerEvents = 0, selections = 0, ready = 0, ownedSteps = 0, cuesLetGo = 0,
             keyedRefreshes = 0, bindings = 0;
};

bool ReadVariantALine(const ScopedLogCapture& capture, VariantALine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read = std::sscanf(
            line.text.c_str(),
            "variant-A characters: %" SCNu64 " spawned (%" SCNu64 " of the final class), %" SCNu64
            " rigs registered (%" SCNu64 " refused), %" SCNu64 " cue players and %" SCNu64
            " timed statuses made; %" SCNu64 " cue-player ticks, %" SCNu64 " bound reports, %" SCNu64
            " link drivers, %" SCNu64 " group time-outs; %" SCNu64 " cue events, %" SCNu64
            " entry cues, %" SCNu64 " state queries (%" SCNu64 " answered), %" SCNu64
            " presence records, %" SCNu64 " controller events, %" SCNu64 " state selections, %" SCNu64
            " ready answers; %" SCNu64 " owned-object steps (%" SCNu64 " cues let go), %" SCNu64
            " keyed refreshes, %" SCNu64 " parameter bindings",
            &out->spawned, &out->finalClass, &out->rigs, &out->refused, &out->cuePlayers, &out->statuses,
            &out->ticks, &out->reports, &out->drivers, &out->timeOuts, &out->cueEvents, &out->entryCues,
            &out->queries, &out->answered, &out->presence, &out->controllerEvents, &out->selections,
            &out->ready, &out->ownedSteps, &out->cuesLetGo, &out->keyedRefreshes, &out->bindings);
        if (read == 22) return true;
    }
    return false;
}

// The line's counts after its parameter bindings: the stance profiles, slot records, state
// handlers, primary components and state exports.
struct VariantAEngineCounts {
    uint64_t stanceRefreshes = 0, profilesCopied = 0, slotBindings = 0, stateEntries = 0, heldSteps = 0,
             presenceStamps = 0, componentsEntered = 0, componentsTriggered = 0, exports = 0;
};

bool ReadVariantAEngineCounts(const ScopedLogCapture& capture, VariantAEngineCounts* out) {
    for (const LogLine& line : capture.Lines()) {
        if (line.text.rfind("variant-A characters: ", 0) != 0) continue;
        const size_t tail = line.text.find(" parameter bindings; ");
        if (tail == std::string::npos) return false;
        const int read =
            std::sscanf(line.text.c_str() + tail,
                        " parameter bindings; %" SCNu64 " stance refreshes (%" SCNu64
                        " profiles copied), %" SCNu64 " slot bindings, %" SCNu64 " state entries, %" SCNu64
                        " held-character steps, %" SCNu64 " presence stamps, %" SCNu64
                        " primary components entered (%" SCNu64 " triggered), %" SCNu64 " state exports",
                        &out->stanceRefreshes, &out->profilesCopied, &out->slotBindings, &out->stateEntries,
                        &out->heldSteps, &out->presenceStamps, &out->componentsEntered,
                        &out->componentsTriggered, &out->exports);
        return read == 9;
    }
    return false;
}

TEST(VariantARun, TheWatchersAndTheEscortSpawnThroughTheClassAndTickTheirCuePlayers) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    CharacterVariantA::ResetCounts();
    LimbRigRegistry::Reset();
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames), "-framestep=0.0333"}), 0);

    const WorldBuildReport& report = WorldBuild::LastReport();
    EXPECT_EQ(report.spawned, report.objects);
    EXPECT_TRUE(capture.Contains("world build: " + std::to_string(report.objects) + " of " +
                                 std::to_string(report.objects) +
                                 " objects spawned (0 filtered, 0 refused)"));
    uint64_t variants = 0;
    const CharacterVariantA1* escort = nullptr;
    for (Character* character : BuiltCharacters()) {
        const CharacterVariantA* a = CharacterVariantA::CastAny(character);
        if (a == nullptr) continue;
        ++variants;
        EXPECT_NE(a->cuePlayer, nullptr) << character->GetDisplayName();
        EXPECT_NE(a->timedStatus, nullptr) << character->GetDisplayName();
        if (CharacterVariantA1::CastAny(character) != nullptr)
            escort = static_cast<const CharacterVariantA1*>(a);
    }
    ASSERT_NE(escort, nullptr) << "the data's escort is of the final class";
    EXPECT_EQ(escort->team, CharacterVariantA1::kTeam);
    EXPECT_EQ(escort->worldFlags & Character::kPlayerTeamFlag, Character::kPlayerTeamFlag);
    EXPECT_GE(variants, 2u) << "the watchers and the escort";

    VariantALine line;
    ASSERT_TRUE(ReadVariantALine(capture, &line));
    EXPECT_EQ(line.spawned, variants);
    EXPECT_EQ(line.finalClass, 1u);
    EXPECT_EQ(line.rigs, 2 * variants) << "both rigs of every character: the data's skeleton has their bones";
    EXPECT_EQ(line.refused, 0u);
    EXPECT_EQ(line.cuePlayers, variants);
    EXPECT_EQ(line.statuses, variants);
    EXPECT_EQ(line.ticks, variants * kFrames) << "each cue player once a frame";
    EXPECT_EQ(LimbRigRegistry::Get()->added, 2 * variants);
    EXPECT_EQ(line.queries, 2 * variants * kFrames) << "two state-record queries a frame each";
    EXPECT_EQ(line.answered, line.queries - 2 * variants) << "the last frame's wait for the next delivery";
    EXPECT_EQ(line.presence, variants) << "one presence record each, taken as it entered the world";
    EXPECT_GT(line.cueEvents, 0u) << "the escort's clip raises the cue event";
    EXPECT_EQ(line.selections, variants * kFrames) << "the animation's state asked once a frame";
    EXPECT_EQ(line.ready, variants * kFrames) << "no one is held or kept from acting";
    EXPECT_EQ(line.ownedSteps, variants * kFrames) << "the owned objects stepped once a frame";
    EXPECT_EQ(line.bindings, variants) << "each character's animation parameters bound as it entered";
    uint64_t refreshed = 0;
    for (Character* character : BuiltCharacters()) {
        CharacterVariantA* a = CharacterVariantA::CastAny(character);
        if (a == nullptr) continue;
        // The refreshed key stands beside the facts of every character whose facts are kept.
        TypedValue value;
        const bool marked =
            LockedKeyVector::TryGetValue(&a->factTable, &CharacterVariantA::kRefreshedValueKey, &value);
        EXPECT_EQ(marked, LockedKeyVector::Size(&a->factTable) > 1) << character->GetDisplayName();
        refreshed += marked ? 1 : 0;
        EXPECT_EQ(a->worldFlags & CharacterVariantA::kScriptIdBit,
                  (a->scriptId & 1) != 0 ? CharacterVariantA::kScriptIdBit : 0)
            << character->GetDisplayName() << ": the script id's flag, set as it entered";
        AnimationComponent* node = Entity::GetAnimationComponent(a);
        ASSERT_NE(node, nullptr) << character->GetDisplayName();
        const std::string stem = a->GetParameterNameStem();
        EXPECT_NE(AnimationComponent::FindParameter(node, HashName64((stem + "_cue_ready").c_str())), nullptr)
            << character->GetDisplayName();
    }
    EXPECT_GT(refreshed, 0u);
    EXPECT_EQ(line.keyedRefreshes, refreshed * (kFrames - 1)) << "once a frame from the second frame on";
    EXPECT_NE(escort->cuePlayer->subject.Resolve(), nullptr) << "the cue event names its subject";
    EXPECT_EQ(escort->cuePlayer->subjectLevel, 2);
    EXPECT_EQ(escort->stateRecords[0].flags[0], 1) << "answered";
    ASSERT_NE(escort->presenceRecord, nullptr);
    EXPECT_EQ(escort->presenceRecord[1], escort->scriptId);

    // As each entered: its stance profile from the data's profiles of its type, its slot records
    // from the default tick profile and its own, and its state handlers; every frame the engine
    // steps its state object, which steps the held character.
    VariantAEngineCounts engine;
    ASSERT_TRUE(ReadVariantAEngineCounts(capture, &engine));
    EXPECT_EQ(engine.stanceRefreshes, variants);
    uint64_t profiled = 0;
    for (Character* character : BuiltCharacters()) {
        const CharacterVariantA* a = CharacterVariantA::CastAny(character);
        if (a == nullptr) continue;
        const bool filed = a->profileKey == HashName64("guard") || a->profileKey == HashName64("watch");
        profiled += filed ? 1 : 0;
        // The data's profiles give word 10 to block word 1 and their flags to block word 22.
        EXPECT_EQ(a->stanceProfile[1], filed ? (a->profileKey == HashName64("guard") ? 20u : 40u) : 0u)
            << character->GetDisplayName();
        EXPECT_EQ(a->slotRecordKey, kDefaultTickProfileKey) << character->GetDisplayName();
        EXPECT_EQ(a->stateEntries, 1u) << character->GetDisplayName();
        EXPECT_EQ(a->stateSteps, kFrames) << character->GetDisplayName();
    }
    EXPECT_GT(profiled, 0u);
    EXPECT_EQ(engine.profilesCopied, profiled);
    EXPECT_EQ(engine.slotBindings, variants);
    EXPECT_EQ(engine.stateEntries, variants);
    EXPECT_EQ(engine.heldSteps, variants * kFrames);
    // One stamp on entering; then one a frame once a character has stayed past the threshold
    // (2 s: from about frame 61 of 90 at 1/30 s a frame).
    const auto framesBefore = static_cast<uint64_t>(CharacterVariantA::kStateStampSeconds / 0.0333);
    EXPECT_GE(engine.presenceStamps, variants * (1 + kFrames - framesBefore - 1));
    EXPECT_LE(engine.presenceStamps, variants * (1 + kFrames - framesBefore + 1));
    EXPECT_EQ(engine.componentsEntered, 1u) << "the escort's primary component, as it spawned";
    const auto* primary = static_cast<const EntityComponent*>(escort->mainComponent);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->enters, 1u);
    EXPECT_EQ(primary->state, 1);
    EndProgramRunForTests();
}

}  // namespace
