/*
 * Checks how a character's component picks a list of animation clips for a target point and plays
 * it step by step. The owner's type key leads through a registered key table to a set of entries;
 * the choice filters them by direction, distance, masks, clearance and surface, then draws one at
 * random. Starting plays the first clip of the chosen entry, and each update call advances time by
 * one frame step, fires timed events and moves on to later clips. The fixture shares registries,
 * clips, surface and frame step with the rest of the process, so it files them before each test
 * and resets them afterwards. Tests that hand the component or other objects to a component table
 * must also follow that table's ownership.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/item_records.h"
#include "character/class/tests/item_definition_text.h"
#include "components/character_component4.h"
#include "components/character_component7.h"
#include "engine/animation/animation.h"
#include "engine/animation/animation_update.h"
#include "engine/animation/node_callbacks.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/data/data_loader.h"
#include "engine/interaction/action_report.h"
#include "engine/motion/motion_mode.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/surface_queries.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"
#include "knowledge/entries/actor_knowledge.h"
#include "options/frame_state.h"
#include "options/volume_set.h"
#include "world/world_entity_manager.h"

namespace {

using C4 = CharacterComponent4;

// Looking up the owner's entries takes two hops: this key finds the key table, and a key in that
// table finds the set. Both must be registered before a choice can succeed.
constexpr uint64_t kTypeKey = 0x70e4;
constexpr uint64_t kSetKey = 0x5e7;

// An owner whose override priority a test sets.
class SequenceCharacter : public Character {
public:
    int32_t GetOverridePriority() const override { return priority; }
    // Left at this value the owner passes every priority mask the other tests use; the priority
    // test changes it and puts it back.
    int32_t priority = kNoOverridePriority;
};

// Holds one owner at the origin, its component and three one-second clips. The registry is given
// the addresses of the table and set members, so a test can change their contents without
// registering them again.
class SequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The frame step is global, so the old value is kept for the teardown to restore.
        savedStep = GetFrameDeltaTime();
        // With this step, N updates play N tenths of a second; the time limits and event times in
        // the tests are chosen against that.
        SetFrameDeltaTime(0.1f);
        character.clock = &clock;
        character.typeKey = kTypeKey;
        Entity::SetAnimationComponent(&character, &animation);
        // The clips get keys 0xc0, 0xc1 and 0xc2. Filing passes their addresses, and the array
        // lives as long as the fixture.
        for (int32_t i = 0; i < 3; ++i) {
            clips[i].key = 0xc0 + static_cast<uint64_t>(i);
            clips[i].duration = 1.0f;
            AnimClips::File(&clips[i]);
        }
        // One set key, so index 0 is the set used unless a test swaps in a longer table.
        keyTable = {1, &setKey};
        NameRegistry::Register(kTypeKey, &keyTable);
        NameRegistry::Register(kSetKey, &set);
        component = C4::Create(&character);
        animation.graph.blocked = 1;  // each clip plays while the graph holds it
        // The owner stands on open surface with its agent bound, so its clips' sweeps pass.
        character.navAgent.index = 0;
        // The surface spans 20 units each way, which covers the owner and every target point of
        // the tests that keep it. The surface test replaces it with narrower ones.
        NavMesh::AddArea({-20, -1, -20, 1}, {20, 1, 20, 1});
    }
    void TearDown() override {
        // The mesh, name registry and clip files are process-wide, and the latter two were handed
        // addresses of fixture members, so all are emptied before those members go.
        NavMesh::Reset();
        // A test that gave the component to a table sets this pointer to null first, and deleting
        // null does nothing; otherwise the component would be deleted twice.
        delete component;
        NameRegistry::Reset();
        AnimClips::Reset();
        Entity::ForgetActionRecords(&character);
        Entity::ForgetState(&character);
        SetFrameDeltaTime(savedStep);
    }
    // Replaces the whole list. The set points into the vector's storage, so later edits to an
    // element take effect at the next choice, but growing the vector would leave the set pointing
    // at freed memory.
    void UseEntries(std::vector<MoveSequenceEntry> list) {
        entries = std::move(list);
        set = {static_cast<int32_t>(entries.size()), entries.data()};
    }
    // The indices of the entries a choice towards the point can pick.
    std::vector<int32_t> Choosable(const Vec4& point, uint16_t flags) {
        // The choice is random among equal candidates, so one call shows one of them. Running
        // seeds 1 to 39 gathers every index that turns up, and fixed seeds make the result the
        // same on each run. The component is left with the point, flags and choice of the last
        // seed.
        std::vector<int32_t> found;
        for (uint32_t seed = 1; seed < 40; ++seed) {
            SeedRandom(seed);
            component->targetPoint = point;
            component->requestFlags = flags;
            // Cleared so that the index taken below cannot come from an earlier seed.
            component->chosenEntry = nullptr;
            // A failed choice adds nothing, so an empty result means that no seed found a
            // candidate.
            if (!C4::ChooseSequence(component)) continue;
            // The chosen entry points into the vector, so the difference of the two pointers is
            // its index. This holds only while the set is the one filled by UseEntries.
            const int32_t index = static_cast<int32_t>(component->chosenEntry - entries.data());
            if (std::find(found.begin(), found.end(), index) == found.end()) found.push_back(index);
        }
        // Seeds find the indices in arbitrary order; sorting lets tests compare with an ascending
        // list.
        std::sort(found.begin(), found.end());
        return found;
    }

    float savedStep = 0.0f;
    EntityClock clock{};
    SequenceCharacter character;
    AnimationComponent animation{};
    AnimClip clips[3];
    // The key table stores this member's address, so it has to stay in place while the table is
    // registered.
    uint64_t setKey = kSetKey;
    MoveSequenceKeyTable keyTable;
    // Takes the address of the first clip's key, whose value is filled in later by the setup. The
    // clips must therefore be declared before this list.
    MoveSequenceClipList one{1, &clips[0].key};
    const uint64_t twoKeys[2] = {0xc0, 0xc1};
    MoveSequenceClipList two{2, twoKeys};
    // Owns the memory that both the set and the component's chosen entry point into.
    std::vector<MoveSequenceEntry> entries;
    MoveSequenceSet set;
    // Owned by the fixture until a test places it in a component table.
    C4* component = nullptr;
};

TEST_F(SequenceTest, ANewComponentIsNotEngaged) {
    // Minus one marks a component that has not started a step. Once running, the index counts
    // steps started: 1 after the first clip, 2 after the second.
    EXPECT_EQ(component->stepIndex, -1);
    EXPECT_EQ(component->chosenEntry, nullptr);
    EXPECT_FALSE(C4::IsEngaged(component));
    EXPECT_EQ(C4::ActiveEntry(component), nullptr);
    EXPECT_EQ(component->startStamp, kNeverTime);
}

TEST_F(SequenceTest, TheDirectionDistanceAndMaskFiltersChooseTheEntries) {
    // A distance of -1 sets no limit, as the entries that pass at 1, 2 and 3 units show.
    auto entry = [&](uint8_t direction, float minDistance = -1.0f, float maxDistance = -1.0f) {
        MoveSequenceEntry e;
        e.clips = &one;
        e.directionFlags = direction;
        e.minDistance = minDistance;
        e.maxDistance = maxDistance;
        return e;
    };
    // Ahead, behind, one side, any direction, in place, at least 2 away.
    UseEntries({entry(1), entry(2), entry(4), entry(0x10), entry(0x20), entry(0x10, 2.0f)});
    struct Case {
        const char* what;
        Vec4 point;
        uint16_t flags;
        std::vector<int32_t> expected;
    };
    // The owner stands at the origin facing +z. For {0, 0, -3} the distance is 3 and the class is
    // 2 (behind), so index 1 matches by its class, 3 by the any-direction bit, and 5 by that bit
    // with 3 above its minimum of 2. At exactly 2 index 5 passes too, so the minimum is inclusive.
    // With the class 32 flag the point still lies ahead, yet index 0 drops out: the flag takes the
    // place of the measured direction.
    const std::vector<Case> cases = {
        {"ahead, near", {0, 0, 1, 1}, 0, {0, 3}},
        {"ahead, at 2", {0, 0, 2, 1}, 0, {0, 3, 5}},
        {"behind", {0, 0, -3, 1}, 0, {1, 3, 5}},
        {"a side", {3, 0, 0, 1}, 0, {2, 3, 5}},
        {"class 32", {0, 0, 3, 1}, C4::kClass32, {3, 4, 5}},
        // Behind with the fallback: sides and in place too, never the class ahead.
        {"behind, fallback", {0, 0, -3, 1}, C4::kRearFallback, {1, 2, 3, 4, 5}},
    };
    for (const Case& test : cases) EXPECT_EQ(Choosable(test.point, test.flags), test.expected) << test.what;
}

TEST_F(SequenceTest, TheMasksAndStanceMustMatchTheOwner) {
    MoveSequenceEntry ahead;
    ahead.clips = &one;
    MoveSequenceEntry moving = ahead;
    moving.motionMask = 2;  // motion mode 1 only
    MoveSequenceEntry stanced = ahead;
    // The owner keeps its default stance throughout, so this entry stays out of every result, even
    // when motion is not tested.
    stanced.stance = 1;
    MoveSequenceEntry variant1 = ahead;
    variant1.variantMask = 1;
    UseEntries({ahead, moving, stanced, variant1});
    EXPECT_EQ(Choosable({0, 0, 2, 1}, 0), (std::vector<int32_t>{0}));
    // This flag lifts the motion test alone: the entry for mode 1 joins while the owner is in mode
    // 0, but stance and variant still apply.
    EXPECT_EQ(Choosable({0, 0, 2, 1}, C4::kAnyMotion), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Choosable({0, 0, 2, 1}, C4::kVariant1), (std::vector<int32_t>{3}));  // the others are variant 2
    // In mode 1 both entries pass, which shows that the default motion mask admits modes 0 and 1
    // alike.
    Entity::SetMotionMode(&character, 1, -1.0f);
    EXPECT_EQ(Choosable({0, 0, 2, 1}, 0), (std::vector<int32_t>{0, 1}));
}

TEST_F(SequenceTest, TheOwnersMotionModePriorityAndRequestValueEachSelectTheirClassOfEntries) {
    // One entry for each value of one field, the others as the defaults.
    const auto oneEntryEach = [&](auto setField, auto... values) {
        std::vector<MoveSequenceEntry> list;
        for (const uint32_t value : {static_cast<uint32_t>(values)...}) {
            MoveSequenceEntry e;
            e.clips = &one;
            setField(e, value);
            list.push_back(e);
        }
        UseEntries(list);
    };
    oneEntryEach([](MoveSequenceEntry& e, uint32_t v) { e.motionMask = static_cast<uint16_t>(v); }, 1, 2, 4,
                 8, 32, 64);
    // Mode n needs bit n of the mask: mode 3 matches the value 8, which stands at index 3. Each
    // mode must pick its own entry and no other.
    for (int32_t mode = 0; mode < 6; ++mode) {
        Entity::SetMotionMode(&character, mode, -1.0f);
        EXPECT_EQ(Choosable({0, 0, 2, 1}, 0), (std::vector<int32_t>{mode})) << "motion mode " << mode;
    }
    // Each block puts its field back before the next one, since a leftover value would filter the
    // next list as well.
    Entity::SetMotionMode(&character, 0, -1.0f);

    oneEntryEach([](MoveSequenceEntry& e, uint32_t v) { e.priorityMask = static_cast<uint8_t>(v); }, 1, 2, 4);
    // The priority is translated to a mask bit, not shifted. Priority 0 needs bit 2 (index 1), 1
    // and 2 share bit 4 (index 2), and 3 needs bit 1 (index 0). The values 4 and -1 have no bit of
    // their own and leave all three entries in.
    const struct {
        int32_t priority;
        std::vector<int32_t> expected;
    } priorities[] = {{0, {1}}, {1, {2}}, {2, {2}}, {3, {0}}, {4, {0, 1, 2}}, {-1, {0, 1, 2}}};
    for (const auto& k : priorities) {
        character.priority = k.priority;
        EXPECT_EQ(Choosable({0, 0, 2, 1}, 0), k.expected) << "priority " << k.priority;
        EXPECT_EQ(Choosable({0, 0, 2, 1}, C4::kAnyPriority), (std::vector<int32_t>{0, 1, 2}));
    }
    character.priority = SequenceCharacter::kNoOverridePriority;

    // Mode flag 0 needs bit 1 of the mask and flag 1 needs bit 2, so exactly one of the two
    // entries passes at a time.
    oneEntryEach([](MoveSequenceEntry& e, uint32_t v) { e.modeMask = static_cast<uint8_t>(v); }, 1, 2);
    EXPECT_EQ(Choosable({0, 0, 2, 1}, 0), (std::vector<int32_t>{0}));
    character.modeFlag = 1;
    EXPECT_EQ(Choosable({0, 0, 2, 1}, 0), (std::vector<int32_t>{1}));
    character.modeFlag = 0;

    // Bit 12 of the value must agree; the rest must lie within the mask unless bit 19 allows any.
    oneEntryEach([](MoveSequenceEntry& e, uint32_t v) { e.valueMask = v; }, 0x0, 0x1000, 0x3, 0x80000);
    // For value 1, mask 0x1000 fails on bit 12, mask 0 does not contain the 1, mask 3 does, and
    // 0x80000 admits it, which gives {2, 3}. Value 0x1000 leaves only index 1, as the other masks
    // lack bit 12. Bit 19 set in the value itself does not rule out masks without it.
    const struct {
        int32_t value;
        std::vector<int32_t> expected;
    } values[] = {{0, {0, 2, 3}}, {1, {2, 3}}, {0x1000, {1}}, {0x80000, {0, 2, 3}}};
    for (const auto& k : values) {
        component->requestValue = k.value;
        EXPECT_EQ(Choosable({0, 0, 2, 1}, 0), k.expected) << "value " << k.value;
    }
    component->requestValue = 0;
}

TEST_F(SequenceTest, ClipsThatOtherEngagedCharactersPlayAreAvoidedUnlessEveryCandidateIs) {
    FrameState clockState;
    FrameState* frame = FrameState::Construct(&clockState);
    frame->frameStepSeconds = 1.0f / 30.0f;
    ServiceLocator::Register(kFrameStateServiceId, frame, sizeof(FrameState));
    // The manager is constructed in raw memory aligned to 128 bytes. It therefore has to be
    // released, destroyed and freed by hand at the end, with the same alignment passed to the
    // delete.
    void* memory = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
    WorldEntityManager* manager = WorldEntityManager::Construct(memory);
    WorldEntityManager::Init(manager);
    ServiceLocator::Register(kWorldEntityManagerServiceId, manager, sizeof(WorldEntityManager));

    MoveSequenceEntry first;
    first.clips = &one;  // clip 0xc0
    const uint64_t secondKey = 0xc1;
    const MoveSequenceClipList secondList{1, &secondKey};
    MoveSequenceEntry second;
    second.clips = &secondList;
    UseEntries({first, second});
    // The table makes the component reachable from its character and takes over its ownership,
    // which the cleanup has to undo.
    character.componentTable = CharacterComponentTable::Create();
    ComponentTable::Set(character.componentTable, 4, component);
    WorldEntityManager::EnterEntity(manager, &character);
    // Two others: one engaged in clip 0xc0, one idle whose last candidate was 0xc1.
    Character others[2];
    const uint64_t playing[2] = {0xc0, 0xc1};
    for (int32_t i = 0; i < 2; ++i) {
        others[i].componentTable = CharacterComponentTable::Create();
        C4* theirs = C4::Create(&others[i]);
        ComponentTable::Set(others[i].componentTable, 4, theirs);
        // The clip recorded here is what the owner's choice compares with its own candidates.
        theirs->candidateClip = playing[i];
        // Setting the player's state and action by hand makes this character count as engaged
        // without starting a sequence. The other one has a clip recorded but is idle, so its clip
        // must not be avoided.
        if (i == 0) {
            theirs->player.state = AnimActionPlayer::kPlaying;
            theirs->player.action = 1;
        }
        WorldEntityManager::EnterEntity(manager, &others[i]);
    }
    // Entering and removing characters are both followed by an update before the test relies on
    // the result.
    WorldEntityManager::Update(manager);
    // Entry 0 is dropped because an engaged character holds its clip; entry 1 stays although the
    // idle character names 0xc1.
    EXPECT_EQ(Choosable({0, 0, 2, 1}, 0), (std::vector<int32_t>{1})) << "0xc0 is in use";
    // Both clips in use: the choice falls back to every candidate.
    C4* second4 = C4::Of(&others[1]);
    second4->player.state = AnimActionPlayer::kPlaying;
    second4->player.action = 1;
    EXPECT_EQ(Choosable({0, 0, 2, 1}, 0), (std::vector<int32_t>{0, 1}));

    // Each character leaves the manager before its table is deleted, so the manager does not hold
    // a character whose components are gone. Deleting the table also deletes the component inside
    // it.
    for (Character& other : others) {
        WorldEntityManager::RemoveEntity(manager, &other);
        delete other.componentTable;
        other.componentTable = nullptr;
        Entity::ForgetState(&other);
    }
    WorldEntityManager::RemoveEntity(manager, &character);
    WorldEntityManager::Update(manager);
    ComponentTable::Set(character.componentTable, 4, nullptr);  // the table deletes it
    // Keeps the fixture's teardown from deleting the component a second time.
    component = nullptr;
    delete character.componentTable;
    character.componentTable = nullptr;
    // The service entry is cleared before the manager is destroyed, so a lookup cannot return a
    // dead object.
    ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
    WorldEntityManager::Release(manager);
    manager->~WorldEntityManager();
    ::operator delete (memory, std::align_val_t{128});
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
}

int32_t g_stepMessages = 0;
// The listener is a plain function, so the count lives in a global that the test sets to zero
// before use.
void CountStepMessage(void*, NamedMessage*) {
    ++g_stepMessages;
}

TEST_F(SequenceTest, EachStepAnnouncesAndReportsItselfAndCarriesItsEventArguments) {
    constexpr uint64_t kStepMessage = 0x949be7b7822d4798;
    // The registration outlasts the test unless it is removed, so the same key, function and
    // context are passed to the unregister call at the end.
    RegisterNamedMessageListener(kStepMessage, &CountStepMessage, nullptr);
    g_stepMessages = 0;
    MoveSequenceEntry entry;
    entry.clips = &one;
    entry.timeLimit = 0.2f;
    entry.eventAArg = 1;
    UseEntries({entry});
    const uint32_t records = Entity::GetActionRecordCount(&character);
    ASSERT_TRUE(C4::Start(component, {0, 0, 2, 1}, 0, MoveSequenceRequest{}));
    // Starting plays the first step at once, so its message and its action record exist before any
    // update has run.
    EXPECT_EQ(g_stepMessages, 1);
    EXPECT_EQ(Entity::GetActionRecordCount(&character), records + 1);
    // The mask 0x30 covers the bits of both events' arguments. Only the one for event A was set in
    // the entry, so 0x10 alone must appear.
    EXPECT_EQ(component->stateFlags & 0x30, 0x10) << "event A's argument, not B's";
    // Being engaged is not enough for this query: bit 0x40 of the state flags makes it false while
    // the sequence keeps running.
    EXPECT_TRUE(C4::EngagedFree(component));
    component->stateFlags |= 0x40;
    EXPECT_FALSE(C4::EngagedFree(component)) << "the entry flag holds it";
    component->stateFlags &= static_cast<uint8_t>(~0x40);
    // The one clip ends; no further step is tried once the list is done.
    for (int32_t frame = 0; frame < 5; ++frame) C4::Update(component);
    // Five updates cover 0.5 s, well past the 0.2 s limit. Reaching the end of the list is not a
    // failure, so neither the failure count nor the message count grows.
    EXPECT_EQ(component->failedSteps, 0u);
    EXPECT_EQ(g_stepMessages, 1);
    // A marker that differs from the expected 4, so the check below can pass only if the stop
    // writes the field.
    component->reportedKind = 9;
    C4::Stop(component);
    EXPECT_EQ(component->reportedKind, 4);
    UnregisterNamedMessageListener(kStepMessage, &CountStepMessage, nullptr);
}

// Compares an entry whose clip movement is tested with one that skips that test, and separates
// this sweep from the check of the straight path to the target.
TEST_F(SequenceTest, AVolumeOnTheWayRulesOutTheEntriesThatMustKeepClearOfIt) {
    MoveSequenceEntry checked;
    checked.clips = &one;
    checked.clearanceByte = 0;  // its clips' sweep is tested
    MoveSequenceEntry trusted = checked;
    trusted.clearanceByte = 1;
    const uint64_t missingKey = 0xdead;
    const MoveSequenceClipList missing{1, &missingKey};
    MoveSequenceEntry unresolved = trusted;
    unresolved.clips = &missing;
    UseEntries({checked, trusted, unresolved});
    VolumeSet* volumes = VolumeSet::Global();
    // The volume set is global. Putting the old count back drops the volumes added here.
    const int32_t saved = volumes->count;
    ASSERT_TRUE(VolumeSet::Add(volumes, VolumeSphere{Vec4{0, 0, 0, 1}, 0.2f}));  // where the owner stands
    EXPECT_EQ(Choosable({0, 0, 3, 1}, 0), (std::vector<int32_t>{1}))
        << "a clip that does not resolve is no candidate";
    // Skipping the clearance test brings back index 0, but not the entry whose clip key was not
    // filed.
    EXPECT_EQ(Choosable({0, 0, 3, 1}, C4::kSkipClearance), (std::vector<int32_t>{0, 1}));
    volumes->count = saved;
    EXPECT_EQ(Choosable({0, 0, 3, 1}, 0), (std::vector<int32_t>{0, 1}));

    // The free path to the target: a volume 1.5 along it blocks unless the travel before it is
    // long enough; entries that keep their own clearance are not asked.
    ASSERT_TRUE(VolumeSet::Add(volumes, VolumeSphere{Vec4{0, 0, 1.5f, 1}, 0.2f}));
    // Both flags are given so that the clips' own sweep cannot rule an entry out and the path
    // check alone decides.
    const uint16_t freePath = C4::kFreePath | C4::kSkipClearance;
    // The volume's near edge lies at 1.5 - 0.2 = 1.3. A required travel of 1.0 ends before it, so
    // both entries pass; 2.0 reaches beyond it, so index 0 fails. With -1 no shorter travel is set
    // and the path to the target must be free.
    const struct {
        float minTravel;
        std::vector<int32_t> expected;
    } cases[] = {{-1.0f, {1}}, {2.0f, {1}}, {1.0f, {0, 1}}};
    for (const auto& k : cases) {
        component->minTravel = k.minTravel;
        EXPECT_EQ(Choosable({0, 0, 3, 1}, freePath), k.expected) << "min travel " << k.minTravel;
    }
    component->minTravel = -1.0f;
    // Behind the owner, an entry that comes only by the rear fallback never takes the free path.
    MoveSequenceEntry side = checked;
    // A side entry does not match a point straight behind by its own class, so it can be picked
    // there only through the fallback.
    side.directionFlags = 4;
    UseEntries({side});
    // With the volumes gone nothing blocks the path, so the empty result below comes from the rule
    // about the rear fallback and not from an obstacle.
    volumes->count = saved;
    EXPECT_EQ(Choosable({0, 0, -3, 1}, C4::kRearFallback | C4::kSkipClearance), (std::vector<int32_t>{0}));
    EXPECT_TRUE(Choosable({0, 0, -3, 1}, C4::kRearFallback | freePath).empty());
}

TEST_F(SequenceTest, TheSweepKeepsToTheAgentsSurfaceAndCrossesOnlyWhatItsAreasAllow) {
    // The track moves 3 units ahead in the clip's one second. At an even pace a limit of 0.5 s
    // stops the sweep near 1.5, still on a surface that ends at 2, while the full second runs off
    // it.
    clips[0].tracks[0] = AnimTrack{0x5fed8d7a1d8cf89, Vec4{0, 0, 3, 0}, Quat{}};
    clips[0].trackCount = 1;
    MoveSequenceEntry entry;
    entry.clips = &one;
    entry.timeLimit = 1.0f;  // the sweep follows the whole clip, 3 ahead
    entry.clearanceByte = 0;
    UseEntries({entry});
    // Each row changes one condition of the sweep. For the crossing, mask 4 shares a bit with area
    // 4 and passes, while mask 3 shares none (3 & 4 = 0) and fails.
    const struct {
        const char* what;
        float meshEnd;      // the surface runs from the owner to this far ahead
        bool passThrough;   // the surface 2 ahead is a crossing of area bit 4
        uint16_t areaMask;  // the agent's
        bool bound;
        float timeLimit;  // the sweep of the last clip ends here
        bool chosen;
    } cases[] = {
        {"the clip keeps to the surface", 5, false, 127, true, 1.0f, true},
        {"the clip runs off the surface", 2, false, 127, true, 1.0f, false},
        {"the sweep ends at the last clip's time limit", 2, false, 127, true, 0.5f, true},
        {"a crossing the agent's areas allow", 5, true, 4, true, 1.0f, true},
        {"a crossing the agent's areas do not allow", 5, true, 3, true, 1.0f, false},
        {"no agent", 5, false, 127, false, 1.0f, false},
    };
    for (const auto& k : cases) {
        // The entry is edited in place; the set points at this storage, so the next choice sees
        // the new limit.
        entries[0].timeLimit = k.timeLimit;
        // Old surfaces are cleared first, since a longer one left from an earlier row would let
        // the clip pass.
        NavMesh::Reset();
        NavMesh* mesh = NavMesh::AddArea({-1, -1, -1, 1}, {1, 1, k.meshEnd, 1});
        ASSERT_NE(mesh, nullptr);
        if (k.passThrough) {
            NavPolygon* crossing = NavMesh::FindPolygonAt(mesh, {0, 0, 2, 1});
            ASSERT_NE(crossing, nullptr);
            crossing->flags |= Navigation::kPassThroughFlag;
            crossing->areaFlags = 4;
        }
        character.navAgentSettings.defaultMask = k.areaMask;
        character.navAgent.index = k.bound ? 0 : NavAgentRecord::kUnbound;
        EXPECT_EQ(Choosable({0, 0, 3, 1}, 0), k.chosen ? std::vector<int32_t>{0} : std::vector<int32_t>{})
            << k.what;
        // The same entry is chosen in every row once the sweep is skipped, so a refusal above is
        // due to the sweep and not to the direction or distance filters.
        EXPECT_EQ(Choosable({0, 0, 3, 1}, C4::kSkipClearance), std::vector<int32_t>{0}) << k.what;
    }
    // The last row unbound the agent. Without binding it again the check below would fail for that
    // reason instead of the broken clip list.
    character.navAgentSettings.defaultMask = NavAgentSettings::kDefaultAreaMask;
    character.navAgent.index = 0;
    // A later step whose clip does not resolve cannot be swept.
    const uint64_t halfMissing[2] = {0xc0, 0xdead};
    const MoveSequenceClipList broken{2, halfMissing};
    entries[0].clips = &broken;
    EXPECT_TRUE(Choosable({0, 0, 3, 1}, 0).empty());
    // The first clip resolves, which is enough to be a candidate when nothing is swept. A list
    // whose first clip is missing is refused even then.
    EXPECT_EQ(Choosable({0, 0, 3, 1}, C4::kSkipClearance), std::vector<int32_t>{0});
}

TEST_F(SequenceTest, EachStartLetsEventAFireAgain) {
    MoveSequenceEntry entry;
    entry.clips = &one;
    entry.timeLimit = 0.2f;
    entry.eventATime = 0.0f;
    UseEntries({entry});
    // The counter runs on over both starts, so it equals the number of starts if the event fires
    // once in each. The second start follows without a stop in between.
    for (uint32_t started = 1; started <= 2; ++started) {
        ASSERT_TRUE(C4::Start(component, {0, 0, 2, 1}, 0, MoveSequenceRequest{}));
        for (int32_t frame = 0; frame < 4; ++frame) C4::Update(component);
        EXPECT_EQ(component->eventsA, started);
    }
    // The choice must refuse when there is no owner to read. The pointer is put back before the
    // teardown runs.
    component->entity = nullptr;
    EXPECT_FALSE(C4::ChooseSequence(component)) << "no owner";
    component->entity = &character;
}

TEST_F(SequenceTest, WithoutASetOrACandidateNothingIsChosen) {
    MoveSequenceEntry far;
    far.clips = &one;
    // The target 2 away fails this minimum, while the one 20 away passes it. The later checks with
    // 20 thus fail for want of a set, not because of distance.
    far.minDistance = 10.0f;
    UseEntries({far});
    EXPECT_TRUE(Choosable({0, 0, 2, 1}, 0).empty());
    character.typeKey = 0x999;  // a type without sets
    EXPECT_TRUE(Choosable({0, 0, 20, 1}, 0).empty());
    EXPECT_FALSE(C4::Start(component, {0, 0, 20, 1}, 0, MoveSequenceRequest{}));
    // A start that finds nothing returns false and leaves the component idle.
    EXPECT_FALSE(C4::IsEngaged(component));
}

// Files the item definitions the JSON texts give, under keys "def0", "def1", ...
bool FileItemDefinitions(std::initializer_list<const char*> texts, const char** why) {
    int32_t n = 0;
    for (const char* json : texts)
        if (!FileItemDefinition(HashName64("def" + std::to_string(n++)), json, why)) return false;
    return true;
}

TEST_F(SequenceTest, TheHeldItemsDefinitionNamesTheSetOfItsType) {
    MoveSequenceEntry first;
    first.clips = &one;
    MoveSequenceEntry second;
    second.clips = &two;
    std::vector<MoveSequenceEntry> secondEntries = {second};
    MoveSequenceSet secondSet{1, secondEntries.data()};
    // The order matters: an item's sequenceSet is an index into this array, so 0 selects the
    // fixture's set and 1 the one registered below.
    const uint64_t setKeys[2] = {kSetKey, 0x5e8};
    keyTable = {2, setKeys};
    NameRegistry::Register(0x5e8, &secondSet);
    UseEntries({first});
    const char* why = "";
    ASSERT_TRUE(
        FileItemDefinitions({R"({"itemId": "plain.item"})", R"({"itemId": "long.item", "sequenceSet": 1})",
                             R"({"itemId": "odd.item", "sequenceSet": 5})"},
                            &why))
        << why;
    // An item without an index, an item without a definition and no item at all all use set 0.
    // Index 1 selects the second set, and 5 lies past the two keys, so nothing is chosen rather
    // than falling back.
    const struct {
        const char* item;  // null: no item
        const MoveSequenceEntry* chosen;
    } cases[] = {{nullptr, &entries[0]},
                 {"plain.item", &entries[0]},
                 {"long.item", &secondEntries[0]},
                 {"unfiled.item", &entries[0]},
                 {"odd.item", nullptr}};
    for (const auto& k : cases) {
        character.currentItemId = k.item != nullptr ? WorldBuild::ParseKeyText(k.item) : 0;
        component->targetPoint = {0, 0, 2, 1};
        // Cleared for each row, so the null expected for the index out of range is not hidden by
        // the previous choice.
        component->chosenEntry = nullptr;
        EXPECT_EQ(C4::ChooseSequence(component), k.chosen != nullptr) << (k.item ? k.item : "none");
        EXPECT_EQ(component->chosenEntry, k.chosen) << (k.item ? k.item : "none");
    }
    // A negative index is refused when the text is filed, whereas 5 above is accepted there and
    // fails only at the choice.
    ASSERT_FALSE(FileItemDefinitions({R"({"itemId": "bad.item", "sequenceSet": -1})"}, &why));
    EXPECT_STREQ(why, "its \"sequenceSet\" is no set index");
    // Item records are not part of the fixture's teardown, so the test clears them itself.
    ItemRecords::Reset();
    character.currentItemId = 0;
}

TEST_F(SequenceTest, EventBFiresOnceOnTheFirstFrameItsTimeIsReached) {
    MoveSequenceEntry entry;
    entry.clips = &one;
    entry.timeLimit = 0.9f;
    // The time falls between two frames: 0.1 s has not reached it, 0.2 s is the first frame that
    // has. The 0.9 s limit keeps the clip playing through all the updates.
    entry.eventBTime = 0.15f;
    UseEntries({entry});
    ASSERT_TRUE(C4::Start(component, {0, 0, 2, 1}, 0, MoveSequenceRequest{}));
    C4::Update(component);  // 0.1 s played
    EXPECT_EQ(component->eventsB, 0u);
    C4::Update(component);
    EXPECT_EQ(component->eventsB, 1u);
    C4::Update(component);
    EXPECT_EQ(component->eventsB, 1u);
    // The event count alone shows that the update returned early; the owner is restored so that
    // later code finds it.
    component->entity = nullptr;  // without an owner the frame does nothing
    C4::Update(component);
    EXPECT_EQ(component->eventsB, 1u);
    component->entity = &character;
}

class TargetEntry : public KnowledgeEntryBase {};
// Lets a test decide whether the owner knows a target: a null primary entry means that it knows
// none.
class TargetKnowledge : public ActorKnowledge {
public:
    TargetKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

TEST_F(SequenceTest, EventBReachesTheItemModeComponentOnlyWhileTheOwnerKnowsItsTarget) {
    CharacterComponentTable* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    CharacterComponent7* item = CharacterComponent7::Create(&character);
    ASSERT_NE(item, nullptr);
    // The table owns the item component from here and deletes it at the end. The component under
    // test is not put in this table, so the fixture still deletes that one.
    ComponentTable::Set(table, CharacterComponent7::kSlot, item);
    character.componentTable = table;
    TargetEntry entry;
    TargetKnowledge knowledge;
    character.knowledge = &knowledge;
    MoveSequenceEntry sequence;
    sequence.clips = &one;
    sequence.timeLimit = 0.9f;
    sequence.eventBTime = 0.15f;
    UseEntries({sequence});
    struct Case {
        bool knowsTarget;
        uint32_t notices;
    };
    for (const Case& k : {Case{false, 0}, Case{true, 1}}) {
        knowledge.primary = k.knowsTarget ? &entry : nullptr;
        // The notice counter is not reset by a new start, so each row begins from zero.
        item->eventBNotices = 0;
        ASSERT_TRUE(C4::Start(component, {0, 0, 2, 1}, 0, MoveSequenceRequest{}));
        // Four updates reach 0.4 s, past the event time of 0.15, so the event fires in both rows
        // and only the notice differs.
        for (int32_t frame = 0; frame < 4; ++frame) C4::Update(component);
        EXPECT_EQ(item->eventBNotices, k.notices) << k.knowsTarget;
        EXPECT_EQ(component->stateFlags & 0x08, 0x08);  // event B fired either way
        C4::Stop(component);
    }
    // The knowledge object is a local of this test, so the owner lets go of it before it is
    // destroyed.
    character.knowledge = nullptr;
    character.componentTable = nullptr;
    delete table;
}

TEST_F(SequenceTest, EventAFiresOnceAcrossATwoClipSequence) {
    MoveSequenceEntry entry;
    entry.clips = &two;
    entry.timeLimit = 0.5f;
    entry.eventATime = 0.0f;  // the first playing frame
    UseEntries({entry});
    ASSERT_TRUE(C4::Start(component, {0, 0, 2, 1}, 0, MoveSequenceRequest{}));
    EXPECT_TRUE(C4::IsEngaged(component));
    // The start has already prepared the first clip; no update is needed for that.
    EXPECT_EQ(animation.preparedSet, 0xc0u);
    C4::Update(component);
    EXPECT_EQ(component->eventsA, 1u);
    // The first clip outlives its time limit: the second plays, without event A again.
    for (int32_t frame = 0; frame < 10; ++frame) C4::Update(component);
    // Eleven updates play 1.1 s, more than the first clip's 0.5 s, so two steps have started.
    EXPECT_EQ(component->stepIndex, 2);
    EXPECT_EQ(animation.preparedSet, 0xc1u);
    EXPECT_EQ(component->eventsA, 1u);
    // Stopping ends the engagement but does not rewind the step index.
    EXPECT_EQ(C4::Stop(component), 2);
    EXPECT_FALSE(C4::IsEngaged(component));
    EXPECT_EQ(component->stepIndex, 2);  // kept by the stop
}

TEST_F(SequenceTest, AnExitSignalReaimsTheStepAtItsLinkedPlacementWhileItResolves) {
    MoveSequenceEntry entry;
    entry.clips = &one;
    UseEntries({entry});
    // Idle: nothing is signalled, the owner is told all the same.
    const uint32_t before = Entity::GetActionRecordCount(&character);
    // An idle player gets no signal, so its last signal stays 0, yet the owner's record count
    // still rises by one.
    C4::SignalExit(component);
    EXPECT_EQ(component->player.lastSignal, 0u);
    EXPECT_EQ(Entity::GetActionRecordCount(&character), before + 1);
    ASSERT_TRUE(C4::Start(component, {0, 0, 2, 1}, 0, MoveSequenceRequest{}));
    C4::Update(component);
    ASSERT_TRUE(AnimActionPlayer::IsPlaying(&component->player));
    ActionPlacement placements[2] = {{7, {}}, {9, {}}};
    placements[1].transform.position = Vec4{4.0f, 0.0f, 1.0f, 1.0f};
    const ActionPlacementArray array{placements, 2};
    // The link holds the array, the index 1 and the id 9. The placement is used only while the
    // slot at that index still carries that id.
    component->player.linkedPlacement = {&array, 1, 9};
    C4::SignalExit(component);
    EXPECT_EQ(component->player.lastSignal, C4::kExitSignal);
    // The signal copies the linked placement into the player's target, here the one at x = 4.
    EXPECT_EQ(component->player.hasTarget, 1);
    EXPECT_FLOAT_EQ(component->player.target.position.x, 4.0f);
    ActionReport last;
    ASSERT_TRUE(Entity::GetLastActionRecord(&character, &last));
    EXPECT_EQ(last.playerId, component->player.id);
    EXPECT_EQ(last.action, 0u);
    // A slot given to another placement is not followed.
    placements[1].id = 10;
    // The slot now has id 10 while the link still says 9, so the new x of 8 must not be taken and
    // the old target stays.
    placements[1].transform.position.x = 8.0f;
    C4::SignalExit(component);
    EXPECT_FLOAT_EQ(component->player.target.position.x, 4.0f);
}

TEST_F(SequenceTest, EventAAtMinusOneNeverFiresAndAOneClipSequenceEnds) {
    MoveSequenceEntry entry;
    entry.clips = &one;
    entry.timeLimit = 0.3f;
    // The event time is left at its default, which stands for no event A.
    UseEntries({entry});
    ASSERT_TRUE(C4::Start(component, {0, 0, 2, 1}, 0, MoveSequenceRequest{}));
    EXPECT_EQ(component->player.blendsSet, 1u);
    // Six updates reach 0.6 s, twice the limit, so the only clip has ended. The index stays at 1
    // because no second step could start.
    for (int32_t frame = 0; frame < 6; ++frame) C4::Update(component);
    EXPECT_EQ(component->eventsA, 0u);
    EXPECT_EQ(component->stepIndex, 1);
    EXPECT_FALSE(C4::IsPlaying(component));
}

TEST_F(SequenceTest, AMissingClipFailsTheStepAndItIsTriedAgainNextFrame) {
    const uint64_t missing[2] = {0xc0, 0xdead};
    MoveSequenceClipList list{2, missing};
    MoveSequenceEntry entry;
    entry.clips = &list;
    // The short limit lets the first clip end early, so the second step, whose key was not filed,
    // is attempted within a few updates.
    entry.timeLimit = 0.1f;
    UseEntries({entry});
    ASSERT_TRUE(C4::Start(component, {0, 0, 2, 1}, 0, MoveSequenceRequest{}));
    C4::Update(component);
    C4::Update(component);
    // A lower bound is enough, as the exact frame of the first attempt does not matter here; the
    // check after the next update then requires exactly one more failure.
    EXPECT_GE(component->failedSteps, 1u);
    const uint32_t failed = component->failedSteps;
    C4::Update(component);
    EXPECT_EQ(component->failedSteps, failed + 1);  // retried while steps remain
    // A failed attempt does not advance the index, which is why the same step is tried again.
    EXPECT_EQ(component->stepIndex, 1);
}

TEST_F(SequenceTest, EachStepAlignsToWhereTheNextClipMustStart) {
    clips[1].tracks[0].name = 0x5fed8d7a1d8cf89;  // the second clip walks two units ahead
    clips[1].tracks[0].displacement = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    clips[1].trackCount = 1;
    // The next clip walks 2 ahead, so to end at the origin it must start at z = -2. Facing the
    // target, it ends at {0, 0, 2}, turned 90 degrees towards {4, 0, 2}, so it starts 2 back along
    // x at {-2, 0, 2}; the half angle gives sin 45 = 0.70711. Without a next clip the owner turns
    // by atan2(4, 2), about 63.4 degrees, and sin 31.7 = 0.52573. An explicit end placement is
    // used as it is, without stepping back.
    const struct {
        const char* what;
        uint8_t directionFlags, placementByte, skipAlignment;
        const MoveSequenceClipList* clipList;
        Vec4 aligned;  // the alignment, relative to the owner at the origin
        float turn;    // |y| of its rotation: a turn about up
    } cases[] = {
        {"the next clip ends where the owner stands", 0x10, 0, 0, &two, {0, 0, -2, 1}, 0.0f},
        {"in place", 0x30, 0, 0, &two, {0, 0, 0, 1}, 0.0f},
        {"the next clip ends facing the target", 0x10, 1, 0, &two, {-2, 0, 2, 1}, 0.70711f},
        {"no next clip: the approach", 0x10, 0, 0, &one, {0, 0, 0, 1}, 0.52573f},
        {"no alignment", 0x10, 0, 1, &two, {9, 9, 9, 1}, 0.0f},
        {"an explicit end placement", 0x10, 0, 0, &two, {1, 0, 3, 1}, 0.0f},
    };
    for (const auto& k : cases) {
        MoveSequenceEntry entry;
        entry.clips = k.clipList;
        entry.directionFlags = k.directionFlags;
        entry.placementByte = k.placementByte;
        entry.skipAlignment = k.skipAlignment;
        entry.timeLimit = 0.7f;
        UseEntries({entry});
        character.transform = Transform{Vec4{0, 0, 0, 1}, Quat{}};
        // A marker value: the row that skips alignment must leave these nines untouched.
        component->player.blendAlignment.position = Vec4{9, 9, 9, 1};
        MoveSequenceRequest request;
        // Only the explicit placement row expects an x of 1, so that value serves to pick it out.
        if (k.aligned.x == 1.0f) {
            request.hasEndTransform = 1;
            request.endTransform = Transform{Vec4{1, 0, 3, 1}, Quat{}};
        }
        ASSERT_TRUE(C4::Start(component, {4, 0, 2, 1}, 0, request)) << k.what;
        const Vec4& p = component->player.blendAlignment.position;
        EXPECT_NEAR(p.x, k.aligned.x, 1e-4f) << k.what;
        EXPECT_NEAR(p.z, k.aligned.z, 1e-4f) << k.what;
        // When alignment is skipped, the blend's time limit and rotation are not part of the
        // expectation.
        if (k.skipAlignment == 0) {
            EXPECT_FLOAT_EQ(component->player.blendTimeLimit, 0.7f) << k.what;
            EXPECT_NEAR(std::fabs(component->player.blendAlignment.rotation.y), k.turn, 1e-4f) << k.what;
        }
        // Stopped before the next row replaces the entries that the component's choice points
        // into.
        C4::Stop(component);
    }
}

TEST_F(SequenceTest, APlayingStepRegistersTheTurnTowardsItsTrackedEntityForThePosePass) {
    MoveSequenceEntry entry;
    entry.clips = &one;
    UseEntries({entry});
    Character tracked;
    AnimState node{};
    MoveSequenceRequest request;
    request.tracked = tracked.GetHandle();
    ASSERT_TRUE(C4::Start(component, {0, 0, 2, 1}, 0, request));
    // The turn is registered for the graph's active node, so a node has to be in place before the
    // update.
    animation.graph.activeState = &node;
    C4::Update(component);
    NodeCallbackHost* host = Character::GetNodeCallbackHost(&character);
    ASSERT_EQ(host->count, 1);
    EXPECT_EQ(host->entries[0].node, &node);
    EXPECT_EQ(host->entries[0].callback, &C4::TrackTarget);
    // The engine's pose pass runs it on the owner, once.
    const uint64_t before = AnimationUpdate::GetCounts().nodeCallbacks;
    AnimationUpdate::PoseEntity(&character, 0.1f);
    EXPECT_EQ(AnimationUpdate::GetCounts().nodeCallbacks, before + 1);
    // The pose pass empties the list after running it, so the step has to register its callback
    // again on each update.
    EXPECT_EQ(host->count, 0);
    // With an empty handle the same playing step registers nothing.
    component->tracked = EntityHandle{};
    C4::Update(component);
    EXPECT_EQ(host->count, 0) << "nothing tracked";
    // The node is a local, so the graph must not keep its address after the test.
    animation.graph.activeState = nullptr;
}

TEST_F(SequenceTest, TheTrackedTurnBlendsTheSubjectTowardsTheTrackedEntityAsTheNodePlays) {
    clips[1].tracks[0].name = 0x5fed8d7a1d8cf89;  // two units ahead
    clips[1].tracks[0].displacement = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    clips[1].trackCount = 1;
    Character tracked;
    tracked.transform.position = Vec4{4, 0, 2, 1};
    // The class is given as a bit number: 3 means the mask 0x8, which is why subjects with 0x8 are
    // turned and those with 0x4 are not.
    C4::gTrackedClassBit = 3;
    // At the full time the clip starts from {-2, 0, 2}, so that its 2 units along x end at {0, 0,
    // 2} facing the entity. At 0.55 the placement is half of that offset, {-1, 0, 1}, and at 0.05
    // it has not moved.
    const struct {
        const char* what;
        float t;
        uint64_t classBits;
        bool trackedLives;
        Vec4 placed;
    } cases[] = {
        {"played through: the clip ends facing the entity", 1.0f, 0x8, true, {-2, 0, 2, 1}},
        {"halfway into the turn", 0.55f, 0x8, true, {-1, 0, 1, 1}},
        {"before the turn starts", 0.05f, 0x8, true, {0, 0, 0, 1}},
        {"a subject of another class", 1.0f, 0x4, true, {7, 0, 7, 1}},
        {"the entity is gone", 1.0f, 0x8, false, {7, 0, 7, 1}},
    };
    for (const auto& k : cases) {
        AnimState node{};
        node.clipKey = 0xc1;
        node.normalisedTime = k.t;
        NodeSubject subject;
        subject.classBits = k.classBits;
        // Equals the name of the clip's track, which is how the walk of 2 units is matched to this
        // subject.
        subject.alignmentKey = 0x5fed8d7a1d8cf89;
        // Rows in which the callback must do nothing keep this placement, so any write to it would
        // show. The other rows start at the origin instead.
        subject.placement.position = Vec4{7, 0, 7, 1};
        if (k.classBits == 0x8 && k.trackedLives) subject.placement.position = Vec4{0, 0, 0, 1};
        const C4::TrackFrameData data{&character, k.trackedLives ? tracked.GetHandle() : EntityHandle{},
                                      Transform{Vec4{0, 0, 0, 1}, Quat{}}, 1.0f};
        C4::TrackTarget(&node, &subject, &data);
        EXPECT_NEAR(subject.placement.position.x, k.placed.x, 1e-4f) << k.what;
        EXPECT_NEAR(subject.placement.position.z, k.placed.z, 1e-4f) << k.what;
    }
    // The class bit is static and shared by all components, so it is set back for later tests.
    C4::gTrackedClassBit = 0;
}

// An activity component whose two answers the test sets; the table owns it.
class TestActivity : public ActivityComponent {
public:
    bool IsActive() const override { return active; }
    bool IsActiveAlt(int32_t /*zero*/) const override { return activeAlt; }
    bool active = false;
    bool activeAlt = false;
};

TEST_F(SequenceTest, AnActivityOfTheSlotThirteenComponentEndsThePlayingSequence) {
    MoveSequenceEntry entry;
    entry.clips = &two;
    entry.timeLimit = 0.5f;
    UseEntries({entry});
    character.componentTable = CharacterComponentTable::Create();
    auto* activity = new TestActivity;
    ComponentTable::Set(character.componentTable, CharacterComponentTable::kActivitySlot, activity);
    // Bit 0x80 of the state flags selects which answer counts. Without it only active ends the
    // sequence, with it only activeAlt does; the rows with the other answer set must keep playing.
    const struct {
        bool finishOnAlt, active, activeAlt, stops;
    } cases[] = {
        {false, false, true, false},
        {false, true, false, true},
        {true, true, false, false},
        {true, false, true, true},
    };
    for (const auto& k : cases) {
        // Both answers are cleared first, so the first update plays normally and the second one
        // alone shows the effect of the activity.
        activity->active = false;
        activity->activeAlt = false;
        ASSERT_TRUE(C4::Start(component, {0, 0, 2, 1}, 0, MoveSequenceRequest{}));
        if (k.finishOnAlt) component->stateFlags |= 0x80;
        C4::Update(component);
        ASSERT_TRUE(C4::IsPlaying(component));
        activity->active = k.active;
        activity->activeAlt = k.activeAlt;
        C4::Update(component);
        EXPECT_EQ(C4::IsPlaying(component), !k.stops) << k.finishOnAlt << k.active << k.activeAlt;
        // Ends the rows that are still playing, so that each start begins from a stopped
        // component.
        C4::Stop(component);
    }
    delete character.componentTable;
    character.componentTable = nullptr;
}

// The angles are in degrees and the results are the bits that an entry's direction flags use. The
// edges count too: 45 still belongs to ahead (1), and -135 already to behind (2).
TEST(DirectionClass, TheSectorsGiveTheFourClasses) {
    EXPECT_EQ(C4::ClassifyDirection(0.0f), 1);
    EXPECT_EQ(C4::ClassifyDirection(90.0f), 4);
    EXPECT_EQ(C4::ClassifyDirection(-90.0f), 8);
    EXPECT_EQ(C4::ClassifyDirection(180.0f), 2);
    EXPECT_EQ(C4::ClassifyDirection(-135.0f), 2);
    EXPECT_EQ(C4::ClassifyDirection(45.0f), 1);
}

}  // namespace
