/*
 * Drives a variant-A character and its final class through spawn, messages, per-frame steps,
 * queries and destruction. The fixtures build on one another: the first prepares spawn parameters
 * and a skeleton, the next keeps one spawned character with its clock and a second character to
 * bind, and two more add events and box queries, or a door link with a coordinator. Results are
 * read back from fields, static counters and captured log lines. Registries, features and counters
 * are shared by the whole process, so the order of reset, spawn and clean-up matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "behaviour/character_type_records.h"
#include "behaviour/modules/behaviour_module42.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "character/class/cue_binding.h"
#include "character/class/item_records.h"
#include "character/class/tests/spawn_fixture.h"
#include "character/class/typed_objects.h"
#include "character/core/character_definition.h"
#include "character/core/character_group_registry.h"
#include "character/core/character_state_handlers.h"
#include "character/variants/character_variants.h"
#include "character/variants/tests/variant_fixture.h"
#include "character/variants/variant_a_components.h"
#include "components/character_component2.h"
#include "components/character_component5.h"
#include "engine/actors/entity_attachment.h"
#include "engine/actors/parameter_set.h"
#include "engine/actors/presence_pool.h"
#include "engine/actors/selected_record.h"
#include "engine/actors/state_export_record.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/clip_events.h"
#include "engine/animation/stance_profiles.h"
#include "engine/bodies/entity_parts.h"
#include "engine/bodies/limb_rig_registry.h"
#include "engine/core/assert.h"
#include "engine/core/feature_flags.h"
#include "engine/core/global_mode.h"
#include "engine/core/log.h"
#include "engine/core/phase_result.h"
#include "engine/data/data_loader.h"
#include "engine/data/data_ref.h"
#include "engine/data/keyed_vector.h"
#include "engine/data/named_records.h"
#include "engine/data/service_records.h"
#include "engine/effects/entry_cue_entity.h"
#include "engine/events/gameplay_events.h"
#include "engine/events/named_event_params.h"
#include "engine/memory/memory.h"
#include "engine/navigation/link_object.h"
#include "engine/navigation/movement_body.h"
#include "engine/spatial/box_query.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_component.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_state_object.h"
#include "engine/world/placement_table.h"
#include "engine/world/world.h"
#include "entities/types/collection_table.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/typed_object_entity.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/sight/sight_profile.h"
#include "navigation/tick_profiles.h"
#include "navigation/timed_status.h"
#include "tasks/data_record_registry.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

// Counts lines, not occurrences: a line that holds the text twice adds 1. The two rig warnings can
// be told apart because "the limb rig of asset" is not part of "the second limb rig of asset",
// where another word follows "the".
int32_t CountLines(const ScopedLogCapture& capture, const char* text) {
    int32_t count = 0;
    for (const LogLine& line : capture.Lines()) count += line.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// Holds what a spawn needs, the parameters and the skeleton, and leaves the spawn itself to the
// test, which can change params_ or the features first. Some tests call TearDown and SetUp again
// inside a loop, so both have to work more than once on the same fixture object.
class VariantASpawnTest : public VariantFixture {
public:
    void SetUp() override {
        VariantFixture::SetUp();
        // A character that names no tick profile of its own binds this one for its slot records,
        // and a binding that finds no default profile ends with kNoSlotRecords.
        TickProfiles::Add(kDefaultTickProfileKey, EventFlagDefinition{{1, 0, 1, 0, 1}});
        LimbRigRegistry::Reset();
        CharacterVariantA::ResetCounts();
        // A spawn writes the static link table reference. Cleared here, it reads 0 until this
        // test's own spawn gets that far, which the refusal cases check.
        CharacterVariantA::ResetLinkTableRef();
        ResetFeatures();
        ResetGameplayEvents();
        // Filled at the end of the set-up. A test that changes a parameter has to do it after this
        // and before the spawn, or the change is lost or comes too late.
        SpawnDataFixture::Describe(&params_, CharacterVariantA::kTypeHash, 0);
    }
    void TearDown() override {
        // The characters go before the base fixture is torn down, while what it set up for them
        // still stands.
        owned_.clear();
        ResetFeatures();
        VariantFixture::TearDown();
    }

    // Spawns a fresh character of the class over the skeleton, as the engine does.
    template <typename T = CharacterVariantA>
    T* SpawnOne(SpawnResult* result, const Skeleton* skeleton) {
        // The fixture keeps the character, so callers use the bare pointer until TearDown and do
        // not delete it.
        T* character = Own<T>();
        character->transform = params_.transform;
        if (params_.parameters.animationComponent != 0) Entity::CreateAnimationComponent(character);
        Entity::CreateEngineStateRecord(character);
        // The skeleton has to be on the driver before SpawnInit, because the spawn registers both
        // limb rigs by looking for their bones. With a null skeleton the first rig is already
        // refused.
        character->GetAnimationDriver()->skeleton = skeleton;
        character->SpawnInit(result, &params_.parameters);
        return character;
    }

    // A member, so that it is still there when TearDown destroys the characters whose drivers
    // point at it.
    RigSkeleton rig_;
};

TEST_F(VariantASpawnTest, OutcomesOfTheBaseAndBothRigRegistrations) {
    ScopedAssertThrow assertThrow;
    // Both skeletons lack one bone. Row 1 of kRigBones belongs to the first rig, so its gap stops
    // the first registration; row 2 belongs to the second, so the first rig is already in when the
    // spawn is refused.
    const RigSkeleton noFirst(CharacterVariantA::kRigBones[1][3]);
    const RigSkeleton noSecond(CharacterVariantA::kRigBones[2][0]);
    struct Case {
        const char* name;
        const Skeleton* skeleton;
        bool behaviourRoot;
        int32_t code;
        int32_t firstWarnings;
        int32_t secondWarnings;
        uint64_t registered;
    };
    // A refusal does not undo what went before: with the second rig refused, one rig stays
    // registered with its 2 chains, while a full spawn ends with 2 rigs and 4 chains. A refusal by
    // the base comes before both registrations and logs no rig warning.
    const Case cases[] = {
        {"the base refuses", rig_.Get(), false, Character::kNoBehaviourRoot, 0, 0, 0},
        {"the first rig lacks a bone", noFirst.Get(), true, CharacterVariantA::kRigRefused, 1, 0, 0},
        {"the second rig lacks a bone", noSecond.Get(), true, CharacterVariantA::kRigRefused, 0, 1, 1},
        {"no skeleton", nullptr, true, CharacterVariantA::kRigRefused, 1, 0, 0},
        {"spawned", rig_.Get(), true, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Run by hand so that each case starts from reset counters and fresh parameters; gtest
        // itself puts one SetUp and one TearDown around the whole loop. The behaviour root is
        // cleared after SetUp, which fills the parameters anew.
        TearDown();
        SetUp();
        if (!c.behaviourRoot) params_.parameters.behaviourRoot = 0;
        // Opened after the set-up, so that the counted lines come from the spawn.
        ScopedLogCapture capture;
        SpawnResult result;
        CharacterVariantA* a = SpawnOne(&result, c.skeleton);

        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.detail, nullptr);
        EXPECT_EQ(CountLines(capture, "the limb rig of asset"), c.firstWarnings);
        EXPECT_EQ(CountLines(capture, "the second limb rig of asset"), c.secondWarnings);
        EXPECT_EQ(LimbRigRegistry::Get()->added, c.registered);
        EXPECT_EQ(LimbRigRegistry::Get()->chains, 2 * c.registered) << "each rig two chains";
        EXPECT_EQ(CharacterVariantA::GetCounts().rigsRefused.load(),
                  c.code == CharacterVariantA::kRigRefused ? 1u : 0u);
        EXPECT_NE(a->timedStatus, nullptr) << "made before anything else";
        const bool spawned = c.code == 0;
        EXPECT_EQ(a->cuePlayer != nullptr, spawned);
        // The class's own set-up writes -1 here, so a 0 shows that it was not reached. The script
        // flag, the bone index and the link table reference below are read in the same way: each
        // still has its starting value after a refusal.
        EXPECT_EQ(a->controllerSeenId, spawned ? -1 : 0)
            << "nothing of the class's own set-up after a refusal";
        EXPECT_EQ(a->scriptFlag, spawned ? 1 : 0);
        EXPECT_EQ(a->referenceBoneIndex, spawned ? 20 : 0);
        EXPECT_EQ(CharacterVariantA::GetLinkTableRef().id,
                  spawned ? CharacterVariantA::kLinkTableRecord : 0u);
    }
}

// A type that asks for the step-aside component marks bit 2 of the behaviour state; bit 3 is
// cleared either way.
TEST_F(VariantASpawnTest, AStepAsideTypeSetsTheBehaviourStatesComponentBit) {
    ScopedAssertThrow assertThrow;
    // Static storage, because the record filed below keeps a pointer to the list and not a copy of
    // it.
    static constexpr TypeModuleEntry kModules[1] = {{0, {}, 0, 0}};
    static constexpr TypeModuleList kModuleList{kModules, 1};
    CharacterTypeRecord record;
    record.modules = &kModuleList;
    record.typeCode = 9;
    record.stepAside = true;
    // Filed under the hash of the type text that the fixture's spawn data uses, which is how the
    // spawn comes to this record.
    CharacterTypeRecords::Add(HashName64(SpawnDataFixture::kTypeText), record);
    SpawnResult result;
    CharacterVariantA* a = SpawnOne(&result, rig_.Get());
    ASSERT_EQ(result.code, 0);
    ASSERT_NE(a->behaviourState, nullptr);
    EXPECT_EQ(a->behaviourState->flags & 0x0cu, 0x04u);
}

// Without a cue-set key of its own the cue player takes its type's.
TEST_F(VariantASpawnTest, TheCuePlayerTakesTheTypesCueSetWhenTheSpawnNamesNone) {
    ScopedAssertThrow assertThrow;
    static constexpr TypeModuleEntry kModules[1] = {{0, {}, 0, 0}};
    static constexpr TypeModuleList kModuleList{kModules, 1};
    CharacterTypeRecord record;
    record.modules = &kModuleList;
    record.typeCode = 9;
    record.cueSetKey = 0x88;
    CharacterTypeRecords::Add(HashName64(SpawnDataFixture::kTypeText), record);
    SpawnResult result;
    CharacterVariantA* a = SpawnOne(&result, rig_.Get());
    ASSERT_EQ(result.code, 0);
    ASSERT_NE(a->cuePlayer, nullptr);
    EXPECT_EQ(a->cuePlayer->cueSetKey, 0x88u);
    // The same parameters serve a second spawn. Once the cue-set key is present its value of 1 is
    // taken over the type's 0x88, so the type's set is a fallback and is not mixed with the
    // spawn's own.
    SpawnParameterSet::Set(&params_.parameters, CharacterVariantA::kCueSetKey, TypedValue::MakeKey(1));
    a = SpawnOne(&result, rig_.Get());
    EXPECT_EQ(a->cuePlayer->cueSetKey, 1u) << "the spawn's own key, whatever it is";
}

TEST_F(VariantASpawnTest, ASpawnedCharacterStartsWithItsOwnObjectsStampsAndRecords) {
    ScopedAssertThrow assertThrow;
    SpawnParameterSet::Set(&params_.parameters, CharacterVariantA::kCueSetKey, TypedValue::MakeKey(0x77));
    SpawnResult result;
    CharacterVariantA* a = SpawnOne(&result, rig_.Get());
    ASSERT_EQ(result.code, 0);

    EXPECT_EQ(a->GetAnimationDriver()->skeleton, rig_.Get());
    EXPECT_FLOAT_EQ(a->locomotionRecord.values[0], 0.61f);
    EXPECT_FLOAT_EQ(a->locomotionRecord.values[1], 0.5f);
    // The stamps start at kNeverTime and not at 0, so that a moment that has not come yet can be
    // told from an early one. The controller check, for one, is compared with other stamps later
    // on.
    for (GameTime stamp :
         {a->taskStamp, a->linkedTargetUntil, a->taskStamp2, a->moduleStamp, a->controllerCheckStamp})
        EXPECT_EQ(stamp, kNeverTime);
    EXPECT_EQ(a->scriptFlag, 1);
    EXPECT_EQ(a->moduleFlag, 1);
    EXPECT_EQ(a->boundReported, 0);
    EXPECT_FALSE(a->boundCharacter.IsLive());
    ASSERT_NE(a->behaviourState, nullptr);
    EXPECT_EQ(a->behaviourState->timeWord, kNeverTime);
    EXPECT_EQ(a->behaviourState->counters[0], 3);
    EXPECT_EQ(a->behaviourState->counters[1], 3);
    EXPECT_EQ(a->behaviourState->flags & 0x0cu, 0u) << "the type asks for no step-aside component";
    EXPECT_NE(a->movementBodyFlags & 0x02, 0);
    ASSERT_NE(a->cuePlayer, nullptr);
    EXPECT_EQ(a->cuePlayer->cueSetKey, 0x77u) << "the spawn key names the cue set";
    EXPECT_EQ(a->cuePlayer->character.Resolve(), a);
    ASSERT_NE(a->cueBinding, nullptr);
    EXPECT_FLOAT_EQ(a->cueBinding->scale, 1.0f);
    EXPECT_EQ(a->cueBinding->flags, CueBinding::kDefaultFlags);
    EXPECT_EQ(a->cueBinding->value, 0u) << "the binding names no state yet";
    // The loop covers both records. Queries answer into them separately, so each of them has to
    // start on the default channel with its full weight.
    for (const FamilyAStateRecord& record : a->stateRecords) {
        EXPECT_EQ(record.channelA.id, FamilyAStateRecord::kDefaultChannel);
        EXPECT_FLOAT_EQ(record.channelA.weightA, 1.0f);
    }
    // The set-up has reset these counters, so they can be compared with exact values: one spawn,
    // one cue player, one timed status and two rigs.
    const CharacterVariantA::Counts& counts = CharacterVariantA::GetCounts();
    EXPECT_EQ(counts.spawned.load(), 1u);
    EXPECT_EQ(counts.cuePlayers.load(), 1u);
    EXPECT_EQ(counts.timedStatuses.load(), 1u);
    EXPECT_EQ(counts.rigsRegistered.load(), 2u);
}

// The spawn key: a zero value puts a character off the player team on team 3 before the base
// spawn, which keeps a team the data names.
TEST_F(VariantASpawnTest, TheTeamKeyAndTheMovementTuningByArchetypeAndFeature) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* name;
        uint64_t archetype;
        bool slowStart;
        float tuning[2];
        float locomotion;
    };
    // The slow start lowers the first tuning value from 0.5 to 0.2 and the first locomotion value
    // from 0.61 to 0.46. The quick archetype keeps 0.25, 0.15 and 0.61 with the feature on or off.
    const Case cases[] = {
        {"plain", 0, false, {0.5f, 0.2f}, 0.61f},
        {"plain with the slow start", 0, true, {0.2f, 0.2f}, 0.46f},
        {"quick", CharacterVariantA::kQuickArchetype, false, {0.25f, 0.15f}, 0.61f},
        {"quick ignores the slow start", CharacterVariantA::kQuickArchetype, true, {0.25f, 0.15f}, 0.61f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFeature(CharacterVariantA::kSlowStartFeature, c.slowStart);
        // Not made with SpawnOne, because the archetype must be in typeKey before SpawnInit runs.
        // The animation component, the engine state record and the skeleton are therefore set here
        // by hand.
        auto a = std::make_unique<CharacterVariantA>();
        Entity::CreateAnimationComponent(a.get());
        Entity::CreateEngineStateRecord(a.get());
        a->GetAnimationDriver()->skeleton = rig_.Get();
        a->typeKey = c.archetype;
        SpawnResult result;
        a->SpawnInit(&result, &params_.parameters);
        ASSERT_EQ(result.code, 0);
        EXPECT_FLOAT_EQ(a->movementTuning[0], c.tuning[0]);
        EXPECT_FLOAT_EQ(a->movementTuning[1], c.tuning[1]);
        EXPECT_FLOAT_EQ(a->locomotionRecord.values[0], c.locomotion);
        EXPECT_FLOAT_EQ(a->locomotionRecord.values[1], 0.5f);
    }
}

// A type whose code picks no team, so the team is what the class and the data make it.
TEST_F(VariantASpawnTest, TheTeamComesFromTheKeyTheClassOrTheFinalClass) {
    ScopedAssertThrow assertThrow;
    static constexpr TypeModuleEntry kModules[1] = {{0, {}, 0, 0}};
    static constexpr TypeModuleList kModuleList{kModules, 1};
    CharacterTypeRecord record;
    record.modules = &kModuleList;
    record.typeCode = 30;
    CharacterTypeRecords::Add(HashName64(SpawnDataFixture::kTypeText), record);
    struct Case {
        const char* name;
        bool finalClass;
        uint64_t teamKey;
        uint8_t presetTeam;  // with bit 1 of worldFlags set before the spawn
        uint8_t team;
    };
    // The rule in numbers: no key gives team 3, "team.5" gives 5, a key that matches no team
    // leaves the constructed 0, a preset 6 with the player-team bit survives a missing key, and
    // the final class ends on 7 without a key.
    const Case cases[] = {
        {"no team named: team 3", false, 0, 0, 3},
        {"a team named: that team", false, HashName64("team.5"), 0, 5},
        {"an unknown team named: left as it was", false, HashName64("no such team"), 0, 0},
        {"a team set by a final class stays", false, 0, 6, 6},
        {"the final class: team 7", true, 0, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case; a team key set for one case would otherwise still be in the
        // parameters of the next.
        params_ = SpawnParams{};
        SpawnDataFixture::Describe(&params_, CharacterVariantA::kTypeHash, 0);
        if (c.teamKey != 0)
            SpawnParameterSet::Set(&params_.parameters, CharacterVariantA::kTeamSpawnKey,
                                   TypedValue::MakeKey(c.teamKey));
        std::unique_ptr<CharacterVariantA> a =
            c.finalClass ? std::make_unique<CharacterVariantA1>() : std::make_unique<CharacterVariantA>();
        // The bit is set along with the team, since a spawn without the key moves a character that
        // is off the player team to team 3. With the bit up the preset 6 stays.
        if (c.presetTeam != 0) {
            a->team = c.presetTeam;
            a->worldFlags |= Character::kPlayerTeamFlag;
        }
        Entity::CreateAnimationComponent(a.get());
        Entity::CreateEngineStateRecord(a.get());
        a->GetAnimationDriver()->skeleton = rig_.Get();
        SpawnResult result;
        a->SpawnInit(&result, &params_.parameters);
        ASSERT_EQ(result.code, 0);
        EXPECT_EQ(a->team, c.team);
    }
}

// A skeleton without the reference bone still carries the rigs; a refused rig's warning names
// the character and its asset.
TEST_F(VariantASpawnTest, TheReferenceBoneIsMissingAndTheRefusalNamesTheCharacterAndAsset) {
    ScopedAssertThrow assertThrow;
    // Neither rig needs the reference bone, so its absence does not refuse the spawn. The index
    // becomes -1, which CheckReadiness later takes as having no bone to test.
    const RigSkeleton noReference(CharacterVariantA::kReferenceBone);
    SpawnResult result;
    CharacterVariantA* a = SpawnOne(&result, noReference.Get());
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(a->referenceBoneIndex, -1);

    // Row 3 belongs to the second rig, so the first registration succeeds and the second one
    // writes the warning.
    const RigSkeleton noSecond(CharacterVariantA::kRigBones[3][4]);
    auto refused = std::make_unique<CharacterVariantA>();
    Entity::CreateAnimationComponent(refused.get());
    Entity::CreateEngineStateRecord(refused.get());
    refused->GetAnimationDriver()->skeleton = noSecond.Get();
    // The asset key shows in the warning as sixteen hexadecimal digits with leading zeros, so
    // 0xa55e7 is searched for as 00000000000a55e7.
    refused->typeKey = 0xa55e7;
    ScopedLogCapture capture;
    refused->SpawnInit(&result, &params_.parameters);
    ASSERT_EQ(result.code, CharacterVariantA::kRigRefused);
    ASSERT_EQ(CountLines(capture, "the second limb rig of asset"), 1);
    std::string line;
    // Looks for the matching line once more to get its text, which has to hold both the display
    // name and the key. The count above has already fixed that there is exactly one such line.
    for (const LogLine& logged : capture.Lines())
        if (logged.text.find("the second limb rig of asset") != std::string::npos) line = logged.text;
    EXPECT_NE(line.find(refused->GetDisplayName()), std::string::npos) << line;
    EXPECT_NE(line.find("00000000000a55e7"), std::string::npos) << line;
}

TEST_F(VariantASpawnTest, TheFinalClassSpawnsOnTeamSevenWithItsNamesAndFilter) {
    ScopedAssertThrow assertThrow;
    // For a plain variant A a zero team key means team 3. The final class gets the same key here
    // and still ends on the player team.
    SpawnParameterSet::Set(&params_.parameters, CharacterVariantA::kTeamSpawnKey, TypedValue::MakeKey(0));
    SpawnResult result;
    auto* a1 = SpawnOne<CharacterVariantA1>(&result, rig_.Get());
    ASSERT_EQ(result.code, 0);

    EXPECT_EQ(CharacterVariantA::Cast(a1), a1);
    EXPECT_EQ(CharacterVariantA1::CastAny(a1), a1);
    EXPECT_EQ(a1->worldFlags & Character::kPlayerTeamFlag, Character::kPlayerTeamFlag);
    EXPECT_EQ(a1->classNames.typeNames[0], CharacterVariantA1::kSetUpKey);
    EXPECT_EQ(a1->classNames.typeNames[1], 0u);
    EXPECT_EQ(a1->classNames.typeNames[2], CharacterVariantA1::kSetUpKey);
    EXPECT_NE(a1->classNames.classRecord, nullptr);
    // The filter flag has to be among the committed flags, and the commit count of 1 shows that a
    // single commit carried it.
    EXPECT_EQ(a1->physicsProxy.committedFlags & CharacterVariantA1::kProxyFilterFlag,
              CharacterVariantA1::kProxyFilterFlag);
    EXPECT_EQ(a1->physicsProxy.commits, 1u);
    ASSERT_NE(a1->behaviourState, nullptr);
    // Both bits of 0x2004, bit 2 and bit 13, have to be set. The mask keeps the other bits of the
    // state out of the comparison.
    EXPECT_EQ(a1->behaviourState->flags & 0x2004u, 0x2004u);
    EXPECT_NE(a1->cuePlayer, nullptr) << "the variant's own spawn ran";
    EXPECT_EQ(CharacterVariantA::GetCounts().finalClassSpawned.load(), 1u);

    // A plain variant-A character is none of it.
    CharacterVariantA plain;
    // CastAny goes by the object's class, so a plain variant A gives null here, while Cast above
    // accepts the derived a1 as a variant A.
    EXPECT_EQ(CharacterVariantA1::CastAny(&plain), nullptr);
}

TEST_F(VariantASpawnTest, TheLinkTableIsBoundOnceBySpawnsOnSeveralJobs) {
    ScopedAssertThrow assertThrow;
    std::vector<std::unique_ptr<CharacterVariantA>> characters;
    // The preparation stays on the test's thread. The jobs run SpawnInit alone, so what they share
    // and may meet on is the static link table reference and the counters.
    for (int32_t i = 0; i < 4; ++i) {
        characters.push_back(std::make_unique<CharacterVariantA>());
        Entity::CreateAnimationComponent(characters.back().get());
        Entity::CreateEngineStateRecord(characters.back().get());
        characters.back()->GetAnimationDriver()->skeleton = rig_.Get();
    }
    std::vector<std::thread> jobs;
    // Sized before the jobs start and not resized after, so the element a job writes to stays
    // where it is and no two jobs write to the same one.
    std::vector<SpawnResult> results(characters.size());
    // i is captured by value because the loop goes on counting while the job runs. The vectors and
    // the parameters are captured by reference and are still there when the jobs are joined.
    for (size_t i = 0; i < characters.size(); ++i)
        jobs.emplace_back([&, i] { characters[i]->SpawnInit(&results[i], &params_.parameters); });
    // The reference and the counter are read after this loop; before it a spawn could still be
    // under way and the count of 4 not yet reached.
    for (std::thread& job : jobs) job.join();

    EXPECT_EQ(CharacterVariantA::GetLinkTableRef().id, CharacterVariantA::kLinkTableRecord);
    EXPECT_EQ(CharacterVariantA::GetCounts().spawned.load(), characters.size());
}

// ---- state queries, messages and the update ----

class VariantATest : public VariantASpawnTest {
public:
    // The character is spawned before its clock is attached, so the spawn does not go by clock_;
    // from then on the updates and stamps of a_ do. The second character is a plain one that tests
    // bind, link or name as the player.
    void SetUp() override {
        VariantASpawnTest::SetUp();
        // Game time keeps whole units in the upper 32 bits, so this clock starts at 100 units. The
        // frame step is a quarter of a second: one Update takes 0.25 off a countdown in seconds.
        clock_ = EntityClock{1, GameTime{100} << 32, kTimeUnitsPerSecond / 4, 1.0f};
        SpawnResult result;
        a_ = SpawnOne(&result, rig_.Get());
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use a_
        // without checking the spawn again.
        ASSERT_EQ(result.code, 0);
        a_->clock = &clock_;
        bound_ = Spawn<Character>(3.0f);
    }

    // Sends through the handle, without a sender, and returns what the receiver put into the
    // answer. Arguments left out arrive as the empty typed value, which the handlers read as false
    // or as not given.
    TypedValue Send(uint64_t id, const TypedValue& a1 = EmptyTypedValue(),
                    const TypedValue& a2 = EmptyTypedValue()) {
        TypedValue out;
        SendNamedMessage(&out, a_->GetHandle(), id, EntityHandle{}, a1, a2);
        return out;
    }

    EntityClock clock_{};
    CharacterVariantA* a_ = nullptr;
    Character* bound_ = nullptr;
};

TEST_F(VariantATest, StateRecordKindsAndTheFacingAxisAtTheEndOfTheCountdown) {
    // Kinds 3 and 4 share the second record. The other kinds tried, negative and very large ones
    // included, fall back to the first, so the index is not formed from the kind itself.
    for (int32_t kind : {3, 4})
        EXPECT_EQ(CharacterVariantA::GetStateRecord(a_, kind), &a_->stateRecords[1]) << kind;
    for (int32_t kind : {-4, -1, 0, 1, 2, 5, 99})
        EXPECT_EQ(CharacterVariantA::GetStateRecord(a_, kind), &a_->stateRecords[0]) << kind;

    // Turned a quarter about x: forward (+z) becomes -y, up (+y) becomes +z.
    a_->transform.rotation = Quat{0.70710678f, 0.0f, 0.0f, 0.70710678f};
    Vec4 axis;
    // While the countdown is above 0 the facing axis is the forward one, here (0, -1, 0). At 0 it
    // switches to the negated up axis: up is (0, 0, 1) after the turn, so the answer is (0, 0,
    // -1).
    a_->animCountdown = 0.5f;
    CharacterVariantA::GetFacingAxis(a_, &axis, 0);
    EXPECT_NEAR(axis.y, -1.0f, 1e-5f);
    a_->animCountdown = 0.0f;
    CharacterVariantA::GetFacingAxis(a_, &axis, 0);
    EXPECT_NEAR(axis.z, -1.0f, 1e-5f) << "the negated up axis";
    EXPECT_NEAR(axis.y, 0.0f, 1e-5f);
}

// A slot-5 component whose engaged test the test sets.
class EngagedHolder : public CharacterComponent5 {
public:
    // The cue selection asks this virtual. The override answers from a field, so the test can turn
    // the component's part on and off between two selections.
    bool IsEngaged() const override { return engaged; }
    bool engaged = false;
};

TEST_F(VariantATest, CueModesTwoFourAndEightPickTheSecondStateCue) {
    // Words not set here stay 0, and 0 means no cue. The values differ from one another, so a
    // result tells which word of the table it was taken from.
    CueTableRecord table{};
    table.words[CueTableRecord::kStateCue] = 0x51;
    table.words[CueTableRecord::kSecondStateCue] = 0x52;
    table.words[CueTableRecord::kThirdCue] = 0x53;
    table.words[CueTableRecord::kPresetCue] = 0x57;
    // Three names lead to the state cue under one rule: modes 2, 4 and 8 take 0x52, the other
    // modes tried take 0x51. Mode 6 is among them, so being even is not what decides.
    for (const uint64_t name : {0xd6e2aa9035768c37u, 0x11a28374d735adbdu, 0xbfc0c5c1103815beu}) {
        a_->nameHash = name;
        for (int32_t mode : {0, 1, 2, 4, 6, 8}) {
            a_->cueMode = mode;
            const bool second = mode == 2 || mode == 4 || mode == 8;
            EXPECT_EQ(CharacterVariantA::SelectLifecycleCue(a_, &table), second ? 0x52u : 0x51u) << mode;
        }
    }
    // The second-state name asks for that cue whatever the mode; a name of no cue gives none.
    a_->cueMode = 0;
    a_->nameHash = 0xe66997ff69c41d3d;
    EXPECT_EQ(CharacterVariantA::SelectLifecycleCue(a_, &table), 0x52u);
    a_->nameHash = 0x1234;
    EXPECT_EQ(CharacterVariantA::SelectLifecycleCue(a_, &table), 0u);
    a_->nameHash = 0xd0e9c4d4bb6577d1;
    EXPECT_EQ(CharacterVariantA::SelectLifecycleCue(a_, &table), 0x53u);
    // The fourth cue is empty: the preset cue stands in while the flag is set.
    a_->nameHash = 0xe567fd5a494ffb82;
    EXPECT_EQ(CharacterVariantA::SelectLifecycleCue(a_, &table), 0u);
    // For this name the choice runs in order: its own cue, which is empty here, then the preset
    // cue while presetFlag is set, then the component cue. With the flag up the second step
    // answers, so 0x57 replaces the 0 of the check before.
    a_->presetFlag = 1;
    EXPECT_EQ(CharacterVariantA::SelectLifecycleCue(a_, &table), 0x57u);

    // Without the preset flag the component cue stands in while the slot-5 component is engaged
    // with its item; a named cue and the preset cue come first.
    table.words[CueTableRecord::kComponentCue] = 0x58;
    // Zero-filled as the component's own factory makes it.
    void* block = MemAlloc(sizeof(EngagedHolder));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0, sizeof(EngagedHolder));
    auto* holder = new (block) EngagedHolder();
    // The component is attached to its character first and then put into slot 5, where the
    // selection looks for it.
    CharacterComponent5::OnAttach(holder, a_);
    ComponentTable::Set(a_->componentTable, 5, holder);
    // The preset flag has to be down, or its cue 0x57 would hide what the component contributes.
    // With the flag down and the component idle nothing is left to choose, so the answer is 0.
    a_->presetFlag = 0;
    EXPECT_EQ(CharacterVariantA::SelectLifecycleCue(a_, &table), 0u) << "not engaged";
    holder->engaged = true;
    EXPECT_EQ(CharacterVariantA::SelectLifecycleCue(a_, &table), 0x58u);
    // With the component engaged and the preset flag up, the preset cue wins. With a name whose
    // own cue is filled, 0x53 wins over both.
    a_->presetFlag = 1;
    EXPECT_EQ(CharacterVariantA::SelectLifecycleCue(a_, &table), 0x57u);
    a_->nameHash = 0xd0e9c4d4bb6577d1;
    EXPECT_EQ(CharacterVariantA::SelectLifecycleCue(a_, &table), 0x53u);
    // Empties slot 5; holder is not used after this. The checks that follow show that an absent
    // component counts like one that is not engaged, and that a filled cue does not depend on it.
    ComponentTable::Set(a_->componentTable, 5, nullptr);
    a_->presetFlag = 0;
    EXPECT_EQ(CharacterVariantA::SelectLifecycleCue(a_, &table), 0x53u);
    a_->nameHash = 0xe567fd5a494ffb82;
    EXPECT_EQ(CharacterVariantA::SelectLifecycleCue(a_, &table), 0u) << "no slot-5 component";
}

TEST_F(VariantATest, MessagesDriveTheCuePlayerTheReportAndTheCountdown) {
    ScopedAssertThrow assertThrow;
    // Static, because the cue player keeps the address and outlives this function. The message
    // answers with that same address and not with a copy of the value.
    static const uint64_t remap = 0x99;
    a_->cuePlayer->remapKey = &remap;
    const TypedValue table = Send(CharacterVariantA::kRemapTableMessage);
    EXPECT_EQ(table.tag, CharacterVariantA::kRemapTableTag);
    EXPECT_EQ(table.GetPointer(), &remap);

    // Turning the player off stops its cue; turning it on leaves the cue playing.
    a_->cuePlayer->level = 2;
    Send(CharacterVariantA::kCueActiveMessage, TypedValue::MakeBool(true));
    EXPECT_EQ(a_->cuePlayer->active, 1);
    EXPECT_EQ(a_->cuePlayer->level, 2);
    Send(CharacterVariantA::kCueActiveMessage);  // no argument reads the empty value: off
    EXPECT_EQ(a_->cuePlayer->active, 0);
    EXPECT_EQ(a_->cuePlayer->level, 0);

    for (const bool strong : {true, false}) {
        // Cleared first, so that the second round sees the subject its own message set and not the
        // one left by the first.
        CuePlayer::SetSubject(a_->cuePlayer, EntityHandle{}, 0);
        Send(CharacterVariantA::kCueSubjectMessage, TypedValue::MakeHandle(bound_->GetHandle()),
             TypedValue::MakeBool(strong));
        EXPECT_EQ(a_->cuePlayer->subject.Resolve(), bound_);
        EXPECT_EQ(a_->cuePlayer->subjectLevel, strong ? 2 : 1);
    }
    // 0 is a level that the message does not give, so the 1 found below was written by this send.
    a_->cuePlayer->subjectLevel = 0;
    Send(CharacterVariantA::kCueSubjectMessage, TypedValue::MakeHandle(bound_->GetHandle()));
    EXPECT_EQ(a_->cuePlayer->subjectLevel, 1) << "a missing second argument is not a strong subject";

    // The bound report: once while the bound character lives.
    Send(CharacterVariantA::kBoundReportMessage);
    EXPECT_EQ(GameplayEventCount(), 0u) << "no bound character";
    EXPECT_EQ(a_->boundReported, 0);
    a_->boundCharacter = bound_->GetHandle();
    Send(CharacterVariantA::kBoundReportMessage);
    EXPECT_EQ(a_->boundReported, 1);
    // A second request, by message or by direct call, raises no second event while the report
    // stands: the count stays at 1. Clearing the report raises none either, and setting it after
    // that raises the second.
    Send(CharacterVariantA::kBoundReportMessage);
    CharacterVariantA::SetBoundReported(a_, true);
    EXPECT_EQ(GameplayEventCount(), 1u);
    EXPECT_EQ(a_->boundReported, 1);
    CharacterVariantA::SetBoundReported(a_, false);
    EXPECT_EQ(a_->boundReported, 0) << "cleared while the bound character lives";
    CharacterVariantA::SetBoundReported(a_, true);
    EXPECT_EQ(GameplayEventCount(), 2u) << "a report again after it was cleared";
    EXPECT_EQ(LastGameplayEvent().text, a_->GetDisplayName());

    // The countdown: the clip's share up to the frame, or its whole length.
    AnimClip clip{};
    clip.key = 0xc1;
    clip.duration = 2.0f;
    clip.frameCount = 40;
    // The clip is filed by address, so the change of its duration further down is seen without
    // filing it again. Being a local, it has to be removed before the test ends.
    AnimClips::File(&clip);
    // Frame 10 of 40 in a clip of 2 seconds gives 10 / 40 * 2 = 0.5. Without a frame the countdown
    // takes the whole 2 seconds.
    Send(CharacterVariantA::kAnimationCountdownMessage, TypedValue::MakeKey(0xc1), TypedValue::MakeInt(10));
    EXPECT_FLOAT_EQ(a_->animCountdown, 0.5f);
    Send(CharacterVariantA::kAnimationCountdownMessage, TypedValue::MakeKey(0xc1));
    EXPECT_FLOAT_EQ(a_->animCountdown, 2.0f);
    // 0.25 is a value none of these sends would compute, so finding it again shows that nothing
    // was written. For the clip of length 0 that matters: a share of it would be 0 and would end
    // the countdown at once.
    a_->animCountdown = 0.25f;
    Send(CharacterVariantA::kAnimationCountdownMessage, TypedValue::MakeKey(0xc2), TypedValue::MakeInt(10));
    EXPECT_FLOAT_EQ(a_->animCountdown, 0.25f) << "an unknown clip leaves it";
    clip.duration = 0.0f;
    Send(CharacterVariantA::kAnimationCountdownMessage, TypedValue::MakeKey(0xc1), TypedValue::MakeInt(10));
    EXPECT_FLOAT_EQ(a_->animCountdown, 0.25f) << "a clip without length leaves it";
    AnimClips::Remove(0xc1);
    EXPECT_EQ(CharacterVariantA::GetCounts().boundReports.load(), 2u);

    // Without a cue player the cue messages answer nothing.
    CuePlayer* player = a_->cuePlayer;
    // The pointer is set aside and put back, so that the character has its cue player again when
    // it is destroyed.
    a_->cuePlayer = nullptr;
    EXPECT_EQ(Send(CharacterVariantA::kRemapTableMessage).tag, 0);
    a_->cuePlayer = player;
}

TEST_F(VariantATest, TheUpdateCountsDownTicksTheCuePlayerAndDropsALostReport) {
    ScopedAssertThrow assertThrow;
    a_->boundCharacter = bound_->GetHandle();
    CharacterVariantA::SetBoundReported(a_, true);
    a_->animCountdown = 0.6f;

    // Compared as a difference, since updates may have been counted before this one.
    const auto updatesBefore = a_->updateCount;
    a_->Update();
    EXPECT_EQ(a_->updateCount - updatesBefore, 1u) << "the character's own update ran first";
    // One frame is 0.25 seconds, so 0.6 goes to 0.35. The two updates further on give 0.10 and
    // then 0, where the countdown is held instead of going negative.
    EXPECT_FLOAT_EQ(a_->animCountdown, 0.35f);
    EXPECT_EQ(a_->boundReported, 1) << "kept while the bound character lives";
    EXPECT_EQ(CharacterVariantA::GetCounts().cueTicks.load(), 1u);

    // The bound character itself lives on; an empty handle is enough for the next Update to drop
    // the report.
    a_->boundCharacter = EntityHandle{};
    a_->Update();
    a_->Update();
    EXPECT_FLOAT_EQ(a_->animCountdown, 0.0f) << "stops at 0";
    EXPECT_EQ(a_->boundReported, 0);
    EXPECT_EQ(CharacterVariantA::GetCounts().cueTicks.load(), 3u);

    // A running timed status with no cue playing tells no one.
    a_->timedStatus->endTime = NowOf(a_) + Units(10);
    // The cue player is ticked whether or not a status is running: four updates so far, four
    // ticks.
    a_->Update();
    EXPECT_EQ(CharacterVariantA::GetCounts().cueTicks.load(), 4u);

    // SetBoundReported changes nothing while no bound character lives.
    a_->boundReported = 1;
    // The report was set directly in the field, past SetBoundReported, to get one without a live
    // bound character. The call leaves it as it is, unlike Update, which drops such a report.
    CharacterVariantA::SetBoundReported(a_, false);
    EXPECT_EQ(a_->boundReported, 1);
}

// A cue entity that keeps the timed-status messages it is sent.
class CueStatusListener : public Character {
public:
    // Keeps a copy, since the message belongs to whoever sent it, and still passes it on, so the
    // character handles it as usual. Messages with another id reach the base without being
    // counted.
    void HandleMessage(NamedMessage* message) override {
        if (message->id == 0x118de5aa8a51b44e) {
            heard = *message;
            ++count;
        }
        Character::HandleMessage(message);
    }
    NamedMessage heard;
    int32_t count = 0;
};

TEST_F(VariantATest, TheUpdateTellsThePlayingCueHowLongTheTimedStatusStillRuns) {
    ScopedAssertThrow assertThrow;
    auto* cue = Spawn<CueStatusListener>(1.0f);
    a_->cuePlayer->currentCue = cue->GetHandle();
    // The end is set relative to the character's own now. The message carries what is left as a
    // float, so an end ten units ahead arrives as 10.0.
    a_->timedStatus->endTime = NowOf(a_) + Units(10);
    a_->Update();
    ASSERT_EQ(cue->count, 1);
    EXPECT_FALSE(cue->heard.sender.IsLive()) << "sent without a sender";
    EXPECT_EQ(cue->heard.argCount, 3);
    EXPECT_NE(EventArg::GetInt32(cue->heard.Arg(0), 0), 0) << "the status's name";
    EXPECT_NEAR(EventArg::GetFloat(cue->heard.Arg(1), -1.0f), 10.0f, 1e-4f) << "seconds left";
    EXPECT_EQ(EventArg::GetInt32(cue->heard.Arg(2), -1), 0);

    // A status that ends now, no status, or no cue playing: nobody is told.
    a_->timedStatus->endTime = NowOf(a_);
    // With the end equal to now the status counts as over: the cue is told while the end lies
    // ahead of the clock, not when it has been reached.
    a_->Update();
    TimedStatus* status = a_->timedStatus;
    // The status gets an end in the future while the character does not have it, so the silence
    // comes from the missing pointer. Once it is put back, the empty cue handle is what keeps the
    // next update quiet.
    a_->timedStatus = nullptr;
    status->endTime = NowOf(a_) + Units(10);
    a_->Update();
    a_->timedStatus = status;
    a_->cuePlayer->currentCue = EntityHandle{};
    a_->Update();
    EXPECT_EQ(cue->count, 1);
}

// Knowledge with a primary and a secondary entry on demand; it notes how the group registry's
// lock is held whenever the primary entry is read.
class GroupTimeOutKnowledge : public ActorKnowledge {
public:
    GroupTimeOutKnowledge() : ActorKnowledge(0) {}
    // The character's update asks for this entry while it looks at its group, which makes it the
    // place to observe the lock. The maximum and the or keep the strongest hold seen over several
    // calls; the fields are mutable because the method is const.
    KnowledgeEntryBase* GetPrimaryEntry() const override {
        const RwLock& lock = GetCharacterGroupRegistry()->lock;
        sharedDepth = std::max(sharedDepth, lock.SharedDepthOfThisThread());
        heldExclusive = heldExclusive || lock.IsHeldExclusiveByThisThread();
        return primary;
    }
    KnowledgeEntryBase* GetSecondaryEntry() const override { return secondary; }
    KnowledgeEntryBase* primary = nullptr;
    KnowledgeEntryBase* secondary = nullptr;
    mutable int32_t sharedDepth = 0;
    mutable bool heldExclusive = false;
};

// The group time-out: a pair whose member has known something for a while, on a team hostile
// to team 2, is stamped once it has been idle more than 900 units, unless something holds the
// character back.
TEST_F(VariantATest, TheGroupTimeOutFiresPastNineHundredUnitsUnlessTheCharacterIsHeld) {
    ScopedAssertThrow assertThrow;
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    TypeRegistry::Build();
    CharacterGroupRegistry::Init(registry);
    // Set before joining, as the registry knows its members by their script id.
    a_->scriptId = 0x4420;
    CharacterGroupRegistry::JoinGroupLocked(registry, a_, 0x6b, CharacterGroup::kPairKind, 1, 0);
    CharacterGroup* group = nullptr;
    {
        // The look-up is made under a shared hold. The group pointer found here is kept and serves
        // the whole loop below, in which the character stays in the same group.
        RwSharedHold hold(&registry->lock);
        ASSERT_TRUE(CharacterGroupRegistry::FindGroupOf(registry, a_, CharacterGroup::kPairKind, &group));
    }
    TeamRelationTable* teams = TeamRelations::GetTable();
    // The relation table is shared by the process and each case changes an entry in it, so the
    // value found here is put back at the end.
    const bool hostileBefore = TeamRelations::Test(teams, a_->team, 2);
    KnowledgeEntryBase primary;
    KnowledgeEntryBase secondary;
    GroupTimeOutKnowledge knowledge;
    ActorKnowledge* const own = a_->knowledge;
    a_->knowledge = &knowledge;

    struct Case {
        const char* name;
        int64_t idleUnits;
        // A plain function pointer, which lambdas without captures convert to, so whatever a case
        // changes has to come in as a parameter. Null stands for a case that changes nothing.
        void (*prepare)(VariantATest* t, GroupTimeOutKnowledge* k, CharacterGroup* g, KnowledgeEntryBase* s);
        bool fires;
    };
    // 901 is the first whole unit past the limit of 900, and 900 itself does not fire. The later
    // cases that must not fire keep the 901 and change one condition, so each shows that this
    // condition alone is enough to hold the time-out back.
    const Case cases[] = {
        {"idle past the limit", 901, nullptr, true},
        {"idle exactly the limit", 900, nullptr, false},
        {"a team at peace with team 2", 901,
         [](VariantATest* t, GroupTimeOutKnowledge*, CharacterGroup*, KnowledgeEntryBase*) {
             TeamRelations::SetHostile(TeamRelations::GetTable(), t->a_->team, 2, false);
         },
         false},
        {"a live bound character", 901,
         [](VariantATest* t, GroupTimeOutKnowledge*, CharacterGroup*, KnowledgeEntryBase*) {
             t->a_->boundCharacter = t->bound_->GetHandle();
         },
         false},
        {"no primary record", 901,
         [](VariantATest*, GroupTimeOutKnowledge* k, CharacterGroup*, KnowledgeEntryBase*) {
             k->primary = nullptr;
         },
         false},
        {"module 0 active", 901,
         [](VariantATest* t, GroupTimeOutKnowledge*, CharacterGroup*, KnowledgeEntryBase*) {
             t->a_->activeModuleIndex = 0;
         },
         false},
        {"a secondary record", 901,
         [](VariantATest*, GroupTimeOutKnowledge* k, CharacterGroup*, KnowledgeEntryBase* s) {
             k->secondary = s;
         },
         false},
        {"no module enabled", 901,
         [](VariantATest* t, GroupTimeOutKnowledge*, CharacterGroup*, KnowledgeEntryBase*) {
             t->a_->behaviourState->enableMask = 0;
         },
         false},
        {"the group's target newer than the last controller check", 901,
         [](VariantATest* t, GroupTimeOutKnowledge*, CharacterGroup* g, KnowledgeEntryBase*) {
             // The last controller check is still at kNeverTime from the reset below, so a target
             // stamped now is newer than it and holds the time-out back.
             g->targetStamp = NowOf(t->a_);
         },
         false},
        {"a group target stamped at the earliest real time", 901,
         [](VariantATest*, GroupTimeOutKnowledge*, CharacterGroup* g, KnowledgeEntryBase*) {
             g->targetStamp = kNeverThreshold;
         },
         false},
        {"a group target as old as the last controller check", 901,
         [](VariantATest* t, GroupTimeOutKnowledge*, CharacterGroup* g, KnowledgeEntryBase*) {
             g->targetStamp = NowOf(t->a_) - Units(5);
             // The same moment in both stamps. A target counts when it is strictly newer than the
             // check, so equal stamps let the time-out fire.
             t->a_->controllerCheckStamp = g->targetStamp;
         },
         true},
        {"a group target older than the last controller check", 901,
         [](VariantATest* t, GroupTimeOutKnowledge*, CharacterGroup* g, KnowledgeEntryBase*) {
             g->targetStamp = NowOf(t->a_) - Units(5);
             t->a_->controllerCheckStamp = NowOf(t->a_);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counters and conditions are put back for each case, since the one before left its change
        // behind. The case's own change is applied last, over these values.
        CharacterVariantA::ResetCounts();
        TeamRelations::SetHostile(teams, a_->team, 2, true);
        a_->boundCharacter = EntityHandle{};
        a_->controllerCheckStamp = kNeverTime;
        a_->behaviourState->enableMask = 1;
        knowledge.primary = &primary;
        knowledge.secondary = nullptr;
        const GameTime since = NowOf(a_) - Units(c.idleUnits);
        {
            // The stamps are written under the exclusive hold, which ends with this block. Update
            // takes the registry's lock itself further down and must not find it still held here.
            RwExclusiveHold hold(&registry->lock);
            group->targetStamp = kNeverTime;
            group->activityStamp = since;
        }
        a_->activeModuleIndex = -1;
        // Runs after the resets and right before the update. Any earlier, the values written above
        // would undo what the case prepared.
        if (c.prepare != nullptr) c.prepare(this, &knowledge, group, &secondary);
        a_->Update();
        EXPECT_EQ(CharacterVariantA::GetCounts().groupTimeOuts.load(), c.fires ? 1u : 0u);
        // The hold covers the read of the stamp. Where the time-out fired the stamp has moved to
        // now, which starts the idle span again; otherwise it is still the time written above.
        RwSharedHold hold(&registry->lock);
        EXPECT_EQ(group->activityStamp, c.fires ? NowOf(a_) : since)
            << "the group is stamped as it times out";
    }
    // At least 1 and not exactly 1, because the field keeps the deepest hold seen over the whole
    // loop.
    EXPECT_GE(knowledge.sharedDepth, 1) << "the group's look-up holds the registry's lock shared";
    EXPECT_FALSE(knowledge.heldExclusive);
    // Both are put back before the test ends: the relation table outlives the test, and knowledge
    // is a local that a_ must not point at once it is gone.
    TeamRelations::SetHostile(teams, a_->team, 2, hostileBefore);
    a_->knowledge = own;
}

// The engine moves a character's block: the copy's cue player moves with it when it lay inside
// the old block (here just past the character), and stays when it lay elsewhere.
TEST_F(VariantATest, RelocationMovesOnlyACuePlayerInsideTheOldBlock) {
    ScopedAssertThrow assertThrow;
    // The player lies behind the character in one block, so a move of sizeof(Block) bytes covers
    // both and keeps the distance between them.
    struct alignas(32) Block {
        uint8_t character[sizeof(CharacterVariantA)];
        CuePlayer player;
    };
    for (bool inside : {true, false}) {
        SCOPED_TRACE(inside);
        auto oldBlock = std::make_unique<Block>();
        auto newBlock = std::make_unique<Block>();
        CuePlayer outside;
        auto* a = new (oldBlock->character) CharacterVariantA;
        // The two rounds differ in where this pointer leads: into the block, where it has to
        // follow the move by the same offset, or to a local, where it has to stay.
        a->cuePlayer = inside ? &oldBlock->player : &outside;
        auto* moved = static_cast<CharacterVariantA*>(RelocateEntity(a, sizeof(Block), newBlock->character));
        EXPECT_EQ(moved->cuePlayer, inside ? &newBlock->player : &outside);
        // Neither player came from the class's own allocation, so the pointer is cleared before
        // the destructor runs. The destructor is called by hand because the object stands in raw
        // bytes, which the unique_ptr frees without knowing of it.
        moved->cuePlayer = nullptr;
        moved->~CharacterVariantA();
    }
}

// ---- what the engine asks of the class ----

class VariantAEngineTest : public VariantATest {
public:
    void SetUp() override {
        VariantATest::SetUp();
        StimulusRing::ResetPostedCount();
        BoxQueryService::Reset();
        EntryCueEntity::ResetCounts();
        // A list with a single kind. The registry gets its address, so a later change of
        // kinds_.count takes effect without registering it again.
        kinds_ = CollectionValueList{1, &kCueKind};
        NameRegistry::Register(CharacterVariantA::kStimulusKindsRecord, &kinds_);
    }
    void TearDown() override {
        // Taken out of the registry while kinds_, a member of this fixture, still exists.
        NameRegistry::Unregister(CharacterVariantA::kStimulusKindsRecord);
        BoxQueryService::Reset();
        VariantATest::TearDown();
    }

    // An event of the kind with the cue parameter (when flag is set) and the level parameter
    // (when given).
    static NamedEventParams CueEvent(uint64_t kind, float flag, float level = -1.0f) {
        // Parameters are counted as they are added, so the level is present just when it is given.
        // A negative level is the sign for leaving it out, which is a different case from a level
        // of 0.
        NamedEventParams params;
        params.name = kind;
        auto add = [&params](uint64_t key, float value) {
            NamedEventParams::Parameter& p = params.parameters[params.count++];
            p.key = key;
            // Copies the float's bits into the value as they are, where an assignment to a field
            // of another type could convert the number.
            std::memcpy(&p.value, &value, sizeof(value));
        };
        add(CharacterVariantA::kCueEventParameter, flag);
        if (level >= 0.0f) add(CharacterVariantA::kCueLevelParameter, level);
        return params;
    }

    static constexpr uint64_t kCueKind = CharacterVariantA::kCueEventKind;
    CollectionValueList kinds_{};
};

TEST_F(VariantAEngineTest, TheCueEventSetsTheSubjectAndPostsTheListedStimulus) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* name;
        uint64_t kind;
        float flag;
        float level;
        bool taken;
        int32_t subjectLevel;
    };
    // The parameters are floats but work as whole numbers: 0.5 counts as 0 and the event is not
    // taken, while 2.0 is taken like 1.0. A level of 1 gives subject level 2; a level of 0, or
    // none, gives 1.
    const Case cases[] = {
        {"a cue event at level 2", kCueKind, 1.0f, 1.0f, true, 2},
        {"no level parameter: level 1", kCueKind, 2.0f, -1.0f, true, 1},
        {"a level of 0: level 1", kCueKind, 1.0f, 0.0f, true, 1},
        {"a cue parameter below 1 counts as 0", kCueKind, 0.5f, 1.0f, false, 0},
        {"another kind goes to the base", 0x77, 1.0f, 1.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the subject and, in the next line, the posted count, so that neither a subject
        // nor a stimulus of the case before can be taken for this one's.
        CuePlayer::SetSubject(a_->cuePlayer, EntityHandle{}, 0);
        StimulusRing::ResetPostedCount();
        const NamedEventParams params = CueEvent(c.kind, c.flag, c.level);
        const NamedEventSource source{0x1, &params, 0, 0, 0, 0x1};
        EXPECT_EQ(a_->HandleModuleEvent(&source), c.taken);
        EXPECT_EQ(a_->cuePlayer->subjectLevel, c.subjectLevel);
        // The event names no other entity: it is about the character itself.
        EXPECT_EQ(a_->cuePlayer->subject.Resolve(), c.taken ? a_ : nullptr);
        EXPECT_EQ(StimulusRing::PostedCount(), c.taken ? 1 : 0);
    }

    // An empty list, or none, sets the subject and posts nothing.
    kinds_.count = 0;
    // Two ways of having no stimulus follow: a list with count 0, and a name with nothing
    // registered under it. The event is taken in both, so the list decides about the stimulus and
    // not about the event.
    StimulusRing::ResetPostedCount();
    const NamedEventParams params = CueEvent(kCueKind, 1.0f);
    const NamedEventSource source{0x1, &params, 0, 0, 0, 0x1};
    EXPECT_TRUE(a_->HandleModuleEvent(&source));
    NameRegistry::Unregister(CharacterVariantA::kStimulusKindsRecord);
    EXPECT_TRUE(a_->HandleModuleEvent(&source));
    EXPECT_EQ(StimulusRing::PostedCount(), 0);

    // A character whose cue player could not be made takes the event and still posts the
    // listed stimulus.
    kinds_.count = 1;
    NameRegistry::Register(CharacterVariantA::kStimulusKindsRecord, &kinds_);
    CuePlayer* player = a_->cuePlayer;
    // Without a player there is no subject to set, but the stimulus does not depend on one: the
    // count goes to 1 all the same.
    a_->cuePlayer = nullptr;
    EXPECT_TRUE(a_->HandleModuleEvent(&source));
    a_->cuePlayer = player;
    EXPECT_EQ(StimulusRing::PostedCount(), 1);
    // Six events were taken: three in the table, two without a stimulus and one without a cue
    // player. The two that were not taken are not counted.
    EXPECT_EQ(CharacterVariantA::GetCounts().cueEvents.load(), 6u);
}

// The clip's events reach the class first: the taken one never reaches the raiser.
TEST_F(VariantAEngineTest, AClipEventOnTheCharacterIsTakenBeforeTheRaiser) {
    ScopedAssertThrow assertThrow;
    // Static, because the raiser is a lambda without captures and cannot reach an ordinary local.
    // It is set to 0 in a statement of its own, so a repeated run of the test starts from 0 as
    // well.
    static int32_t raised = 0;
    raised = 0;
    ClipEvents::Reset();
    ClipEvents::SetRaiser([](WorldEntity*, const NamedEventSource*, uint64_t, void**) { ++raised; }, nullptr);
    // Both events lie within the first 0.2 seconds, so the single step of 0.5 passes them. The
    // first is of the class's own kind and is taken; the second is not, and goes on to the raiser.
    ClipEventList list{};
    list.clipKey = 0xc11;
    list.duration = 1.0f;
    list.entries[0].time = 0.1f;
    list.entries[0].params = CueEvent(kCueKind, 1.0f);
    list.entries[1].time = 0.2f;
    list.entries[1].params = CueEvent(0x77, 1.0f);
    list.count = 2;
    ClipEvents::FileList(&list);
    ASSERT_TRUE(ClipEvents::Play(a_->GetHandle(), 0xc11, 0));
    ClipEvents::Step(0.5f);
    EXPECT_EQ(raised, 1) << "the other kind";
    EXPECT_EQ(ClipEvents::TakenCount(), 1u);
    EXPECT_EQ(ClipEvents::RaisedCount(), 1u);
    EXPECT_EQ(a_->cuePlayer->subjectLevel, 1);
    // The list is a local that was filed by address, and the raiser is set for the whole process,
    // so both are taken out before the test returns.
    ClipEvents::Reset();
    ClipEvents::SetRaiser(nullptr, nullptr);
}

TEST_F(VariantAEngineTest, TheLifecycleCueAndTheEntryCueComeFromTheCueTable) {
    ScopedAssertThrow assertThrow;
    CueTableRecord table{};
    table.words[CueTableRecord::kStateCue] = 0x51;
    table.words[CueTableRecord::kEntryCue] = 0x61;
    a_->nameHash = 0xd6e2aa9035768c37;

    // No table yet: the life ends without a cue, the one playing let go.
    a_->cuePlayer->level = 2;
    // The level was set to 2 beforehand to stand for a playing cue. Without a table there is
    // nothing new to play, and the level of 0 afterwards shows that the old cue was let go all the
    // same.
    a_->OnLifecycleEvent();
    EXPECT_EQ(a_->cuePlayer->playCount, 0u);
    EXPECT_EQ(a_->cuePlayer->level, 0);
    // From here on the player has a table. The state cue is the one chosen by the name set above,
    // and it is played at level 2.
    a_->cuePlayer->cueTable = &table;
    a_->OnLifecycleEvent();
    EXPECT_EQ(a_->cuePlayer->last.cue, 0x51u);
    EXPECT_EQ(a_->cuePlayer->last.level, 2);
    EXPECT_NE(a_->lifecycleEventTime, kNeverTime) << "the base's end of life ran first";

    // Entering the world: the entry cue is spawned with the character as its owner, through the
    // remap key.
    static const uint64_t remap = 0x900;
    a_->cuePlayer->remapKey = &remap;
    PhaseResult result;
    // Called directly, so the entry step alone runs. Both counters go up by one: the entity's own
    // count of spawns and the class's count of entry cues.
    a_->OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_EQ(EntryCueEntity::SpawnedCount(), 1u);
    EXPECT_EQ(CharacterVariantA::GetCounts().entryCues.load(), 1u);
    // The player points at this table, so emptying the word is enough for the next entry to find
    // no cue.
    table.words[CueTableRecord::kEntryCue] = 0;
    a_->OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_EQ(EntryCueEntity::SpawnedCount(), 1u) << "no entry cue in the table";

    CuePlayer* player = a_->cuePlayer;
    // Both calls have to get by without a player. The play count of the one set aside is still the
    // 1 from the end of life that had a table.
    a_->cuePlayer = nullptr;
    a_->OnLifecycleEvent();
    a_->OnEnterWorld(&result, nullptr, nullptr);
    a_->cuePlayer = player;
    EXPECT_EQ(player->playCount, 1u);
}

// Entering without a bound character, the group takes the place of the linked entity.
TEST_F(VariantAEngineTest, EnteringTheWorldPutsTheLinkedEntityOnTheGroup) {
    ScopedAssertThrow assertThrow;
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    TypeRegistry::Build();
    CharacterGroupRegistry::Init(registry);
    a_->scriptId = 0x4410;  // groups know their members by script id
    CharacterGroupRegistry::JoinGroupLocked(registry, a_, 0x6a, CharacterGroup::kPairKind, 1, 0);
    // Looks the group up afresh at each call under a shared hold and returns a copy of the
    // position, so nothing of the group is used after the hold ends. Without a group it gives the
    // zero vector.
    auto target = [&] {
        RwSharedHold hold(&registry->lock);
        CharacterGroup* group = nullptr;
        EXPECT_TRUE(CharacterGroupRegistry::FindGroupOf(registry, a_, CharacterGroup::kPairKind, &group));
        return group != nullptr ? group->targetLocation.position : Vec4{};
    };
    bound_->scriptId = 0x4411;
    bound_->transform.position = Vec4{2.0f, 0.0f, 5.0f, 1.0f};
    Vec4 probe;
    // The group takes the linked entity's probe position, so the expected point comes from the
    // same call and not from the transform.
    bound_->GetProbePosition(&probe);
    PhaseResult result;
    // The linked entity and the bound character are the same one here. While the handle is live
    // the group is left alone, and without an id there is nobody to take. In the third entry the
    // id is back, the handle is empty, and the group moves.
    a_->linkedEntityId = 0x4411;
    a_->boundCharacter = bound_->GetHandle();
    a_->OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_FALSE(target() == LocationRef::At(probe).position) << "the bound character lives";
    a_->boundCharacter = EntityHandle{};
    a_->linkedEntityId = 0;
    a_->OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_FALSE(target() == LocationRef::At(probe).position) << "no linked entity";
    a_->linkedEntityId = 0x4411;
    a_->OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_TRUE(target() == LocationRef::At(probe).position);
}

// Two boxes ahead of the character, answered into its two state records at the next delivery.
TEST_F(VariantAEngineTest, TheStateRecordQueriesFindWhatStandsInTheirBoxes) {
    ScopedAssertThrow assertThrow;
    a_->scriptId = 0x7001;
    bound_->scriptId = 0x7002;
    // The scene stands at x = 200, away from what other tests leave about the origin.
    a_->transform.position = Vec4{200.0f, 0.0f, 0.0f, 1.0f};
    // In x the box reaches from 199.5, which still counts, to somewhere between 201.4 and 201.6,
    // and in y it ends below 1.6. The numbers hold for both boxes, as the loop checks both
    // records.
    const struct {
        const char* name;
        Vec4 other;
        int64_t found;
    } cases[] = {
        {"inside, ahead", {201.4f, 0.0f, 1.0f, 1.0f}, 1},
        {"on the box's near edge", {199.5f, 0.0f, 0.0f, 1.0f}, 1},
        {"just behind it", {199.4f, 0.0f, 0.0f, 1.0f}, 0},
        {"beyond its far side", {201.6f, 0.0f, 0.0f, 1.0f}, 0},
        {"above it", {200.0f, 1.6f, 0.0f, 1.0f}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the records back to their default channel, or the answers of the previous case
        // would still be in them and the check before the delivery would fail.
        for (FamilyAStateRecord& record : a_->stateRecords)
            FamilyAStateRecord::Reset(&record, FamilyAStateRecord::kDefaultChannel);
        bound_->transform.position = c.other;
        // Submits two queries and returns; Deliver is what runs the answers. In between the flags
        // are still 0, so code after this call cannot count on a result in the same step.
        a_->RunStateRecordQueries(0, 0, 0);
        EXPECT_EQ(BoxQueryService::PendingCount(), 2);
        EXPECT_EQ(a_->stateRecords[0].flags[0], 0) << "answered only at the next delivery";
        EXPECT_EQ(BoxQueryService::Deliver(), 2);
        for (const FamilyAStateRecord& record : a_->stateRecords) {
            EXPECT_EQ(record.flags[0], 1);
            // idB holds the number of hits and idA the script id of the one found, or -1. The
            // character stands in the scene too, so a count of 2 would mean that it had found
            // itself.
            EXPECT_EQ(record.idB, c.found) << "the character never finds itself";
            EXPECT_EQ(record.idA, c.found != 0 ? 0x7002 : -1);
        }
    }
    a_->RunStateRecordQueries(1, 0, 0);
    EXPECT_EQ(BoxQueryService::PendingCount(), 0) << "other modes are the base's";

    // The first pair's points place box 0 half-way between them; the second pair moves box 1
    // away from the other character.
    ParameterSet sockets{};
    // The first two points are (200, 2, 0) and (200, 0, 0), so box 0 is placed at (200, 1, 0) and
    // reaches the other character at (200.5, 2, 0). The second two are both at x = 210, out of its
    // reach.
    ParameterSet::Set(&sockets, 0xcbec15625700ce0e, Vec4{200.0f, 2.0f, 0.0f, 1.0f}, Vec4{});
    ParameterSet::Set(&sockets, 0x708e93b33d50b504, Vec4{200.0f, 0.0f, 0.0f, 1.0f}, Vec4{});
    ParameterSet::Set(&sockets, 0x6f90ea24cba33952, Vec4{210.0f, 0.0f, 0.0f, 1.0f}, Vec4{});
    ParameterSet::Set(&sockets, 0x248a136f41cc0c60, Vec4{210.0f, 0.0f, 0.0f, 1.0f}, Vec4{});
    Entity::SetPointParameterSet(a_, &sockets);
    bound_->transform.position = Vec4{200.5f, 2.0f, 0.0f, 1.0f};
    a_->RunStateRecordQueries(0, 0, 0);
    BoxQueryService::Deliver();
    EXPECT_EQ(a_->stateRecords[0].idB, 1);
    EXPECT_EQ(a_->stateRecords[1].idB, 0);
    // sockets is a local, so the character must not keep its address.
    Entity::SetPointParameterSet(a_, nullptr);
    // Five cases and the run with the points, two answers each, make 12. The call in mode 1 added
    // none.
    EXPECT_EQ(CharacterVariantA::GetCounts().stateAnswers.load(), 12u);

    // The character's frame asks them once, in the mode that submits both boxes.
    a_->FrameUpdate();
    EXPECT_EQ(BoxQueryService::PendingCount(), 2);
    // Drops the frame's two queries undelivered, so that the count of answers is still 12 for the
    // check below.
    BoxQueryService::Reset();

    // An answer for a record the character does not have goes nowhere.
    BoxQuery query;
    BoxQuery::Init(&query);
    // -1 and 2 lie just outside the two records, which have indices 0 and 1. The count must not
    // move, since it stands for answers that were stored.
    for (int32_t index : {-1, 2})
        CharacterVariantA::StateRecordHitB(query, BoxQueryHit{a_->GetHandle(), index}, BoxQueryAnswer{});
    EXPECT_EQ(CharacterVariantA::GetCounts().stateAnswers.load(), 12u);
}

// A variant-A character moving at a set velocity.
class MovingVariantA : public CharacterVariantA {
public:
    // The overrides put a field in the place of what the character would work out itself, so a
    // test can set speed, out-of-action state and selected record directly. The velocity is
    // written to the caller's vector, and that same pointer is returned.
    Vec4* GetVelocity(Vec4* out) const override {
        *out = velocity;
        return out;
    }
    bool IsOutOfAction() const override { return out; }
    SelectedRecord* GetSelectedRecord() const override { return selected; }
    float GetSelectedRecordLevel() const override { return selectedLevel; }
    Vec4 velocity{};
    bool out = false;
    SelectedRecord* selected = nullptr;
    float selectedLevel = 0.0f;
};

// A module component whose level test answers as it is told.
class LevelComponent : public TableComponent {
public:
    bool TestLevel() const override { return level; }
    bool level = false;
};

TEST_F(VariantAEngineTest, ThePresenceLevelIsTheSpeedDampedOutsideTheQuietModules) {
    ScopedAssertThrow assertThrow;
    MovingVariantA a;
    // The speed is the length of (0, 4, 3), which is 5. The expected levels are 5 / 8 = 0.625 and,
    // in modules 13, 24 and 27, twice that, 1.25. Module 26 lies between two of them and is
    // treated like no module.
    a.velocity = Vec4{0.0f, 4.0f, 3.0f, 0.0f};
    SpawnResult result;
    a.AcquirePresenceRecord(&result);
    ASSERT_NE(a.ownPresence, nullptr);
    for (const auto& [module, level] :
         {std::pair{-1, 0.625f}, {13, 1.25f}, {24, 1.25f}, {27, 1.25f}, {26, 0.625f}}) {
        a.activeModuleIndex = module;
        a.UpdatePresenceRecord();
        EXPECT_FLOAT_EQ(a.ownPresence->level, level) << module;
    }
    a.out = true;
    a.UpdatePresenceRecord();
    EXPECT_FLOAT_EQ(a.ownPresence->level, 0.0f) << "out of action";
}

// Out of action the level is 0; else a selected record whose definition has bit 4 raises it to
// the record's level, and only without such a record does a module component's level test
// raise it to the class's floor (0.5). The speed alone gives 0.25 here.
TEST_F(VariantAEngineTest, TheSelectedRecordOrTheModuleComponentRaiseThePresenceLevel) {
    ScopedAssertThrow assertThrow;
    MovingVariantA a;
    a.velocity = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    a.activeModuleIndex = -1;
    SpawnResult result;
    a.AcquirePresenceRecord(&result);
    ASSERT_NE(a.ownPresence, nullptr);
    // Made by hand, because this character is not spawned and the module component is read from
    // the table.
    a.componentTable = CharacterComponentTable::Create();
    ASSERT_NE(a.componentTable, nullptr);
    LevelComponent component;
    SelectedRecordDefinition definition;
    SelectedRecord record;
    struct Case {
        const char* what;
        bool out;
        bool selected;
        bool hasDefinition;
        uint32_t flags;
        float recordLevel;
        bool moduleComponent;
        bool componentLevel;
        float level;
    };
    // Read the expected level as the larger of the speed's 0.25 and what raises it. A flagged
    // record shuts the component out even when it raises nothing itself: at level 0.1, with the
    // component's test passing, the result is 0.25 and not 0.5. Flags 0xef hold all of the low
    // eight bits but 0x10.
    const Case cases[] = {
        {"the speed alone", false, false, false, 0, 0.0f, false, false, 0.25f},
        {"a flagged record above the speed", false, true, true, 0x10, 2.0f, false, false, 2.0f},
        {"a flagged record below the speed", false, true, true, 0x10, 0.1f, false, false, 0.25f},
        {"a record with the other flags", false, true, true, 0xef, 2.0f, false, false, 0.25f},
        {"a record without a definition", false, true, false, 0, 2.0f, false, false, 0.25f},
        {"out of action with a flagged record", true, true, true, 0x10, 2.0f, true, true, 0.0f},
        {"out of action with the component's test", true, false, false, 0, 0.0f, true, true, 0.0f},
        {"a flagged record comes before the component", false, true, true, 0x10, 0.1f, true, true, 0.25f},
        {"the component's test, no record", false, false, false, 0, 0.0f, true, true, 0.5f},
        {"the component's test past an unflagged record", false, true, true, 0x8, 2.0f, true, true, 0.5f},
        {"the component without its test", false, false, false, 0, 0.0f, true, false, 0.25f},
    };
    for (const Case& c : cases) {
        a.out = c.out;
        definition.flags = c.flags;
        record.definition = c.hasDefinition ? &definition : nullptr;
        a.selected = c.selected ? &record : nullptr;
        a.selectedLevel = c.recordLevel;
        component.level = c.componentLevel;
        a.GetComponentTable()->moduleComponent = c.moduleComponent ? &component : nullptr;
        a.UpdatePresenceRecord();
        EXPECT_FLOAT_EQ(a.ownPresence->level, c.level) << c.what;
    }
    // The floor is a least level: a faster character keeps its own.
    a.velocity = Vec4{0.0f, 4.0f, 3.0f, 0.0f};
    // The speed is 5 again and gives 0.625. That lies above the floor of 0.5, so the passing
    // component test changes nothing.
    a.out = false;
    a.selected = nullptr;
    a.GetComponentTable()->moduleComponent = &component;
    component.level = true;
    a.UpdatePresenceRecord();
    EXPECT_FLOAT_EQ(a.ownPresence->level, 0.625f);
    // component is a local declared after a and so destroyed before it. The table's pointer is
    // cleared first, so a does not go with a dangling one.
    a.GetComponentTable()->moduleComponent = nullptr;
}

TEST_F(VariantAEngineTest, ThePresenceRecordIsTakenOnceRefreshedAndGivenBack) {
    ScopedAssertThrow assertThrow;
    // The pool is shared by all characters, so the test counts from what is already taken, the
    // fixture's own characters included.
    const int32_t takenBefore = PresencePool::TakenCount();
    {
        auto a = std::make_unique<CharacterVariantA>();
        a->scriptId = 0x5151;
        a->team = 4;
        a->transform.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
        // Called before a record is acquired: the refresh has to accept having none.
        a->UpdatePresenceRecord();  // without a record: nothing
        SpawnResult result;
        a->AcquirePresenceRecord(&result);
        EXPECT_EQ(result.code, 0);
        ASSERT_NE(a->presenceRecord, nullptr);
        EXPECT_EQ(a->presenceRecord[1], 0x5151u);
        PresencePoolRecord* record = a->ownPresence;
        // A second acquire keeps the first record and takes no other from the pool, so a repeated
        // call costs nothing and the single give-back at the end is enough.
        a->AcquirePresenceRecord(&result);
        EXPECT_EQ(a->ownPresence, record) << "one record per character";
        EXPECT_EQ(PresencePool::TakenCount(), takenBefore + 1);
        a->UpdatePresenceRecord();
        EXPECT_EQ(record->team, 4);
        EXPECT_FLOAT_EQ(record->vector.z, 3.0f);
        EXPECT_FLOAT_EQ(record->level, 0.0f) << "standing still";
    }
    // Leaving the scope destroyed the character, and that alone gave the record back.
    EXPECT_EQ(PresencePool::TakenCount(), takenBefore) << "given back with the character";
}

TEST_F(VariantAEngineTest, ANewControllerIdRaisesTheEventOnlyNearAKnowingBoundCharacter) {
    ScopedAssertThrow assertThrow;
    auto* knowledge = new CharacterKnowledge;
    bound_->knowledge = knowledge;
    bound_->clock = &clock_;
    KnowledgeEntry entry;
    entry.Owner = bound_->GetHandle();
    entry.Perception.subjectHandle = a_->GetHandle();
    // The levels start as never seen, then level 1 is stamped with the present. That gives the
    // bound character a current sight of a_, which is the knowledge the event asks for.
    std::fill(std::begin(entry.SightLevelStamps), std::end(entry.SightLevelStamps), kNeverTime);
    entry.SightLevelStamps[1] = clock_.now;
    knowledge->AppendEntry(&entry);
    a_->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};

    struct Case {
        const char* name;
        bool bound;
        float distance;
        uint32_t id;
        uint64_t events;
    };
    // The cases build on each other and the event count runs on. Id 7 is noted without an event,
    // id 8 raises one, the repeated 8 raises none because it has been seen, and 9 is new but 11
    // away. The seen id is kept even where no event is raised.
    const Case cases[] = {
        {"no bound character", false, 1.0f, 7, 0},
        {"a new id near the bound character", true, 1.0f, 8, 1},
        {"the same id again", true, 1.0f, 8, 1},
        {"a new id too far away", true, 11.0f, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a_->boundCharacter = c.bound ? bound_->GetHandle() : EntityHandle{};
        bound_->transform.position = Vec4{c.distance, 0.0f, 0.0f, 1.0f};
        a_->controllerRecord[1] = c.id;
        // Put back to never for each case. The clock stands still here, so a stamp left by the
        // case before would look just like a new one.
        a_->controllerCheckStamp = kNeverTime;
        a_->CheckControllerRecord();
        EXPECT_EQ(a_->controllerSeenId, static_cast<int32_t>(c.id));
        EXPECT_EQ(a_->controllerCheckStamp, clock_.now) << "kept whatever the answer";
        EXPECT_EQ(CharacterVariantA::GetCounts().controllerEvents.load(), c.events);
    }
    // Detached before the delete, so that bound_ does not hold a dangling pointer when the fixture
    // destroys it.
    bound_->knowledge = nullptr;
    delete knowledge;
}

TEST_F(VariantAEngineTest, TheStateHashFollowsTheKindTheModulesAndThePlayersSide) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* name;
        int32_t kind;
        int32_t pending;
        bool playerTeam;
        int32_t globalMode;
        bool boundNear;
        uint64_t hash;
    };
    // Kind 3 alone is engaged. On the player's side the global mode decides between two other
    // answers, and module 50 gives the same answer as mode 3, but needs the bound character near.
    // Module 57 has its own answer, which gives way to the player's side and to kind 4.
    const Case cases[] = {
        {"nothing known", 0, -1, false, 0, false, 0x1c592b47e4bd162b},
        {"kind 3 counts as engaged", 3, -1, false, 0, false, 0xc88c88f15b3a0028},
        {"the escort outside mode 3", 3, -1, true, 0, false, 0x17cff00edee11d3c},
        {"the escort in mode 3 follows", 3, -1, true, 3, false, 0x47b6f7f03d25ea6},
        {"heading for module 50 near the bound character", 3, 50, false, 0, true, 0x47b6f7f03d25ea6},
        {"module 50 without the bound character near", 3, 50, false, 0, false, 0xc88c88f15b3a0028},
        {"heading for module 57", 0, 57, false, 0, false, 0xffd458fe07e92abe},
        {"module 57 on the player's side", 0, 57, true, 0, false, 0x1c592b47e4bd162b},
        {"module 57 at kind 4", 4, 57, false, 0, false, 0x1c592b47e4bd162b},
        {"module 13 above kind 4", 5, 13, false, 0, false, 0x1c592b47e4bd162b},
        {"module 13 at kind 2", 2, 13, false, 0, false, 0x1c592b47e4bd162b},
        {"module 56 takes the binding's value", 0, 56, false, 0, false, 0xabc},
    };
    // A value that is none of the fixed hashes in the table, so the row for module 56 shows that
    // the binding's value is passed on unchanged.
    a_->cueBinding->value = 0xabc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a_->pendingModuleIndex = c.pending;
        // Changes the team bit alone and leaves the character's other world flags as they are.
        a_->worldFlags = c.playerTeam ? a_->worldFlags | Character::kPlayerTeamFlag
                                      : a_->worldFlags & ~Character::kPlayerTeamFlag;
        SetGlobalMode(c.globalMode);
        a_->boundCharacter = c.boundNear ? bound_->GetHandle() : EntityHandle{};
        // Both characters stand at the same place, so a live handle is enough to make the bound
        // one near. The rows without it differ in the handle and not in the distance.
        bound_->transform.position = a_->transform.position;
        Character::StateHash out;
        a_->SelectStateHash(&out, c.kind);
        EXPECT_EQ(out.hash, c.hash);
        EXPECT_FLOAT_EQ(out.blend, 1.0f);
        EXPECT_EQ(out.flags, 0x100u);
    }
    // Module 56 with nothing bound keeps the idle state; module 57's bound character's module
    // 13 holds it there only above kind 4.
    a_->cueBinding->value = 0;
    a_->pendingModuleIndex = 56;
    a_->worldFlags &= ~Character::kPlayerTeamFlag;
    Character::StateHash out;
    EXPECT_EQ(a_->SelectStateHash(&out, 0)->hash, 0x1c592b47e4bd162bu);
    a_->pendingModuleIndex = 57;
    a_->boundCharacter = bound_->GetHandle();
    // With the bound character pending module 13, kind 5 gives the idle hash and kind 0 module
    // 57's own, so the same two modules answer differently by kind.
    bound_->pendingModuleIndex = 13;
    EXPECT_EQ(a_->SelectStateHash(&out, 5)->hash, 0x1c592b47e4bd162bu);
    EXPECT_EQ(a_->SelectStateHash(&out, 0)->hash, 0xffd458fe07e92abeu);

    // The engaged state over a held binding plays the table's transition cue.
    CueTableRecord table{};
    table.words[CueTableRecord::kTransitionCue] = 0x71;
    a_->cuePlayer->cueTable = &table;
    // The hash of the held state. With it bound, selecting for kind 3 starts the transition cue as
    // a side effect, so the call does more than fill in its answer.
    a_->cueBinding->value = 0xb7f997f07547c8a;
    a_->SelectStateHash(&out, 3);
    EXPECT_EQ(a_->cuePlayer->last.cue, 0x71u);
    EXPECT_EQ(a_->cuePlayer->last.level, 2);
    // The table is a local, so the player must not keep its address; the global mode changed by
    // the loop goes back to 0 as well.
    a_->cuePlayer->cueTable = nullptr;
    SetGlobalMode(0);

    // Engaged with nothing selected: a placement of kind 2 or 3 holds the character while the
    // cue player's flag is up.
    a_->cueBinding->value = 0;
    a_->pendingModuleIndex = -1;
    a_->boundCharacter = EntityHandle{};
    const struct {
        const char* name;
        bool placed;
        int32_t placementKind;
        uint8_t flag;
        uint64_t hash;
    } posts[] = {
        {"kind 2", true, 2, 1, 0xb7f997f07547c8a},         {"kind 3", true, 3, 1, 0xb7f997f07547c8a},
        {"kind 1", true, 1, 1, 0xc88c88f15b3a0028},        {"kind 4", true, 4, 1, 0xc88c88f15b3a0028},
        {"the flag down", true, 2, 0, 0xc88c88f15b3a0028}, {"not placed", false, 2, 1, 0xc88c88f15b3a0028},
    };
    // The loop overwrites the index, so the one the character came with is kept here and put back
    // after the last case.
    const int32_t indexBefore = a_->indexedRecordIndex;
    for (const auto& k : posts) {
        SCOPED_TRACE(k.name);
        PlacementRecord record;
        record.kind = k.placementKind;
        const int32_t index = k.placed ? PlacementTable::AddRecord(record) : -1;
        a_->indexedRecordIndex = index;
        a_->cuePlayer->moduleStampFlag = k.flag;
        EXPECT_EQ(a_->SelectStateHash(&out, 3)->hash, k.hash);
        // Frees the case's own record, so none is left in the table for the cases and tests that
        // follow.
        if (index != -1) PlacementTable::FreeRecord(index);
    }
    a_->indexedRecordIndex = indexBefore;
    a_->cuePlayer->moduleStampFlag = 0;
}

// Knowledge with a second record of its own.
class SecondRecordKnowledge : public ActorKnowledge {
public:
    SecondRecordKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetSecondaryEntry() const override { return secondary; }
    KnowledgeEntryBase* secondary = nullptr;
};

TEST_F(VariantAEngineTest, TheStateHashReadsWhoSeesThePlayerAndWhoHasASecondRecord) {
    ScopedAssertThrow assertThrow;
    KnowledgeEntryBase record;
    SecondRecordKnowledge boundKnowledge;
    boundKnowledge.secondary = &record;
    // Both characters' own knowledge stands aside for the test's and comes back at its end.
    ActorKnowledge* const boundOwn = bound_->knowledge;
    // Kept to be put back. The character's own knowledge has to return to it, while what replaces
    // it here is an allocation this test makes and deletes.
    ActorKnowledge* const own = a_->knowledge;
    bound_->knowledge = &boundKnowledge;
    a_->boundCharacter = bound_->GetHandle();
    a_->worldFlags &= ~Character::kPlayerTeamFlag;
    Character::StateHash out;
    const struct {
        int32_t pending;
        int32_t kind;
        uint64_t hash;
    } cases[] = {
        {-1, 0, 0xffd458fe07e92abe},  // the bound character's second record counts
        {24, 5, 0x1c592b47e4bd162b},  // module 24 above kind 4
        {13, 5, 0x1c592b47e4bd162b},  // module 13 likewise
        {25, 5, 0xffd458fe07e92abe},
    };
    // The bound character has a second record in all four rows. Modules 24 and 13 give the idle
    // hash at kind 5 in spite of it, while module 25 at the same kind does not, so a kind above 4
    // counts for particular modules and not in general.
    for (const auto& c : cases) {
        a_->pendingModuleIndex = c.pending;
        EXPECT_EQ(a_->SelectStateHash(&out, c.kind)->hash, c.hash) << c.pending << " " << c.kind;
    }
    bound_->knowledge = boundOwn;

    // The character has seen the player.
    auto* knowledge = new CharacterKnowledge;
    a_->knowledge = knowledge;
    KnowledgeEntry entry;
    entry.Owner = a_->GetHandle();
    entry.Perception.subjectHandle = bound_->GetHandle();
    // The entry has bound_ as its subject at sight level 1. The first selection below still
    // answers idle, because no player character is set; naming bound_ the player is what gives the
    // entry its meaning.
    entry.SightLevel = 1;
    knowledge->AppendEntry(&entry);
    a_->pendingModuleIndex = -1;
    EXPECT_EQ(a_->SelectStateHash(&out, 0)->hash, 0x1c592b47e4bd162bu) << "no player";
    SetPlayerCharacter(bound_);
    EXPECT_EQ(a_->SelectStateHash(&out, 0)->hash, 0x77b62fe0bf57392u);
    // Module 57 has a separate answer while the player is seen, different both from its usual one
    // and from the answer without a module.
    a_->pendingModuleIndex = 57;
    EXPECT_EQ(a_->SelectStateHash(&out, 0)->hash, 0xa1033c5e8cc2860u);
    // The player is a global that later tests would still find, so it is cleared here; after it
    // the borrowed knowledge is detached and deleted.
    SetPlayerCharacter(nullptr);
    a_->knowledge = own;
    delete knowledge;

    // The transition cue waits for the held binding.
    CueTableRecord table{};
    table.words[CueTableRecord::kTransitionCue] = 0x71;
    a_->cuePlayer->cueTable = &table;
    // Two selections for kind 3 follow, told apart by the bound value: 0xabc leaves the play count
    // at 0, the held hash raises it to 1. The returned hash is the engaged one and not the one
    // bound.
    a_->cueBinding->value = 0xabc;
    a_->SelectStateHash(&out, 3);
    EXPECT_EQ(a_->cuePlayer->playCount, 0u);
    a_->cueBinding->value = 0xb7f997f07547c8a;
    a_->pendingModuleIndex = -1;
    a_->boundCharacter = EntityHandle{};
    EXPECT_EQ(a_->SelectStateHash(&out, 3)->hash, 0xc88c88f15b3a0028u);
    EXPECT_EQ(a_->cuePlayer->playCount, 1u) << "the held binding plays the transition cue";
    EXPECT_EQ(a_->cuePlayer->last.cue, 0x71u);
    EXPECT_EQ(a_->cuePlayer->last.stimulus, 0u);
    EXPECT_EQ(a_->cuePlayer->last.level, 2);
    a_->cuePlayer->cueTable = nullptr;
}

// A variant-A character behind the action gate.
class GatedVariantA : public CharacterVariantA {
public:
    // Answers from a field, so a test can look at readiness both behind the gate and without it.
    bool ActionGate() const override { return gate; }
    bool gate = true;
};

TEST_F(VariantAEngineTest, ReadinessByBlockingTheGateTheReferenceBoneAndTheKeyedStore) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    auto* gated = SpawnOne<GatedVariantA>(&result, rig_.Get());
    ASSERT_EQ(result.code, 0);
    // The reference bone is bone 20 of the rig; its place is a world place.
    Transform bones[21];
    // Bone 20 is the last of the 21 entries, hence the array's size. The others stay at the
    // identity and play no part.
    for (Transform& bone : bones) Transform::InitIdentity(&bone);
    // A copy of the rig's skeleton, so that rig_ keeps its own transforms. The copy and the bone
    // array are locals, which is why the driver is put back on rig_ at the end.
    Skeleton placed = *rig_.Get();
    placed.boneTransforms = bones;
    gated->GetAnimationDriver()->skeleton = &placed;
    gated->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};

    bones[20].position = Vec4{0.0f, 1.0f, 0.5f, 1.0f};
    EXPECT_TRUE(gated->CheckReadiness()) << "the bone lies ahead";
    bones[20].position = Vec4{0.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_FALSE(gated->CheckReadiness()) << "level with the character is not ahead";
    gated->transform.position = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    // At 1.5 the bone has a positive z but lies behind the character standing at 2; at 2.5 it lies
    // ahead. What counts is the difference between the two world places and not the sign of the
    // bone's own z.
    bones[20].position = Vec4{0.0f, 1.0f, 1.5f, 1.0f};
    EXPECT_FALSE(gated->CheckReadiness()) << "behind it";
    bones[20].position = Vec4{0.0f, 1.0f, 2.5f, 1.0f};
    EXPECT_TRUE(gated->CheckReadiness());
    // -1 is what the spawn stores when the skeleton lacks the bone. The test is then left out
    // instead of failing.
    gated->referenceBoneIndex = -1;
    EXPECT_TRUE(gated->CheckReadiness()) << "no reference bone";

    // Without the gate, the keyed store's value of 1 says not ready.
    gated->gate = false;
    EXPECT_TRUE(gated->CheckReadiness());
    SortedKeyInsertResult inserted;
    const uint64_t key = CharacterVariantA::kNotReadyKey;
    // The second call replaces the value under the same key, turning the 1 into a 2. It is
    // therefore the value 1 that says not ready, and not the presence of the key.
    LockedKeyVector::InsertOrAssign(gated->GetKeyedStore(), &inserted, &key, TypedValue::MakeInt(1));
    EXPECT_FALSE(gated->CheckReadiness());
    LockedKeyVector::InsertOrAssign(gated->GetKeyedStore(), &inserted, &key, TypedValue::MakeInt(2));
    EXPECT_TRUE(gated->CheckReadiness());

    // Held in place, it is never ready.
    AttachedStateB held;
    held.stateFlags = AttachedStateB::kHeldStateMask;
    gated->attachedState = &held;
    gated->gate = true;
    // The gate is up and there is no reference bone, a combination that answered ready above, so
    // the refusal comes from the held state.
    EXPECT_FALSE(gated->CheckReadiness());
    gated->attachedState = nullptr;
    gated->GetAnimationDriver()->skeleton = rig_.Get();
    // Counts the answers that were yes: five of the nine calls above.
    EXPECT_EQ(CharacterVariantA::GetCounts().readyAnswers.load(), 5u);
}

TEST_F(VariantAEngineTest, TheKeyedAttachmentsAreTheBasesAndASecondOne) {
    ScopedAssertThrow assertThrow;
    // Attachments made earlier may already be in the list, so the test counts from them. The
    // class's own comes second, behind the base's.
    const int32_t before = a_->attachmentCount;
    SpawnResult result;
    a_->CreateKeyedAttachments(&result);
    EXPECT_EQ(result.code, 0);
    ASSERT_EQ(a_->attachmentCount, before + 2);
    EXPECT_EQ(a_->attachments[before + 1]->key, CharacterVariantA::kSecondAttachmentKey);
}

}  // namespace

// ---- the link driver ----

namespace {

// A door with one link object on the bound character's way from x = 3 to (3, 0, 6): the link
// stands at (3, 0, 3) and is used from a metre before it, on its own X axis line.
class VariantALinkTest : public VariantATest {
public:
    // Three separate ids: the link's own, the location that the link's entry refers to, and the
    // data record a table entry names for the driver.
    static constexpr uint64_t kLinkId = 0x5a1;
    static constexpr uint64_t kLocationId = 0x10c;
    static constexpr uint64_t kDriverRecord = 0x20;

    void SetUp() override {
        VariantATest::SetUp();
        TypeRegistry::Build();
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        // The registry is emptied and started before the character joins. The coordinator that
        // joining gives it is where the update looks for a driver and writes the new one.
        CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
        Character::JoinCoordinator(a_);
        coordinator_ = Character::GetCoordinator(a_);
        ASSERT_NE(coordinator_, nullptr);
        a_->boundCharacter = bound_->GetHandle();
        door_ = static_cast<SwingDoorEntity*>(FactoryCreate<SwingDoorEntity>(nullptr));
        ASSERT_NE(door_, nullptr);
        door_->engineOwned = 1;  // so its destroy gives back what the factory allocated
        // Assigned whole, because a test that calls SetUp again in a loop has changed fields of
        // the link, and those must not carry over to the next case.
        link_ = LinkObject{};
        link_.id = static_cast<uint32_t>(kLinkId);
        link_.position = Vec4{3.0f, 0.0f, 3.0f, 1.0f};
        // Added to the link's position this gives the use point (3, 0, 2), a metre before the link
        // on the straight way from z = 0 to z = 6.
        link_.anchorOffset = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
        link_.flagWord = 0x02;
        link_.owner = door_->GetHandle();
        link_.entry.polygonRef = kLocationId;
        NavLink::File(kLinkId, &link_);
        // One entry that fits the scene. Direction 0 is the code for a use point on the link's X
        // axis line and behind its Z, and kAnyMode leaves the movement mode out of the match. The
        // 1.5 is handed on as the driver's linkValue.
        entries_[0] = {kDriverRecord, 0, CharacterVariantA::LinkEntry::kAnyMode, {}, 1.5f, {}};
        // The table points at entries_, so a case can change an entry in place after the table has
        // been registered.
        table_ = {1, entries_};
        NameRegistry::Register(CharacterVariantA::kLinkTableRecord, &table_);
        location_ = ServiceRecord{1, &locationObject_};
        ServiceRecords::Register(kLocationId, &location_);
        // The bound character stands at (3, 0, 0) and this lies 6 ahead of it. For that distance a
        // path of up to 12 is allowed, so the straight way past the link fits well within the
        // limit.
        destination_ = LocationRef::At(Vec4{3.0f, 0.0f, 6.0f, 1.0f});
    }
    void TearDown() override {
        // Only a driver the update spawned goes here; a case that names a fixture character as
        // the driver leaves that character to the fixture.
        WorldEntity* driver = coordinator_ != nullptr ? coordinator_->linkDriver.Resolve() : nullptr;
        // Driver and door are destroyed while the records around them are still registered, and
        // the flush carries out those removals before the names go. The null checks matter because
        // gtest runs TearDown even when SetUp stopped at an ASSERT.
        if (TypedObjectEntity::Cast(driver) != nullptr) Entity::Destroy(driver);
        if (door_ != nullptr && door_->GetHandle().IsLive()) Entity::Destroy(door_);
        Entity::FlushRemovalRequests();
        ServiceRecords::Unregister(kLocationId);
        NameRegistry::Unregister(CharacterVariantA::kLinkTableRecord);
        NavLink::Unfile(kLinkId);
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        VariantATest::TearDown();
    }

    ActorCoordinator* coordinator_ = nullptr;
    SwingDoorEntity* door_ = nullptr;
    LinkObject link_;
    CharacterVariantA::LinkEntry entries_[2] = {};
    CharacterVariantA::LinkTable table_{};
    int32_t locationObject_ = 0;
    ServiceRecord location_{};
    LocationRef destination_;
};

TEST_F(VariantALinkTest, EveryReturnPointLeavesTheCoordinatorAloneAndSaysWhatItShould) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* name;
        void (*prepare)(VariantALinkTest* t);
        int32_t warnings;
        bool hostRemoved;
    };
    // The order of the rows matters. The first seven end before a path is asked for, and the
    // profile check in the loop goes by the row's position, so a case added among them moves the 7
    // used there.
    const Case cases[] = {
        {"no coordinator", [](VariantALinkTest* t) { Character::LeaveCoordinator(t->a_); }, 0, false},
        {"a live driver already",
         [](VariantALinkTest* t) {
             NameRegistry::Unregister(CharacterVariantA::kLinkTableRecord);  // would warn if reached
             t->coordinator_->linkDriver = t->bound_->GetHandle();
         },
         0, false},
        {"every member assigned", [](VariantALinkTest* t) { t->coordinator_->assignedCount = 1; }, 0, false},
        {"no link table",
         [](VariantALinkTest*) { NameRegistry::Unregister(CharacterVariantA::kLinkTableRecord); }, 1, false},
        {"an empty link table", [](VariantALinkTest* t) { t->table_.count = 0; }, 1, false},
        {"no mover", [](VariantALinkTest* t) { t->a_->boundCharacter = EntityHandle{}; }, 0, false},
        {"only a variant-A character and a door linked",
         [](VariantALinkTest* t) {
             t->a_->boundCharacter = EntityHandle{};
             SpawnResult result;
             t->a_->linkedHandle = t->SpawnOne(&result, t->rig_.Get())->GetHandle();
             t->a_->partner = t->door_->GetHandle();
         },
         0, false},
        {"a path exactly as long as allowed",
         [](VariantALinkTest* t) {
             // The straight distance is 24, and the allowed length for it is the upper limit of 24
             // as well. A path that just equals the limit is refused.
             t->destination_ = LocationRef::At(Vec4{3.0f, 0.0f, 24.0f, 1.0f});
         },
         0, false},
        {"a busy link", [](VariantALinkTest* t) { t->link_.stateWord = 1; }, 0, false},
        {"a link not for use", [](VariantALinkTest* t) { t->link_.flagWord = 0; }, 0, false},
        {"a link of no door", [](VariantALinkTest* t) { t->link_.owner = t->bound_->GetHandle(); }, 0, false},
        {"no entry for the side", [](VariantALinkTest* t) { t->entries_[0].direction = 1; }, 2, true},
        {"no entry for the mode",
         [](VariantALinkTest* t) {
             t->entries_[0].modeMask = 2;
             t->a_->movementMode = 0;
         },
         2, true},
        {"an entry without a record", [](VariantALinkTest* t) { t->entries_[0].recordKey = 0; }, 2, true},
        {"no location object", [](VariantALinkTest*) { ServiceRecords::Unregister(kLocationId); }, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The case changes the scene after the full set-up and before the capture opens, so lines
        // logged by the change itself are not counted.
        c.prepare(this);
        // Kept for comparison instead of expecting an empty handle, because one case puts a live
        // driver there, which has to stay.
        const EntityHandle driverBefore = coordinator_->linkDriver;
        ScopedLogCapture capture;
        const uint32_t profiledBefore = CharacterVariantA::LinkedTargetProfile()->count;
        CharacterVariantA::UpdateLinkedTarget(a_, destination_);

        EXPECT_EQ(capture.Lines().size(), static_cast<size_t>(c.warnings));
        // The profile scope opens with the path query, once a mover is chosen.
        EXPECT_EQ(CharacterVariantA::LinkedTargetProfile()->count - profiledBefore,
                  &c - cases >= 7 ? 1u : 0u);
        EXPECT_EQ(coordinator_->linkDriver, driverBefore);
        EXPECT_FALSE(coordinator_->linkOwner.IsLive());
        EXPECT_EQ(a_->linkedTargetUntil, kNeverTime);
        // The flush returns how many removals it carried out: 1 where the update found the door's
        // link but could not set up a driver for it. door_ is cleared then, because TearDown would
        // otherwise ask a removed entity for its handle.
        EXPECT_EQ(Entity::FlushRemovalRequests(), c.hostRemoved ? 1 : 0);
        if (c.hostRemoved) door_ = nullptr;
        EXPECT_EQ(a_->linkedTargetUpdates, 1u) << "the asked destination is kept on every path";
    }
}

TEST_F(VariantALinkTest, TheDriverIsSpawnedAtTheLinkAndNamedOnTheCoordinatorForItsSpan) {
    ScopedAssertThrow assertThrow;
    a_->movementMode = 3;  // no bit of its own: only entries for any mode match
    // Lifts the link off the ground. The use point's y of 0 below then shows that the driver is
    // given the point in the link's frame and not in the world.
    link_.position.y = 0.25f;
    // The entry's data record gives the driver its two values and five option bytes.
    TypedObjectRecord record{};
    record.key = kDriverRecord;
    record.firstOption = 7;
    record.values[0] = 2.5f;
    record.values[1] = -1.0f;
    // The first option is a field of its own and the other four follow it, so the driver's five
    // bytes come out as 7, 2, 3, 4, 5.
    for (uint8_t i = 0; i < 4; ++i) record.options[i] = static_cast<uint8_t>(2 + i);
    // keys and records run in parallel: the record for keys[0] is records[0]. They and the
    // registry are locals, so the name is given up right after the update that needs it.
    const uint64_t keys[1] = {kDriverRecord};
    void* const records[1] = {&record};
    const DataRecordTable table{1, keys, records};
    DataRecordRegistry registry{nullptr};
    registry.recordTable = &table;
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry);
    // One call goes the whole way: path, link, table entry, data record, driver. The checks below
    // therefore read the result in four places: the coordinator, the door, the character and the
    // driver's description.
    CharacterVariantA::UpdateLinkedTarget(a_, destination_);
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, nullptr);

    auto* driver = TypedObjectEntity::Cast(coordinator_->linkDriver.Resolve());
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(coordinator_->linkOwner.Resolve(), a_);
    EXPECT_EQ(door_->linkDriver, driver->GetHandle()) << "the host holds its driver";
    // The span runs for 3000 units from the character's own now.
    EXPECT_EQ(a_->linkedTargetUntil, NowOf(a_) + Units(3000));
    EXPECT_EQ(driver->description.recordKey, kDriverRecord);
    EXPECT_FLOAT_EQ(driver->description.linkValue, 1.5f);
    EXPECT_EQ(driver->description.locationObject, &locationObject_);
    EXPECT_EQ(driver->description.linkOwner, door_->GetHandle());
    EXPECT_EQ(driver->description.linkDriver, 1);
    EXPECT_NEAR(driver->description.point.z, -1.0f, 1e-6f) << "the use point in the link's frame";
    EXPECT_NEAR(driver->description.point.x, 0.0f, 1e-6f);
    EXPECT_NEAR(driver->description.point.y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(driver->description.values[0], 2.5f);
    EXPECT_FLOAT_EQ(driver->description.values[1], -1.0f);
    const uint8_t options[5] = {7, 2, 3, 4, 5};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(driver->description.options[i], options[i]) << i;
    EXPECT_EQ(driver->description.transform.position, link_.position);
    EXPECT_EQ(CharacterVariantA::GetCounts().linkDrivers.load(), 1u);

    // While it lives no second driver is made; once the group lets the owner go, the update
    // frees the slot.
    CharacterVariantA::UpdateLinkedTarget(a_, destination_);
    EXPECT_EQ(CharacterVariantA::GetCounts().linkDrivers.load(), 1u);
    a_->scriptId = 0x91;
    bound_->scriptId = 0x92;
    // Update frees the slot for the character named as its owner. With bound_ named the driver
    // stays; with a_ named both handles are cleared, although the driver was alive until then.
    coordinator_->linkOwner = bound_->GetHandle();
    a_->Update();
    EXPECT_TRUE(coordinator_->linkDriver.IsLive()) << "another character's slot stays";
    coordinator_->linkOwner = a_->GetHandle();
    a_->Update();
    EXPECT_FALSE(coordinator_->linkDriver.IsLive());
    EXPECT_FALSE(coordinator_->linkOwner.IsLive());
}

// A variant-A character the engine gave no movement object.
class BodilessVariantA : public CharacterVariantA {
public:
    const void* GetMovementBody() const override { return nullptr; }
};

TEST_F(VariantALinkTest, ACharacterWithoutAMovementBodySetsUpNothingAndSaysNothing) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    auto* bodiless = SpawnOne<BodilessVariantA>(&result, rig_.Get());
    ASSERT_EQ(result.code, 0);
    // The clock and the coordinator are given to it as the fixture gives them to a_, so the two
    // characters differ in the movement body and not in what was set up.
    bodiless->clock = &clock_;
    Character::JoinCoordinator(bodiless);
    ActorCoordinator* coordinator = Character::GetCoordinator(bodiless);
    ASSERT_NE(coordinator, nullptr);
    bodiless->boundCharacter = bound_->GetHandle();
    ScopedLogCapture capture;
    const uint32_t profiledBefore = CharacterVariantA::LinkedTargetProfile()->count;
    CharacterVariantA::UpdateLinkedTarget(bodiless, destination_);

    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(CharacterVariantA::LinkedTargetProfile()->count, profiledBefore) << "no path asked";
    EXPECT_FALSE(coordinator->linkDriver.IsLive());
    EXPECT_EQ(bodiless->linkedTargetUntil, kNeverTime);

    // A character of the class with its body sets the driver up where the rest is ready.
    CharacterVariantA::UpdateLinkedTarget(a_, destination_);
    // The same scene works for a_, so the missing body is what stopped the other character, and
    // nothing in the table, the link or the door.
    EXPECT_TRUE(coordinator_->linkDriver.IsLive());
}

// Without a bound character the mover is the first linked character not of the class.
TEST_F(VariantALinkTest, ALinkedCharacterIsTheMoverWithoutABoundOne) {
    ScopedAssertThrow assertThrow;
    a_->boundCharacter = EntityHandle{};
    // Both links lead to the same character. It becomes the mover, while the coordinator still
    // names a_ as the owner of the driver.
    a_->linkedHandle = bound_->GetHandle();
    a_->partner = bound_->GetHandle();
    CharacterVariantA::UpdateLinkedTarget(a_, destination_);
    EXPECT_NE(TypedObjectEntity::Cast(coordinator_->linkDriver.Resolve()), nullptr);
    EXPECT_EQ(coordinator_->linkOwner.Resolve(), a_);
    // Room for four, although two links can be filled here. The return value says how many places
    // were used, and the second argument is a limit that holds even when more entities are linked.
    WorldEntity* linked[4] = {};
    EXPECT_EQ(CharacterVariantA::CollectLinkedEntities(a_, 4, linked), 1) << "each entity once";
    EXPECT_EQ(linked[0], bound_);
    a_->partner = door_->GetHandle();
    EXPECT_EQ(CharacterVariantA::CollectLinkedEntities(a_, 4, linked), 2);
    EXPECT_EQ(linked[1], door_);
    EXPECT_EQ(CharacterVariantA::CollectLinkedEntities(a_, 1, linked), 1) << "no more than asked";
}

TEST_F(VariantALinkTest, TheUpdateTakesTheCoordinatorsKeyOnceItHasRoom) {
    ScopedAssertThrow assertThrow;
    constexpr uint64_t kKey = 0xefa24f00ad9295c8;
    // Another character takes the role first, so the first Update finds no room. Dropping it is
    // enough for the next Update to take it, so the character asks again from frame to frame.
    ASSERT_TRUE(ActorCoordinator::TakeRole(coordinator_, bound_, kKey, 0));
    a_->Update();
    EXPECT_FALSE(ActorCoordinator::HasRole(coordinator_, a_, kKey)) << "held by another";
    ActorCoordinator::DropRole(coordinator_, bound_, kKey);
    a_->Update();
    EXPECT_TRUE(ActorCoordinator::HasRole(coordinator_, a_, kKey));
}

TEST(VariantALinkRules, ModeMasksDirectionCodesAndTheAllowedLength) {
    // Modes 0, 1 and 2 give bits 0, 1 and 2, and mode 5 gives bit 6. The rest, -1 included, share
    // bit 7, so a mask cannot tell modes 3, 4 and 6 apart.
    const std::pair<int32_t, uint16_t> masks[] = {{0, 1},   {1, 2},  {2, 4},   {3, 128},
                                                  {4, 128}, {5, 64}, {6, 128}, {-1, 128}};
    for (const auto& [mode, mask] : masks) EXPECT_EQ(CharacterVariantA::MovementModeMask(mode), mask) << mode;

    Transform link;
    link.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    Transform host;
    struct Case {
        Vec4 usePoint;
        bool reversed;
        int32_t code;
    };
    // Bit 0 is set when the use point lies on the negative side of the link's X axis. Bit 1 is set
    // when it lies ahead along the host's Z axis, and reversed turns that bit round: (-1, 0, 1)
    // would be 3 and becomes 1, while (1, 0, 0) goes from 0 to 2.
    const Case cases[] = {
        {{0.0f, 0.0f, -1.0f, 1.0f}, false, 0},  // on the X axis line: bit 0 clear; behind Z: not positive
        {{0.0f, 0.0f, 1.0f, 1.0f}, false, 2},
        {{-1.0f, 0.0f, -1.0f, 1.0f}, false, 1},
        {{-1.0f, 0.0f, 1.0f, 1.0f}, true, 1},
        {{1.0f, 5.0f, 0.0f, 1.0f}, false, 0},  // a zero dot with the host's Z axis is not positive
        {{1.0f, 0.0f, 0.0f, 1.0f}, true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharacterVariantA::DirectionCode(link, c.usePoint, host, c.reversed), c.code)
            << c.usePoint.x << " " << c.usePoint.z << " " << c.reversed;
    // The use point counts from the link's own position.
    link.position = Vec4{5.0f, 0.0f, 5.0f, 1.0f};
    // Measured from (5, 0, 5) the two points are (-1, 0, 0) and (0, 0, 1), which give the codes 1
    // and 2.
    EXPECT_EQ(CharacterVariantA::DirectionCode(link, Vec4{4.0f, 0.0f, 5.0f, 1.0f}, host, false), 1);
    EXPECT_EQ(CharacterVariantA::DirectionCode(link, Vec4{5.0f, 0.0f, 6.0f, 1.0f}, host, false), 2);

    // Twice the straight distance, kept between 4 and 24: 1 is raised to 4, 7 gives 14, and 40 is
    // cut to 24.
    EXPECT_FLOAT_EQ(CharacterVariantA::AllowedPathLength(1.0f), 4.0f);
    EXPECT_FLOAT_EQ(CharacterVariantA::AllowedPathLength(2.0f), 4.0f);
    EXPECT_FLOAT_EQ(CharacterVariantA::AllowedPathLength(7.0f), 14.0f);
    EXPECT_FLOAT_EQ(CharacterVariantA::AllowedPathLength(12.0f), 24.0f);
    EXPECT_FLOAT_EQ(CharacterVariantA::AllowedPathLength(40.0f), 24.0f);
}

// ---- the owned objects and the small engine answers ----

struct ProbeTaskCounts {
    int32_t updates = 0;
    int32_t ends = 0;
    std::vector<uint64_t> messages;  // what the character's base handling handed its task
    bool endedOnVariant = false;     // whether the task's end still met its owner as a variant A
};
// A task is made from its registered type, so a test holds no pointer to it. What the task did is
// noted here instead, where it can still be read after the task is gone; a test resets the part it
// reads.
ProbeTaskCounts g_probeTask;
constexpr uint64_t kProbeTaskType = 0x7a51000000000001;

class ProbeTask : public TaskNode {
public:
    // Construct and Destroy are paired in the constructor and the destructor. The id given here is
    // the one the type is registered under further down, and the two have to agree.
    explicit ProbeTask(const void* /*record*/) { TaskNode::Construct(this, kProbeTaskType); }
    ~ProbeTask() override { TaskNode::Destroy(this); }
    void Update() override { ++g_probeTask.updates; }
    void OnMessage(NamedMessage* message) override { g_probeTask.messages.push_back(message->id); }
    void OnEnd() override {
        // The base's end runs first. The owner can still be resolved after it, which the lines
        // below rely on.
        TaskNode::OnEnd();
        ++g_probeTask.ends;
        // dynamic_cast goes by the class the owner has at this moment. During destruction an
        // object stops being a CharacterVariantA once that class's destructor has finished, and
        // from then on the cast gives null.
        g_probeTask.endedOnVariant =
            dynamic_cast<CharacterVariantA*>(TaskNode::ResolveOwner(this)) != nullptr;
    }
};
struct ProbeTaskParams {
    uint64_t unused = 0;
};
TaskTypeDescriptor g_probeTaskType{};
// The initialiser runs during static initialisation and registers the type for the tests below.
// g_probeTaskType is defined above it in the same file and is therefore initialised first.
const bool kProbeTaskRegistered = [] {
    TaskTypeRegistry::Register(&g_probeTaskType, "VariantAProbe", kProbeTaskType,
                               CreateTaskNode<ProbeTask, ProbeTaskParams>, sizeof(ProbeTask),
                               sizeof(ProbeTaskParams), kTaskNodeTypeId);
    return true;
}();

TEST_F(VariantATest, TheOwnedObjectsStepLetsAnEndedCueGoEndsTheStatusModeAndAFinishedTask) {
    ScopedAssertThrow assertThrow;
    CuePlayer* player = a_->cuePlayer;
    ASSERT_NE(player, nullptr);
    // Owned apart from the fixture, so that it can be destroyed while the player still holds its
    // handle.
    auto gone = std::make_unique<Character>();
    player->currentCue = gone->GetHandle();
    player->level = 2;
    gone.reset();
    a_->UpdateOwnedObjects(0, 0, 0);
    // Looks at the slot and not at Resolve: a handle to a destroyed entity would not resolve
    // either, and the point is that the handle itself was emptied.
    EXPECT_EQ(player->currentCue.slot, nullptr) << "a cue whose entity went is let go";
    EXPECT_EQ(player->level, 0);
    player->currentCue = bound_->GetHandle();
    player->level = 2;
    a_->UpdateOwnedObjects(0, 0, 0);
    EXPECT_EQ(player->currentCue.Resolve(), bound_) << "a live cue stays";
    EXPECT_EQ(player->level, 2);
    // Two steps ran and one of them let a cue go, so a cue that stays is not counted.
    EXPECT_EQ(CharacterVariantA::GetCounts().cuesLetGo.load(), 1u);
    EXPECT_EQ(CharacterVariantA::GetCounts().ownedObjectSteps.load(), 2u);

    // The variant records are looked up again: one that is no longer the filed record goes.
    const VariantRecord* filed = FindVariantRecord(kDefaultSightKey);
    // The address of something else stands for a record that is no longer filed. The step has to
    // put the record found by the look-up in its place.
    a_->variantSelector.defaultRecord = reinterpret_cast<const VariantRecord*>(&clock_);
    a_->UpdateOwnedObjects(0, 0, 0);
    EXPECT_EQ(a_->variantSelector.defaultRecord, filed);

    // The status mode armed for a time ends when that time comes, not before.
    TimedStatus* status = a_->timedStatus;
    ASSERT_NE(status, nullptr);
    status->mode = 2;
    // One tick ahead of now keeps the mode, and an expiry equal to now ends it. Ending also puts
    // the expiry back to never, so the next step has nothing left to end.
    status->modeExpiry = GetEntityClock()->now + 1;
    a_->UpdateOwnedObjects(0, 0, 0);
    EXPECT_EQ(status->mode, 2);
    status->modeExpiry = GetEntityClock()->now;
    a_->UpdateOwnedObjects(0, 0, 0);
    EXPECT_EQ(status->mode, 0);
    EXPECT_EQ(status->modeExpiry, kNeverTime);

    // A running task is not updated a second time in the frame; a finished one is ended once.
    g_probeTask = {};
    ProbeTaskParams params;
    ASSERT_TRUE(TaskControllerBase::Push(a_->taskController, 1, kProbeTaskType, &params, sizeof(params)));
    a_->UpdateOwnedObjects(0, 0, 0);
    // This step leaves a running task alone; an update here would be a second one in the same
    // frame.
    EXPECT_EQ(g_probeTask.updates, 0);
    ASSERT_NE(TaskControllerBase::GetCurrentState(a_->taskController), nullptr);
    TaskNode::Finish(TaskControllerBase::GetCurrentState(a_->taskController), 0);
    // The finished task is gone from the controller after this step, and its end has been called
    // once.
    a_->UpdateOwnedObjects(0, 0, 0);
    EXPECT_EQ(TaskControllerBase::GetCurrentState(a_->taskController), nullptr);
    EXPECT_EQ(g_probeTask.ends, 1);
}

// A task's end may treat its owner as a variant A: a variant A that goes ends its tasks while it
// is still one.
TEST_F(VariantATest, ACharacterThatGoesEndsItsTasksWhileStillOfTheClass) {
    ScopedAssertThrow assertThrow;
    // Held outside the fixture's list, since the test itself chooses the moment of destruction.
    auto going = std::make_unique<CharacterVariantA>();
    Entity::CreateAnimationComponent(going.get());
    Entity::CreateEngineStateRecord(going.get());
    going->GetAnimationDriver()->skeleton = rig_.Get();
    SpawnResult result;
    going->SpawnInit(&result, &params_.parameters);
    ASSERT_EQ(result.code, 0);
    g_probeTask = {};
    ProbeTaskParams params;
    ASSERT_TRUE(TaskControllerBase::Push(going->taskController, 1, kProbeTaskType, &params, sizeof(params)));
    // Destroys the character with the task still on it. The end has to come while
    // CharacterVariantA's own destructor is at work; left to the base's destructor, the task would
    // find its owner to be a plain Character.
    going.reset();
    EXPECT_EQ(g_probeTask.ends, 1);
    EXPECT_TRUE(g_probeTask.endedOnVariant);
}

// The base handles every message but the two that only the cue player answers, with or
// without a cue player.
TEST_F(VariantATest, EveryMessageButTheCuePlayersTwoReachesTheBase) {
    ScopedAssertThrow assertThrow;
    ProbeTaskParams params;
    // The task serves as a witness: the base's message handling passes what it gets to the current
    // task, which notes the id.
    ASSERT_TRUE(TaskControllerBase::Push(a_->taskController, 1, kProbeTaskType, &params, sizeof(params)));
    // The bool says whether the base gets the message. The last id is none of the class's own
    // messages and has to go through as well.
    const std::pair<uint64_t, bool> messages[] = {
        {CharacterVariantA::kRemapTableMessage, false},
        {CharacterVariantA::kCueActiveMessage, false},
        {CharacterVariantA::kBoundReportMessage, true},
        {CharacterVariantA::kComponentTriggerMessage, true},
        {CharacterVariantA::kCueSubjectMessage, true},
        {CharacterVariantA::kAnimationCountdownMessage, true},
        {0x7e57000000000001, true},
    };
    CuePlayer* player = a_->cuePlayer;
    for (const bool withPlayer : {true, false}) {
        // The second round must give the same result: a message meant for the cue player is not
        // passed on to the base just because there is no player to take it.
        a_->cuePlayer = withPlayer ? player : nullptr;
        for (const auto& [id, reaches] : messages) {
            SCOPED_TRACE(testing::Message() << std::hex << id << " with a cue player: " << withPlayer);
            // Emptied for each message, so the count is that of this send alone, and a 1 shows
            // that the base was reached exactly once.
            g_probeTask.messages.clear();
            Send(id, TypedValue::MakeBool(true));
            EXPECT_EQ(std::count(g_probeTask.messages.begin(), g_probeTask.messages.end(), id),
                      reaches ? 1 : 0);
        }
    }
    a_->cuePlayer = player;
}

// A table component that keeps what it was told.
class ToldComponent : public TableComponent {
public:
    void OnTableEvent(uint64_t a, uint64_t b, uint64_t c) override {
        told[0] = a, told[1] = b, told[2] = c;
        ++count;
    }
    uint64_t told[3] = {};
    int32_t count = 0;
};

TEST_F(VariantATest, TheDefinitionByteSlotFourScriptIdFlagBoundCharacterAndFacingAnswers) {
    ScopedAssertThrow assertThrow;
    // Through a Character reference the calls use the base's signatures and reach the class's
    // overrides by virtual dispatch.
    Character& asked = *a_;
    // Module 24 pending answers before the base; otherwise the base's slot-2 definition byte.
    constexpr uint64_t kDefinitionName = 0x5ca7000000000a24;
    constexpr uint64_t kRecordGroup = 0x89c3b07b545891f;
    CharacterDefinition definition{};
    NameRegistry::Register(kDefinitionName, &definition);
    // The base reads the byte from the definition that the task controller's reference leads to,
    // so the local one is registered under a name and the reference is set to that name. The
    // slot-2 component is needed as well, as the check without one shows.
    NamedRef::Init(&a_->taskController->definitionRef, kDefinitionName, kRecordGroup);
    ComponentTable::Set(a_->componentTable, 2, CharacterComponent2::Create());
    struct Case {
        int32_t pending;
        uint8_t byte;
        bool answer;
    };
    // Pending 24 answers true with the byte at 0, so the definition is not what decides there. Its
    // neighbours 23 and 25 follow the byte: 0 gives false and 1 gives true.
    for (const Case& c : {Case{24, 0, true}, Case{23, 0, false}, Case{25, 1, true}, Case{-1, 0, false}}) {
        a_->pendingModuleIndex = c.pending;
        definition.slot2Flag = c.byte;
        EXPECT_EQ(asked.TestDefinitionByte169(), c.answer) << c.pending << " " << int(c.byte);
    }
    ComponentTable::Set(a_->componentTable, 2, nullptr);
    definition.slot2Flag = 1;
    a_->pendingModuleIndex = -1;
    EXPECT_FALSE(asked.TestDefinitionByte169()) << "no slot-2 component";
    // definition is a local, so the reference is emptied and the name unregistered before it goes.
    NamedRef::InitEmpty(&a_->taskController->definitionRef);
    NameRegistry::Unregister(kDefinitionName);

    // The slot-4 component hears (a, b, c); the answer is true with or without one.
    ComponentTable::Set(a_->componentTable, 4, nullptr);
    EXPECT_TRUE(asked.NotifyComponentSlot4(1, 2, 3));
    auto* told = new ToldComponent;
    ComponentTable::Set(a_->componentTable, 4, told);
    EXPECT_TRUE(asked.NotifyComponentSlot4(7, 8, 9));
    // Read while the component is still in slot 4; told is not used after the slot is emptied.
    EXPECT_EQ(told->count, 1);
    EXPECT_EQ(told->told[0], 7u);
    EXPECT_EQ(told->told[1], 8u);
    EXPECT_EQ(told->told[2], 9u);
    ComponentTable::Set(a_->componentTable, 4, nullptr);

    // Bit 2 of worldFlags follows bit 0 of the script id; the other bits stay.
    for (const auto& [scriptId, before, after] : {std::tuple<uint64_t, uint8_t, uint8_t>{0x11, 0x00, 0x04},
                                                  {0x10, 0x04, 0x00},
                                                  {0x13, 0xfb, 0xff},
                                                  {0x12, 0xff, 0xfb}}) {
        a_->scriptId = scriptId;
        a_->worldFlags = before;
        // 0x13 is odd, so 0xfb gains the bit 0x04 and becomes 0xff. 0x12 is even, so 0xff loses it
        // and becomes 0xfb.
        asked.SetStatusBit2FromScriptId();
        EXPECT_EQ(a_->worldFlags, after) << scriptId;
    }

    // Mode 0 is the class's (the negated up axis once the countdown is over); other modes the
    // forward axis.
    a_->transform.rotation = Quat{0.70710678f, 0.0f, 0.0f, 0.70710678f};
    a_->animCountdown = 0.0f;
    Vec4 axis;
    asked.GetFacingAxis(&axis, 0, 0);
    EXPECT_NEAR(axis.z, -1.0f, 1e-5f);
    // The countdown is over in this call too, yet mode 1 gives the forward axis, so the switch to
    // the up axis belongs to mode 0.
    asked.GetFacingAxis(&axis, 1, 0);
    EXPECT_NEAR(axis.y, -1.0f, 1e-5f) << "the forward axis";
    EXPECT_FALSE(bound_->IsBoundCharacterMissing()) << "a plain character stands for none";
}

TEST_F(VariantASpawnTest, TheFinalClassMissesItsBoundCharacterUnlessItLives) {
    ScopedAssertThrow assertThrow;
    // Not spawned, because the answer depends on the handle alone. An object fresh from its
    // constructor misses its character, stops missing it once one is bound, and misses it again
    // when that one is destroyed.
    CharacterVariantA1 a1;
    const Character& asked = a1;
    EXPECT_TRUE(asked.IsBoundCharacterMissing());
    auto bound = std::make_unique<Character>();
    a1.boundCharacter = bound->GetHandle();
    EXPECT_FALSE(asked.IsBoundCharacterMissing());
    bound.reset();
    EXPECT_TRUE(asked.IsBoundCharacterMissing()) << "gone";
}

TEST_F(VariantATest, TheRefreshedKeyFollowsOnlyARefreshOfTheFacts) {
    ScopedAssertThrow assertThrow;
    Character& asked = *a_;
    constexpr uint64_t key = CharacterVariantA::kRefreshedValueKey;
    TypedValue value;
    // Empties the facts by hand, so that the refusal below comes from the empty table. The -1 in
    // factFrame says that no frame has been refreshed yet, which rules out the once-a-frame rule
    // as the cause.
    SortedKeyVector::Free(&a_->factTable.vector);
    a_->factFrame = -1;
    EXPECT_FALSE(asked.RefreshKeyedValues(0, nullptr, nullptr)) << "an empty table is not refreshed";
    EXPECT_FALSE(LockedKeyVector::TryGetValue(&a_->factTable, &key, &value));

    constexpr uint64_t kSeed = 0x5eed;
    SortedKeyInsertResult result;
    // One entry under another key is enough to make the table count as filled. factFrame goes back
    // to -1, so the refresh is not refused as the second of its frame.
    LockedKeyVector::InsertOrAssign(&a_->factTable, &result, &kSeed, TypedValue::MakeInt(1));
    a_->factFrame = -1;
    EXPECT_TRUE(asked.RefreshKeyedValues(0, nullptr, nullptr));
    ASSERT_TRUE(LockedKeyVector::TryGetValue(&a_->factTable, &key, &value));
    EXPECT_EQ(value.tag, ValueTag::Bool);
    EXPECT_TRUE(value.GetBool());
    // Taken out, so that a second refresh in the same frame would show itself by putting the key
    // back.
    LockedKeyVector::Remove(&a_->factTable, &key);
    EXPECT_FALSE(asked.RefreshKeyedValues(0, nullptr, nullptr)) << "once a frame";
    EXPECT_FALSE(LockedKeyVector::TryGetValue(&a_->factTable, &key, &value));
    EXPECT_EQ(CharacterVariantA::GetCounts().keyedRefreshes.load(), 1u);
    SortedKeyVector::Free(&a_->factTable.vector);
}

// A variant-A character with a parameter stem of its own.
class StemmedVariantA : public CharacterVariantA {
public:
    const char* GetParameterNameStem() const override { return "escort"; }
};

TEST_F(VariantATest, TheAnimationSetAndParametersBindAsTheCharacterEnters) {
    ScopedAssertThrow assertThrow;
    Character& asked = *a_;
    SpawnResult result;
    a_->locomotionRecord.values[0] = 0.61f;
    asked.BindAnimationSet(&result);
    EXPECT_EQ(result.code, 0);
    EXPECT_FLOAT_EQ(a_->locomotionRecord.values[0], 0.61f) << "without the slow start";
    SetFeature(CharacterVariantA::kSlowStartFeature, true);
    // 5 stands for an old answer. The 0 after the call shows that the binding writes the code
    // itself and does not leave what it found.
    result.code = 5;
    asked.BindAnimationSet(&result);
    EXPECT_EQ(result.code, 0) << "the root's answer";
    EXPECT_FLOAT_EQ(a_->locomotionRecord.values[0], 0.46f);

    // The slow start also sets the movement body's speed from the character's; without the
    // feature the body keeps its own.
    MovingVariantA moving;
    MovementBody body;
    // 9 is the body's own value. With the slow start it is replaced by 5 * 0.46 = 2.3, the length
    // of the velocity times the lowered locomotion value.
    body.speedParameter = 9.0f;
    moving.movementBody = &body;
    moving.velocity = Vec4{0.0f, 4.0f, 3.0f, 0.0f};
    static_cast<Character&>(moving).BindAnimationSet(&result);
    EXPECT_FLOAT_EQ(body.speedParameter, 5.0f * 0.46f);
    EXPECT_FLOAT_EQ(moving.locomotionRecord.values[0], 0.46f);
    SetFeature(CharacterVariantA::kSlowStartFeature, false);
    // The speed is now 1, so a write would leave less than 1 in the body. The old 2.3 means that
    // it was not touched.
    moving.velocity = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    static_cast<Character&>(moving).BindAnimationSet(&result);
    EXPECT_FLOAT_EQ(body.speedParameter, 5.0f * 0.46f);
    // body is a local declared after moving and is destroyed before it, so the pointer is cleared
    // first.
    moving.movementBody = nullptr;

    const uint64_t bindingsBefore = CharacterVariantA::GetCounts().parameterBindings.load();
    StemmedVariantA stemmed;
    stemmed.scriptId = 0x5a5a;
    Character& named = stemmed;
    // There is no animation component yet, and the missing node is answered with
    // kNoParameterTable. The refused try is not counted: the last check allows for one binding.
    named.BindAnimationParameters(&result, nullptr, 0);
    EXPECT_EQ(result.code, CharacterVariantA::kNoParameterTable);
    Entity::CreateAnimationComponent(&stemmed);
    AnimationComponent* node = Entity::GetAnimationComponent(&stemmed);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(AnimationComponent::GetParameterBlock(node), nullptr);
    named.BindAnimationParameters(&result, node, 0);
    EXPECT_EQ(result.code, 0);
    uint64_t registered = 0;
    // The names are built from the stem and a suffix, here "escort" and "_cue_set", and looked up
    // by their hash. A class with another stem gets parameters of its own in this way.
    EXPECT_TRUE(AnimationComponent::GetOverrideValue(node, HashName64("escort_cue_set"), &registered));
    EXPECT_EQ(registered, 0x5a5au) << "the set's name kept for the script id";
    const AnimParameter* ready = AnimationComponent::FindParameter(node, HashName64("escort_cue_ready"));
    const AnimParameter* hold = AnimationComponent::FindParameter(node, HashName64("escort_cue_hold"));
    ASSERT_NE(ready, nullptr);
    ASSERT_NE(hold, nullptr);
    EXPECT_FLOAT_EQ(ready->value, 1.0f);
    EXPECT_FLOAT_EQ(hold->value, 0.0f);
    // A value of 0 alone could mean that nobody wrote it; the set count of 1 shows that the
    // binding did.
    EXPECT_EQ(hold->setCount, 1u);
    EXPECT_EQ(hold->mode, 0);
    EXPECT_FLOAT_EQ(hold->blendTime, 0.0f) << "at once";
    EXPECT_EQ(CharacterVariantA::GetCounts().parameterBindings.load(), bindingsBefore + 1);
}

TEST(VariantAComponents, EachHoldsItsArgumentAndTheLargerStartsWithItsWordsZero) {
    // Used for its address alone: the components keep the pointer they are given, and both are
    // given the same one.
    int owner = 0;
    std::unique_ptr<VariantASmallComponent> small(VariantASmallComponent::Create(&owner));
    std::unique_ptr<VariantALargeComponent> large(VariantALargeComponent::Create(&owner));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(small->argument, &owner);
    EXPECT_EQ(large->argument, &owner);
    for (uint64_t word : large->words) EXPECT_EQ(word, 0u);
}

TEST_F(VariantATest, TheRecordSourceIsTheBasesOfKindEight) {
    ScopedAssertThrow assertThrow;
    Character& asked = *a_;
    a_->team = 5;
    RecordSource record;
    // 3 stands for an old kind in a reused record; the class has to write its own over it.
    record.kind = 3;
    asked.FillRecordSource(&record, 0, 0);
    EXPECT_EQ(record.kind, CharacterVariantA::kRecordSourceKind);
    EXPECT_EQ(record.team, 5) << "the base's fields first";
    EXPECT_NE(record.flags & RecordSource::kFilled, 0);
    // A null record must be accepted without being written to.
    asked.FillRecordSource(nullptr, 0, 0);
}

TEST_F(VariantATest, TheRouteModulesReferenceFollowsOnlyWhileItRunsWithATargetObject) {
    ScopedAssertThrow assertThrow;
    BehaviourModule42 route;
    BehaviourModule other;
    ASSERT_NE(a_->behaviourState, nullptr);
    struct Case {
        BehaviourModule* active;
        WorldEntity* target;
        uint64_t settings;
    };
    // The first two rows each lack one condition: first the target object, then the route module
    // as the active one. The settings reference is filled in the third row, where both are there.
    const Case cases[] = {
        {&route, nullptr, 0},
        {&other, bound_, 0},
        {&route, bound_, BehaviourModule42::kDefaultSettingsKey},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so an id found afterwards was put there by this step.
        NamedRef::InitEmpty(&route.settings);
        a_->activeModule = c.active;
        a_->behaviourState->targetObject = c.target;
        a_->UpdateOwnedObjects(0, 0, 0);
        EXPECT_EQ(route.settings.id, c.settings) << (c.active == &route) << " " << (c.target != nullptr);
    }
    // The modules are locals, so the character must not keep pointing at one when the fixture
    // updates or destroys it.
    a_->activeModule = nullptr;
    a_->behaviourState->targetObject = nullptr;
}

}  // namespace

// ---- the engine's primary component, readiness tests, state object and stance profiles ----

// A gated variant-A character that answers the readiness message itself when asked to.
class AnsweringVariantA : public GatedVariantA {
public:
    // Takes the query before the base sees it and counts it. With answer at -1 the result stays as
    // it came, which is how the test gives no reply as opposed to a reply of false.
    void HandleMessage(NamedMessage* message) override {
        if (message->id == kReadyQuery) {
            ++asked;
            if (answer >= 0) message->result = TypedValue::MakeBool(answer != 0);
            return;
        }
        GatedVariantA::HandleMessage(message);
    }
    static constexpr uint64_t kReadyQuery = 0xfb9eec331db83cc;
    int32_t answer = -1;  // -1: no answer
    int32_t asked = 0;
};

TEST_F(VariantAEngineTest, ReadinessAsksTheEngineTheComponentAndTheCharacterItself) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    auto* c = SpawnOne<AnsweringVariantA>(&result, rig_.Get());
    ASSERT_EQ(result.code, 0);
    c->clock = &clock_;
    // Takes the bone test out, so that the readiness below depends on what the test changes and
    // not on the skeleton.
    c->referenceBoneIndex = -1;
    EntityComponent* primary = Entity::CreateMainComponent(c);
    ASSERT_NE(primary, nullptr);
    EngineStateRecord* record = Entity::GetEngineStateRecord(c);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(c->CheckReadiness());

    // Whatever the gate: a triggered primary component or a character the engine holds.
    for (bool gate : {true, false}) {
        // Both settings of the gate give the same answers, so these conditions do not depend on
        // it. State 3 shows that a primary component may be in a state other than 0 without
        // blocking.
        c->gate = gate;
        primary->state = EntityComponent::kStateTriggered;
        EXPECT_FALSE(c->CheckReadiness()) << gate;
        primary->state = 3;
        EXPECT_TRUE(c->CheckReadiness()) << gate;
        c->engineState = WorldEntity::kEngineStateHeld;
        EXPECT_FALSE(c->CheckReadiness()) << gate;
        c->engineState = 0;
    }

    // Behind the gate: the global mode, a retiring tag after 600 units in the state, and a
    // state switch the engine was asked for and has not made.
    c->gate = true;
    // Set and cleared around one check: the mode is global and would hold back the checks that
    // follow.
    GlobalModeFlag = 1;
    EXPECT_FALSE(c->CheckReadiness());
    GlobalModeFlag = 0;
    Entity::AddTag(c, 0xd049237343c44e47);
    // 600 units lie in the upper 32 bits of the time. Having entered exactly 600 units ago is
    // still ready; taking off 1, the smallest step of the clock, puts the stay past the span.
    c->stateEnteredAt = clock_.now - (GameTime{600} << 32);
    EXPECT_TRUE(c->CheckReadiness()) << "600 units is not past the span";
    c->stateEnteredAt -= 1;
    EXPECT_FALSE(c->CheckReadiness());
    // The tag stays on the character, so the stay is made short again to keep the tag out of the
    // following checks.
    c->stateEnteredAt = clock_.now;
    // The asked state now differs from the state the engine is in. Setting record->state to the
    // same 2 stands for the engine making the switch, after which the character is ready again.
    record->askedState = 2;
    EXPECT_FALSE(c->CheckReadiness());
    record->state = 2;
    EXPECT_TRUE(c->CheckReadiness()) << "the switch was made";
    EXPECT_EQ(c->asked, 0) << "a gated character never asks itself";

    // Without the gate, a slot-5 component reporting kind 3 makes the character ask itself; an
    // empty or false reply leaves it to the engine's action test.
    c->gate = false;
    auto* component = dynamic_cast<CharacterComponent5*>(ComponentTable::Get(c->componentTable, 5));
    ASSERT_NE(component, nullptr);
    component->lastRecordKind = 3;
    struct Case {
        int32_t answer;
        uint8_t accepts;
        bool ready;
    };
    // A reply of true decides alone, even with the option at 0. After a false or a missing reply
    // the option decides: 1 gives ready and 0 does not.
    for (const Case& k :
         {Case{1, 0, true}, Case{0, 0, false}, Case{0, 1, true}, Case{-1, 0, false}, Case{-1, 1, true}}) {
        c->answer = k.answer;
        record->option = k.accepts;
        EXPECT_EQ(c->CheckReadiness(), k.ready) << k.answer << " " << int(k.accepts);
    }
    // One query for each of the five rows, and none from the gated checks before them.
    EXPECT_EQ(c->asked, 5);
    const uint32_t checksBefore = record->poseChecks;
    component->lastRecordKind = 2;
    EXPECT_TRUE(c->CheckReadiness());
    EXPECT_EQ(c->asked, 5) << "another kind reads the keyed store";
    EXPECT_EQ(record->poseChecks, checksBefore + 1) << "a ready answer from the store runs the pose check";
}

TEST_F(VariantAEngineTest, ThePrimaryComponentIsEnteredByTheFinalClassAndTriggeredByItsMessage) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    // Made by hand, because the primary component has to be there before SpawnInit and SpawnOne
    // adds none. owned_ takes the character at once, so a failing ASSERT does not leak it.
    auto* a1 = new CharacterVariantA1();
    owned_.emplace_back(a1);
    Entity::CreateAnimationComponent(a1);
    Entity::CreateEngineStateRecord(a1);
    a1->GetAnimationDriver()->skeleton = rig_.Get();
    EntityComponent* primary = Entity::CreateMainComponent(a1);
    ASSERT_NE(primary, nullptr);
    a1->SpawnInit(&result, &params_.parameters);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(primary->enters, 1u);
    EXPECT_EQ(primary->state, 1);
    EXPECT_EQ(primary->enterOption, 1);
    EXPECT_EQ(CharacterVariantA::GetCounts().componentEnters.load(), 1u);

    // Without a primary component the final class spawns all the same.
    SpawnResult plain;
    SpawnOne<CharacterVariantA1>(&plain, rig_.Get());
    EXPECT_EQ(plain.code, 0);
    // Still 1 after the second spawn: the count stands for components entered and not for
    // characters spawned.
    EXPECT_EQ(CharacterVariantA::GetCounts().componentEnters.load(), 1u);

    // The third trigger message is past the component's count; it triggers once and counts anew.
    for (int32_t i = 0; i < 5; ++i) {
        TypedValue out;
        SendNamedMessage(&out, a1->GetHandle(), CharacterVariantA::kComponentTriggerMessage, EntityHandle{});
        EXPECT_EQ(primary->triggers, i >= 2 ? 1u : 0u) << i;
    }
    EXPECT_EQ(primary->lastTrigger, 1);
    EXPECT_EQ(primary->messageCount, 2);
    EXPECT_EQ(primary->state, EntityComponent::kStateTriggered);
    EXPECT_FALSE(a1->CheckReadiness()) << "a triggered component holds the character";
}

TEST_F(VariantAEngineTest, TheStateHandlersStampThePresenceRecordOnEntryLeavingAndALongStay) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    a_->AcquirePresenceRecord(&result);
    ASSERT_NE(a_->ownPresence, nullptr);
    // The clock starts well above 0, so a stamp shows as a change from this value. The test puts
    // the word back to 0 before the next event it looks at.
    a_->ownPresence->timeWord = 0;
    const uint32_t entriesBefore = a_->stateEntries;
    // Giving the character its handlers enters the state it is already in. That counts as one
    // entry and sets stateEnteredAt, from which the long stay below is measured.
    Entity::SetStateHandlers(a_, a_->GetStateHandlers());
    EXPECT_EQ(a_->ownPresence->timeWord, clock_.now) << "entering the current state";
    EXPECT_EQ(a_->stateEntries, entriesBefore + 1);
    EXPECT_EQ(a_->stateEnteredAt, clock_.now);

    // Each frame's holder step runs the held character's step first; the stamp waits for a stay
    // of more than two seconds.
    EntityStateObject* object = Entity::GetStateObject(a_);
    ASSERT_NE(object, nullptr);
    a_->ownPresence->timeWord = 0;
    // The clock has not moved since the entry, so this makes the stay exactly two seconds, which
    // gives no stamp. One more tick does. Both calls count as steps, stamped or not.
    clock_.now += 2 * kTimeUnitsPerSecond;
    Entity::StepStateObject(a_, 0, 0, 0);
    EXPECT_EQ(a_->ownPresence->timeWord, 0) << "two seconds is not past the threshold";
    clock_.now += 1;
    Entity::StepStateObject(a_, 0, 0, 0);
    EXPECT_EQ(a_->ownPresence->timeWord, clock_.now);
    EXPECT_EQ(a_->stateSteps, 2u);
    EXPECT_EQ(object->holderSteps, 2u);

    // A switch leaves the old state and enters the new one, each stamping.
    a_->ownPresence->timeWord = 0;
    // Moved on, so that the stamp of the switch cannot be taken for the one of the long stay.
    clock_.now += kTimeUnitsPerSecond;
    const uint64_t stampsBefore = CharacterVariantA::GetCounts().presenceStamps.load();
    // One switch gives two stamps, for leaving the old state and for entering the new one, but it
    // is one more state entry.
    Entity::SwitchEngineState(a_, 5, -1.0f);
    EXPECT_EQ(a_->ownPresence->timeWord, clock_.now);
    EXPECT_EQ(CharacterVariantA::GetCounts().presenceStamps.load(), stampsBefore + 2);
    EXPECT_EQ(object->state, 5);
    EXPECT_EQ(a_->stateEntries, entriesBefore + 2);

    // A state object holding no live character changes nothing.
    EntityStateObject holdsNone;
    // There is no character behind this object. Entering and stepping have to return without one,
    // while the forwarded call still counts the holder's own step.
    CharacterStateHandlers::Base()->OnEnterState(&holdsNone, 1);
    CharacterStateHandlers::Base()->OnStateStep(&holdsNone);
    a_->GetStateHandlers()->ForwardToHandleOwner(&holdsNone, 0, 0, 0);
    EXPECT_EQ(holdsNone.holderSteps, 1u);

    // A plain character's holder steps without stepping the character.
    Character* plain = bound_;
    Entity::CreateEngineStateRecord(plain);
    Entity::SetStateHandlers(plain, plain->GetStateHandlers());
    Entity::StepStateObject(plain, 0, 0, 0);
    // Here lies the difference from a variant A, whose step count rose together with the holder's;
    // for a plain character the holder's count alone goes up.
    EXPECT_EQ(plain->stateSteps, 0u);
    EXPECT_EQ(Entity::GetStateObject(plain)->holderSteps, 1u);
    EXPECT_EQ(plain->stateEntries, 1u);

    // Without a presence record the handlers run and stamp nothing.
    SpawnResult spawned;
    CharacterVariantA* bare = SpawnOne(&spawned, rig_.Get());
    bare->clock = &clock_;
    // Handed back by the test itself, and both pointers cleared, so that the character does not
    // give the same record back a second time.
    PresencePool::Give(bare->ownPresence);  // as when the pool had none to give
    bare->ownPresence = nullptr;
    bare->presenceRecord = nullptr;
    const uint64_t stamps = CharacterVariantA::GetCounts().presenceStamps.load();
    const uint32_t entries = bare->stateEntries;
    Entity::SetStateHandlers(bare, bare->GetStateHandlers());
    Entity::SwitchEngineState(bare, 5, -1.0f);
    // Two entries, one from setting the handlers and one from the switch, and still no stamp.
    EXPECT_EQ(bare->stateEntries, entries + 2);
    EXPECT_EQ(CharacterVariantA::GetCounts().presenceStamps.load(), stamps);
}

TEST_F(VariantAEngineTest, TheStanceProfileIsCopiedFromTheSourcesSelectionWordByWord) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    // No profile source has been made yet, and that is a refusal with a code of its own. A source
    // that finds nothing filed, a few lines on, answers 0.
    a_->RefreshStanceProfile(&result, false);
    EXPECT_EQ(result.code, CharacterVariantA::kNoProfileSource);

    ProfileSource* source = Entity::CreateProfileSource(a_);
    ASSERT_NE(source, nullptr);
    constexpr uint64_t kProfileKey = 0x5ca7000000000b01;
    a_->profileKey = kProfileKey;
    // 7 marks an untouched word. It is neither 0x55 nor among the values from 100 upwards that the
    // profile holds.
    for (uint64_t& word : a_->stanceProfile) word = 7;
    a_->RefreshStanceProfile(&result, false);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(source->selections, 1u);
    EXPECT_EQ(a_->stanceProfile[0], 7u) << "nothing filed: the block stays";

    StanceProfile profile{};
    for (int32_t i = 0; i < StanceProfile::kWordCount; ++i) profile.words[i] = 100 + i;
    profile.flags = 0x55;
    StanceProfiles::File(kProfileKey, CharacterVariantA::kProfileSet, 0, profile);
    // An empty profile under the same key but another set; if it were chosen, the block would show
    // zeros.
    StanceProfiles::File(kProfileKey, 0x5ca7000000000b02, 0, StanceProfile{});
    a_->RefreshStanceProfile(&result, false);
    EXPECT_EQ(result.code, 0);
    // Block word -> what it holds (7: left as it was).
    const uint64_t expected[Character::kStanceProfileWords] = {
        109, 110, 7,   7,   7,   107, 108, 7,    7, 105, 106, 7, 7, 101, 102,
        7,   115, 116, 117, 118, 119, 7,   0x55, 7, 103, 113, 7, 7, 112};
    // The block does not keep the profile's order: block word 0 gets profile word 9, shown as 109,
    // and block word 22 gets the flags. Profile words 0, 4, 11 and 14 have no place in the block,
    // so 100, 104, 111 and 114 do not occur in the table.
    for (int32_t i = 0; i < Character::kStanceProfileWords; ++i)
        EXPECT_EQ(a_->stanceProfile[i], expected[i]) << "block word " << i;
    StanceProfiles::Reset();
}

TEST(StanceProfileSource, SelectsTheItemClassThenClassZeroAndReadsTheDataForm) {
    ScopedAssertThrow assertThrow;
    StanceProfiles::Reset();
    StanceProfile zero{};
    zero.flags = 1;
    StanceProfile four{};
    four.flags = 4;
    StanceProfiles::File(0xa1, StanceProfiles::kDefaultSet, 0, zero);
    StanceProfiles::File(0xa1, StanceProfiles::kDefaultSet, 4, four);
    ProfileSource source;
    EXPECT_EQ(ProfileSource::Select(&source, 0xa1, StanceProfiles::kDefaultSet, 4)->flags, 4u);
    // Class 9 has no record, so the choice falls back to class 0 of the same set. It does not go
    // on to another set: the next call gives null and leaves nothing selected.
    EXPECT_EQ(ProfileSource::Select(&source, 0xa1, StanceProfiles::kDefaultSet, 9)->flags, 1u);
    EXPECT_EQ(ProfileSource::Select(&source, 0xa1, 0xb2, 0), nullptr) << "another set";
    EXPECT_EQ(source.selected, nullptr);
    // The selection that found nothing is counted too.
    EXPECT_EQ(source.selections, 3u);

    struct Case {
        const char* json;
        bool taken;
    };
    // Refused are a negative word, an item class of 256, flags that are not a whole number and a
    // list of 21 words. Twenty words are accepted, and so are fewer, which leave the rest at 0.
    for (const Case& c : {Case{R"({"words": [5, 2, 3], "flags": 6, "itemClass": 2})", true},
                          Case{R"({"words": [1, -2]})", false}, Case{R"({"itemClass": 256})", false},
                          Case{R"({"flags": 1.5})", false},
                          Case{R"({"words": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})", false},
                          Case{R"({"words": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,9]})", true}}) {
        const JsonData profile("profiles.json", c.json);
        ASSERT_NE(profile.Root(), nullptr) << c.json;
        const char* why = nullptr;
        EXPECT_EQ(StanceProfiles::AddFromData(0xc3, profile.Root(), &why), c.taken) << c.json;
        // A reason is given exactly when the data is refused, so a caller can go by either of the
        // two.
        EXPECT_EQ(why == nullptr, c.taken) << c.json;
    }
    const StanceProfile* read = ProfileSource::Select(&source, 0xc3, StanceProfiles::kDefaultSet, 2);
    ASSERT_NE(read, nullptr) << "a record without a set is of the default set";
    EXPECT_EQ(read->words[0], 5u);
    EXPECT_EQ(read->words[2], 3u);
    EXPECT_EQ(read->words[3], 0u);
    EXPECT_EQ(read->flags, 6u);
    const StanceProfile* full = ProfileSource::Select(&source, 0xc3, StanceProfiles::kDefaultSet, 5);
    ASSERT_NE(full, nullptr) << "the record without an item class is of class 0";
    EXPECT_EQ(full->words[19], 9u) << "twenty words are a whole profile";

    // A reset forgets what an entity's source had selected.
    WorldEntity entity;
    ProfileSource* own = Entity::CreateProfileSource(&entity);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(ProfileSource::Select(own, 0xa1, StanceProfiles::kDefaultSet, 0), nullptr);
    StanceProfiles::Reset();
    // The source lives longer than the filed records, so a pointer to one that has been dropped
    // must not stay in it.
    EXPECT_EQ(own->selected, nullptr);
}

TEST_F(VariantATest, SlotRecordsBindTheDefaultProfileThenTheCharactersOwn) {
    ScopedAssertThrow assertThrow;
    constexpr uint64_t kOwnProfile = 0x5ca7000000000c01;
    ASSERT_NE(a_->tuningRecord, nullptr);
    a_->tuningRecord->tickProfileKey = kOwnProfile;
    const uint64_t bindingsBefore = CharacterVariantA::GetCounts().slotBindings.load();
    SpawnResult result;
    a_->BindSlotRecordsOrFallback(&result, 1);
    // Two bindings run one after the other: the default set with flag 0, then the character's own
    // profile with the caller's flag. Here the second fails and its code is the answer, but the
    // first has already left its key and flag on the character.
    EXPECT_EQ(result.code, Character::kNoSlotRecords) << "its own profile is not filed";
    EXPECT_EQ(a_->slotRecordKey, CharacterVariantA::kProfileSet) << "the default set was bound first";
    EXPECT_EQ(a_->slotRecordFlag, 0) << "with flag 0, whatever the caller's";

    TickProfiles::Add(kOwnProfile, EventFlagDefinition{{9, 8, 7, 6, 5}});
    a_->BindSlotRecordsOrFallback(&result, 1);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(a_->slotRecordKey, kOwnProfile);
    EXPECT_EQ(a_->slotRecordFlag, 1);
    EXPECT_EQ(std::vector<uint8_t>(a_->slotRecords, a_->slotRecords + 5),
              (std::vector<uint8_t>{9, 8, 7, 6, 5}));
    // The first call failed at the character's own profile and is not counted; the second one is.
    EXPECT_EQ(CharacterVariantA::GetCounts().slotBindings.load(), bindingsBefore + 1);

    // A character naming no tick profile of its own (or keeping no tuning record) binds the
    // default one as its own.
    a_->tuningRecord->tickProfileKey = 0;
    a_->BindSlotRecordsOrFallback(&result, 0);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(a_->slotRecordKey, kDefaultTickProfileKey);
    a_->slotRecordKey = 0;
    auto bare = std::make_unique<Character>();
    ASSERT_EQ(bare->tuningRecord, nullptr);
    bare->BindSlotRecordsOrFallback(&result, 0);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(bare->slotRecordKey, kDefaultTickProfileKey);

    // Without the default profile the first binding's failure is the answer: its own profile is
    // not bound either.
    TickProfiles::Reset();
    TickProfiles::Add(kOwnProfile, EventFlagDefinition{{9, 8, 7, 6, 5}});
    // Put to 0 so that the last check can tell that nothing was bound, although the character's
    // own profile is filed again.
    a_->slotRecordKey = 0;
    a_->BindSlotRecordsOrFallback(&result, 0);
    EXPECT_EQ(result.code, Character::kNoSlotRecords);
    EXPECT_EQ(a_->slotRecordKey, 0u);
}

TEST_F(VariantATest, TheStateExportCopiesBothRecordsAndRemapsACueEventsName) {
    ScopedAssertThrow assertThrow;
    // The two records are marked in different fields, so a copied block shows which of them it
    // came from.
    a_->stateRecords[0].flags[0] = 1;
    a_->stateRecords[0].idA = 11;
    a_->stateRecords[1].flags[3] = 4;
    a_->stateRecords[1].idB = 22;
    a_->stateRecords[1].channelB.value = 33;
    const uint64_t remap = 0x7700;
    a_->cuePlayer->remapKey = &remap;
    SpawnParameterSet asks{};
    SpawnParameterSet::Set(&asks, CharacterVariantA::kExportRemapParameter, TypedValue::MakeInt(1));

    struct Case {
        uint64_t kind;
        const SpawnParameterSet* source;
        bool remapped;
    };
    // The name is remapped when two things come together: the target is of the cue event's kind
    // and the source asks for it. Each of the other rows lacks one of them and keeps the plain
    // name.
    for (const Case& c :
         {Case{CharacterVariantA::kCueEventKind, &asks, true},
          Case{CharacterVariantA::kCueEventKind, nullptr, false}, Case{0x1234, &asks, false}}) {
        StateExportRecord target{};
        target.kind = c.kind;
        a_->CopyStateRecordsOut(c.source, &target, 0);
        EXPECT_EQ(target.entityId, a_->id);
        const uint64_t named = a_->nameHash;
        EXPECT_EQ(target.name, c.remapped ? CuePlayer::Remapped(a_->cuePlayer, named) : named) << c.kind;
        // Each record is written to two blocks: record 0 to blocks 0 and 1, record 1 to blocks 2
        // and 3.
        for (int32_t block : {0, 1}) {
            EXPECT_EQ(target.blocks[block].flags[0], 1) << block;
            EXPECT_EQ(target.blocks[block].idA, 11) << block;
        }
        for (int32_t block : {2, 3}) {
            EXPECT_EQ(target.blocks[block].flags[3], 4) << block;
            EXPECT_EQ(target.blocks[block].idB, 22) << block;
            EXPECT_EQ(target.blocks[block].channelB.value, 33u) << block;
        }
    }
    // remap is a local, so the player must not keep its address.
    a_->cuePlayer->remapKey = nullptr;
    a_->CopyStateRecordsOut(&asks, nullptr, 0);  // no target: nothing
}

TEST_F(VariantASpawnTest, TheFinalClassesFixedAnswersAndTheClassQueries) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    auto* a1 = SpawnOne<CharacterVariantA1>(&result, rig_.Get());
    ASSERT_EQ(result.code, 0);
    const Character& asked = *a1;
    EXPECT_EQ(asked.GetClassRank(), 2);
    EXPECT_EQ(asked.GetClassCapacity(), 48);
    // The key getters fill the caller's variable and return its address. It starts at 1, which is
    // none of the answers, so an answer is seen to have been written.
    uint64_t key = 1;
    EXPECT_EQ(*asked.GetSecondAttachmentKey(&key), 0x2934e5da0447da10u);
    EXPECT_EQ(*asked.GetClassKey(&key), 0xbe070b0f6b34633u);
    Vec4 value{};
    EXPECT_FLOAT_EQ(asked.GetClassValue(&value)->y, CharacterVariantA1::kClassValue.y);
    EXPECT_EQ(*asked.GetProfileSetKey(&key), 0x549624a430d2b633u) << "the final class set its team";
    // Taking the player-team bit away is enough to change the set, so the answer is worked out at
    // each call and not kept from the spawn.
    a1->worldFlags &= ~Character::kPlayerTeamFlag;
    EXPECT_EQ(*asked.GetProfileSetKey(&key), 0xebada5168620c5feu);
    // The quick archetype has a set of its own, and 0x1234 stands for an archetype without one.
    for (const auto& [archetype, set] : {std::pair{CharacterVariantA::kQuickArchetype, 0xcd5eee9bc6d7b1adu},
                                         std::pair{uint64_t{0x1234}, 0xcaaf3b18f47478e9u}}) {
        a1->typeKey = archetype;
        EXPECT_EQ(*asked.GetArchetypeSetKey(&key), set);
    }
    EXPECT_FLOAT_EQ(asked.GetClassTuningFirst(), CharacterVariantA1::kClassTuningFirst);
    EXPECT_FLOAT_EQ(asked.GetClassTuningSecond(), CharacterVariantA1::kClassTuningSecond);
    EXPECT_FALSE(asked.AnswersFirstClassQuery());
    EXPECT_TRUE(asked.AnswersSecondClassQuery());
    EXPECT_FALSE(asked.AnswersThirdClassQuery());

    // A plain character answers none of it.
    Character plain;
    EXPECT_EQ(plain.GetClassRank(), 0);
    // The 0 is written over the key left by the calls before, so a plain character does fill in
    // the variable.
    EXPECT_EQ(*plain.GetArchetypeSetKey(&key), 0u);
    EXPECT_FALSE(plain.AnswersSecondClassQuery());

    NamedEventParams* record = CharacterVariantA1::CreateParameterRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, CharacterVariantA1::kParameterRecordType);
    EXPECT_EQ(record->count, 0);
    // The record belongs to the caller, who frees it with the size of the type it was made as.
    MemFree(record, sizeof(NamedEventParams));
}

// A variant-A character in the stance its test gives.
class StancedVariantA : public CharacterVariantA {
public:
    float GetStanceValue() const override { return stance; }
    float stance = 1.0f;
};

TEST_F(VariantASpawnTest, InStanceOneTheHeldItemsTypeChoosesTheProfile) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    auto* c = SpawnOne<StancedVariantA>(&result, rig_.Get());
    ASSERT_EQ(result.code, 0);
    ASSERT_NE(Entity::CreateProfileSource(c), nullptr);
    {
        // The item's id and the key its definition is filed under are different. The character
        // holds the item id, and the type is found through it.
        const JsonData item("item.json", R"({"itemId": "0x5ca7000000000d01", "type": 3})");
        ASSERT_NE(item.Root(), nullptr);
        const char* why = nullptr;
        ASSERT_TRUE(ItemRecords::AddDefinitionFromData(0x5ca7000000000d02, item.Root(), &why));
    }

    c->profileKey = 0x5ca7000000000d03;
    StanceProfile plain{};
    plain.flags = 10;
    StanceProfile ofType{};
    ofType.flags = 13;
    StanceProfiles::File(c->profileKey, CharacterVariantA::kProfileSet, 0, plain);
    StanceProfiles::File(c->profileKey, CharacterVariantA::kProfileSet, 3, ofType);
    StanceProfile ofClassOne{};
    ofClassOne.flags = 11;  // outside stance 1 the item's class is 0, never 1
    StanceProfiles::File(c->profileKey, CharacterVariantA::kProfileSet, 1, ofClassOne);
    struct Case {
        float stance;
        uint64_t item;
        uint64_t flags;
    };
    // Stance 1 with the item ending in d01 finds type 3 and flags 13. Stance 0 does not go by the
    // held item, and the one ending in d09 has no definition, so both take class 0 and flags 10.
    for (const Case& k : {Case{1.0f, 0x5ca7000000000d01, 13}, Case{0.0f, 0x5ca7000000000d01, 10},
                          Case{1.0f, 0x5ca7000000000d09, 10}}) {
        c->stance = k.stance;
        c->currentItemId = k.item;
        c->RefreshStanceProfile(&result, false);
        EXPECT_EQ(result.code, 0);
        // Word 22 of the block is where the profile's flags go, as in the word-by-word test above.
        EXPECT_EQ(c->stanceProfile[22], k.flags) << k.stance << " " << std::hex << k.item;
    }
    // Emptied here, so that the records filed for this item and this profile do not reach later
    // tests.
    StanceProfiles::Reset();
    ItemRecords::Reset();
}
