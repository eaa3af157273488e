/*
 * Checks two steps of a character using something: gathering the objects and points it may use,
 * and finding the code that refuses one use. The gathering tests put objects in the
 * InteractiveObjects registry and points in the point table, fill the character's id lists and
 * read back the entries written. The refusal tests set up one candidate in a query, with a
 * definition, modes and component parts, and expect -1 for no objection or a code otherwise.
 * Registries, counters and definitions are global, so the fixtures reset them around each test,
 * and local data lent to a longer-lived object is detached before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/class/use_candidates.h"
#include "components/character_component19.h"
#include "engine/actors/component_table.h"
#include "engine/actors/entity_modes.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/interaction/interactive_objects.h"
#include "engine/interaction/use_definitions.h"
#include "engine/points/point_table.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "navigation/target_slots.h"

namespace {

// An interactive object of the world: an entity carrying the interactive state.
struct UsableObject {
    // The state is attached before the entity is registered, so the registry never lists an entity
    // that has no state yet. The outer radius of 5 takes in a character at the origin from the
    // default position 1 away.
    explicit UsableObject(uint64_t recordId, const Vec4& at) {
        entity.transform.position = at;
        state.recordId = recordId;
        state.outerRadius = 5.0f;
        entity.attachedState = &state;
        InteractiveObjects::Add(entity.GetHandle());
    }
    // Leaves the registry first, while the entity still has its state. The pointer is then cleared
    // because state is declared after entity and so is destroyed before it.
    ~UsableObject() {
        InteractiveObjects::Remove(entity.GetHandle());
        entity.attachedState = nullptr;
    }
    WorldEntity entity;
    InteractiveObjectState state;
};

// Fixture with one character at the origin, plus the objects and points a test adds around it.
class UseCandidates : public ::testing::Test {
protected:
    // The candidate counts are reset as well, so a test can compare them with exact totals of its
    // own calls.
    void SetUp() override {
        InteractiveObjects::Reset();
        PointTable::Reset(GetPointTable());
        ObjectId::Reset();
        ResetUseCandidateCounts();
        Transform::InitIdentity(&c_.transform);
    }
    void TearDown() override {
        // Each object removes its own handle as it is destroyed, so this runs before the registry
        // is reset. The engine objects in points_ live until the fixture goes, by which time the
        // point table no longer holds their ids.
        objects_.clear();
        InteractiveObjects::Reset();
        PointTable::Reset(GetPointTable());
        ObjectId::Reset();
    }

    // Replaces the list instead of adding to it: the count restarts at 0, and ids from an earlier
    // call beyond the new count no longer take part.
    void List(std::initializer_list<uint64_t> ids) {
        c_.overrideIdCount = 0;
        for (uint64_t id : ids) c_.overrideIdList[c_.overrideIdCount++] = id;
    }
    // The fixture owns the object; the returned pointer stays good until TearDown because the
    // vector holds unique_ptrs, which may move without moving the object.
    UsableObject* Object(uint64_t recordId, const Vec4& at = Vec4{1, 0, 0, 1}) {
        objects_.push_back(std::make_unique<UsableObject>(recordId, at));
        return objects_.back().get();
    }
    // Returns the record ids in the order gathered. The buffer has 16 entries, so maximum must not
    // exceed 16.
    std::vector<uint64_t> GatheredRecords(int32_t maximum = 16) {
        UseCandidate out[16] = {};
        const int32_t n = Character::GatherUseCandidates(c_.GetHandle(), out, maximum);
        std::vector<uint64_t> ids;
        for (int32_t i = 0; i < n; ++i) {
            const InteractiveObjectState* state = InteractiveObjects::GetState(out[i].object);
            // An entry whose handle leads to no interactive state shows up as 0, so it fails the
            // comparison instead of dereferencing null.
            ids.push_back(state != nullptr ? state->recordId : 0);
        }
        return ids;
    }
    // A point at `at` on an engine object of the level.
    void Point(uint16_t index, const Vec4& at, uint8_t level) {
        // The table entry holds an id made from this object, so the object is kept in points_ for
        // the length of the test. Its level decides which of the two point records it answers to.
        points_.push_back(std::make_unique<EngineObject>());
        EngineObject* object = points_.back().get();
        object->level = level;
        PointEntry entry{};
        entry.position = at;
        entry.objectId = ObjectId::Make(object);
        // A fatal assertion in a helper returns from the helper alone; the test goes on, already
        // marked as failed.
        ASSERT_TRUE(PointTable::SetLevelPoint(GetPointTable(), index, entry));
    }

    ScopedAssertThrow assertThrow_;
    Character c_;
    std::vector<std::unique_ptr<UsableObject>> objects_;
    std::vector<std::unique_ptr<EngineObject>> points_;
};

TEST_F(UseCandidates, TheOverrideListsDecideWhichObjectsAreCandidates) {
    Object(11);
    Object(12);
    Object(13);
    // A real object with record 0 is registered, so the case that lists 0 shows the id itself
    // being turned away and not merely finding no object.
    Object(0);
    // Each row gives the listed ids, the excluded ids and the exclusive record, where 0 means
    // none. Precedence runs exclusive, then excluded, then listed: with 12 both excluded and
    // exclusive the result is 12, while 12 excluded alone leaves 11.
    const struct {
        std::initializer_list<uint64_t> listed;
        std::initializer_list<uint64_t> excluded;
        uint64_t exclusive;
        std::vector<uint64_t> want;
        const char* what;
    } cases[] = {
        {{11, 12}, {}, 0, {11, 12}, "the listed ids"},
        {{11, 12}, {12}, 0, {11}, "an excluded id never"},
        {{11, 12}, {}, 13, {13}, "only the exclusive record, listed or not"},
        {{11, 12}, {12}, 12, {12}, "the exclusive record even when excluded"},
        {{0, 11}, {}, 0, {11}, "record 0 never"},
        {{}, {}, 0, {}, "nothing listed"},
    };
    for (const auto& k : cases) {
        List(k.listed);
        // The exclusions start again from 0 for each case; otherwise the 12 excluded in the second
        // row would still apply in the third.
        c_.excludedRecordCount = 0;
        for (uint64_t id : k.excluded) c_.excludedRecords[c_.excludedRecordCount++] = id;
        c_.exclusiveRecord = k.exclusive;
        EXPECT_EQ(GatheredRecords(), k.want) << k.what;
    }
}

TEST_F(UseCandidates, AnObjectEntryCarriesItsHandleSettingVectorAndReach) {
    InteractiveObjectDefinition definition;
    definition.hasSetting = 1;
    definition.setting = 0xabc;
    definition.vector = Vec4{1, 2, 3, 4};
    definition.hasReach = 1;
    definition.reach = 2.5f;
    UsableObject* object = Object(11);
    object->state.definition = &definition;
    // The definition has a reach, so this area decides whether the character counts. It is centred
    // on the origin, where the character stands.
    object->state.area = UseArea{Vec4{0, 0, 0, 1}, Vec4{1, 1, 1, 0}};
    List({11});

    UseCandidate out[2] = {};
    ASSERT_EQ(Character::GatherUseCandidates(c_.GetHandle(), out, 2), 1);
    EXPECT_EQ(out[0].flags & UseCandidate::kKindMask, UseCandidate::kObject);
    EXPECT_EQ(out[0].objectByte, 255);
    EXPECT_EQ(out[0].object, object->entity.GetHandle());
    EXPECT_EQ(out[0].key, 0xabcu);
    // The entry keeps the vector as raw words; copying the bytes gives the floats back without
    // reading one type through another.
    Vec4 vector{};
    std::memcpy(&vector, out[0].words, sizeof(vector));
    EXPECT_EQ(vector, definition.vector);
    EXPECT_EQ(out[0].reach, 2.5f);

    // Without its own values the definition gives the defaults.
    object->state.definition = nullptr;
    // With the definition gone the radii decide again, and the object at distance 1 lies within 5,
    // so it is still gathered.
    object->state.outerRadius = 5.0f;
    ASSERT_EQ(Character::GatherUseCandidates(c_.GetHandle(), out, 2), 1);
    EXPECT_EQ(out[0].key, 0u);
    EXPECT_EQ(out[0].words[0], 0u);
    EXPECT_EQ(out[0].reach, 0.0f);
}

// The object stands at x = 3 with radii 1 and 3, so a character at x = 0 is exactly 3 away and one
// at x = 2 exactly 1. Both edges are whole numbers that floats hold exactly, which lets the test
// require them to be inclusive.
TEST_F(UseCandidates, AReachUsesTheObjectsAreaElseTheRingBetweenItsRadii) {
    InteractiveObjectDefinition reaching;
    reaching.hasReach = 1;
    reaching.reach = 1.0f;
    UsableObject* object = Object(11, Vec4{3, 0, 0, 1});
    List({11});
    object->state.innerRadius = 1.0f;
    object->state.outerRadius = 3.0f;
    const struct {
        float x;
        bool inArea;
        bool reach;
        bool want;
    } cases[] = {
        {0.0f, false, false, true},     // exactly at the outer radius
        {-0.01f, false, false, false},  // just beyond it
        {2.0f, false, false, true},     // exactly at the inner radius
        {2.5f, false, false, false},    // inside the inner radius
        {2.5f, true, true, true},       // with a reach the area decides, not the radii
        {0.0f, false, true, false},
    };
    for (const auto& k : cases) {
        c_.transform.position = Vec4{k.x, 0, 0, 1};
        object->state.definition = k.reach ? &reaching : nullptr;
        // The area is centred on the character or far off at x = 50. The two rows with a reach are
        // chosen to contradict the ring: at x = 2.5 the distance 0.5 is too near yet the area
        // admits it, and at x = 0 the distance 3 would do yet the area refuses.
        object->state.area =
            UseArea{k.inArea ? c_.transform.position : Vec4{50, 0, 0, 1}, Vec4{0.5f, 0.5f, 0.5f, 0}};
        EXPECT_EQ(GatheredRecords().size(), k.want ? 1u : 0u) << k.x << " reach " << k.reach;
    }
}

// Points 0 to 5 are on level 2 and points 6 to 11 on level 1, all close by. Level 2 answers to
// kPointUseRecord and level 1 to kLowPointUseRecord.
TEST_F(UseCandidates, PointsComeByTheirObjectsLevelAndNeverMoreThanEight) {
    for (uint16_t i = 0; i < 6; ++i) Point(i, Vec4{1, 0, static_cast<float>(i), 1}, 2);
    for (uint16_t i = 6; i < 12; ++i) Point(i, Vec4{-1, 0, static_cast<float>(i - 6), 1}, 1);
    Point(12, Vec4{40, 0, 0, 1}, 2);  // beyond the search box

    UseCandidate out[16] = {};
    List({Character::kPointUseRecord});
    ASSERT_EQ(Character::GatherUseCandidates(c_.GetHandle(), out, 16), 6) << "the high-level points";
    // A point entry has no kind bits and a reach of -1, whereas an object without a reach of its
    // own reports 0.
    EXPECT_EQ(out[0].flags & UseCandidate::kKindMask, 0u);
    EXPECT_EQ(out[0].key, Character::kPointUseRecord);
    EXPECT_EQ(out[0].reach, -1.0f);
    EXPECT_EQ(out[5].pointIndex, 5);

    // The limit of eight applies to the points found, before their level is looked at. The first
    // eight are 0 to 7, of which 6 and 7 are low, so the result is 2 although six low points are
    // near.
    List({Character::kLowPointUseRecord});
    ASSERT_EQ(Character::GatherUseCandidates(c_.GetHandle(), out, 16), 2)
        << "low points among the first eight";
    EXPECT_EQ(out[0].pointIndex, 6);

    // Both records together admit all eight points found, 6 high and 2 low.
    List({Character::kPointUseRecord, Character::kLowPointUseRecord});
    EXPECT_EQ(Character::GatherUseCandidates(c_.GetHandle(), out, 16), Character::kMaxPointCandidates);

    // The maximum holds over points and objects together.
    Object(11);
    // Points take their room before objects. A maximum of 3 is filled by points alone; a maximum
    // of 7 holds the 6 high points and then the object at index 6.
    List({Character::kPointUseRecord, 11});
    EXPECT_EQ(Character::GatherUseCandidates(c_.GetHandle(), out, 3), 3);
    EXPECT_EQ(Character::GatherUseCandidates(c_.GetHandle(), out, 7), 7);
    EXPECT_EQ(out[6].flags & UseCandidate::kKindMask, UseCandidate::kObject);
    EXPECT_EQ(Character::GatherUseCandidates(c_.GetHandle(), out, 0), 0);

    // Five calls had room; the one with a maximum of 0 is not counted. The point sum follows the
    // calls in order, and the object was written in the call with room for 7 alone.
    const UseCandidateCounts counts = ReadUseCandidateCounts();
    EXPECT_EQ(counts.gathers, 5u) << "a call without room gathers nothing";
    EXPECT_EQ(counts.pointEntries, 6u + 2u + 8u + 3u + 6u);
    EXPECT_EQ(counts.objectEntries, 1u);
}

TEST_F(UseCandidates, OnlyALiveCharacterGathersAndOnlyValidObjectStatesCount) {
    UsableObject* object = Object(11);
    List({11});
    UseCandidate out[4] = {};
    // A live entity of another class and an empty handle both give 0 and do not assert.
    WorldEntity notACharacter;
    EXPECT_EQ(Character::GatherUseCandidates(notACharacter.GetHandle(), out, 4), 0);
    EXPECT_EQ(Character::GatherUseCandidates(EntityHandle{}, out, 4), 0);

    object->state.valid = 0;
    EXPECT_EQ(Character::GatherUseCandidates(c_.GetHandle(), out, 4), 0)
        << "a state reporting itself invalid";
    object->state.valid = 1;
    AttachedState plain;
    // The registry still lists the entity, so the gather has to check the class of the attached
    // state before reading it as an interactive one.
    object->entity.attachedState = &plain;
    EXPECT_EQ(Character::GatherUseCandidates(c_.GetHandle(), out, 4), 0) << "a state of another class";
    // Puts the real state back before plain goes out of scope. The count of 1 that follows shows
    // that nothing but the swapped state had kept the object out.
    object->entity.attachedState = &object->state;
    EXPECT_EQ(Character::GatherUseCandidates(c_.GetHandle(), out, 4), 1);
}

TEST_F(UseCandidates, TheOverrideSlotGathersTheCharactersUses) {
    TargetSlots slots{};
    TargetSlots::Reset(&slots);
    c_.targetSlots = &slots;
    Object(11);
    // Setting an override id is what adds the slot looked up below. List then makes 11 the sole
    // id, so the slot's gather finds the object.
    Character::SetOverrideId(&c_, 7);
    List({11});
    const int32_t slot = TargetSlots::Find(&slots, 0xd0f17a2c3f687b4);
    // Stops the test before a negative result could index the entries.
    ASSERT_GE(slot, 0);
    UseCandidate items[12] = {};
    const TargetSlots::Entry& entry = slots.entries[slot];
    // The slot is called as its user would call it, through the stored function with the stored
    // context, which has to lead back to this character.
    EXPECT_EQ(entry.gather(items, 12, entry.context), 1);
    EXPECT_EQ(items[0].object, objects_[0]->entity.GetHandle());
    // The slots are a local of this test while the character belongs to the fixture and outlives
    // them.
    c_.targetSlots = nullptr;
}

// ---- why a use is refused ----

class User : public Character {
public:
    bool IsIdle() const override { return idle; }
    bool IsStateFlagH() const override { return flagH; }
    // The character itself stands in for the item, as a non-null pointer is all these tests need.
    // The const_cast is there because the method is const but returns a plain void pointer.
    void* GetHeldItem() const override { return holds ? const_cast<User*>(this) : nullptr; }
    void* GetCurrentTarget() const override { return target; }
    WorldEntity* target = nullptr;
    bool idle = false;
    bool flagH = false;
    bool holds = false;
};

// Fixture for the refusal codes: a user with an animation component, set as the candidate of the
// query.
class UseBlock : public ::testing::Test {
protected:
    void SetUp() override {
        UseDefinitions::Reset();
        UseHolds::Reset();
        Entity::SetAnimationComponent(&user_, &animation_);
        query_.candidate = &user_;
        // Matches the bit 1 << 3 that a case below leaves out of the team mask.
        user_.team = 3;
    }
    void TearDown() override {
        Entity::SetAnimationComponent(&user_, nullptr);
        UseDefinitions::Reset();
        UseHolds::Reset();
    }
    // Returns the code for the fixture's query and drops the text. Without an argument it asks
    // about kKey, which has a definition only if the test registered one.
    int32_t Reason(uint64_t key = kKey) {
        const char* text = nullptr;
        return Character::GetUseBlockReason(nullptr, key, &text, &query_);
    }

    static constexpr uint64_t kKey = 0x51;
    ScopedAssertThrow assertThrow_;
    // Static, so one component serves all tests of the fixture and of those derived from it;
    // whatever a test adds to it must be taken out again.
    static inline AnimationComponent animation_{};
    User user_;
    UseBlockQuery query_;
};

TEST_F(UseBlock, ReasonsComeInTheirOrder) {
    UseDefinition definition;
    definition.key = kKey;
    // Registered once by address and then rewritten for each case, so the registry has to read
    // this object and not a copy of it.
    ASSERT_TRUE(UseDefinitions::Register(&definition));
    // The rows fix the order of the checks: held (20), then state, team and flag H (13), then a
    // held item (26). The second row is both held and holding an item and gives 20; the last is
    // not idle and holding an item and gives 13. This user has no component table, which counts as
    // mode 0.
    const struct {
        uint32_t states, teams;
        uint8_t admitsH, admitsItem;
        bool idle, flagH, holds, held;
        int32_t want;
        const char* what;
    } cases[] = {
        {UseDefinition::kAnyState, ~0u, 0, 0, false, false, false, false, -1, "no objection"},
        {UseDefinition::kAnyState, ~0u, 0, 0, false, false, true, true, 20, "held before anything else"},
        {UseDefinition::kIdleState, ~0u, 0, 0, false, false, false, false, 13, "not idle"},
        {UseDefinition::kIdleState, ~0u, 0, 0, true, false, false, false, -1, "idle"},
        {UseDefinition::kModeZeroState, ~0u, 0, 0, false, false, false, false, -1, "mode 0"},
        {UseDefinition::kAnyState, ~(1u << 3), 0, 0, false, false, false, false, 13, "team left out"},
        {UseDefinition::kAnyState, ~0u, 0, 0, false, true, false, false, 13, "flag H"},
        {UseDefinition::kAnyState, ~0u, 1, 0, false, true, false, false, -1, "flag H admitted"},
        {UseDefinition::kAnyState, ~0u, 0, 0, false, false, true, false, 26, "holds an item"},
        {UseDefinition::kAnyState, ~0u, 0, 1, false, false, true, false, -1, "an item admitted"},
        {UseDefinition::kIdleState, ~0u, 0, 0, false, false, true, false, 13, "state before the item"},
    };
    for (const auto& k : cases) {
        definition.allowedStates = k.states;
        definition.teamMask = k.teams;
        definition.admitsFlagH = k.admitsH;
        definition.admitsHeldItem = k.admitsItem;
        user_.idle = k.idle;
        user_.flagH = k.flagH;
        user_.holds = k.holds;
        // Both branches are needed, since a hold lasts until released and would otherwise give 20
        // in every later case.
        if (k.held)
            UseHolds::Hold(user_.GetHandle());
        else
            UseHolds::Release(user_.GetHandle());
        const char* text = nullptr;
        EXPECT_EQ(Character::GetUseBlockReason(nullptr, kKey, &text, &query_), k.want) << k.what;
        EXPECT_STREQ(text, UseBlockText(k.want)) << k.what;
    }
    // A key without a definition still refuses a held item.
    user_.holds = true;
    UseHolds::Release(user_.GetHandle());
    EXPECT_EQ(Reason(0x99), 26);
}

TEST_F(UseBlock, NoCandidateOrNoAnimationMeansNoObjection) {
    // The hold would give 20 if the checks ran, so -1 shows that the missing animation component
    // or candidate ends the question before them.
    UseHolds::Hold(user_.GetHandle());
    Entity::SetAnimationComponent(&user_, nullptr);
    EXPECT_EQ(Reason(), -1);
    query_.candidate = nullptr;
    EXPECT_EQ(Reason(), -1);
    // A null query and a null text pointer are both accepted.
    EXPECT_EQ(Character::GetUseBlockReason(nullptr, kKey, nullptr, nullptr), -1);
}

TEST_F(UseBlock, TheFilterPassesCodesUpToItsThresholdAndReportsTheReason) {
    user_.holds = true;  // code 26
    const struct {
        int32_t threshold;
        bool passes;
    } cases[] = {{-1, false}, {25, false}, {26, true}, {30, true}};
    // A code passes when it is not above the threshold: 26 passes at 26 but not at 25. The code
    // and its text are written to the query whether or not the use passes.
    for (const auto& k : cases) {
        query_.threshold = k.threshold;
        EXPECT_EQ(Character::UseBlockFilter(nullptr, kKey, &query_), k.passes) << k.threshold;
        EXPECT_EQ(query_.code, 26);
        EXPECT_STREQ(query_.text, UseBlockText(26));
    }
    user_.holds = false;
    // A threshold of -1 passes nothing but a use without objection. The code left at 26 by the
    // loop must be overwritten with -1.
    query_.threshold = -1;
    EXPECT_TRUE(Character::UseBlockFilter(nullptr, kKey, &query_));
    EXPECT_EQ(query_.code, -1);
}

// The engine's parts of the candidate's table and its animation parameters.
class UseBlockByParts : public UseBlock {
protected:
    void SetUp() override {
        // The base runs first because it resets the definitions; a definition registered before it
        // would be lost.
        UseBlock::SetUp();
        ASSERT_TRUE(ComponentTable::Init(&table_, 32));
        user_.componentTable = &table_;
        definition_.key = kKey;
        ASSERT_TRUE(UseDefinitions::Register(&definition_));
    }
    // The table is a member of this derived fixture and is destroyed before user_, so the pointer
    // to it is cleared here. The parameter count is zeroed because the static animation component
    // carries over into the next test.
    void TearDown() override {
        user_.componentTable = nullptr;
        animation_.parameterCount = 0;
        UseBlock::TearDown();
    }
    ComponentTable table_;
    UseDefinition definition_;
};

TEST_F(UseBlockByParts, ThePrimaryPartsModeAndActivityTheBlockingPartAndTheParameterRefuse) {
    constexpr uint32_t kZero = UseDefinition::kModeZeroState, kActive = UseDefinition::kModeActiveState;
    // Two separate checks give 13 here. First, the part's mode must show a bit that allowedStates
    // contains: mode 0 the zero bit, modes 1 and 2 the active bit, mode 3 none. Second, an active
    // part in a mode other than 0 refuses even with every state allowed, unless the definition
    // admits it or is of the free kind.
    const struct {
        uint32_t states;
        int32_t mode;
        uint8_t active, admits;
        uint64_t kind;
        uint8_t blocking;
        int32_t want;
        const char* what;
    } cases[] = {
        {kZero, 0, 0, 0, 0, 0, -1, "mode 0 shows the mode-0 bit"},
        {kZero, 1, 0, 0, 0, 0, 13, "mode 1 shows the active bit"},
        {kActive, 2, 0, 0, 0, 0, -1, "mode 2 while the part is not active"},
        {kZero | kActive, 3, 0, 0, 0, 0, 13, "a mode past 2 shows no bit"},
        {UseDefinition::kAnyState, 1, 1, 0, 0, 0, 13, "an active part in mode 1"},
        {UseDefinition::kAnyState, 0, 1, 0, 0, 0, -1, "an active part in mode 0"},
        {UseDefinition::kAnyState, 2, 1, 1, 0, 0, -1, "the definition admits the active part"},
        {UseDefinition::kAnyState, 2, 1, 0, UseDefinition::kFreeKind, 0, -1, "a use of the free kind"},
        {UseDefinition::kAnyState, 0, 0, 0, 0, 1, 13, "the blocking part"},
    };
    for (const auto& k : cases) {
        definition_.allowedStates = k.states;
        definition_.admitsActivePart = k.admits;
        definition_.kind = k.kind;
        table_.primaryPart = TablePart{k.mode, k.active, 0};
        table_.blockingPart.active = k.blocking;
        EXPECT_EQ(Reason(), k.want) << k.what;
    }
    table_.primaryPart = TablePart{2, 1, 0};
    EXPECT_EQ(Reason(0x99), 13) << "a key without a definition admits nothing";

    // Both parts are cleared so that the animation parameter is the one thing left that can
    // refuse.
    table_.primaryPart = TablePart{};
    table_.blockingPart.active = 0;
    AnimParameter* parameter = AnimationComponent::AddParameter(&animation_, 0xe176e46d7db9034f);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(Reason(), -1) << "a parameter never set";
    // The comparison is strict: 0.5 still passes and 0.75 refuses. A parameter that exists but was
    // never set does not refuse either.
    AnimParameter::SetFloat(parameter, 0.5f, 0.0f, 0);
    EXPECT_EQ(Reason(), -1) << "at the threshold";
    AnimParameter::SetFloat(parameter, 0.75f, 0.0f, 0);
    EXPECT_EQ(Reason(), 13) << "above it";
}

TEST_F(UseBlockByParts, TheActionNodeComponentRefusesANearModeSubjectElseByTheTargetsMode) {
    struct NodePart : LogicComponent {};
    EntityModeRecord mine[] = {{"near", 2, 0, 3.0f}};
    EntityModes modes;
    modes.modeIndex = 0;
    modes.records = mine;
    modes.recordCount = 1;
    Entity::SetModes(&user_, modes);
    // Mode 2 at distance 3 within a limit of 5 would refuse, but not until component 27 is in the
    // table.
    query_.distanceLimit = 5.0f;
    EXPECT_EQ(Reason(), -1) << "no action-node component";
    ComponentTable::Set(&table_, 27, new NodePart);
    // Without a target, the user's own mode counts while its distance is below the limit: mode 2
    // gives 12, and mode 1 gives 13 unless admitted. A distance of 5 against a limit of 5 is not
    // nearer, and a limit of 0 turns the check off.
    const struct {
        int32_t mode;
        float distance, limit;
        uint8_t admitsModeOne;
        int32_t want;
    } alone[] = {
        {2, 3.0f, 5.0f, 0, 12}, {1, 3.0f, 5.0f, 0, 13}, {1, 3.0f, 5.0f, 1, -1},
        {2, 5.0f, 5.0f, 0, -1}, {2, 3.0f, 0.0f, 0, -1}, {0, 3.0f, 5.0f, 0, -1},
    };
    for (const auto& k : alone) {
        // The modes hold a pointer to this array, so changing the record is enough and SetModes
        // need not be called again.
        mine[0].modeWord = k.mode;
        mine[0].distance = k.distance;
        query_.distanceLimit = k.limit;
        // Reset each time, so a distance found afterwards was written by this call. It is kept
        // even when the use is not refused, as with mode 0 at distance 3.
        query_.distance = -1.0f;
        definition_.admitsModeOne = k.admitsModeOne;
        EXPECT_EQ(Reason(), k.want) << k.mode << " " << k.distance << " " << k.limit;
        const float kept = k.distance < k.limit ? k.distance : -1.0f;
        EXPECT_EQ(query_.distance, kept) << "a subject nearer than the limit is kept in the query";
    }
    definition_.admitsModeOne = 0;

    // With a current target its mode decides, whatever the distance.
    WorldEntity target;
    EntityModeRecord theirs[] = {{"target", 2, 0, 0.0f}};
    modes.records = theirs;
    Entity::SetModes(&target, modes);
    user_.target = &target;
    // With a limit of 0 the user's own mode cannot refuse, as the cases above show, so the codes
    // below come from the target.
    query_.distanceLimit = 0.0f;
    const struct {
        int32_t mode;
        int32_t want;
    } targeted[] = {{2, 12}, {1, 13}, {0, -1}};
    for (const auto& k : targeted) {
        theirs[0].modeWord = k.mode;
        EXPECT_EQ(Reason(), k.want) << k.mode;
    }
    user_.target = nullptr;
    query_.distanceLimit = 0.0f;
    // The records are local arrays and the modes are not cleared by the fixture, so they are
    // dropped before the arrays go.
    Entity::ResetModes();
}

TEST_F(UseBlockByParts, OnlyThreshold18AsksTheUseComponentWhichRefusesWhileNotReady) {
    CharacterComponent19* use = CharacterComponent19::Create(&user_);
    ASSERT_NE(use, nullptr);
    ComponentTable::Set(&table_, 19, use);
    // At threshold 18 the filter also asks component 19, which the plain reason does not.
    query_.threshold = 18;
    EXPECT_TRUE(Character::UseBlockFilter(nullptr, kKey, &query_)) << "ready: the character animates";
    EXPECT_EQ(query_.code, -1);

    use->entity = nullptr;  // no owner to animate: not ready to engage
    // Code 18 equals the threshold and would pass by the usual comparison, yet the component's
    // refusal makes the filter return false.
    EXPECT_FALSE(Character::UseBlockFilter(nullptr, kKey, &query_));
    EXPECT_EQ(query_.code, 18);
    EXPECT_STREQ(query_.text, UseBlockText(18));
    // The component is still not ready, but at any threshold other than 18 it is not asked, so the
    // code returns to -1.
    query_.threshold = 20;
    EXPECT_TRUE(Character::UseBlockFilter(nullptr, kKey, &query_));
    EXPECT_EQ(query_.code, -1);
}

// The value is handed out while the primary part has a selection; with none, or with no component
// table at all, the result is 0 although selectionValue is still set.
TEST_F(UseBlockByParts, TheSelectionValueNeedsThePrimaryPartsSelection) {
    user_.selectionValue = 0x77;
    EXPECT_EQ(Character::GetSelectionValue(&user_), 0u);
    table_.primaryPart.selection = 1;
    EXPECT_EQ(Character::GetSelectionValue(&user_), 0x77u);
    user_.componentTable = nullptr;
    EXPECT_EQ(Character::GetSelectionValue(&user_), 0u);
}

}  // namespace
