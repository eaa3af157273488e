/*
 * Drives a character's spawn from a filled-in description to the state it leaves on the character
 * and in the process-wide registries. The shared fixture resets those registries and describes one
 * valid character; a test then changes a key, a service, a setting or the type record, spawns, and
 * reads the outcome. Characters made by SpawnOne live until the fixture's list is cleared, so
 * several tests also check what destruction gives back. A non-zero script id must be unique among
 * the living, which is why tests with several spawns set it to 0 or move it on. A derived fixture
 * adds items, loadouts and cues parsed from JSON.
 */
#include <gtest/gtest.h>

#include <utility>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "animation/limb_ik.h"
#include "character/class/area_record.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/camera_track_hook.h"
#include "character/class/character_component_table.h"
#include "character/class/character_spawn_settings.h"
#include "character/class/cue_binding.h"
#include "character/class/item_records.h"
#include "character/class/pose_values.h"
#include "character/class/scalar_source.h"
#include "character/class/tests/spawn_fixture.h"
#include "character/class/tier_override_table.h"
#include "character/core/look_ahead_validator.h"
#include "character/variants/character_variants.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/actors/anchor_records.h"
#include "engine/actors/attachment_record.h"
#include "engine/actors/channel_set.h"
#include "engine/animation/animation.h"
#include "engine/animation/animation_channels.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/data_loader.h"
#include "engine/data/keyed_registrations.h"
#include "engine/data/service_records.h"
#include "engine/interaction/item_entity.h"
#include "engine/memory/debug_allocation.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/movement_body.h"
#include "engine/navigation/point_list.h"
#include "engine/platform/session.h"
#include "engine/platform/session_identity.h"
#include "engine/players/player_lookup_table.h"
#include "engine/render/debug_markers.h"
#include "engine/render/scene_node.h"
#include "engine/world/engine_listener.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_index_table.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world_build.h"
#include "engine/world/world_groups.h"
#include "entities/door_casts.h"
#include "entities/effect_slot_list.h"
#include "gameplay/requests/request_holder.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "navigation/inventory.h"
#include "navigation/nav_reference_record.h"
#include "navigation/target_slots.h"
#include "navigation/tuning_record.h"
#include "options/local_player_team.h"
#include "options/tiered_records.h"
#include "targeting/damage/inventory_entity.h"
#include "tasks/control_link_record.h"
#include "tasks/controller_slots.h"
#include "world/tests/population_fixture.h"

namespace {

// Counts the base's spawn step and answers a movement mode of its own. A plain character: a
// variant's spawn adds set-up of its own that these tests are not about.
class SpawnedCharacter : public Character {
public:
    // The constant 4 stands for the computed mode, so a test can tell it from a mode that came in
    // by name: an unknown name leaves 4, while the names tried later bring 1 and 0.
    int32_t* ComputeMovementMode(int32_t* out) const override {
        *out = 4;
        return out;
    }
    // The pointer is noted before the base acts on it, null included. A test can therefore compare
    // the whole vector with a one-element one and prove both which record was applied and that it
    // was applied once.
    void ApplySessionRecord(const void* record) override {
        sessionRecords.push_back(record);
        Character::ApplySessionRecord(record);
    }
    // This replaces the base's handling of the notice instead of adding to it; the spawn's effect
    // is seen through the counter alone.
    void NotifyScalarSourceReady() override { ++scalarReadyNotices; }
    // A slot-19 component with the handedness object the test gives, when it gives one.
    void OnComponentsRegistered() override {
        // The base registers its own components first. With no handedness object given, the early
        // return below leaves slot 19 as the base left it, so characters of the other tests are
        // not changed by this override.
        Character::OnComponentsRegistered();
        if (handedness == nullptr) return;
        auto* component = ComponentBase::Create<CharacterComponent19>(this);
        // Create can give null, in which case there is nothing to write the handedness to and the
        // slot is set with that null.
        if (component != nullptr) component->handedness = handedness;
        ComponentTable::Set(componentTable, 19, component);
    }

    std::vector<const void*> sessionRecords;
    int32_t scalarReadyNotices = 0;
    // Borrowed, not owned. It is read while components are registered, so a test sets it before
    // calling SpawnInit; set later, it would have no effect on the component.
    const HandednessObject* handedness = nullptr;
};

// The same for the engine's spawn, which makes a character by its registered type.
class EngineSpawnedCharacter : public Character {
public:
    // SetUp puts this hash into the default description, and that is how SpawnEntity finds the
    // class. SpawnOne ignores it, since it constructs a SpawnedCharacter directly.
    static constexpr uint64_t kTypeHash = 0x5e17ed0000000003;
    // Both statics are local to the function, so the first call registers the type and later calls
    // hand back the same descriptor without registering again. The factory lambda constructs the
    // object in the place the registry passes it, so the memory is the caller's concern.
    static ClassDescriptor* Descriptor() {
        static ClassDescriptor descriptor{};
        static const bool registered = [] {
            TypeRegistry::Register(
                &descriptor, nullptr, kTypeHash,
                [](void*, void* place) { return FactoryCreate<EngineSpawnedCharacter>(place); }, 0,
                Character::kTypeHash);
            return true;
        }();
        (void)registered;
        return &descriptor;
    }
    // Going through Descriptor() makes sure the type is registered before its record is looked up,
    // whatever the order in which things are first used.
    EngineSpawnedCharacter() { typeRecord = TypeRegistry::RecordOf(Descriptor()); }
};
// The initialiser runs Descriptor() during static initialisation. Nothing in the tests calls it
// directly, and a description refers to the type by hash alone, so without this line SpawnEntity
// would have no registered type to make. The variable itself is not read.
[[maybe_unused]] ClassDescriptor* const kEngineSpawnedRegistered = EngineSpawnedCharacter::Descriptor();

// Holds one description that is edited in place and the characters spawned from it. SetUp and
// TearDown are also called by hand inside some tests, to give a table row a fresh world, so both
// must stay repeatable within one test.
class CharacterSpawnTest : public PopulationFixture {
public:
    // The base fixture goes first, then the registries are emptied. The tests compare
    // NavAgentRegistry::Count() and EntityIndexTable::Count() with plain 0 and 1, which holds only
    // if nothing of an earlier test is left in them.
    void SetUp() override {
        PopulationFixture::SetUp();
        NavAgentRegistry::Reset();
        EntityIndexTable::Reset();
        WorldGroups::ResetForTests();
        // The settings are one process-wide object that tests change through a reference, so they
        // go back to their defaults here and again in TearDown.
        GetCharacterSpawnSettings() = CharacterSpawnSettings{};
        // A spawn that finds no tick profile is refused, as a row of the outcomes test shows, so a
        // default one has to be there before a test can spawn anything.
        TickProfiles::Add(kDefaultTickProfileKey, EventFlagDefinition{{1, 0, 1, 0, 1}});
        params_ = SpawnParams{};  // a case's keys never reach the next
        // The script id 501 is relied on further down: the anchor test looks the first character
        // up by it, and tests that need another identity continue with 502 and 503.
        SpawnDataFixture::Describe(&params_, EngineSpawnedCharacter::kTypeHash, 501);
    }

    void TearDown() override {
        // The characters go before anything is reset or torn down, because destroying one gives
        // back its navigation agent, its index entry and other registrations. Doing this last
        // would run that release against a world already taken apart.
        owned_.clear();
        GetCharacterSpawnSettings() = CharacterSpawnSettings{};
        WorldGroups::ResetForTests();
        PopulationFixture::TearDown();
    }

    // Spawns a fresh character from params_ as the engine does (the animation component first
    // when the description asks for one); the test keeps it, whatever the outcome.
    SpawnedCharacter* SpawnOne(SpawnResult* result) {
        // The character enters the list before it spawns, so a refused one is kept as well and the
        // test can see how far its spawn got. The returned pointer stays good when the list grows,
        // because growth moves the unique_ptrs and not the characters. It ends with owned_.clear()
        // or TearDown.
        owned_.push_back(std::make_unique<SpawnedCharacter>());
        SpawnedCharacter* character = owned_.back().get();
        // SpawnInit is handed the parameters part of the description, so the placement's transform
        // is put on the character beforehand. The heading test depends on this copy.
        character->transform = params_.transform;
        if (params_.parameters.animationComponent != 0) Entity::CreateAnimationComponent(character);
        Entity::CreateEngineStateRecord(character);
        SceneNode::Create(character);
        character->SpawnInit(result, &params_.parameters);
        return character;
    }

    // The key stays in params_ for later spawns of the same test. A test that wants the next
    // character without it has to set it back, or call TearDown and SetUp, which start from an
    // empty description.
    void SetKey(uint64_t key, const TypedValue& value) {
        SpawnParameterSet::Set(&params_.parameters, key, value);
    }

    // A character of `typeKey` with only an animation component, spawned without a script id.
    std::unique_ptr<SpawnedCharacter> SpawnOfType(uint64_t typeKey, SpawnResult* result) {
        // The caller owns the result and owned_ does not know it, so it is destroyed when the
        // caller's scope ends. The type key is set before SpawnInit because the spawn reads it. As
        // a side effect the script id in params_ stays 0 afterwards, which lets repeated calls
        // pass the duplicate check.
        auto character = std::make_unique<SpawnedCharacter>();
        Entity::CreateAnimationComponent(character.get());
        character->typeKey = typeKey;
        params_.parameters.scriptId = 0;
        character->SpawnInit(result, &params_.parameters);
        return character;
    }

    SpawnDataFixture data_;
    SpawnParams params_;
    // Declared last and so destroyed first: even apart from the clear in TearDown, the characters
    // go before the description and the data they were spawned from.
    std::vector<std::unique_ptr<SpawnedCharacter>> owned_;
};

// The two boolean columns trace the order of the spawn. A missing type definition or world stops
// it before the inventory exists; a missing behaviour root stops it after the inventory but before
// the base's step; a missing tick profile or animation component is found after both. Moving a
// check to another place in the spawn therefore shows up as a changed row.
TEST_F(CharacterSpawnTest, OutcomesCodesTextsAndWhatWasMade) {
    struct Case {
        const char* name;
        void (*prepare)(CharacterSpawnTest* test);
        int32_t code;
        bool text;       // a spawn error text is attached
        bool baseRan;    // the base's spawn step ran (its agent exists)
        bool inventory;  // the inventory was made before the outcome
    };
    // The prepare steps are plain function pointers, so the lambdas capture nothing and get the
    // fixture as an argument. They run after SetUp and before the spawn.
    const Case cases[] = {
        {"spawned", [](CharacterSpawnTest*) {}, 0, false, true, true},
        {"no type definition",
         [](CharacterSpawnTest* t) {
             t->SetKey(TuningKeys::kTypeDefinition, TypedValue::MakeKey(HashName64("nobody")));
         },
         Character::kSpawnRefused, true, false, false},
        {"no world to enter",
         [](CharacterSpawnTest*) { ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0); },
         Character::kSpawnRefused, true, false, false},
        {"no tick profile", [](CharacterSpawnTest*) { TickProfiles::Reset(); }, Character::kSpawnRefused,
         true, true, true},
        {"no behaviour root", [](CharacterSpawnTest* t) { t->params_.parameters.behaviourRoot = 0; },
         Character::kNoBehaviourRoot, false, false, true},
        {"no animation component",
         [](CharacterSpawnTest* t) { t->params_.parameters.animationComponent = 0; },
         Character::kNoAnimationComponent, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for the row: a step such as TickProfiles::Reset() or the emptied world
        // service would otherwise spoil the rows after it. The calls stay paired, since the
        // framework's own SetUp came before this TearDown and its own TearDown follows the last
        // SetUp.
        TearDown();
        SetUp();
        c.prepare(this);
        SpawnResult result;
        // The error text outlives the spawn that set it. Without clearing it, the row for the
        // missing behaviour root, which expects no text, could read the text of the refused row
        // before it.
        Entity::SetSpawnError(nullptr, "");
        SpawnedCharacter* character = SpawnOne(&result);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(GetLastSpawnErrorText()[0] != '\0', c.text);
        EXPECT_EQ(character->agent != nullptr, c.baseRan);
        EXPECT_EQ(character->inventory != nullptr, c.inventory);
        // Both registrations are tied to full success. The rows without a tick profile and without
        // an animation component show this best: the base's step ran there and an agent exists,
        // yet neither the index nor the navigation registration is present.
        EXPECT_EQ(character->registeredIndex != EntityIndexTable::kNoIndex, c.code == 0);
        EXPECT_EQ(Character::IsNavAgentRegistered(character), c.code == 0);
        if (c.code != 0) continue;
        EXPECT_NE(character->targetSlots, nullptr);
        ASSERT_NE(character->ownedBlockA, nullptr);
        EXPECT_EQ(character->ownedBlockA->owner, character->GetHandle());
        EXPECT_EQ(character->ownedBlockA->value, 1u);
        EXPECT_NE(character->ownedBlockE, nullptr);
        EXPECT_NE(character->limbIk, nullptr);
        EXPECT_NE(character->behaviourModules, nullptr);
        ASSERT_NE(character->requestSlot, nullptr);
        ASSERT_NE(character->reactionGate, nullptr);
        EXPECT_EQ(character->requestSlot->owner, character->GetHandle());
        EXPECT_TRUE(RequestHolder::IsEmpty(character->requestSlot));
        EXPECT_EQ(RequestHolder::GetStamp(character->reactionGate), kNeverTime);
        ASSERT_NE(character->GetComponentTable(), nullptr);
        EXPECT_NE(CharacterComponentTable::GetSlot24(character->GetComponentTable()), nullptr);
        EXPECT_EQ(character->updateRateWord, Character::kFullUpdateRate);
        EXPECT_EQ(character->knowledge->ProfileId, CharacterKnowledge::kCharacterKindKey);
        EXPECT_EQ(character->scriptId, 501u);
        EXPECT_EQ(character->movementMode, 4);
        // The mask looks at the low six bits, and the expected sum is 0x2f, so bit 4 (0x10) must
        // be clear while the other five are set. Bits 6 and 7 are not checked.
        EXPECT_EQ(character->baseFlags & 0x3f, 0x01 | 0x02 | 0x04 | 0x08 | 0x20);
        float scalar = 0.0f;
        ASSERT_TRUE(GetEntityPoseScalar(character, &scalar));
        EXPECT_EQ(scalar, 1.0f);
        EXPECT_EQ(AnimationComponent::GetPoseRecord(Entity::GetAnimationComponent(character), 0)->scales[2],
                  0.75f);
    }
}

// Here the engine makes the object itself, so there is no pointer to inspect after a refusal. The
// reason is available through the last spawn code and text, and the two counts at 0 show that the
// discarded character left no registration behind.
TEST_F(CharacterSpawnTest, ARefusedSpawnThroughTheEngineLeavesNothingAndSaysWhy) {
    SetKey(TuningKeys::kTypeDefinition, TypedValue::MakeKey(HashName64("nobody")));
    EXPECT_EQ(SpawnEntity(&params_), nullptr);
    EXPECT_EQ(GetLastSpawnCode(), Character::kSpawnRefused);
    EXPECT_STREQ(GetLastSpawnErrorText(), "the spawn names no type definition the data holds");
    EXPECT_EQ(EntityIndexTable::Count(), 0);
    EXPECT_EQ(NavAgentRegistry::Count(), 0);
}

// The first character stays in owned_ and so is still in the world with id 501 when the second
// asks for the same id. With id 0 the check does not apply: the third and fourth are spawned alike
// and both succeed.
TEST_F(CharacterSpawnTest, ASecondNonZeroScriptIdIsRefusedButZeroIsNoDuplicate) {
    SpawnResult first;
    SpawnResult second;
    SpawnOne(&first);
    SpawnOne(&second);
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(second.code, Character::kSpawnRefused);
    EXPECT_STREQ(GetLastSpawnErrorText(), "another entity of the world has the same script id");

    params_.parameters.scriptId = 0;
    SpawnResult third;
    SpawnResult fourth;
    SpawnOne(&third);
    SpawnOne(&fourth);
    EXPECT_EQ(third.code, 0);
    EXPECT_EQ(fourth.code, 0);
}

// The rows sit on the edges of the ranges: codes 2 to 8 give team 6, 9 to 12 team 3, 13 to 17 team
// 4 and 18 to 22 team 5, while 1 and 23, just outside, give 0. An off-by-one in a bound changes
// one of these rows.
TEST_F(CharacterSpawnTest, WithoutATeamTheTypeCodePicksOne) {
    const struct {
        int32_t typeCode;
        uint8_t team;
    } cases[] = {{1, 0}, {2, 6}, {8, 6}, {9, 3}, {12, 3}, {13, 4}, {17, 4}, {18, 5}, {22, 5}, {23, 0}};
    for (const auto& c : cases) {
        // Files the test type with this row's code for the length of one iteration. The
        // description does not change, apart from the id 0 that lets the ten characters live side
        // by side.
        SpawnDataFixture data(c.typeCode);
        params_.parameters.scriptId = 0;
        SpawnResult result;
        const SpawnedCharacter* character = SpawnOne(&result);
        EXPECT_EQ(result.code, 0) << c.typeCode;
        EXPECT_EQ(character->team, c.team) << c.typeCode;
    }
}

// One column answers both checks: a player team has the world flag and no block A, another team
// the reverse. For "team.7" the name resolves to team 7, the flag is set and ownedBlockA is null;
// for "team.3" the flag is clear and the block exists.
TEST_F(CharacterSpawnTest, PlayerTeamsAreFlaggedAndGetNoBlockA) {
    const struct {
        const char* name;
        uint8_t team;
        bool player;
    } cases[] = {{"team.7", 7, true}, {"team.2", 2, true}, {"team.3", 3, false}};
    for (const auto& c : cases) {
        SetKey(TuningKeys::kTeamName, TypedValue::MakeKey(HashName64(c.name)));
        params_.parameters.scriptId = 0;
        SpawnResult result;
        const SpawnedCharacter* character = SpawnOne(&result);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(character->team, c.team);
        EXPECT_EQ((character->worldFlags & Character::kPlayerTeamFlag) != 0, c.player) << c.name;
        EXPECT_EQ(character->ownedBlockA == nullptr, c.player) << c.name;
    }
}

// Three spawns with the reduced key set to true throughout: first with default settings, then with
// the forcing settings on, last with the key ignored altogether. The differences between them come
// from the settings, as the description changes in nothing but the script id.
TEST_F(CharacterSpawnTest, AReducedCharacterGetsFewerObjectsUnlessASettingForcesThem) {
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    // The registry has to be started before the spawns, because the second and third characters
    // are expected to join a coordinator and get an index of 0 or more.
    CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
    SetKey(TuningKeys::kReducedMode, TypedValue::MakeBool(true));
    SpawnResult result;
    const SpawnedCharacter* reduced = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    EXPECT_TRUE(reduced->IsReduced());
    EXPECT_EQ(reduced->targetSlots, nullptr);
    EXPECT_EQ(reduced->inventory, nullptr);
    EXPECT_EQ(reduced->ownedBlockE, nullptr);
    EXPECT_EQ(reduced->limbIk, nullptr);
    EXPECT_EQ(reduced->registeredIndex, EntityIndexTable::kNoIndex);
    EXPECT_EQ(reduced->updateRateWord, 0);
    ASSERT_NE(reduced->knowledge, nullptr);
    EXPECT_EQ(reduced->knowledge->ProfileId, ActorKnowledge::kSingleEntryProfile);

    EXPECT_EQ(reduced->coordinatorIndex, -1);
    // The state bit is set although the index is -1, so the bit alone does not tell that a
    // character has joined a coordinator; coordinatorIndex does.
    EXPECT_NE(reduced->stateFlags & Character::kSpawnCoordinatedStateBit, 0u);

    // A reference to the process-wide object, so these assignments take effect for the next spawn
    // at once. The reduced character above was spawned before them and is not changed.
    CharacterSpawnSettings& settings = GetCharacterSpawnSettings();
    settings.targetSlotsWhenReduced = settings.inventoryWhenReduced = settings.keyedRecordsWhenReduced = true;
    settings.limbIkWhenReduced = settings.coordinatorWhenReduced = settings.fullUpdateRateWhenReduced = true;
    params_.parameters.scriptId = 502;
    const SpawnedCharacter* forced = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    EXPECT_NE(forced->targetSlots, nullptr);
    EXPECT_NE(forced->inventory, nullptr);
    EXPECT_NE(forced->ownedBlockE, nullptr);
    EXPECT_NE(forced->limbIk, nullptr);
    EXPECT_NE(forced->registeredIndex, EntityIndexTable::kNoIndex);
    EXPECT_EQ(forced->updateRateWord, Character::kFullUpdateRate);
    EXPECT_GE(forced->coordinatorIndex, 0);

    // The forcing settings are dropped first, so that ignoreReducedMode alone accounts for the
    // last result. The reduced key is still true in the description, and IsReduced() is
    // nevertheless false.
    settings = CharacterSpawnSettings{};
    settings.ignoreReducedMode = true;
    params_.parameters.scriptId = 503;
    const SpawnedCharacter* full = SpawnOne(&result);
    EXPECT_FALSE(full->IsReduced());
    // The coordinator is joined right after the base's spawn step, before the later stages.
    EXPECT_GE(full->coordinatorIndex, 0);
    // The characters go while the registry they joined is still running, and the registry is
    // cleared after them.
    owned_.clear();
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

TEST_F(CharacterSpawnTest, TheTypesStampFlagDecidesBit7OfTheStampFlags) {
    // The first pass spawns with id 502 and the second with 503, because both characters stay in
    // owned_. SpawnOne is not used, as it leaves no room to set stampFlags between construction
    // and spawn.
    for (const bool flag : {true, false}) {
        const auto* type = static_cast<const CharacterTypeRecord*>(
            LookupDataRecord3(HashName64(SpawnDataFixture::kTypeText)));
        ASSERT_NE(type, nullptr);
        // The lookup gives a const record, so a copy is changed and filed under the same key,
        // where the spawn then finds it.
        CharacterTypeRecord record = *type;
        record.stampFlag = flag;
        CharacterTypeRecords::Add(HashName64(SpawnDataFixture::kTypeText), record);
        ++params_.parameters.scriptId;
        owned_.push_back(std::make_unique<SpawnedCharacter>());
        SpawnedCharacter* c = owned_.back().get();
        // Bit 7 starts out opposite to what the type asks for, so the spawn has to act both ways:
        // 0x01 must become 0x81 when the flag is on, and 0x81 must become 0x01 when it is off. A
        // spawn that could only set the bit would fail the second pass.
        c->stampFlags = flag ? 0x01 : 0x81;  // the other bits keep their values
        Entity::CreateAnimationComponent(c);
        SpawnResult result;
        c->SpawnInit(&result, &params_.parameters);
        ASSERT_EQ(result.code, 0);
        EXPECT_EQ(c->stampFlags, flag ? 0x81 : 0x01) << flag;
    }
}

// The x and z parts are dropped and the rest is brought back to unit length. With y = 0.6 and w =
// 0.7 the squares add up to 0.36 + 0.49 = 0.85, so the result is about y = 0.651 and w = 0.759.
// Without the rescaling the character would carry a quaternion shorter than 1.
TEST_F(CharacterSpawnTest, TheSpawnRotationKeepsOnlyItsHeading) {
    // A quarter turn about y composed with some pitch and roll.
    params_.transform.rotation = {0.2f, 0.6f, 0.1f, 0.7f};
    SpawnResult result;
    const SpawnedCharacter* character = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    const Quat q = character->transform.rotation;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_NEAR(q.y, 0.6f / std::sqrt(0.85f), 1e-6f);
    EXPECT_NEAR(q.w, 0.7f / std::sqrt(0.85f), 1e-6f);
    EXPECT_EQ(params_.transform.rotation.x, 0.0f);  // written back into the description
}

// A name that is found wins over ComputeMovementMode, and one that is not found is ignored without
// failing the spawn. The second row shows the first rule, turning 4 into 1, and "no.such.mode" the
// second, staying at 4. movementModeAtSpawn has to receive the same final value, not the computed
// one.
TEST_F(CharacterSpawnTest, AKnownMovementModeNameReplacesTheComputedMode) {
    const struct {
        uint64_t name;
        int32_t mode;
    } cases[] = {{0x913ef19ec3da93c0, 4}, {0x43af4f5f15a73c4, 1}, {HashName64("no.such.mode"), 4}};
    for (const auto& c : cases) {
        SetKey(TuningKeys::kMovementModeName, TypedValue::MakeKey(c.name));
        params_.parameters.scriptId = 0;
        SpawnResult result;
        const SpawnedCharacter* character = SpawnOne(&result);
        EXPECT_EQ(character->movementMode, c.mode);
        EXPECT_EQ(character->movementModeAtSpawn, c.mode);
    }
    // The computed mode is the override's 4; mode 0 comes in by name.
    SetKey(TuningKeys::kMovementModeName, TypedValue::MakeKey(0x1c592b47e4bd162b));
    SpawnResult result;
    // Mode 0 is a valid answer for a name, so the spawn cannot take 0 as a sign that the name was
    // unknown; if it did, this character would keep 4.
    EXPECT_EQ(SpawnOne(&result)->movementMode, 0);
}

// After seeding, the spawn takes some draws and the next value is noted. Seeding again and
// throwing one value away must lead to the same next value, which holds when the spawn drew once.
// An added or removed draw inside the spawn would shift the sequence for whatever draws after it.
TEST_F(CharacterSpawnTest, TheSpawnDrawsOnceFromTheSharedRandomSequence) {
    SeedRandom(77);
    SpawnResult result;
    SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    const float afterSpawn = RandomFloat01();
    SeedRandom(77);
    RandomFloat01();
    EXPECT_EQ(RandomFloat01(), afterSpawn);
}

TEST_F(CharacterSpawnTest, TheNavigationAgentRegistersOnceAndARefusalIsNoRegistration) {
    SpawnResult result;
    SpawnedCharacter* character = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    const int32_t index = character->navAgent.index;
    EXPECT_EQ(NavAgentRegistry::OwnerOf(index), character->GetHandle());
    // The character is registered already, so the second request changes nothing: the count stays
    // 1, the index stays the same, and one log line reports it.
    ScopedLogCapture capture;
    Character::RegisterNavAgent(character);
    EXPECT_EQ(NavAgentRegistry::Count(), 1);
    EXPECT_EQ(character->navAgent.index, index);
    EXPECT_EQ(capture.Lines().size(), 1u);

    // A refused navigation agent does not fail the spawn. The code is still 0 and the character
    // lives, but it has no registration, so code that uses navAgent has to ask
    // IsNavAgentRegistered first.
    NavAgentRegistry::RefuseNextForTests();
    params_.parameters.scriptId = 0;
    SpawnedCharacter* refused = SpawnOne(&result);
    EXPECT_EQ(result.code, 0);
    EXPECT_FALSE(Character::IsNavAgentRegistered(refused));
    EXPECT_EQ(NavAgentRegistry::Count(), 1);

    owned_.clear();  // the characters give their registrations back
    EXPECT_EQ(NavAgentRegistry::Count(), 0);
    EXPECT_EQ(EntityIndexTable::Count(), 0);
}

TEST_F(CharacterSpawnTest, TheSpawnAnchorsAnnouncesAndStartsTheCharacter) {
    SpawnResult result;
    const SpawnedCharacter* anchor = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);

    params_.parameters.scriptId = 502;
    // 501 is the id of the character spawned just before, which is still alive in owned_; the
    // spawn turns the id into that character's handle.
    SetKey(TuningKeys::kAnchorEntityId, TypedValue::MakeKey(501));
    SetKey(TuningKeys::kStartKey, TypedValue::MakeKey(0x5151));
    SetKey(TuningKeys::kBehaviourFlagA, TypedValue::MakeBool(true));
    SetKey(0x5bfba533155f0736, TypedValue::MakeBool(true));
    SetKey(0xd930ab77e0c17c91, TypedValue::MakeInt(3));
    // The anchor's own spawn may have queued messages already, so the check below counts from here
    // instead of from zero.
    const size_t queued = GetGlobalMessageQueue()->Size();
    const SpawnedCharacter* character = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(character->anchorEntity, anchor->GetHandle());
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), queued + 2);  // the enter event and the spawned event
    EXPECT_EQ(character->startKey, 0x5151u);
    EXPECT_EQ(character->startKeyValue, 0u);
    // The mask covers bits 0 and 9, and comparing with the same mask requires both of them, not
    // merely one.
    EXPECT_EQ(character->behaviourState->flags & 0x201u, 0x201u);
    const AnimParameter* parameter =
        AnimationComponent::FindParameter(Entity::GetAnimationComponent(character), 0x8544630f064bd359);
    ASSERT_NE(parameter, nullptr);
    // The description holds the integer 3, while the animation parameter keeps a float, so the
    // spawn converts on the way.
    EXPECT_EQ(parameter->value, 3.0f);
    // The phase comes from the script id: 502 / 65536 is about 0.0077. Characters with different
    // small ids therefore start at different phases.
    EXPECT_FLOAT_EQ(character->phaseValue, 502.0f / 65536.0f);

    // A player-team character starts from the description's own value under a fixed key.
    params_.parameters.scriptId = 503;
    SetKey(TuningKeys::kTeamName, TypedValue::MakeKey(HashName64("team.7")));
    SetKey(0xde619f7a24fffb8e, TypedValue::MakeKey(0x77));
    ScopedLogCapture capture;
    // No entity has the id 999. The spawn goes on without an anchor and writes one log line, which
    // the capture, already open at this point, picks up.
    SetKey(TuningKeys::kAnchorEntityId, TypedValue::MakeKey(999));
    const SpawnedCharacter* player = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    // The description still carries 0x5151 as its start key from the spawn before, yet the
    // player-team character ignores it in favour of the fixed key, with 0x77 as the value that
    // goes with it.
    EXPECT_EQ(player->startKey, 0x125a98770fdf00b4u);
    EXPECT_EQ(player->startKeyValue, 0x77u);
    EXPECT_FALSE(player->anchorEntity.IsValid());
    EXPECT_EQ(capture.Lines().size(), 1u);  // the missing anchor is named
    GetGlobalMessageQueue()->Clear();
}

// Both inventory entities exist before the spawn, because it is the spawn that looks for a match.
// The one with id 611 is made first and stays unattached, which shows that the script id decides
// and not the order of creation.
TEST_F(CharacterSpawnTest, AnInventoryEntitySharingTheScriptIdServesTheCharacter) {
    InventoryEntity other;
    other.scriptId = 611;
    InventoryEntity shared;
    shared.scriptId = 612;
    params_.parameters.scriptId = 612;
    SpawnResult result;
    const SpawnedCharacter* character = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(shared.attachedCharacter, character->GetHandle());
    EXPECT_FALSE(other.attachedCharacter.IsValid());
    EXPECT_NE(character->lookAheadValidator, nullptr) << "a character is no door: it gets the validator";
    EXPECT_EQ(CastToEntityTypeC(&shared), nullptr);
}

TEST_F(CharacterSpawnTest, DescriptionFlagsAndOptionsReachTheirBits) {
    struct Case {
        const char* name;
        uint64_t key;  // 0: the description leaves the key out
        TypedValue value;
        // A pointer to member lets one loop read a different flag byte for each row.
        uint8_t Character::*field;
        uint8_t bit;
        bool set;
    };
    const Case cases[] = {
        {"mode bit 5 by default", 0, {}, &Character::modeFlags, 0x20, true},
        {"mode bit 5 off", 0x2cf4ccf3be826be0, TypedValue::MakeBool(false), &Character::modeFlags, 0x20,
         false},
        {"query bit 5", 0x7cee8a6edb0da259, TypedValue::MakeBool(true), &Character::queryFlags, 0x20, true},
        {"update A bit 2", 0x3237fa1ebca87242, TypedValue::MakeBool(true), &Character::updateFlagsA, 0x04,
         true},
        {"update A bit 3", 0x4dd00174c538df14, TypedValue::MakeBool(true), &Character::updateFlagsA, 0x08,
         true},
        {"awareness bit 7", 0x1957527268da9e6, TypedValue::MakeBool(true), &Character::awarenessFlags, 0x80,
         true},
        {"latch bit 1", 0xf73ac5ade121ffd1, TypedValue::MakeBool(true), &Character::latchFlags, 0x02, true},
        {"update C option bit 1", 0x62380cb3eccb435a, TypedValue::MakeInt(5), &Character::updateFlagsC, 0x02,
         true},
        {"update C option bit 4 at 0", 0xe9a508778e83b257, TypedValue::MakeInt(0), &Character::updateFlagsC,
         0x10, false},
        {"query bit 7", 0xb30a3adadb9fa66c, TypedValue::MakeBool(true), &Character::queryFlags, 0x80, true},
        {"update C bits 5 to 7 always", 0, {}, &Character::updateFlagsC, 0xe0, true},
        {"mode bit 4 always", 0, {}, &Character::modeFlags, 0x10, true},
        {"recent mark bit 4 always", 0, {}, &Character::recentMarkFlags, 0x10, true},
        {"the next lifecycle notice by default", 0, {}, &Character::lifecycleNoticeNext, 0x01, true},
        {"the next lifecycle notice off", 0xccc99d590a5ece0, TypedValue::MakeBool(false),
         &Character::lifecycleNoticeNext, 0x01, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Rows with key 0 spawn from the untouched description, so they show the defaults and the
        // bits the spawn sets by itself.
        if (c.key != 0) SetKey(c.key, c.value);
        SpawnResult result;
        const SpawnedCharacter* character = SpawnOne(&result);
        ASSERT_EQ(result.code, 0);
        // The masked byte is compared with the mask, so a row with several bits, such as 0xe0,
        // passes only when all of them are set; a test for non-zero would accept one bit out of
        // three.
        EXPECT_EQ(character->*c.field & c.bit, c.set ? c.bit : 0);
    }
}

// The placement's flag bytes join what the character already has, and a placement that starts
// the character held leaves it blocked from acting; without either the character is as before.
TEST_F(CharacterSpawnTest, APlacementsFlagBytesAndHoldReachTheCharacter) {
    SpawnResult plain;
    const SpawnedCharacter* unheld = SpawnOne(&plain);
    ASSERT_EQ(plain.code, 0);
    EXPECT_EQ(unheld->auxFlags, 0);
    EXPECT_FALSE(unheld->IsActionBlocked());

    // A fresh world, in which the id 501 is free again for the second character.
    TearDown();
    SetUp();
    params_.parameters.auxFlags = 0x20;
    params_.parameters.actionBlocked = 1;
    // Spelled out instead of calling SpawnOne, because auxFlags has to hold a value before
    // SpawnInit runs.
    owned_.push_back(std::make_unique<SpawnedCharacter>());
    SpawnedCharacter* held = owned_.back().get();
    held->auxFlags = 0x10;  // set before the spawn, as a class may
    Entity::CreateAnimationComponent(held);
    Entity::CreateEngineStateRecord(held);
    SceneNode::Create(held);
    SpawnResult result;
    held->SpawnInit(&result, &params_.parameters);
    ASSERT_EQ(result.code, 0);
    // The placement's 0x20 is joined to the 0x10 the character already had. An assignment in place
    // of the join would leave 0x20 and lose the earlier bit.
    EXPECT_EQ(held->auxFlags, 0x30);
    EXPECT_TRUE(held->IsActionBlocked());
    EXPECT_FALSE(held->PassesSessionActionGate()) << "the hold permits no action the session asks for";
}

TEST_F(CharacterSpawnTest, TheSpawnMakesItsSmallRecordsAndBindsThemToTheCharacter) {
    SpawnResult result;
    SpawnedCharacter* character = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    ASSERT_NE(character->lookAheadPoints, nullptr);
    EXPECT_EQ(character->lookAheadPoints->reduced, 0);
    EXPECT_EQ(character->lookAheadPoints->owner, character->GetHandle());
    ASSERT_NE(character->areaRecord, nullptr);
    EXPECT_EQ(character->areaRecord->owner, character->GetHandle());
    // The area record remembers where its entry sits in the target slots. The slot must be 0 or
    // more and equal to what a search by key finds, so the stored index and the table agree; -1
    // stands for no entry.
    ASSERT_GE(character->areaRecord->targetSlot, 0);
    EXPECT_EQ(TargetSlots::Find(character->targetSlots, AreaRecord::kTargetEntryKey),
              character->areaRecord->targetSlot);
    ASSERT_NE(character->ownedBlockC, nullptr);
    EXPECT_EQ(character->ownedBlockC->handle, character->GetHandle());
    ASSERT_NE(character->ownedBlockG, nullptr);
    EXPECT_EQ(character->ownedBlockG->owner, character->GetHandle());
    EXPECT_EQ(character->debugText, nullptr) << "no debug text while debug allocations are off";

    // The description can keep the area record out of the target slots; a reduced character
    // has no slots to hold the entry in.
    params_.parameters.scriptId = 0;
    SetKey(AreaRecord::kKeepsTargetEntryKey, TypedValue::MakeBool(false));
    const SpawnedCharacter* declined = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(declined->areaRecord->targetSlot, -1);
    EXPECT_EQ(TargetSlots::Find(declined->targetSlots, AreaRecord::kTargetEntryKey), -1);
    // The key is put back to true so that the reduced mode alone accounts for the missing entry of
    // the next character.
    SetKey(AreaRecord::kKeepsTargetEntryKey, TypedValue::MakeBool(true));
    SetKey(TuningKeys::kReducedMode, TypedValue::MakeBool(true));
    const SpawnedCharacter* reduced = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(reduced->lookAheadPoints->reduced, 1);
    EXPECT_EQ(reduced->areaRecord->targetSlot, -1);
}

// The switch is on just for the spawn and off again before the character goes. The count still
// returns from 1 to 0, so releasing the text does not depend on the switch being on at that time.
TEST_F(CharacterSpawnTest, DebugTextIsMadeOnlyWhileDebugAllocationsAreOnAndGoesWithTheCharacter) {
    SetDebugAllocationEnabled(true);
    SpawnResult result;
    const SpawnedCharacter* character = SpawnOne(&result);
    SetDebugAllocationEnabled(false);
    ASSERT_EQ(result.code, 0);
    EXPECT_NE(character->debugText, nullptr);
    EXPECT_EQ(DebugAllocationCount(), 1);
    owned_.clear();
    EXPECT_EQ(DebugAllocationCount(), 0);
}

// A character of a type the engine sizes bodies for moves with a body of that size; the body
// goes back to the engine with the character.
TEST_F(CharacterSpawnTest, ACharacterOfASizedTypeTakesAMovementBodyAndGivesItBack) {
    SpawnResult result;
    const SpawnedCharacter* unsized = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(unsized->movementBody, nullptr);

    // Extents are filed for the type between the two spawns. The first character found none and
    // has a null movementBody, so a reader of that field has to allow for null; the second finds
    // an entry under the same type text and gets a body with that height of 1.7.
    MovementBodies::FileExtents(HashName64(SpawnDataFixture::kTypeText), Vec4{0.5f, 1.7f, 0.4f, 0.0f});
    // The live count is taken as a difference from here, so bodies held by others do not matter.
    // Clearing owned_ removes both characters, and the count falls by the one body they had
    // between them.
    const int32_t liveBefore = MovementBodies::Read().live;
    params_.parameters.scriptId = 0x5c7;
    const SpawnedCharacter* character = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    const auto* body = static_cast<const MovementBody*>(character->movementBody);
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->extents.y, 1.7f);
    EXPECT_EQ(body->owner, character->GetHandle());
    EXPECT_EQ(MovementBodies::Read().live, liveBefore + 1);
    owned_.clear();
    EXPECT_EQ(MovementBodies::Read().live, liveBefore);
}

TEST_F(CharacterSpawnTest, ASessionPlacedCharacterTakesItsSlotsIdentity) {
    // Local to the test, and the description keeps just a pointer to it, so it has to stay alive
    // for as long as spawns read params_.parameters.placement.
    const SpawnParameterSet::PlacementRecord placed{SpawnParameterSet::PlacementRecord::kPlacedBySession};
    params_.parameters.scriptId = 0;
    params_.parameters.placement = &placed;
    params_.parameters.sessionSlot = 3;
    SpawnResult result;
    const SpawnedCharacter* untranslated = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(untranslated->scriptId, 0u) << "a slot the session gave nothing keeps the spawner's identity";

    // Slot 3 now has an identity, so the same description that gave id 0 above yields the name
    // 0x11, the second name 0x22 and the id 777. All three words come from the slot.
    ASSERT_TRUE(Session::SetSlotIdentity(3, {0x11, 0x22, 777}));
    const SpawnedCharacter* translated = SpawnOne(&result);
    Session::ClearSlotIdentities();
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(translated->nameHash, 0x11u);
    EXPECT_EQ(translated->secondName, 0x22u);
    EXPECT_EQ(translated->scriptId, 777u);

    // A description the session did not place is not translated, and neither is a chosen id.
    ASSERT_TRUE(Session::SetSlotIdentity(3, {0x11, 0x22, 778}));
    const SpawnParameterSet::PlacementRecord unplaced{0};
    params_.parameters.placement = &unplaced;
    const SpawnedCharacter* notPlaced = SpawnOne(&result);
    // Back to the session-placed record but with an id of its own: 600 stands although slot 3
    // offers 778. Translation thus needs both a session placement and an id of 0. The offer is 778
    // because the translated character still lives with 777.
    params_.parameters.placement = &placed;
    params_.parameters.scriptId = 600;
    const SpawnedCharacter* chosen = SpawnOne(&result);
    Session::ClearSlotIdentities();
    EXPECT_EQ(notPlaced->scriptId, 0u);
    EXPECT_EQ(chosen->scriptId, 600u);
}

TEST_F(CharacterSpawnTest, TheEngineRecordsOfASpawnedCharacterAreSet) {
    SetKey(0xa562e5a62e92db64, TypedValue::MakeBool(true));
    // Spawned through the engine so that the engine state record is the one its own path creates.
    // The entity is not in owned_, so the test destroys it itself.
    WorldEntity* entity = SpawnEntity(&params_);
    ASSERT_NE(entity, nullptr);
    const EngineStateRecord* record = Entity::GetEngineStateRecord(entity);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->startWord, 1);
    EXPECT_EQ(record->option, 1);
    Entity::Destroy(entity);

    // Bit 3 of the entity state flags goes only when the description says so.
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        SetKey(0x52bdb79fd9669420, TypedValue::MakeBool(clear));
        params_.parameters.scriptId = 0;
        auto character = std::make_unique<SpawnedCharacter>();
        Entity::CreateAnimationComponent(character.get());
        // The bit is set by hand before the spawn. The pass with false must find it untouched and
        // the pass with true must find it gone, so the spawn does not clear it as a matter of
        // course.
        character->frameFlags = 0x08;
        SpawnResult result;
        character->SpawnInit(&result, &params_.parameters);
        ASSERT_EQ(result.code, 0);
        EXPECT_EQ(character->frameFlags & 0x08u, clear ? 0u : 0x08u);
    }
}

TEST_F(CharacterSpawnTest, EveryChannelMustResolveAndJoinsTheChannelSet) {
    SetKey(0x8629c52002ad1941, TypedValue::MakeBool(true));
    SpawnResult result;
    const SpawnedCharacter* character = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    ASSERT_NE(character->channelSet, nullptr);
    // The full set has 15 channels, and the entry at position 14 carries index 14, so without a
    // mask position and channel index agree at the end of the set.
    EXPECT_EQ(character->channelSet->count, 15);
    EXPECT_EQ(character->channelSet->entries[14].index, 14);
    EXPECT_EQ(character->channelSet->flags & ChannelSet::kFlagBit1, ChannelSet::kFlagBit1);
    EXPECT_NE(character->attachmentRecord, nullptr);

    // A reduced character drives only the channels of the data's mask, when it has one.
    uint32_t mask = 0x5;
    // Mask 0x5 has bits 0 and 2 set, so two channels join. They are packed together: entry 1 holds
    // channel 2, which means an entry's position must not be taken for its channel index. The name
    // is unregistered right after the spawn, as the mask is a local variable.
    NameRegistry::Register(0x65e14a7c716e65aa, &mask);
    params_.parameters.scriptId = 0;
    SetKey(TuningKeys::kReducedMode, TypedValue::MakeBool(true));
    const SpawnedCharacter* reduced = SpawnOne(&result);
    NameRegistry::Unregister(0x65e14a7c716e65aa);
    ASSERT_EQ(result.code, 0);
    ASSERT_EQ(reduced->channelSet->count, 2);
    EXPECT_EQ(reduced->channelSet->entries[1].index, 2);

    // A rig without the channels refuses the spawn, with the sub-objects made so far kept.
    SetKey(TuningKeys::kReducedMode, TypedValue::MakeBool(false));
    // With no channels on the rig the very first lookup fails, so the set stays at count 0. The
    // inventory exists by then, and a refused character must therefore be able to destroy a partly
    // built set of sub-objects.
    SetRigChannels(nullptr, 0);
    Entity::SetSpawnError(nullptr, "");
    const SpawnedCharacter* refused = SpawnOne(&result);
    // Restored before the checks, since the rig's channels are shared state and later tests need
    // them.
    ResetRigChannels();
    EXPECT_EQ(result.code, Character::kSpawnRefused);
    EXPECT_STREQ(GetLastSpawnErrorText(), "an animation channel of the character does not resolve");
    EXPECT_NE(refused->inventory, nullptr);
    EXPECT_EQ(refused->channelSet->count, 0);
}

TEST_F(CharacterSpawnTest, ACharacterHostileToTheLocalPlayerIsFlaggedAndAnnouncedUnlessQuiet) {
    SetLocalPlayerTeam(2);
    // Hostility is set from team 3 towards team 2: the character's team comes first, the local
    // player's second.
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 2, true);
    EngineListener::Reset();
    SpawnResult result;
    const SpawnedCharacter* hostile = SpawnOne(&result);  // the test type's code gives team 3
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(Entity::GetEngineStateRecord(hostile)->flag, 1);
    EXPECT_TRUE(EngineListener::WasNoted(hostile->engineKey));
    EXPECT_EQ(Entity::GetEngineStateRecord(hostile)->mode, 3);

    // The first character stays alive and noted, so a noted count of 1 after this spawn means the
    // quiet one added nothing. The relation between the teams is unchanged; the key alone makes
    // the difference.
    params_.parameters.scriptId = 0;
    SetKey(0x940e74a976054820, TypedValue::MakeBool(true));
    const SpawnedCharacter* quiet = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(Entity::GetEngineStateRecord(quiet)->flag, 0);
    EXPECT_EQ(EngineListener::NotedCount(), 1);
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 2, false);
    SetLocalPlayerTeam(0);
    EngineListener::Reset();
}

TEST_F(CharacterSpawnTest, TheSpawnRegistersTheCharacterWithThePlayerTheCameraAndTheEngine) {
    SpawnResult result;
    const SpawnedCharacter* player = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    SetPlayerCharacter(const_cast<SpawnedCharacter*>(player));
    // The hook is a plain function pointer, so its lambda cannot capture. A static vector is
    // reachable without capturing, and it is emptied first because it keeps its content if the
    // test runs again in the same process.
    static std::vector<std::pair<const WorldEntity*, uint64_t>> tracked;
    tracked.clear();
    const CameraTrackHook previous = GetCameraTrackHook();
    SetCameraTrackHook([](WorldEntity* c, uint64_t key) { tracked.emplace_back(c, key); });
    // Here the direction is from team 2 towards the character's team 3, the reverse of the test
    // before. It is set after the player character has spawned, so one tracked entry is expected
    // and not two.
    TeamRelations::SetHostile(TeamRelations::GetTable(), 2, 3, true);

    params_.parameters.scriptId = 0x5c7;
    const SpawnedCharacter* character = SpawnOne(&result);
    // The hook, the relation and the player are put back before the first ASSERT, because a
    // failing ASSERT leaves the test at once and would carry them into the next one.
    SetCameraTrackHook(previous);
    TeamRelations::SetHostile(TeamRelations::GetTable(), 2, 3, false);
    SetPlayerCharacter(nullptr);
    ASSERT_EQ(result.code, 0);
    // A precondition of the check that follows: if the entity id and the script id were equal,
    // finding the character in the table would not tell which of the two it was filed under.
    ASSERT_NE(static_cast<uint64_t>(character->id), character->scriptId);
    EXPECT_TRUE(PlayerLookupTable::Contains(player, character->scriptId))
        << "filed by the id its readers ask";
    ASSERT_EQ(tracked.size(), 1u) << "only while team 2 is hostile to the character's team";
    EXPECT_EQ(tracked[0].first, character);
    EXPECT_EQ(tracked[0].second, 0xfe796b2740594625u);
    EXPECT_TRUE(KeyedRegistrations::IsRegistered(0x6cfe7b69b4b2a1df, character));
    EXPECT_EQ(SceneNode::GetFlags(character) & SceneNode::kSeparateBehaviourFlag,
              SceneNode::kSeparateBehaviourFlag)
        << "the type key differs from the behaviour root";
    owned_.clear();
    EXPECT_EQ(KeyedRegistrations::CommittedCount(), 0) << "a destroyed character's registration goes with it";
}

// Three spawns without an anchor id, under three conditions: no default record, a record with a
// living entity, and a record whose entity is gone. Only the second gets an anchor, so the spawn
// has to check the handle and not merely that a record exists.
TEST_F(CharacterSpawnTest, WithoutAnAnchorIdTheDefaultAnchorRecordsLiveEntityIsTheAnchor) {
    SpawnResult result;
    const SpawnedCharacter* anchor = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    params_.parameters.scriptId = 0;
    const SpawnedCharacter* withoutRecord = SpawnOne(&result);
    EXPECT_FALSE(withoutRecord->anchorEntity.IsSet());

    AnchorRecords::SetDefault(anchor->GetHandle());
    const SpawnedCharacter* anchored = SpawnOne(&result);
    EXPECT_EQ(anchored->anchorEntity, anchor->GetHandle());
    // The anchor was the first character spawned, so it is the first element. After this line the
    // pointer `anchor` must not be used any more.
    owned_.erase(owned_.begin());  // the anchor is gone: its record holds a stale handle
    const SpawnedCharacter* orphan = SpawnOne(&result);
    AnchorRecords::Clear();
    EXPECT_FALSE(orphan->anchorEntity.IsSet());
}

// Two type keys bring markers, two for the first and one for the second, and both switch physics
// on; a type outside them gets neither. The character is destroyed at the end of the iteration,
// because SpawnOfType hands it over.
TEST_F(CharacterSpawnTest, MarkerTypesGetTheirDebugMarkersAndActivePhysics) {
    const struct {
        uint64_t typeKey;
        int32_t markers;
    } cases[] = {{0x89085211bf245603, 2}, {0x2090090e610c1300, 1}, {0x1234, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markers);
        SpawnResult result;
        const auto character = SpawnOfType(c.typeKey, &result);
        ASSERT_EQ(result.code, 0);
        EXPECT_EQ(DebugMarkers::CountAt(character.get()), c.markers);
        EXPECT_EQ(character->physicsActive, c.markers > 0 ? 1 : 0);
    }
}

// A character that lived before is spawned again: what its last life left is reset.
TEST_F(CharacterSpawnTest, ASpawnStartsTheLifeFromItsResetState) {
    auto character = std::make_unique<SpawnedCharacter>();
    Entity::CreateAnimationComponent(character.get());
    character->overrideId = 7;
    character->overrideSet.count = 3;
    character->timedModeEnd = 100;
    character->slotStamps[63] = 100;
    character->holdEndStamp = 100;
    character->recordItemValue = 2.0f;
    character->listOverrideKey = 9;
    character->modeFlags = 0x05;
    character->latchFlags = 0x01;
    // 0x4b is 0x40 + 0x08 + 0x02 + 0x01. The checks below want bits 0, 1 and 3 cleared and bit 6
    // kept, so the spawn cannot simply zero the byte.
    character->updateFlagsB = 0x4b;
    character->awarenessFlags = 0x02;
    character->moduleValueTarget = 0.25f;
    SpawnResult result;
    character->SpawnInit(&result, &params_.parameters);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(character->overrideId, 0u);
    EXPECT_EQ(character->overrideSet.count, 0);
    EXPECT_EQ(character->timedModeEnd, kNeverTime);
    EXPECT_EQ(character->slotStamps[63], kNeverTime);
    // Not all stamps are reset to the same value: timedModeEnd and the slot stamps go to
    // kNeverTime, holdEndStamp to kFarFuture, and linkClearStamp and trackedStillStamp to the
    // current frame's time. A shared reset loop would lose that difference.
    EXPECT_EQ(character->holdEndStamp, kFarFuture);
    EXPECT_EQ(character->linkClearStamp, GetFrameTime());
    EXPECT_EQ(character->trackedStillStamp, GetFrameTime());
    EXPECT_EQ(character->recordItemValue, 0.0f);
    EXPECT_EQ(character->listOverrideKey, 0u);
    EXPECT_EQ(character->modeFlags & 0x05, 0);
    EXPECT_EQ(character->latchFlags & 0x01, 0);
    EXPECT_EQ(character->updateFlagsB & 0x0b, 0);
    EXPECT_EQ(character->updateFlagsB & 0x40, 0x40) << "kept at the full update rate";
    EXPECT_EQ(character->awarenessFlags & 0x02, 0);
    EXPECT_EQ(character->moduleValueTarget, 1.0f);
    EXPECT_STREQ(character->GetDisplayName(), "character 0000000000000000");
}

// Codes 4 and 5 give size class 6, codes 7 and 8 give 12, and the two other codes tried, 3 and 9,
// give 4. No loadout is named here; with items the size class can differ, as the loadout test
// shows with 8.
TEST_F(CharacterSpawnTest, TheInventoryIsSizedByTypeCode) {
    const struct {
        int32_t typeCode;
        int32_t sizeClass;
    } cases[] = {{4, 6}, {5, 6}, {7, 12}, {8, 12}, {3, 4}, {9, 4}};
    for (const auto& c : cases) {
        SpawnDataFixture data(c.typeCode);
        params_.parameters.scriptId = 0;
        SpawnResult result;
        const SpawnedCharacter* character = SpawnOne(&result);
        ASSERT_EQ(result.code, 0);
        ASSERT_NE(character->inventory, nullptr);
        EXPECT_EQ(Inventory::GetSizeClass(character->inventory), c.sizeClass) << c.typeCode;
    }
}

// The driver takes the definition value the description names; a description naming none
// takes the driver's value instead.
TEST_F(CharacterSpawnTest, TheSpawnExchangesTheDefinitionValueWithTheAnimationDriver) {
    SetKey(TuningKeys::kDefinitionHolderValue, TypedValue::MakeKey(0x4444));
    SpawnResult result;
    SpawnedCharacter* given = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(given->GetAnimationDriver()->GetValue(), 0x4444u);
    EXPECT_EQ(given->tuningRecord->definitionHolderValue, 0x4444u);

    // A fresh description, so that the definition value of the first half is no longer named and
    // the other direction of the exchange is taken.
    TearDown();
    SetUp();
    auto character = std::make_unique<SpawnedCharacter>();
    Entity::CreateAnimationComponent(character.get());
    // Given to the driver before the spawn. As the description names no value, 0x5555 has to
    // travel from the driver into the tuning record instead of being overwritten.
    character->GetAnimationDriver()->SetValue(0x5555);
    character->SpawnInit(&result, &params_.parameters);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(character->tuningRecord->definitionHolderValue, 0x5555u);
}

// Characters of the effect-carrying kinds keep one slot for each entry the data's record
// counts, for as long as they live; other characters (the plain character type among them), and
// all while the data names no record, keep none.
TEST_F(CharacterSpawnTest, EffectCarryingCharactersKeepTheirEffectSlots) {
    EffectSlotRecord record{3};
    const struct {
        const char* name;
        uint64_t typeKey;
        const EffectSlotRecord* record;
        int32_t slots;  // -1: no list
    } cases[] = {{"carrier kind", EffectSlotList::kCarrierTypes[1], &record, 3},
                 {"another carrier kind", EffectSlotList::kCarrierTypes[2], &record, 3},
                 {"the plain character type", Character::kTypeHash, &record, -1},
                 {"no record", EffectSlotList::kCarrierTypes[1], nullptr, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is a process-wide pointer to a local variable, which is why it is set back to
        // null after the loop, before the local goes.
        SetEffectSlotRecord(c.record);
        SpawnResult result;
        auto character = std::make_unique<SpawnedCharacter>();
        Entity::CreateAnimationComponent(character.get());
        character->typeKey = c.typeKey;
        // The type record has to match the type key set above it, since a SpawnedCharacter has no
        // registered type of its own.
        character->typeRecord = TypeRegistry::RecordOf(TypeRegistry::Find(c.typeKey));
        params_.parameters.scriptId = 0;
        character->SpawnInit(&result, &params_.parameters);
        ASSERT_EQ(result.code, 0);
        if (c.slots < 0) {
            EXPECT_EQ(character->effectSlots, nullptr);
            continue;
        }
        ASSERT_NE(character->effectSlots, nullptr);
        ASSERT_EQ(character->effectSlots->count, c.slots);
        // The last of the three entries is inspected, so a loop that stops one short when giving
        // entries their start values is noticed.
        const EffectSlotEntry& last = character->effectSlots->entries[c.slots - 1];
        EXPECT_EQ(last.effect, nullptr);
        EXPECT_EQ(last.enabled, 1);
        EXPECT_EQ(last.stamp, kNeverTime);
    }
    SetEffectSlotRecord(nullptr);
}

TEST(LookupTierOverrideTest, KeysTheTableListsTakeTheCurrentTiersValue) {
    const uint64_t keys[] = {10, 20, 30};
    const TierOverrideEntry twenty[] = {{1, 2001}, {3, 2003}};
    // The lists run parallel to the keys: key 20 is at position 1, so it uses the two entries of
    // `twenty`. Keys 10 and 30 are in the table but have empty lists.
    const TierOverrideList lists[] = {{nullptr, 0}, {twenty, 2}, {nullptr, 0}};
    TierOverrideTable table{keys, 3, lists};
    TierOverrideTable noLists{keys, 3, nullptr};
    constexpr uint64_t kTableName = 0x382eec43e2069a75;
    TieredRecords::Reset();
    ASSERT_TRUE(TieredRecords::SetCurrentTier(0, 3));
    const struct {
        TierOverrideTable* table;
        uint64_t key;
        uint64_t answer;
    } cases[] = {{&table, 0, 0},   {&table, 20, 2003}, {&table, 10, 10},
                 {&table, 25, 25}, {&noLists, 20, 20}, {nullptr, 20, 20}};
    for (const auto& c : cases) {
        // The name is freed before it is used again, and it stays free for the row without a
        // table.
        NameRegistry::Unregister(kTableName);
        if (c.table != nullptr) NameRegistry::Register(kTableName, c.table);
        // Starts at 99, a value no row expects, so the first row proves that 0 is really written
        // and not left over.
        uint64_t out = 99;
        EXPECT_EQ(*Character::LookupTierOverride(nullptr, &out, c.key), c.answer) << c.key;
    }
    // The list of key 20 has entries for tiers 1 and 3. At tier 2 the answer is 20 itself, so the
    // match is exact and does not fall back to a neighbouring tier.
    ASSERT_TRUE(TieredRecords::SetCurrentTier(0, 2));
    NameRegistry::Register(kTableName, &table);
    uint64_t out = 0;
    EXPECT_EQ(*Character::LookupTierOverride(nullptr, &out, 20), 20u);  // no entry for tier 2
    NameRegistry::Unregister(kTableName);
    TieredRecords::Reset();
}

// Without the component the read returns false and leaves the caller's 5.0 alone, and the write
// returns null, so callers must check before using either. Once the component exists the same
// calls work: 0.25 is written and read back, and the third word of the triple lands in values[2].
TEST(PoseValuesTest, WithoutAnAnimationComponentNothingIsReadOrWritten) {
    CharacterVariantA character;
    float scalar = 5.0f;
    EXPECT_FALSE(GetEntityPoseScalar(&character, &scalar));
    EXPECT_EQ(SetEntityPoseScalarOne(&character), nullptr);
    EXPECT_EQ(scalar, 5.0f);
    Entity::CreateAnimationComponent(&character);
    PoseRecord* pose = SetEntityPoseScalar(&character, 0.25f);
    ASSERT_NE(pose, nullptr);
    SetEntityPoseTriple(&character, 1, 2, 3);
    EXPECT_TRUE(GetEntityPoseScalar(&character, &scalar));
    EXPECT_EQ(scalar, 0.25f);
    EXPECT_EQ(pose->values[2], 3u);
    Entity::ForgetState(&character);
}

// Items, loadouts and cues the type names, filed as the start-up data files them.
class SpawnItemsTest : public CharacterSpawnTest {
public:
    void TearDown() override {
        ItemRecords::Reset();
        CharacterSpawnTest::TearDown();
    }

    // Start-up data goes back through its service and not through delete. A failed load gives a
    // null pointer, for which unique_ptr does not call the deleter, so an empty Data needs no
    // special care.
    struct Release {
        void operator()(StartupData* data) const { StartupDataService::Release(data); }
    };
    using Data = std::unique_ptr<StartupData, Release>;
    // Member names are hashed as the game hashes them: a 0x text is that key itself.
    static uint64_t KeyOfName(const char* text, size_t length) {
        // The name arrives as a pointer and a length, while ParseKeyText takes a terminated text,
        // so the string copy supplies the terminator.
        return WorldBuild::ParseKeyText(std::string(text, length).c_str());
    }
    static Data Parse(const char* text) {
        // One service for all calls. The key hash is set again each time, before the load, because
        // the member names are hashed while the text is parsed.
        static StartupDataService service{};
        StartupDataService::SetKeyHash(&service, &KeyOfName);
        const StartupDataLoadParams params = {nullptr, "items.json", text, std::strlen(text),
                                              8192,    16,           {},   false};
        return Data(StartupDataService::Load(&service, params));
    }
    // Files one record of the kind from a JSON object; the test fails when it is refused.
    static void File(bool (*add)(uint64_t, const PropertyTree*, const char**), const char* key,
                     const char* json) {
        // A failing ASSERT here leaves File and not the test that called it: the test is marked as
        // failed but runs on. The parsed data is released when File returns, so a filed record
        // must not keep pointers into it.
        Data data = Parse(json);
        ASSERT_NE(data, nullptr) << json;
        const char* why = "";
        ASSERT_TRUE(add(HashName64(key), &data->root, &why)) << why;
    }
    // The test type again, now naming what `change` gives it.
    static void RetypeWith(void (*change)(CharacterTypeRecord*)) {
        const auto* type = static_cast<const CharacterTypeRecord*>(
            LookupDataRecord3(HashName64(SpawnDataFixture::kTypeText)));
        ASSERT_NE(type, nullptr);
        // The change works on a copy that is then filed under the same key, so fields that
        // `change` does not touch keep their values. It has to be called before the spawn that
        // should see it.
        CharacterTypeRecord record = *type;
        change(&record);
        CharacterTypeRecords::Add(HashName64(SpawnDataFixture::kTypeText), record);
    }
    // The order matters: the loadout and the item record name definitions, and a record that names
    // one not yet filed is refused. The keys "plain", "wide" and "third" are what records refer
    // to, whereas the item ids such as "plain.item" are what ends up on the items.
    void FileDefaults() {
        File(&ItemRecords::AddDefinitionFromData, "plain", R"({"itemId": "plain.item"})");
        File(&ItemRecords::AddDefinitionFromData, "wide", R"({"itemId": "wide.item", "extended": true})");
        File(&ItemRecords::AddDefinitionFromData, "third", R"({"itemId": "third.item"})");
        File(&ItemRecords::AddLoadoutFromData, "kit", R"({"items": ["plain", "wide", "third"]})");
        File(&ItemRecords::AddItemRecordFromData, "held",
             R"({"value": 2.0, "definition": "plain", "curve": [0.25, 0.5]})");
        File(&ItemRecords::AddCueFromData, "cue", R"({"cueId": "cue.idle"})");
    }
};

TEST_F(SpawnItemsTest, TheTypesItemsLoadoutAndCuesReachTheCharacterAndGoWithIt) {
    FileDefaults();
    RetypeWith([](CharacterTypeRecord* r) {
        r->itemRecordKey = HashName64("held");
        r->loadoutKey = HashName64("kit");
        r->cueRecordKey = HashName64("cue");
        r->cueSetKey = HashName64("cues");
        r->cueValue = 7;
    });
    SpawnResult result;
    SpawnedCharacter* c = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);

    // The loadout's three items, the first selected, in a started inventory sized for items.
    ASSERT_NE(c->inventory, nullptr);
    ASSERT_EQ(Inventory::GetItemCount(c->inventory), 3);
    // Items keep the order of the loadout's list, so the first name in the data becomes item 0 and
    // with it the selected one.
    EXPECT_EQ(Inventory::GetItem(c->inventory, 0)->id, HashName64("plain.item"));
    EXPECT_EQ(Inventory::GetItem(c->inventory, 2)->id, HashName64("third.item"));
    EXPECT_EQ(Inventory::GetItem(c->inventory, 1)->kind, 4);
    EXPECT_EQ(Inventory::GetSelectedItem(c->inventory), Inventory::GetItem(c->inventory, 0));
    EXPECT_TRUE(Inventory::IsStarted(c->inventory));
    EXPECT_EQ(Inventory::GetSizeClass(c->inventory), 8);
    // The type key is not the behaviour root: the items are drawn apart with the character.
    for (int32_t i = 0; i < 3; ++i) {
        const ItemEntity* entity = Item::GetEntity(Inventory::GetItem(c->inventory, i));
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(SceneNode::GetFlags(entity) & SceneNode::kSeparateBehaviourFlag,
                  SceneNode::kSeparateBehaviourFlag);
    }
    // The stance was taken with the first item and again, at once, later in the spawn.
    const EquipmentComponent* equipment = c->GetComponentTable()->GetEquipmentComponent();
    ASSERT_NE(equipment, nullptr);
    EXPECT_EQ(equipment->stateChanges, 2u);
    EXPECT_EQ(equipment->lastImmediate, 1);

    // The item record's definition is plain: the smaller validator, bound to the character.
    ASSERT_NE(c->lookAheadValidator, nullptr);
    EXPECT_EQ(dynamic_cast<ExtendedLookAheadValidator*>(c->lookAheadValidator), nullptr);
    EXPECT_EQ(c->lookAheadValidator->owner, c->GetHandle());
    EXPECT_EQ(c->handleRecord, &c->lookAheadValidator->record) << "the validator is the character's trigger";
    EXPECT_EQ(c->stateWord, 1) << "in the world: not guarded from item actions";
    // The start value is 1.0, as the reset test shows, but here a validator exists and its value
    // is taken over, so the assignment has to come after the validator is made.
    EXPECT_EQ(c->moduleValueTarget, c->lookAheadValidator->GetValue());
    // From the curve [0.25, 0.5] the first number is used; the record's own "value" of 2.0 does
    // not show up here.
    EXPECT_FLOAT_EQ(c->itemValue, 0.25f);

    const auto* cue = static_cast<const CueRecord*>(NamedRef::Get(&c->cueRef));
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->cueId, HashName64("cue.idle"));
    // The cue set is bound by id and group, and the type's cueValue of 7 is carried along. Flags
    // and scale are not named by the type, so they show the binding's defaults.
    ASSERT_NE(c->cueBinding, nullptr);
    EXPECT_EQ(c->cueBinding->cueSet.id, HashName64("cues"));
    EXPECT_EQ(c->cueBinding->cueSet.group, kCueRecordGroup);
    EXPECT_EQ(c->cueBinding->value, 7u);
    EXPECT_EQ(c->cueBinding->flags, CueBinding::kDefaultFlags);
    EXPECT_FLOAT_EQ(c->cueBinding->scale, 1.0f);
    // Everything above goes with the character (the sanitizer build reports a leak otherwise).
}

TEST_F(SpawnItemsTest, TheItemRecordDecidesTheValidatorTheItemValueAndWhetherTheSpawnGoesOn) {
    FileDefaults();
    File(&ItemRecords::AddItemRecordFromData, "wideHeld", R"({"definition": "wide", "curve": [9.0]})");
    File(&ItemRecords::AddItemRecordFromData, "loose", R"({"value": 1.0})");
    // Set below 9.0 and above 0.25, so that one curve is cut to the limit and the other passes
    // unchanged: "wideHeld" gives 3.0 and "held" 0.25. Without a record the item value is the
    // limit itself.
    GetCharacterSpawnSettings().itemLimit = 3.0f;
    struct Case {
        const char* record;  // null: the type names none
        int32_t code;
        bool extended;
        float itemValue;
    };
    const Case cases[] = {
        {nullptr, 0, false, 3.0f},                         // no record: the limit
        {"held", 0, false, 0.25f},                         // the curve's first value
        {"wideHeld", 0, true, 3.0f},                       // clamped to the limit; the extended definition
        {"loose", Character::kSpawnRefused, false, 0.0f},  // a record without a definition
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.record != nullptr ? k.record : "none");
        // RetypeWith takes a plain function pointer, so its lambda cannot capture; a static
        // variable is how the row's key reaches it. Key 0 stands for a type that names no record.
        static uint64_t key;
        key = k.record != nullptr ? HashName64(k.record) : 0;
        RetypeWith([](CharacterTypeRecord* r) { r->itemRecordKey = key; });
        ++params_.parameters.scriptId;
        Entity::SetSpawnError(nullptr, "");
        SpawnResult result;
        SpawnedCharacter* c = SpawnOne(&result);
        EXPECT_EQ(result.code, k.code);
        // A refusal over the item record must leave neither a validator nor a handle to one, so
        // that nothing on the character points at a validator that was not made.
        if (k.code != 0) {
            EXPECT_NE(GetLastSpawnErrorText()[0], '\0');
            EXPECT_EQ(c->lookAheadValidator, nullptr);
            EXPECT_EQ(c->handleRecord, nullptr);
            continue;
        }
        ASSERT_NE(c->lookAheadValidator, nullptr);
        EXPECT_EQ(dynamic_cast<ExtendedLookAheadValidator*>(c->lookAheadValidator) != nullptr, k.extended);
        EXPECT_FLOAT_EQ(c->itemValue, k.itemValue);
    }
}

TEST_F(SpawnItemsTest, TheFirstItemDecidesTheStanceAndAConfigCanKeepTheLoadoutAway) {
    File(&ItemRecords::AddDefinitionFromData, "special", R"({"itemId": "0x6373f07d73160f61"})");
    File(&ItemRecords::AddLoadoutFromData, "kit", R"({"items": ["special"]})");
    RetypeWith([](CharacterTypeRecord* r) { r->loadoutKey = HashName64("kit"); });
    SpawnResult result;
    SpawnedCharacter* c = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(Character::DecideItemStance(c), 0) << "once carried, the character's stance value decides";
    EXPECT_EQ(c->GetComponentTable()->GetEquipmentComponent()->GetStance(), 1);
    // Carried, the loadout is never asked: the body record's stance key goes first.
    const BodyRecord* ownBody = c->bodyRecord;
    BodyRecord body;
    c->bodyRecord = &body;
    for (const auto& [key, stance] :
         {std::pair<uint64_t, int32_t>{0x399a7948bd17585f, 1}, {0xb799c7e5bf257f9, 0}, {0x1234, 0}}) {
        // While the item is carried, the stance follows the body record's key: the first key gives
        // 1, and both the second and the unknown 0x1234 give 0.
        body.stanceKey = key;
        EXPECT_EQ(Character::DecideItemStance(c), stance) << std::hex << key;
    }
    c->bodyRecord = ownBody;

    Data config = Parse(R"({"0xec2f5e28f67d2ff1": true})");
    // The item of the spawn is taken out first. With the inventory empty, a count of 0 after
    // GiveStartingItems means that the config kept the loadout away.
    Inventory::RemoveByName(c->inventory, 0x6373f07d73160f61);
    c->configRecord = &config->root;
    Character::GiveStartingItems(c);
    EXPECT_EQ(Inventory::GetItemCount(c->inventory), 0);
    // The config tree belongs to the local `config`, so the character lets go of it before the
    // data is released.
    c->configRecord = nullptr;
}

// Four ways to be refused: a loadout with an unfiled item, an item record with an unfiled
// definition, a curve holding text in place of a number, and a definition without an item id. The
// count of 0 shows that a refused record is not left filed in part.
TEST_F(SpawnItemsTest, RecordsNamingWhatIsNotFiledAreRefused) {
    const char* why = "";
    Data loadout = Parse(R"({"items": ["missing"]})");
    EXPECT_FALSE(ItemRecords::AddLoadoutFromData(1, &loadout->root, &why));
    Data record = Parse(R"({"definition": "missing"})");
    EXPECT_FALSE(ItemRecords::AddItemRecordFromData(2, &record->root, &why));
    Data curve = Parse(R"({"curve": ["high"]})");
    EXPECT_FALSE(ItemRecords::AddItemRecordFromData(3, &curve->root, &why));
    Data definition = Parse(R"({"extended": true})");
    EXPECT_FALSE(ItemRecords::AddDefinitionFromData(4, &definition->root, &why));
    EXPECT_EQ(ItemRecords::Count(), 0);
}

TEST_F(CharacterSpawnTest, TheReferencePointFollowsTheSourceTheDataRecordOrTheDefault) {
    SpawnResult result;
    params_.parameters.scriptId = 777;
    SpawnedCharacter* source = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);

    params_.parameters.scriptId = 778;
    SetKey(TuningKeys::kReferencePointSource, TypedValue::MakeKey(777));
    SpawnedCharacter* following = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    ASSERT_NE(following->referenceRecord, nullptr);
    EXPECT_EQ(NavReference::TargetObject(&following->referenceRecord->reference), source);
    EXPECT_EQ(following->navFlags & 0x04, 0);

    // Static, because the registry is given its address. The entry is taken out again straight
    // after the spawn that needs it.
    static const ServiceRecord service{42, nullptr};
    ServiceRecords::Register(0x5151, &service);
    params_.parameters.scriptId = 779;
    // The source key from the spawn before is still in the description. Setting it to 0 takes it
    // out of the choice, so the data record is used.
    SetKey(TuningKeys::kReferencePointSource, TypedValue::MakeKey(0));
    SetKey(TuningKeys::kReferencePointRecord, TypedValue::MakeKey(0x5151));
    SetKey(TuningKeys::kReferencePointValue, TypedValue::MakeFloat(2.5f));
    SpawnedCharacter* keyed = SpawnOne(&result);
    ServiceRecords::Unregister(0x5151);
    ASSERT_EQ(result.code, 0);
    const NavReference& reference = keyed->referenceRecord->reference;
    EXPECT_EQ(reference.reference.header, NavReferenceKind::Record);
    // The target 42 comes from the service record, while the 2.5 comes from the description, so
    // the reference joins two sources.
    EXPECT_EQ(reference.target, 42u);
    EXPECT_FLOAT_EQ(reference.reference.value, 2.5f);

    // A locked reference is left as it is; the same object twice changes nothing either.
    following->navigationFlags |= Character::kReferencePointLocked;
    WorldEntityManager::SetCharacterReferencePoint(manager_, following, keyed);
    EXPECT_EQ(NavReference::TargetObject(&following->referenceRecord->reference), source);
    // The complement is computed as an int, hence the cast back to the byte's type. Once the lock
    // is cleared, the very call that was ignored above takes effect, which shows that the lock
    // alone had stopped it.
    following->navigationFlags &= static_cast<uint8_t>(~Character::kReferencePointLocked);
    WorldEntityManager::SetCharacterReferencePoint(manager_, following, keyed);
    EXPECT_EQ(NavReference::TargetObject(&following->referenceRecord->reference), keyed);
}

TEST_F(CharacterSpawnTest, ANetworkedSpawnRunsModule61AndStartsFromItsSessionPlayer) {
    SessionPlayer first;
    SessionPlayer second;
    SessionPlayer fallback;
    SessionPlayerTable* table = GetSessionPlayerTable();
    SessionPlayerTable::Clear(table);
    SessionPlayerTable::Add(table, &first);
    SessionPlayerTable::Add(table, &second);
    // A character the session did not place starts from the session's default record, which
    // is none of its players.
    Session::SetDefaultPlayer(&fallback);
    const SpawnParameterSet::PlacementRecord placed{SpawnParameterSet::PlacementRecord::kPlacedBySession};
    struct Case {
        uint8_t networked;
        uint8_t override;
        bool placed;
        const void* record;
    };
    // In row order: without a network session the record is null; networked but not placed gives
    // the default player; networked and placed in slot 1 gives the second player; the same with
    // the override flag gives null again.
    const Case cases[] = {
        {0, 0, true, nullptr}, {1, 0, false, &fallback}, {1, 0, true, &second}, {1, 1, true, nullptr}};
    for (const Case& k : cases) {
        // The flags are bytes and would be streamed as characters, so they are converted to int
        // for a readable trace.
        SCOPED_TRACE(testing::Message() << int(k.networked) << int(k.override) << k.placed);
        NetworkSessionFlag = k.networked;
        SessionStartOverrideFlag = k.override;
        params_.parameters.placement = k.placed ? &placed : nullptr;
        params_.parameters.sessionSlot = 1;
        ++params_.parameters.scriptId;
        SpawnResult result;
        SpawnedCharacter* c = SpawnOne(&result);
        // Both flags are global, so they are cleared before the ASSERT below can leave the test.
        NetworkSessionFlag = 0;
        SessionStartOverrideFlag = 0;
        ASSERT_EQ(result.code, 0);
        // Comparing with a one-element vector also covers the null rows: the call is made once
        // there too, with a null record. Bit 2 of lifeFlags follows the network flag alone, so the
        // overridden row still has it.
        EXPECT_EQ(c->sessionRecords, std::vector<const void*>{k.record});
        EXPECT_EQ((c->lifeFlags & 0x04) != 0, k.networked != 0);
        EXPECT_EQ(c->lifeFlags & 0x01, 0);
    }
    // Slot 0 of a placed character is the session's first record.
    NetworkSessionFlag = 1;
    params_.parameters.placement = &placed;
    params_.parameters.sessionSlot = 0;
    ++params_.parameters.scriptId;
    SpawnResult result;
    SpawnedCharacter* c = SpawnOne(&result);
    NetworkSessionFlag = 0;
    EXPECT_EQ(c->sessionRecords, std::vector<const void*>{&first});
    // The players are local variables, so the session and the table must drop their pointers
    // before the test ends.
    Session::SetDefaultPlayer(nullptr);
    SessionPlayerTable::Clear(table);
}

TEST_F(CharacterSpawnTest, TheScalarSourceAndTheSlot19ByteTakeTheirStartValues) {
    ScalarSource source;
    HandednessObject mirrored;
    mirrored.mirrored = 1;
    SetKey(TuningKeys::kStartLevelOverride, TypedValue::MakeInt(12));
    SetKey(0xe0a58303a5847ea3, TypedValue::MakeInt(9));
    // Built by hand because the scalar source and the handedness object must be in place before
    // SpawnInit. owned_ takes the character on the next line, ahead of anything that could leave
    // the test early.
    auto* c = new SpawnedCharacter;
    owned_.emplace_back(c);
    c->scalarSource = &source;
    c->handedness = &mirrored;
    Entity::CreateAnimationComponent(c);
    SpawnResult result;
    c->SpawnInit(&result, &params_.parameters);
    ASSERT_EQ(result.code, 0) << GetLastSpawnErrorText();
    EXPECT_EQ(source.ready, 1);
    // The override of 12 sets the start level and the current level alike, so the source starts
    // with no difference between them.
    EXPECT_EQ(source.start.startLevel, 12);
    EXPECT_EQ(source.start.currentLevel, 12);
    EXPECT_EQ(source.start.word, 0x100);
    EXPECT_EQ(c->scalarReadyNotices, 1);
    EXPECT_TRUE(Character::QueryComponent19Flag(c));
    EXPECT_EQ(c->parameterByte, 9);

    // Without a mirrored handedness object the byte stays where it was.
    mirrored.mirrored = 0;
    params_.parameters.scriptId = 502;
    // This character comes from SpawnOne with its handedness pointer left null, so
    // OnComponentsRegistered returns early. The description still asks for 9, but the byte stays
    // at 255.
    SpawnedCharacter* plain = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(plain->parameterByte, 255);
    // The source is a local variable and the character outlives it until TearDown, so the pointer
    // has to be dropped here.
    c->scalarSource = nullptr;
}

// A respawn that names the target the behaviour already holds leaves it alone; another value
// is taken over, which clears the taken mark. Each respawn is a fresh character handed the
// behaviour record the last one held, so every block a spawn makes goes with its character.
TEST_F(CharacterSpawnTest, ARespawnTakesTheBehaviourTargetOnlyWhenItChanged) {
    constexpr uint32_t kTakenMark = 1u << 16;
    BehaviourStateRecord* held = nullptr;
    // Passes the behaviour record from one character to the next. On the first call `held` is null
    // and the spawn makes a record. It is taken back and the field nulled before the character is
    // destroyed, so that it does not go with that character. Since the character ends with the
    // lambda, the id 501 is free for the next call.
    const auto respawn = [&] {
        auto character = std::make_unique<SpawnedCharacter>();
        Entity::CreateAnimationComponent(character.get());
        character->behaviourState = held;
        SpawnResult result;
        character->SpawnInit(&result, &params_.parameters);
        EXPECT_EQ(result.code, 0);
        held = character->behaviourState;
        character->behaviourState = nullptr;
    };
    SetKey(TuningKeys::kBehaviourTargetValue, TypedValue::MakeKey(42));
    respawn();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->spawnTargetValue, 42u);

    // Set by hand, as the trace of whether a spawn took the target over: it survives the respawn
    // with 42 and is gone after the one with 43.
    held->flags |= kTakenMark;
    respawn();
    EXPECT_NE(held->flags & kTakenMark, 0u) << "the same target";

    SetKey(TuningKeys::kBehaviourTargetValue, TypedValue::MakeKey(43));
    respawn();
    EXPECT_EQ(held->spawnTargetValue, 43u);
    EXPECT_EQ(held->flags & kTakenMark, 0u) << "another value";
    // Between and after the respawns the test is the record's owner, so it releases the record
    // itself.
    BehaviourStateRecord::Release(held);
}

// Without a script id of its own the description's identity queries answer, each given the
// entity's current value; with one, the description's three words stand.
TEST_F(CharacterSpawnTest, WithoutAScriptIdTheIdentityQueriesAnswer) {
    // With id 0 these two names do not reach the character: the queries answer 0, in place of 0x44
    // and 0x55. The second spawn differs in the script id alone, and there the same two words are
    // taken as they stand.
    params_.parameters.name = 0x44;
    params_.parameters.secondName = 0x55;
    params_.parameters.scriptId = 0;
    SpawnResult result;
    const SpawnedCharacter* queried = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(queried->nameHash, 0u);
    EXPECT_EQ(queried->secondName, 0u);
    params_.parameters.scriptId = 9;
    const SpawnedCharacter* chosen = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(chosen->nameHash, 0x44u);
    EXPECT_EQ(chosen->secondName, 0x55u);
    EXPECT_EQ(chosen->scriptId, 9u);
}

TEST_F(CharacterSpawnTest, ASpawnedCharacterStartsOnItsDefaultControllerInBothBanks) {
    SpawnResult result;
    const SpawnedCharacter* character = SpawnOne(&result);
    ASSERT_EQ(result.code, 0);
    ASSERT_NE(character->controllerSlots, nullptr);
    // The getters write through the pointer and also return it, so the answer is read through the
    // result. Separate variables keep the two banks apart, and a bank left unset could not pass on
    // the other's value.
    uint64_t a = 0;
    uint64_t b = 0;
    EXPECT_EQ(*ControllerSlots::GetCurrentType(character->controllerSlots, &a), 0x8871e1d46b886b68u);
    EXPECT_EQ(*ControllerSlots::GetCurrentTypeB(character->controllerSlots, &b), 0x8871e1d46b886b68u);
}

}  // namespace
