/*
 * Puts a Character through its requests to the engine and checks what they leave behind:
 * look-ahead and watched points, motion resets, yes/no rules, attachments by key, named actions
 * and tuned spawns. A subclass answers the engine's questions from plain fields, so a test sets
 * the conditions, makes the call and then reads probe points, messages, the last submitted request
 * or the run counts. The run counts and attachment requests are shared between tests, so the
 * fixture resets them on both sides of a test. Listeners and registered keys point at test-owned
 * objects and are removed before those objects go.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_run_counts.h"
#include "character/class/item_records.h"
#include "character/core/character_slot_registry.h"
#include "character/core/look_ahead_validator.h"
#include "engine/actors/attachment_requests.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/data/name_key_table.h"
#include "engine/interaction/item_entity.h"
#include "engine/navigation/point_list.h"
#include "engine/spatial/part_owners.h"
#include "engine/spatial/spatial.h"
#include "engine/tick/state_runner.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"
#include "navigation/inventory.h"

namespace {

// A character whose engine answers the tests choose: the action gate, the blocked state, the
// request driver, the aim origin, the item record, the held objects and the action object.
class Probed : public Character {
public:
    bool ActionGate() const override { return gate; }
    bool IsActionBlocked() const override { return blocked; }
    bool IsIdle() const override { return idle; }
    RequestDriver* GetRequestDriver() const override { return driver; }
    Vec4* GetAimOrigin(Vec4* out) const override {
        *out = aimOrigin;
        return out;
    }
    const ItemRecord* GetItemRecord() const override { return itemRecord; }
    // Nothing is really detached: held stays set, so repeated calls give the same object until the
    // test changes it.
    WorldEntity* DetachHeldObject() override { return held; }
    WorldEntity* DetachHeldObjectFor(uint64_t, const void*) override { return heldForArguments; }
    EntityHandle GetUpdateRecordHandle() const override { return updateHandle; }
    CharacterActionObject* GetActionObject() const override { return actionObject; }
    void* GetSpawnRecord() const override { return spawnRecord; }
    // Keeps only the id and does not forward to the base class, so the character's own handling of
    // the message does not run.
    void HandleMessage(NamedMessage* message) override { heard.push_back(message->id); }

    // Callers read this answer in opposite ways. MayActAndRecord needs it to be true, while the
    // module target step goes on to the motion entry without asking about idling when it is false.
    bool gate = false;
    bool blocked = false;
    bool idle = true;
    RequestDriver* driver = nullptr;
    // The height of 1.5 tells a segment that starts at the aim origin from one that starts at the
    // character's position.
    Vec4 aimOrigin{0.0f, 1.5f, 0.0f, 1.0f};
    const ItemRecord* itemRecord = nullptr;
    WorldEntity* held = nullptr;
    WorldEntity* heldForArguments = nullptr;
    EntityHandle updateHandle;
    CharacterActionObject* actionObject = nullptr;
    void* spawnRecord = nullptr;
    std::vector<uint64_t> heard;
};

class RequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CharacterRunCounts::Reset();
        AttachmentRequests::Reset();
        // Whole seconds sit in the upper 32 bits of a GameTime, so the clock stands at second 100.
        clock_.now = GameTime{100} << 32;
        c_.clock = &clock_;
        c_.lookAheadPoints = &points_;
        // The second argument chooses the reduced list. False builds the full one, which has the
        // look-ahead segments the tests read.
        PointList::Construct(&points_, false);
        // Without this component the module target step does not run and a named action fails, so
        // the fixture creates it for each test.
        Entity::CreateAnimationComponent(&c_);
    }
    void TearDown() override {
        c_.lookAheadPoints = nullptr;
        // The component was created for this character's address, so it is dropped while the
        // character still exists.
        Entity::ForgetState(&c_);
        AttachmentRequests::Reset();
        CharacterRunCounts::Reset();
    }
    ProbePoint* Point(int32_t index) { return PointList::GetPoint(&points_, index); }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    PointList points_;
    Probed c_;
};

// ---- the module target step ----

TEST_F(RequestsTest, TheModuleTargetAimsTheLookAheadSegmentsAtTheDriversPointUnlessTheLifeFlagSaysNot) {
    Character::RequestDriver driver{Vec4{0.0f, 0.0f, 10.0f, 1.0f}, 0};
    c_.driver = &driver;
    Character::UpdateModuleTarget(&c_);
    // Points 4 and 5 are the two look-ahead segments, and a single step arms both.
    const ProbePoint* first = Point(4);
    const ProbePoint* second = Point(5);
    EXPECT_NE(first->flags & ProbePoint::kArmed, 0);
    EXPECT_EQ(first->start.y, 1.5f) << "from the aim origin";
    EXPECT_EQ(first->end.z, 10.0f) << "to the driver's point";
    EXPECT_NE(second->flags & ProbePoint::kArmed, 0);
    EXPECT_GT(second->end.y, first->end.y) << "the second looks higher";

    // The validator's own point wins over the driver's.
    LookAheadValidator validator;
    const Vec4 own{3.0f, 0.0f, 0.0f, 1.0f};
    // The validator's point lies at x = 3 and the driver's at x = 0, so end.x shows which of them
    // was used.
    LookAheadValidator::SetAimPoint(&validator, &own);
    c_.lookAheadValidator = &validator;
    Character::UpdateModuleTarget(&c_);
    EXPECT_EQ(Point(4)->end.x, 3.0f);
    c_.lookAheadValidator = nullptr;

    // Without a driver the segments are only disarmed; the life flag keeps them as they were.
    c_.driver = nullptr;
    Character::UpdateModuleTarget(&c_);
    EXPECT_EQ(Point(4)->flags & ProbePoint::kArmed, 0);
    // Armed by hand because the step before has just disarmed it. With life flag 0x02 set, the
    // next step must leave this bit alone, where without the flag it would clear it.
    Point(4)->flags |= ProbePoint::kArmed;
    c_.lifeFlags = 0x02;
    Character::UpdateModuleTarget(&c_);
    EXPECT_NE(Point(4)->flags & ProbePoint::kArmed, 0);
    // Four steps ran but only two of them aimed: the one with the driver's point and the one with
    // the validator's. The disarming step and the one held back by the life flag count as steps
    // only.
    EXPECT_EQ(CharacterRunCounts::Read().lookAheadAimed, 2u);
    EXPECT_EQ(CharacterRunCounts::Read().moduleTargetSteps, 4u);
}

TEST_F(RequestsTest, AReducedCharactersListOrNoAnimationComponentLeavesTheSegmentsAlone) {
    Character::RequestDriver driver{Vec4{0.0f, 0.0f, 10.0f, 1.0f}, 0};
    c_.driver = &driver;
    // Rebuilding the list in place also wipes the points, so an armed bit found afterwards could
    // only come from the step.
    PointList::Construct(&points_, true);
    Character::UpdateModuleTarget(&c_);
    EXPECT_EQ(Point(4)->flags & ProbePoint::kArmed, 0);
    PointList::Construct(&points_, false);
    Entity::ForgetState(&c_);
    Character::UpdateModuleTarget(&c_);
    EXPECT_EQ(Point(4)->flags & ProbePoint::kArmed, 0);
    // The reduced list still let its step run and be counted. The call after ForgetState returned
    // before the count, which is why the total is 1 and not 2.
    EXPECT_EQ(CharacterRunCounts::Read().moduleTargetSteps, 1u) << "no step without an animation component";
}

struct Heard {
    std::vector<NamedMessage> messages;
};
// Stores a copy of the message, so the test can read its arguments after the sender has returned.
void Hear(void* context, NamedMessage* message) {
    static_cast<Heard*>(context)->messages.push_back(*message);
}

TEST_F(RequestsTest, TheWatchedPointReportsTheBodyPartItMetAndIsAimedAgainFromTheFeetToTheLookPoint) {
    Heard heard;
    // The listener holds the address of a local, so it has to be unregistered with the same three
    // values before this test ends.
    RegisterNamedMessageListener(Character::kWatchedPointMessage, Hear, &heard);
    BehaviourStateRecord state;
    c_.behaviourState = &state;
    Character owner;
    owner.id = 41;
    owner.scriptId = 0x4141;
    BodyPart part{};
    part.transform.position = Vec4{2.0f, 1.0f, 3.0f, 1.0f};
    // Files the part under its owner's handle. The loose part is deliberately not filed, which
    // makes its hit one that is counted but sends no message.
    PartOwners::Set(&part, owner.GetHandle());
    BodyPart loose{};
    c_.transform.position = Vec4{1.0f, 0.0f, 1.0f, 1.0f};
    c_.combat.lookPoint = Vec4{5.0f, 1.0f, 5.0f, 1.0f};
    c_.combat.hasLookPoint = 1;

    // The module-ran flag opens the watched-point check, and a hit uses it up. A result without a
    // hit leaves the flag set for a later step. In the last row the flag was never set, so even a
    // waiting hit is ignored and the point is not aimed again.
    const struct {
        const char* what;
        bool moduleRan;
        uint8_t flags;
        const void* object;
        size_t messages;
        bool flagKept;
    } cases[] = {
        {"a hit on an owned part", true, ProbePoint::kHasResult | ProbePoint::kHit, &part, 1, false},
        // Only a filed part can be read; the hit is used up all the same.
        {"a hit on a part without an owner", true, ProbePoint::kHasResult | ProbePoint::kHit, &loose, 0,
         false},
        {"a result without a hit", true, ProbePoint::kHasResult, &part, 0, true},
        {"no module ran", false, ProbePoint::kHasResult | ProbePoint::kHit, &part, 0, false},
    };
    for (const auto& k : cases) {
        heard.messages.clear();
        state.flags = k.moduleRan ? BehaviourStateRecord::kModuleRan : 0;
        // The row before may have left the point armed, so it is reset before this row's flags go
        // in.
        ProbePoint::Reset(Point(6));
        Point(6)->flags = k.flags;
        Point(6)->hitObject = k.object;
        Character::UpdateModuleTarget(&c_);
        ASSERT_EQ(heard.messages.size(), k.messages) << k.what;
        EXPECT_EQ((state.flags & BehaviourStateRecord::kModuleRan) != 0, k.flagKept) << k.what;
        if (!k.moduleRan) {
            EXPECT_EQ(Point(6)->flags & ProbePoint::kArmed, 0) << "left alone: " << k.what;
            continue;
        }
        EXPECT_NE(Point(6)->flags & ProbePoint::kArmed, 0) << k.what;
        EXPECT_NE(Point(6)->mask, 0u) << "it casts as the probes do: " << k.what;
        // The character's feet are at y = 0 and x = 1, so the segment has to begin at x = 1 and
        // somewhat higher than the position itself.
        EXPECT_GT(Point(6)->start.y, c_.transform.position.y) << "above the feet";
        EXPECT_EQ(Point(6)->start.x, 1.0f);
        EXPECT_EQ(Point(6)->end.z, 5.0f) << "to the look point";
    }
    heard.messages.clear();
    // The rows above consumed or cleared the flag, so it is set again for one more reported hit
    // whose message is examined in detail.
    state.flags = BehaviourStateRecord::kModuleRan;
    ProbePoint::Reset(Point(6));
    Point(6)->flags = ProbePoint::kHasResult | ProbePoint::kHit;
    Point(6)->hitObject = &part;
    Character::UpdateModuleTarget(&c_);
    ASSERT_EQ(heard.messages.size(), 1u);
    EXPECT_EQ(heard.messages[0].sender, c_.GetHandle());
    // The message names the owner, not the part that was met. The part contributes only its
    // position, as the second argument.
    EXPECT_EQ(heard.messages[0].Arg(0).GetKey(), WorldEntity::GetEventId(&owner));
    EXPECT_EQ(heard.messages[0].Arg(1).GetVector().z, 3.0f) << "where the part stands";
    // Even with the flag set again the old hit is not reported twice, because aiming the point
    // left it with the armed bit alone and no result bits.
    state.flags = BehaviourStateRecord::kModuleRan;
    Character::UpdateModuleTarget(&c_);
    EXPECT_EQ(heard.messages.size(), 1u) << "the re-aimed point waits for a new cast";
    EXPECT_EQ(Point(6)->flags, ProbePoint::kArmed);
    // Noted before the batches are flipped. Had the step aimed the point again, it could have
    // taken the new batch, and its pending cast would be lost to it.
    const uint64_t batch = Point(6)->batch;
    SpatialScene::FlipBatches();
    Character::UpdateModuleTarget(&c_);
    EXPECT_EQ(Point(6)->batch, batch) << "a point still waiting for its cast keeps its batch";

    // A point that keeps no span of its own starts above itself.
    state.flags = BehaviourStateRecord::kModuleRan;
    ProbePoint::Reset(Point(6));
    // The point lies at x = 7 and the character at x = 1, so start.x shows that the segment begins
    // at the point and not at the feet.
    Point(6)->point = Vec4{7.0f, 0.0f, 0.0f, 1.0f};
    Point(6)->radius = -1.0f;
    Character::UpdateModuleTarget(&c_);
    EXPECT_EQ(Point(6)->start.x, 7.0f);
    // Two messages: one from the first row of the table and one from the detailed pass. The hits
    // add the loose part, which makes three.
    EXPECT_EQ(CharacterRunCounts::Read().watchedPointMessages, 2u);
    EXPECT_EQ(CharacterRunCounts::Read().watchedPointHits, 3u) << "the loose part's hit counts, unreported";

    // The part is a local, so its entry is cleared before its address stops being valid.
    PartOwners::Set(&part, EntityHandle{});
    c_.behaviourState = nullptr;
    UnregisterNamedMessageListener(Character::kWatchedPointMessage, Hear, &heard);
}

class IdleState : public RunnerState {
public:
    bool IsIdle() const override { return true; }
};
// Adds nothing, so it gives the base class's answer to IsIdle, which the motion entry must take as
// not idle.
class BusyState : public RunnerState {};
// Each descriptor names the function that builds the state in place and the size it needs, next to
// a name and an id that tell the states apart.
constexpr StateDescriptor kIdleState{&CreateStateInPlace<IdleState>, "idle", 0x1d1e, sizeof(IdleState)};
constexpr StateDescriptor kBusyState{&CreateStateInPlace<BusyState>, "busy", 0xb05e, sizeof(BusyState)};

TEST_F(RequestsTest, TheMotionEntryWaitsForTheActiveModulesStateToIdle) {
    // The motion entry resets only for a blocked character, so this is held true to leave the
    // module's state as the sole condition that varies.
    c_.blocked = true;
    BehaviourModule module;
    // The runner's storage is sized for IdleState. BusyState fits as well, because neither class
    // adds data members; a state with fields of its own would need a larger size here.
    ASSERT_TRUE(StateRunner::Init(&module.runner, &module, sizeof(IdleState), 0));
    c_.activeModule = &module;
    // A runner with no state counts as idle. The order matters, since the runner keeps its state
    // between rows and the null row can only come first.
    const struct {
        const StateDescriptor* state;
        bool reset;
    } cases[] = {{nullptr, true}, {&kBusyState, false}, {&kIdleState, true}};
    for (const auto& k : cases) {
        if (k.state != nullptr) {
            StateRunner::SwitchTo(&module.runner, k.state);
            // The switch is brought up to date here, so that the new state is the current one when
            // the motion entry asks it.
            StateRunner::Sync(&module.runner);
        }
        // Set by hand before each call, so flags of 0 afterwards can only mean that this call
        // reset the point.
        Point(0)->flags = ProbePoint::kArmed;
        Character::UpdateMotionEntry(&c_);
        EXPECT_EQ(Point(0)->flags == 0, k.reset) << (k.state != nullptr ? k.state->name : "no state");
    }
    // The module is a local, so the character drops its pointer before the runner is torn down.
    c_.activeModule = nullptr;
    StateRunner::Destroy(&module.runner);
}

TEST_F(RequestsTest, TheMotionEntryResetsOnlyWhileTheModuleIdlesAndTheCharacterIsBlocked) {
    // Being blocked is needed for a reset in each case. When the gate answers true, the step must
    // also find the character moving or frame flag 0x80 set, and otherwise it ends before the
    // motion entry.
    const struct {
        bool gate, blocked, idleCharacter;
        uint32_t frameFlags;
        bool reset;
    } cases[] = {
        {false, true, true, 0, true},    // the gate open: the whole step
        {false, false, true, 0, false},  // not blocked
        {true, true, false, 0, true},    // gated, the character moving
        {true, true, true, 0, false},    // gated and idle: no motion step
        {true, true, true, 0x80, true},  // gated, idle, the state flag keeps it stepping
    };
    for (const auto& k : cases) {
        c_.gate = k.gate;
        c_.blocked = k.blocked;
        c_.idle = k.idleCharacter;
        c_.frameFlags = k.frameFlags;
        Point(0)->flags = ProbePoint::kArmed;
        Character::UpdateModuleTarget(&c_);
        EXPECT_EQ(Point(0)->flags == 0, k.reset) << k.gate << k.blocked << k.idleCharacter << k.frameFlags;
    }
    // Counts the rows where the gate answered true, including the two that still went on to the
    // motion entry.
    EXPECT_EQ(CharacterRunCounts::Read().moduleTargetGated, 3u);
}

// ---- small rules ----

class VetoComponent : public TableComponent {
public:
    // Looks at the first argument alone, so the tests can pass zeros for the other two.
    bool VetoesModuleAction(int32_t a, int32_t, int32_t) const override { return a == vetoed; }
    int32_t vetoed = 0;
};

TEST_F(RequestsTest, OnlyAnActiveModuleMeetsTheVetoOfSlot15) {
    BehaviourModule module;
    c_.componentTable = CharacterComponentTable::Create();
    auto* veto = new VetoComponent;
    veto->vetoed = 7;
    // From here the table owns the component, so veto must not be used once the slot has been
    // given another value.
    ComponentTable::Set(c_.componentTable, 15, veto);
    // The component in slot 15 would veto 7, yet the answer is true because it is not consulted
    // without an active module.
    EXPECT_TRUE(Character::ActiveModuleAllows(&c_, 7, 0, 0)) << "no active module";
    c_.activeModule = &module;
    EXPECT_FALSE(Character::ActiveModuleAllows(&c_, 7, 0, 0));
    EXPECT_TRUE(Character::ActiveModuleAllows(&c_, 8, 0, 0));
    ComponentTable::Set(c_.componentTable, 15, nullptr);  // the table frees the component
    EXPECT_TRUE(Character::ActiveModuleAllows(&c_, 7, 0, 0)) << "no component in the slot";
    c_.activeModule = nullptr;
}

TEST_F(RequestsTest, TheRecordIntervalCountsFromWhenTheTrackedEntityLastStoodStill) {
    ItemDefinitionRecord definition{};
    definition.interval = 2.0f;
    ItemRecord record{1.0f, &definition, nullptr, 0};
    ItemRecord noDefinition{1.0f, nullptr, nullptr, 0};
    // The interval is 2 seconds and must be exceeded: exactly 2 seconds is not enough, 3 is.
    // Without a record or a definition there is no interval, so even 10 seconds do not count as
    // elapsed.
    const struct {
        const ItemRecord* record;
        int64_t secondsAgo;
        bool elapsed;
    } cases[] = {
        {nullptr, 10, false},
        {&noDefinition, 10, false},
        {&record, 2, false},
        {&record, 3, true},
    };
    for (const auto& k : cases) {
        c_.itemRecord = k.record;
        // The clock stands at second 100, so 3 seconds ago puts the stamp at second 97.
        c_.trackedStillStamp = clock_.now - (GameTime{k.secondsAgo} << 32);
        EXPECT_EQ(Character::IsRecordIntervalElapsed(&c_), k.elapsed) << k.secondsAgo;
    }
}

TEST_F(RequestsTest, APointIsOutsideTheVisitedSphereOnlyBeyondItsRadiusUnlessTheEngineSaysSo) {
    c_.pointTable[3] = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    // Point 3 lies 3 units from the sphere's centre. Radius 2 leaves it outside, and radius 3 does
    // not, because the surface belongs to the sphere. With radius 4 the engine's flag alone
    // decides. Indexes 16 and -1 name no point in the table and count as outside whatever the
    // radius.
    const struct {
        int32_t index;
        float radius;
        uint8_t engineOutside;
        bool outside;
    } cases[] = {
        {3, 2.0f, 0, true},    {3, 3.0f, 0, false},   {3, 4.0f, 1, true},
        {0, 100.0f, 0, false}, {16, 100.0f, 0, true}, {-1, 100.0f, 0, true},
    };
    for (const auto& k : cases) {
        Character::SphereVisit visit{k.index, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, k.radius, k.engineOutside};
        EXPECT_EQ(Character::IsOutsideSphere(&c_, visit), k.outside) << k.index << " " << k.radius;
    }
}

TEST_F(RequestsTest, StateBit5IsTheSecondFlagBytesBit) {
    EXPECT_FALSE(Character::IsStateBit5(&c_)) << "no behaviour state";
    BehaviourStateRecord state;
    c_.behaviourState = &state;
    // 0x1f sets bits 0 to 4, so a test that read any lower bit by mistake would answer true here.
    state.secondFlags = 0x1f;
    EXPECT_FALSE(Character::IsStateBit5(&c_));
    state.secondFlags = 0x20;
    EXPECT_TRUE(Character::IsStateBit5(&c_));
    c_.behaviourState = nullptr;
}

TEST_F(RequestsTest, ActingAndRecordingNeedsTheGateAndMarksTheFirstRecord) {
    c_.gate = false;
    EXPECT_FALSE(c_.MayActAndRecord());
    EXPECT_EQ(c_.recentMarkFlags & 0x08, 0) << "a closed gate records nothing";
    c_.gate = true;
    EXPECT_TRUE(c_.MayActAndRecord()) << "without a spawn record there is nothing to keep";
    // Bit 0x08 remembers that the first record was made. It is also set when there was no spawn
    // record to keep.
    EXPECT_NE(c_.recentMarkFlags & 0x08, 0);
}

TEST_F(RequestsTest, TheFirstRecordClaimsASlotAndLaterOnesOnlyStoreIntoIt) {
    // The registry is shared, so it is initialised only if it has no slots yet, and then emptied
    // so that claims left by other tests cannot fill it.
    CharacterSlotRegistry* registry = GetCharacterSlotRegistry();
    if (registry->slots == nullptr) CharacterSlotRegistry::Init(registry);
    CharacterSlotRegistry::ReleaseAll(registry);
    int spawnRecord = 0;
    // The test only needs a non-null address here, so a local int serves as the spawn record.
    c_.spawnRecord = &spawnRecord;
    c_.scriptId = 0x5107;
    c_.gate = true;
    EXPECT_TRUE(c_.MayActAndRecord()) << "a free slot is claimed";
    EXPECT_NE(c_.recentMarkFlags & 0x08, 0);
    EXPECT_TRUE(c_.MayActAndRecord()) << "the slot holds it";
    // Frees the slot behind the character's back. Bit 0x08 still says that the first record was
    // made, so the next call looks for its slot, finds none and does not claim another.
    CharacterSlotRegistry::ReleaseAll(registry);
    EXPECT_FALSE(c_.MayActAndRecord()) << "once recorded it only stores, and no slot holds it now";
    // Forgetting the mark is what turns the next call into a first record again, which may claim a
    // slot.
    c_.recentMarkFlags = 0;
    EXPECT_TRUE(c_.MayActAndRecord()) << "a fresh first record claims again";
    CharacterSlotRegistry::ReleaseAll(registry);
    c_.spawnRecord = nullptr;
}

TEST_F(RequestsTest, TheItemEventReachesEveryItemAndThenTheCharacter) {
    c_.inventory = new Inventory;
    // The inventory takes over the items allocated here, so nothing in this test deletes them one
    // by one.
    Inventory::AddItem(c_.inventory, new InventoryItem(0x11));
    Inventory::AddItem(c_.inventory, new InventoryItem(0x12));
    c_.BroadcastItemEvent(9, 1);
    for (int32_t i = 0; i < 2; ++i) {
        const InventoryItem* item = Inventory::GetItem(c_.inventory, i);
        EXPECT_EQ(item->itemEvents, 1u);
        EXPECT_EQ(item->lastItemEvent, 9);
        EXPECT_EQ(item->lastItemEventFlag, 1);
    }
    // Comparing the whole list shows that the character hears the broadcast once, not once per
    // item.
    EXPECT_EQ(c_.heard, std::vector<uint64_t>{Character::kItemEventBroadcast});
    Inventory::Release(c_.inventory);
    c_.inventory = nullptr;
}

// ---- attachment by key ----

class AttachByKeyTest : public RequestsTest {
protected:
    static constexpr uint64_t kKey = 0x7a11000000000001;
    static constexpr uint64_t kDriverKey = 0x7a11000000000020;
    // The base SetUp runs first, so the clock, points and animation component are ready before the
    // keys are registered. The registered table and records are members of the fixture, because
    // the registry is given their addresses.
    void SetUp() override {
        RequestsTest::SetUp();
        target_.id = 61;
        // The keys must be in ascending order for the lookup. The driver's key is in the middle,
        // and its neighbours have null objects, so a search that lands one place off would not
        // find the target.
        keys_[0] = kDriverKey - 1;
        keys_[1] = kDriverKey;
        keys_[2] = kDriverKey + 1;
        objects_[1] = &target_;
        table_ = NameKeyTable{3, keys_, objects_};
        NameRegistry::RegisterTable(Character::kAttachmentTableKey, &table_);
        record_.attach = 1;
        NameRegistry::Register(kKey, &record_);
        driver_.key = kDriverKey;
        c_.driver = &driver_;
    }
    void TearDown() override {
        // Registering null takes the table out again. This comes before the base TearDown and
        // before the members it points to are destroyed.
        NameRegistry::RegisterTable(Character::kAttachmentTableKey, nullptr);
        NameRegistry::Unregister(kKey);
        RequestsTest::TearDown();
    }

    Character target_;
    Character other_;
    uint64_t keys_[3] = {};
    const void* objects_[3] = {};
    NameKeyTable table_{};
    AttachmentKeyRecord record_;
    Character::RequestDriver driver_{Vec4{}, 0};
};

TEST_F(AttachByKeyTest, TheDriversKeyFindsItsObjectInTheSortedTable) {
    // With something already held, the default request is not sent, so the single request counted
    // below is the one for the driver's object.
    c_.held = &other_;  // a held object: no default request
    c_.AttachByKey(kKey, 0, nullptr);
    EXPECT_EQ(c_.attachedItem, target_.GetHandle());
    EXPECT_EQ(AttachmentRequests::SubmittedCount(), 1);
    const AttachmentRequest request = AttachmentRequests::LastSubmitted();
    EXPECT_EQ(request.kind, Character::kAttachmentRequestKind);
    EXPECT_EQ(request.tag, Character::kAttachmentRequestTag);
    EXPECT_EQ(request.object, &target_);
    EXPECT_EQ(request.requester, c_.GetHandle());
    EXPECT_EQ(CharacterRunCounts::Read().attachmentsByKey, 1u);
}

TEST_F(AttachByKeyTest, AKeyMissingFromTheTableReportsOnceAndGivesUp) {
    // The table ends at kDriverKey + 1, so this key lies past its last entry.
    driver_.key = kDriverKey + 5;
    const int reports = GetAssertCount();
    // Nothing is held here, so a call that carried on would send the default request. A count of 0
    // therefore shows that it stopped at the missing key.
    c_.AttachByKey(kKey, 0, nullptr);
    EXPECT_EQ(GetAssertCount(), reports + 1);
    EXPECT_EQ(AttachmentRequests::SubmittedCount(), 0) << "not even the default request";
    EXPECT_FALSE(c_.attachedItem.IsSet());
    EXPECT_EQ(CharacterRunCounts::Read().attachmentsMissing, 1u);
}

TEST_F(AttachByKeyTest, TheDriverIsAskedOnlyForAnAttachingKeyAndWhileItDoesNotRefuse) {
    c_.held = &other_;
    // Each row spoils just one of the three conditions and leaves the other two as they should be.
    // The held object keeps the default request out of the count.
    const struct {
        const char* what;
        uint8_t attachByte;
        bool driver;
        uint8_t refuses;
    } cases[] = {
        {"the key's record does not attach", 0, true, 0},
        {"no driver", 1, false, 0},
        {"the driver refuses", 1, true, 1},
    };
    for (const auto& k : cases) {
        record_.attach = k.attachByte;
        c_.driver = k.driver ? &driver_ : nullptr;
        driver_.refusesAttachment = k.refuses;
        c_.AttachByKey(kKey, 0, nullptr);
        EXPECT_EQ(AttachmentRequests::SubmittedCount(), 0) << k.what;
    }
}

TEST_F(AttachByKeyTest, AnObjectTheArgumentsDetachEndsIt) {
    // The driver and the key's record are both ready to attach, so the absence of a request shows
    // that the call ended before asking them.
    c_.heldForArguments = &other_;
    c_.AttachByKey(kKey, 0, nullptr);
    EXPECT_EQ(AttachmentRequests::SubmittedCount(), 0);
    EXPECT_EQ(CharacterRunCounts::Read().attachmentsByKey, 0u);
}

TEST_F(AttachByKeyTest, AnInventoryItemOfTheKeyIsAttachedInTheAnnouncedOrPlainMode) {
    // Without a driver the call goes past the table lookup, and the inventory is searched for the
    // item key.
    c_.driver = nullptr;
    c_.held = &other_;
    c_.inventory = new Inventory;
    Inventory::AddItem(c_.inventory, new InventoryItem(0x5151));
    const EntityHandle item = Inventory::GetItem(c_.inventory, 0)->entity;
    // The flag in worldFlags chooses the mode: 2 when it is set and 4 when it is not.
    for (const uint8_t announced : {uint8_t{0}, Character::kPlayerTeamFlag}) {
        c_.worldFlags = announced;
        // Cleared for each mode, so the handle checked below must come from this call and not from
        // the one before.
        c_.attachedItem.Clear();
        c_.AttachByKey(kKey, 0x5151, nullptr);
        EXPECT_EQ(c_.attachedItem, item);
        EXPECT_EQ(AttachmentRequests::LastHeldMode(), announced != 0 ? 2 : 4);
    }
    Inventory::Release(c_.inventory);
    c_.inventory = nullptr;
}

TEST_F(AttachByKeyTest, WithoutAHeldObjectTheDefaultRequestNamesTheEffectiveKey) {
    c_.driver = nullptr;
    // A non-zero item key is used as it is. With item key 0 the effective key depends on the
    // script id: one id has a key of its own, and 0x1234 gets the general one.
    const struct {
        uint64_t scriptId;
        uint64_t itemKey;
        uint64_t effective;
    } cases[] = {
        {0x1234, 0x77, 0x77},
        {0x1234, 0, 0x6b15cf8de1fade},
        {0xc9e19167573aee93, 0, 0x9d14f28c6fdb57c4},
    };
    for (const auto& k : cases) {
        c_.scriptId = k.scriptId;
        c_.AttachByKey(kKey, k.itemKey, nullptr);
        const AttachmentRequest request = AttachmentRequests::LastSubmitted();
        EXPECT_EQ(request.kind, Character::kDefaultAttachmentKind);
        EXPECT_EQ(request.key, k.effective) << std::hex << k.scriptId;
        EXPECT_EQ(request.object, nullptr);
    }
}

TEST_F(AttachByKeyTest, TheHeldObjectTakesTheConfigRecordsKey) {
    c_.driver = nullptr;
    c_.held = &other_;
    StartupDataService service{};
    // The service passes a pointer and a length, while ParseKeyText takes a terminated string, so
    // the text is copied first. The hash is set before either config is loaded.
    StartupDataService::SetKeyHash(&service, [](const char* text, size_t length) {
        return WorldBuild::ParseKeyText(std::string(text, length).c_str());
    });
    auto load = [&](const char* text) {
        const StartupDataLoadParams params = {nullptr, "config.json", text, std::strlen(text), 8192, 16,
                                              {},      false};
        return StartupDataService::Load(&service, params);
    };
    StartupData* config = load(R"({"attachKey": 4242})");
    StartupData* keyless = load(R"({"other": 1})");
    ASSERT_NE(config, nullptr);
    ASSERT_NE(keyless, nullptr);
    c_.AttachByKey(kKey, 0, nullptr);
    EXPECT_EQ(AttachmentRequests::GetObjectKey(&other_), 0u) << "no config record";
    c_.configRecord = &config->root;
    c_.AttachByKey(kKey, 0, nullptr);
    EXPECT_EQ(AttachmentRequests::GetObjectKey(&other_), 4242u);
    // The object still carries 4242 from the call before, so reading 0 shows that a missing key is
    // written as 0 and not skipped.
    c_.configRecord = &keyless->root;
    c_.AttachByKey(kKey, 0, nullptr);
    EXPECT_EQ(AttachmentRequests::GetObjectKey(&other_), 0u) << "a config without the key gives 0";
    // The record lies inside the loaded config, so the character lets go of it before the data is
    // released.
    c_.configRecord = nullptr;
    StartupDataService::Release(config);
    StartupDataService::Release(keyless);
}

// ---- named actions ----

TEST_F(RequestsTest, ANamedActionGoesToTheActionObjectOrFailsInTheOutRecord) {
    CharacterActionObject object;
    // All four inputs are needed, and each row takes away exactly one.
    const struct {
        const char* what;
        uint64_t name, value;
        bool animation, object;
    } failures[] = {
        {"no name", 0, 5, true, true},
        {"no value", 0x99, 0, true, true},
        {"no animation component", 0x99, 5, false, true},
        {"no action object", 0x99, 5, true, false},
    };
    for (const auto& k : failures) {
        if (k.animation)
            Entity::CreateAnimationComponent(&c_);
        else
            Entity::ForgetState(&c_);
        c_.actionObject = k.object ? &object : nullptr;
        // Starts with an object, a non-zero id and failed at 0, so the checks prove that a failure
        // overwrites all three fields.
        ActionObjectResult out{&object, 7, 0};
        EXPECT_EQ(Character::RequestNamedAction(&c_, &out, k.name, k.value), &out);
        EXPECT_EQ(out.object, nullptr) << k.what;
        EXPECT_EQ(out.id, 0u) << k.what;
        EXPECT_EQ(out.failed, 1) << k.what;
    }
    // The failures are decided before the action object is asked, even in the rows where there is
    // one.
    EXPECT_EQ(object.namedRequests, 0u);

    Entity::CreateAnimationComponent(&c_);
    c_.actionObject = &object;
    ActionObjectResult out;
    Character::RequestNamedAction(&c_, &out, 0x99, 5);
    EXPECT_EQ(out.object, &object);
    EXPECT_EQ(out.id, 0x99u);
    EXPECT_EQ(out.failed, 0);
    // The name comes back as the result's id, while the value and the character's handle travel in
    // the request.
    const ActionObjectRequest& request = object.lastNamedRequest;
    EXPECT_EQ(request.kind, Character::kNamedActionKind);
    EXPECT_EQ(request.character, c_.GetHandle());
    EXPECT_EQ(request.value, 5u);
    EXPECT_EQ(request.flag, 1u);
    EXPECT_EQ(request.tag, Character::kAttachmentRequestTag);
    EXPECT_EQ(request.modeA, 2);
    EXPECT_EQ(request.modeB, 2);
}

// ---- tuned spawns ----

uint64_t g_seenName = 0;
// Filled by SpawnInit, so the test can compare what each entity was given after that entity has
// been destroyed.
TuningRecord g_seenTuning{};
class TunedProbe : public WorldEntity {
public:
    static ClassDescriptor descriptor;
    TunedProbe() { typeRecord = TypeRegistry::RecordOf(&descriptor); }
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override {
        WorldEntity::SpawnInit(out, params);
        g_seenName = params->name;
        // Starting from the constructed defaults keeps values of the previous spawn from showing
        // through when there is no creation record.
        TuningRecord::Construct(&g_seenTuning);
        if (params->creationRecord != nullptr)
            g_seenTuning = *static_cast<const TuningRecord*>(params->creationRecord);
    }
};
ClassDescriptor TunedProbe::descriptor{};
constexpr uint64_t kTunedType = 0x4000000000007101;

TEST(TunedSpawn, EachSpawnTakesANewNameTheBagsValuesAndTheSourcesIdentity) {
    ScopedAssertThrow assertThrow;
    CharacterRunCounts::Reset();
    // Registration has to come before the first spawn, because a type key the registry does not
    // know makes SpawnTunedEntity return null.
    TypeRegistry::Register(
        &TunedProbe::descriptor, nullptr, kTunedType,
        [](void*, void* place) { return FactoryCreate<TunedProbe>(place); }, 0, kWorldEntityTypeHash);
    TuningRecord source;
    TuningRecord::Construct(&source);
    source.typeDefinitionKey = 0xabcdef;
    source.variantKey = 0x5a5a;
    source.behaviourFlagB = 1;
    source.behaviourTargetObject = 0x3333;
    SpawnParameterSet bag;
    // The bag's values differ from the source's for the same two settings, so each result shows
    // which of them won.
    SpawnParameterSet::Set(&bag, TuningKeys::kTypeDefinition, TypedValue::MakeKey(0x1111));
    SpawnParameterSet::Set(&bag, TuningKeys::kBehaviourTargetObject, TypedValue::MakeKey(0x2222));
    // With both given, the source wins: type 0xabcdef over 0x1111 and target 0x3333 over 0x2222.
    // With the bag alone its two values are used, and the variant and flag, which it does not
    // name, are 0.
    const struct {
        const char* what;
        const TuningRecord* source;
        const SpawnParameterSet* bag;
        uint64_t type, variant, target;
        uint8_t flagB;
    } cases[] = {
        {"source and bag", &source, &bag, 0xabcdef, 0x5a5a, 0x3333, 1},
        {"the bag alone", nullptr, &bag, 0x1111, 0, 0x2222, 0},
        {"the source alone", &source, nullptr, 0xabcdef, 0x5a5a, 0x3333, 1},
    };
    std::vector<uint64_t> names;
    for (const auto& k : cases) {
        WorldEntity* entity = Character::SpawnTunedEntity(k.source, kTunedType, k.bag);
        ASSERT_NE(entity, nullptr) << k.what;
        EXPECT_EQ(g_seenTuning.typeDefinitionKey, k.type) << k.what;
        EXPECT_EQ(g_seenTuning.variantKey, k.variant) << k.what;
        EXPECT_EQ(g_seenTuning.behaviourTargetObject, k.target)
            << "the source's target settings win over the bag's: " << k.what;
        EXPECT_EQ(g_seenTuning.behaviourFlagB, k.flagB) << k.what;
        names.push_back(g_seenName);
        entity->engineOwned = 1;
        Entity::Destroy(entity);
    }
    EXPECT_NE(names[0], names[1]) << "a new name for every spawn";
    EXPECT_NE(names[1], names[2]);
    EXPECT_EQ(Character::SpawnTunedEntity(&source, 0x4000000000007199, nullptr), nullptr) << "unknown type";
    // The refused spawn is counted as well: three from the table and the unknown type make four,
    // one of them refused.
    EXPECT_EQ(CharacterRunCounts::Read().tunedSpawns, 4u);
    EXPECT_EQ(CharacterRunCounts::Read().tunedSpawnsRefused, 1u);
    CharacterRunCounts::Reset();
    TunedProbe::descriptor.Destroy();
}

}  // namespace
