/*
 * Drives the action node components of slots 27 to 31 through start, update, activation and end,
 * and checks what each step leaves on the owner. Most tests set a kind on the slot 27 node, call
 * Finish and read back the last action record, the rider's carrier or a changed owner field. A
 * recording set of owner operations stands in for the character's own at first; tests that want
 * the real ones pass null to SetActionNodeOwnerOps. The operations, special state names, player
 * character and filed clips are shared beyond a single test, so each user has to undo them before
 * its local objects go away.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/character_component19.h"
#include "components/character_component27.h"
#include "components/table_parts.h"
#include "engine/actors/action_control.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/ik_chain.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash_append.h"
#include "engine/core/time.h"
#include "engine/interaction/action_report.h"
#include "engine/motion/entity_placement.h"
#include "engine/motion/motion_mode.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/target_follow_controller.h"
#include "knowledge/event_tracker.h"

namespace {

// Records what an ending node asks of its owner.
class RecordingOps : public ActionNodeOwnerOps {
public:
    // The answer decides the rest of the end step: when a point is found, kinds 19 and 20 start no
    // follow-up.
    bool UseNearestInteractionPoint(Character*, float, int32_t mode) override {
        pointModes.push_back(mode);
        return pointFound;
    }
    // Answering true makes the end count as followed up, so the report then names kFollowUpAction
    // instead of the ending state.
    bool StartItemAction(Character*, uint32_t* playerId, float, float, uint8_t mode) override {
        ++followUps;
        followUpMode = mode;
        *playerId = 77;
        return true;
    }
    int32_t GetActionPriority(const Character*) override { return priority; }
    // Kind 37 reads this level and hands it to ApplyStateLevel, which is why appliedLevel ends at
    // 4.
    int32_t GetStateLevel(const Character*) override { return 4; }
    void ApplyStateLevel(Character*, float level) override { appliedLevel = level; }
    void ApplyControlMode(Character*, int32_t) override { ++controlModes; }

    std::vector<int32_t> pointModes;
    bool pointFound = false;
    int32_t followUps = 0;
    uint8_t followUpMode = 0;
    int32_t priority = 1;
    // Starts at a value GetStateLevel does not give, so a level that was applied can be told from
    // none.
    float appliedLevel = -1.0f;
    int32_t controlModes = 0;
};

constexpr uint64_t kSpecialState = 0x5151;

// A character whose slot 27 runs a node that ends in a special state, with a rider component
// sitting on a carrier so that a dismount request shows.
class ActionNodeTest : public ::testing::Test {
protected:
    // The order matters: the graph comes from the animation component, and the component table
    // must exist before slots are set in it. The ride component is started last, once it sits in
    // its slot.
    void SetUp() override {
        SetActionNodeOwnerOps(&ops_);
        AnimStateNames::MarkSpecial(kSpecialState);
        ASSERT_NE(Entity::CreateAnimationComponent(&owner_), nullptr);
        graph_ = AnimationComponent::GetGraph(Entity::GetAnimationComponent(&owner_));
        state_ = AnimState{kSpecialState, 0.5f, 1u << 26, 1.0f};  // a state that lets follow-ups start
        // The graph holds a pointer to the fixture's state_, so a test that changes
        // state_.nameHash changes what the next Finish sees.
        graph_->activeState = &state_;
        owner_.componentTable = CharacterComponentTable::Create();
        // A tracked rider keeps its motion mode when it leaves the carrier.
        owner_.eventTracker = &tracker_;
        node_ = CharacterComponent27::Create(&owner_);
        ASSERT_NE(node_, nullptr);
        // AnyBusy is given just the owner and finds the node through this slot, so the tests on it
        // depend on this entry.
        ComponentTable::Set(owner_.componentTable, 27, ActionNodeComponent::TableInterface(node_));
        ride_ = CharacterComponent15::Create(&owner_);
        ComponentTable::Set(owner_.componentTable, CharacterComponent15::kSlot, ride_);
        ride_->Start(&owner_, 0);
    }
    // The operations pointer is global and would outlive ops_, and the special mark would carry
    // over into later tests. Dropping the owner's records lets the next test count from zero.
    void TearDown() override {
        SetActionNodeOwnerOps(nullptr);
        AnimStateNames::Reset();
        Entity::ForgetActionRecords(&owner_);
        owner_.eventTracker = nullptr;
    }
    // In spite of the called function's name, these arguments put the owner on carrier_;
    // GetCarrier answers non-null afterwards.
    void Seat() {
        CharacterVariantB::ReleaseOccupantAndNotify(&carrier_, &owner_, 0, true, false, RideSide{});
    }
    // The count grows over a whole test, so loops compare it with the value taken just before
    // Finish.
    uint32_t Reports() const { return Entity::GetActionRecordCount(&owner_); }

    ScopedAssertThrow assertThrow_;
    RecordingOps ops_;
    // Members are destroyed in reverse order, so the tracker and the operations declared above
    // owner_ outlive it.
    EventTracker tracker_;
    CharacterVariantC owner_;
    CharacterVariantB carrier_;
    AnimGraph* graph_ = nullptr;
    AnimState state_{};
    CharacterComponent27* node_ = nullptr;
    CharacterComponent15* ride_ = nullptr;
};

// The paired slots are created by an index from 0 to 3 that is added to 28. Index 2, for example,
// gives slot 30 with side 0; even indices have side 0 and odd ones side 1. Slot 27 differs from
// all four in its modeFlag of 0.
TEST(ActionNodeSlots, EachSlotDrivesItsGraphWithItsSideAndMode) {
    Character owner;
    // No component table takes these components, so the test itself must delete them.
    std::unique_ptr<CharacterComponent27> slot27(CharacterComponent27::Create(&owner));
    EXPECT_EQ(slot27->GetKey(), 0x9a7ce19baa54c278u);
    EXPECT_EQ(slot27->side, 0);
    EXPECT_EQ(slot27->modeFlag, 0);
    const struct {
        uint64_t graph;
        uint8_t side;
    } pairs[] = {
        {0x90ecf02e93e65dca, 0}, {0xcfa272c0a6fb2a81, 1}, {0x90ecf12e93e65f7d, 0}, {0xcfa271c0a6fb28ce, 1}};
    for (int32_t i = 0; i < 4; ++i) {
        std::unique_ptr<CharacterComponent28> slot(CharacterComponent28::Create(&owner, i));
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->GetKey(), pairs[i].graph) << i;
        EXPECT_EQ(slot->side, pairs[i].side) << i;
        EXPECT_EQ(slot->modeFlag, 1) << i;
        EXPECT_EQ(slot->GetOwnerSlot(), 28 + i);
    }
    // Index 4 would be slot 32, past the last paired slot, and is refused with null.
    EXPECT_EQ(CharacterComponent28::Create(&owner, 4), nullptr);
}

TEST_F(ActionNodeTest, EachKindDoesItsEndStepAndReports) {
    // Kind 19 appears twice to show both answers of the interaction point search: without a point
    // the end falls back to a follow-up, with one it does not. The dismount happens either way.
    const struct {
        int32_t kind;
        bool pointFound;
        bool followUp;
        bool dismount;
    } cases[] = {
        {1, false, true, true},   {6, false, true, true},    {19, false, true, true},
        {19, true, false, true},  {20, true, false, true},   {37, false, false, true},
        {38, false, true, false}, {40, false, true, true},   {-1, false, true, true},
        {9, false, false, false}, {10, false, false, false}, {29, false, false, true},
    };
    for (const auto& k : cases) {
        // An end that dismounts empties the seat, so the rider is seated anew for each case. A
        // rider still seated after its case is taken off at the bottom of the loop.
        Seat();
        ASSERT_NE(ride_->GetCarrier(), nullptr);
        ops_.followUps = 0;
        ops_.pointFound = k.pointFound;
        node_->kind = k.kind;
        node_->active = 1;
        const uint32_t before = Reports();
        node_->Finish();
        EXPECT_EQ(Reports(), before + 1) << k.kind;
        EXPECT_EQ(ops_.followUps, k.followUp ? 1 : 0) << k.kind;
        EXPECT_EQ(ride_->GetCarrier() == nullptr, k.dismount) << k.kind;
        EXPECT_EQ(node_->active, 0) << k.kind;
        EXPECT_EQ(node_->runningNode, 0u) << k.kind;
        ActionReport report;
        ASSERT_TRUE(Entity::GetLastActionRecord(&owner_, &report));
        // The report carries the follow-up's action when one started, otherwise the name hash of
        // the state that ended.
        EXPECT_EQ(report.action, k.followUp ? ActionNodeComponent::kFollowUpAction : kSpecialState) << k.kind;
        EXPECT_FLOAT_EQ(report.values[0], ActionNodeComponent::kDefaultBlendTime);
        EXPECT_FLOAT_EQ(report.values[3], 0.0f);
        if (ride_->GetCarrier() != nullptr) ride_->RequestDismount(true);
    }
    // The search runs for the two cases of kind 19, which ask with mode 1, and for kind 20, which
    // asks with mode 2. The other kinds in the table add nothing to the list.
    EXPECT_EQ(ops_.pointModes, (std::vector<int32_t>{1, 1, 2}));
    EXPECT_FLOAT_EQ(ops_.appliedLevel, 4.0f) << "kind 37 applies the state level";
    // Kind 6 is the second case; the mode still reads 4 here because none of the later cases sets
    // another.
    EXPECT_EQ(Entity::GetMotionMode(&owner_), 4) << "kind 6 sets motion mode 4";
    // The node was left inactive by the loop and is not activated again: Finish does its end step
    // whether or not active is set.
    node_->kind = 18;
    node_->Finish();
    EXPECT_EQ(Entity::GetMotionMode(&owner_), 3);
    // A kind outside the known range shares the text of kind 40, just as -1 and 40 behave alike in
    // the table above.
    EXPECT_STREQ(ActionNodeComponent::KindText(40), ActionNodeComponent::KindText(-1));
}

TEST_F(ActionNodeTest, TheOwnersLiveCarrierHandleIsTouchedByEveryEndThatMayDismount) {
    // The owner is not seated through its ride component here; the handle alone is enough for the
    // carrier to be touched.
    owner_.carrierHandle = carrier_.GetHandle();
    WorldEntity& carrierEntity = carrier_;  // the carrier keeps a touched byte of its own too
    for (const int32_t kind : {1, 38, 9}) {
        // Cleared on each pass, or the touch made by kind 1 would still show for kinds 38 and 9.
        carrierEntity.touched = 0;
        node_->kind = kind;
        const uint32_t before = Reports();
        node_->Finish();
        EXPECT_EQ(Reports(), before + 1) << kind;
        EXPECT_EQ(carrierEntity.touched.load(), kind == 1 ? 1 : 0) << kind;
    }
}

TEST_F(ActionNodeTest, KindsNineAndTenLogAndSeatTheRiderOnThePlayersCarrierOnlyWhenAllowed) {
    ScopedLogCapture log;
    SetLogQuiet(true);
    node_->kind = 9;
    node_->Finish();
    EXPECT_TRUE(log.Contains("none to take")) << "no player carrier";
    EXPECT_EQ(ride_->GetCarrier(), nullptr);

    // The player rides the carrier's front seat; a rider flagged for it takes the back seat.
    CharacterVariantC player;
    // The player needs a ride component of its own, because the owner's node finds the carrier
    // through the player who rides it.
    player.componentTable = CharacterComponentTable::Create();
    CharacterComponent15* playerRide = CharacterComponent15::Create(&player);
    ComponentTable::Set(player.componentTable, CharacterComponent15::kSlot, playerRide);
    playerRide->Start(&player, 0);
    CharacterVariantB::ReleaseOccupantAndNotify(&carrier_, &player, 0, true, false, RideSide{});
    SetPlayerCharacter(&player);
    // The kind is still 9: a player on a carrier is not enough while the owner lacks flag 0x02.
    node_->Finish();
    EXPECT_EQ(ride_->GetCarrier(), nullptr) << "the owner is not flagged to ride along";
    owner_.flags |= 0x02;
    node_->kind = 10;
    node_->Finish();
    EXPECT_TRUE(log.Contains("seating the rider"));
    EXPECT_EQ(ride_->GetCarrier(), &carrier_);
    EXPECT_EQ(ride_->GetSeat(), 1) << "kind 10 asks for seat 1";
    EXPECT_FLOAT_EQ(owner_.transform.position.y, 0.0f) << "an immediate seat does not move the rider";
    EXPECT_EQ(ops_.followUps, 0);
    // The player is a local object, so the global pointer must be cleared before it is destroyed.
    SetPlayerCharacter(nullptr);
    SetLogQuiet(false);
}

TEST_F(ActionNodeTest, PriorityKindsTakeTheOwnersPriorityCappedForKindTwo) {
    // For kind 2 a priority that is too high becomes 0 and is not cut down to a limit: 1 is
    // reported as 1, while 3 and 5 are both reported as 0. Kinds 14 and 16 pass the owner's
    // priority through unchanged.
    const struct {
        int32_t kind;
        int32_t ownerPriority;
        int32_t reported;
    } cases[] = {{2, 1, 1}, {2, 3, 0}, {2, 5, 0}, {14, 5, 5}, {16, 2, 2}};
    owner_.controlFlags = 1;  // each end applies the owner's control mode
    for (const auto& k : cases) {
        ops_.priority = k.ownerPriority;
        node_->kind = k.kind;
        node_->Finish();
        ActionReport report;
        ASSERT_TRUE(Entity::GetLastActionRecord(&owner_, &report));
        EXPECT_EQ(report.priority, k.reported) << k.kind << " " << k.ownerPriority;
    }
    // One call for each of the five cases. The further end below, with controlFlags at 0, leaves
    // the count at 5.
    EXPECT_EQ(ops_.controlModes, 5);
    owner_.controlFlags = 0;
    node_->Finish();
    EXPECT_EQ(ops_.controlModes, 5);
}

TEST_F(ActionNodeTest, WithoutOwnOperationsTheCharactersOwnAnswer) {
    // With null set, the node falls back to the operations the character itself provides, so ops_
    // records nothing from here on.
    SetActionNodeOwnerOps(nullptr);
    CharacterComponent19* usePoint = CharacterComponent19::Create(&owner_);
    ASSERT_NE(usePoint, nullptr);
    ComponentTable::Set(owner_.componentTable, 19, usePoint);  // the table owns it
    usePoint->GetController()->active = 1;

    // Kind 2 caps the priority of no earlier record (3) at 0; kind 14 then reads that record's.
    node_->kind = 2;
    node_->Finish();
    ActionReport report;
    ASSERT_TRUE(Entity::GetLastActionRecord(&owner_, &report));
    EXPECT_EQ(report.priority, 0);
    node_->kind = 14;
    // Kind 14 applies no cap, so the 0 comes from the record kind 2 has just posted. With no
    // record posted before, the priority would have been 3.
    node_->Finish();
    ASSERT_TRUE(Entity::GetLastActionRecord(&owner_, &report));
    EXPECT_EQ(report.priority, 0) << "the priority of the record posted last";

    node_->kind = 29;
    node_->Finish();
    EXPECT_NE(usePoint->GetController()->paused, 0) << "the use point component pauses";
    node_->kind = 19;  // no interaction point around: the follow-up is asked for
    node_->Finish();
    ASSERT_TRUE(Entity::GetLastActionRecord(&owner_, &report));
    EXPECT_EQ(report.action, kSpecialState) << "no item holder starts a follow-up";
}

TEST_F(ActionNodeTest, TheCharactersOwnOperationsUseObjectsTakeLinksAndLevelsAndStartFollowUps) {
    SetActionNodeOwnerOps(nullptr);
    // An object of kind 2 stands beside the owner and takes it as user.
    InteractiveEntity object;
    object.kind = 2;
    object.acceptsUsers = 1;
    object.position = {0.5f, 0.0f, 0.0f, 1.0f};
    InteractiveEntity::Register(&object);
    node_->kind = 23;
    node_->Finish();
    EXPECT_EQ(object.use.user, &owner_);
    ActionReport report;
    ASSERT_TRUE(Entity::GetLastActionRecord(&owner_, &report));
    // Kind 23 found its object, so the action stays the ending state's.
    EXPECT_EQ(report.action, kSpecialState) << "the object is used: no follow-up asked";
    InteractiveEntity::Forget(&object);
    ObjectId::Reset();

    Entity::SetStateLevel(&owner_, 3);
    // Two bits are set to show that the end of kind 37 clears 0x10 and leaves 0x01 alone.
    owner_.stateFlags = 0x10 | 0x01;
    node_->kind = 37;
    node_->Finish();
    EXPECT_FLOAT_EQ(owner_.appliedStateLevel, 3.0f);
    EXPECT_EQ(owner_.stateFlags, 0x01u);
    Entity::SetStateLevel(&owner_, 0);

    // With an item activated in the holder a follow-up starts on it with the node's blends.
    auto* table = static_cast<CharacterComponentTable*>(owner_.componentTable);
    // From here the owner has an item holder, which the follow-up needs. The holder alone is not
    // enough: an item must also be assigned and activated in it.
    table->equipment = ComponentBase::Create<EquipmentComponent>(&owner_);
    EquipmentComponent* holder = table->equipment;
    node_->kind = 1;
    node_->Finish();
    ASSERT_TRUE(Entity::GetLastActionRecord(&owner_, &report));
    EXPECT_EQ(report.action, kSpecialState) << "nothing activated, nothing to follow with";
    holder->AssignItem(0x1234);
    holder->Activate(1, false, 0);
    // The node's blends are carried to the holder with the follow-up: 0.3 arrives unchanged, while
    // mode 0 is replaced by 2.
    node_->blendIn = 0.3f;
    node_->blendMode = 0;
    node_->Finish();
    ASSERT_TRUE(Entity::GetLastActionRecord(&owner_, &report));
    EXPECT_EQ(report.action, ActionNodeComponent::kFollowUpAction);
    EXPECT_EQ(report.priority, 3);
    EXPECT_FLOAT_EQ(holder->lastActionBlend.blendIn, 0.3f);
    EXPECT_EQ(holder->lastActionBlend.mode, 2) << "blend mode 0 means 2";

    // An end gives the owner's control mode back while its control flag is set and the mode
    // is below 3.
    struct ModedCharacter : CharacterVariantC {
        int32_t GetControlMode() const override { return mode; }
        int32_t mode = 2;
    };
    ModedCharacter moded;
    // This node is not in any table; Finish works from its owner pointer alone. It is declared
    // after moded and so is destroyed before it.
    CharacterComponent27 onModed(&moded);
    moded.controlFlags = 1;
    // The character has no animation component yet, so there is no special state and Finish
    // returns before the control mode is given back. The applied mode reads -1 while none has been
    // applied.
    onModed.Finish();
    EXPECT_EQ(Entity::GetAppliedControlMode(&moded), -1) << "a plain state ends before the step";
    AnimGraph* graph = AnimationComponent::GetGraph(Entity::CreateAnimationComponent(&moded));
    // Pointing the new graph at the fixture's special state is what lets the following ends reach
    // the control mode step.
    graph->activeState = &state_;
    onModed.Finish();
    EXPECT_EQ(Entity::GetAppliedControlMode(&moded), 2);
    moded.mode = 3;
    onModed.Finish();
    EXPECT_EQ(Entity::GetAppliedControlMode(&moded), 2) << "mode 3 is not given back";
    // Mode 1 would be low enough to be given back, so the unchanged 2 shows that the cleared flag
    // is what holds it up.
    moded.mode = 1;
    moded.controlFlags = 0;
    onModed.Finish();
    EXPECT_EQ(Entity::GetAppliedControlMode(&moded), 2) << "without the flag nothing is given back";
    Entity::ForgetActionControl(&moded);
    Entity::ForgetActionRecords(&moded);
}

TEST_F(ActionNodeTest, AStartHandsTheOwnerItsPlacementLinkAndNotesInstantStarts) {
    SetActionNodeOwnerOps(nullptr);
    // Just the address is used, as a value to recognise in placementLink.
    int linked = 0;
    ActionNodePlacement placement{};
    placement.linkObject = &linked;
    ActionNodeRecord record{};
    record.key = 0x42;
    record.blendTime = 0.5f;
    ASSERT_TRUE(node_->Start(&record, 0, 0, &placement, 0));
    EXPECT_EQ(owner_.placementLink, &linked);
    EXPECT_EQ(owner_.instantNodeStarts, 0u);
    // A blend time of zero is what makes a start instant; the 0.5 before it left the counter at 0.
    record.blendTime = 0.0f;
    ASSERT_TRUE(node_->Start(&record, 0, 0, nullptr, 0));
    EXPECT_EQ(owner_.instantNodeStarts, 1u);
    EXPECT_EQ(owner_.placementLink, &linked) << "a start without a placement keeps the link";
}

// A start clears the node-driven bit and keeps the rest of the agent's state, so kNodeDrivenBit |
// 1 becomes 1. The end then copies the owner's position to the agent and counts a resync. An
// unbound index makes both steps skip the agent.
TEST_F(ActionNodeTest, TheOwnersNavigationAgentIsFreedAtAStartAndResyncedAtAnEnd) {
    owner_.navAgent.index = 3;  // registered
    owner_.navAgent.state = NavAgent::kNodeDrivenBit | 1;
    ActionNodeRecord record{};
    record.key = 0x42;
    record.blendTime = 0.5f;
    ASSERT_TRUE(node_->Start(&record, 0, 0, nullptr, 0));
    EXPECT_EQ(owner_.navAgent.state, 1);
    // The owner moves while the node runs, so the agent's position can match only if the end
    // brings it up to date.
    owner_.transform.position = {5.0f, 0.0f, 6.0f, 1.0f};
    node_->Finish();
    EXPECT_EQ(owner_.navAgent.resyncs, 1u);
    EXPECT_FLOAT_EQ(owner_.navAgent.position.z, 6.0f);

    owner_.navAgent.index = NavAgentRecord::kUnbound;
    owner_.navAgent.state = NavAgent::kNodeDrivenBit;
    ASSERT_TRUE(node_->Start(&record, 0, 0, nullptr, 0));
    node_->Finish();
    EXPECT_EQ(owner_.navAgent.state, NavAgent::kNodeDrivenBit) << "no agent: nothing to free";
    EXPECT_EQ(owner_.navAgent.resyncs, 1u);
}

// Finish gives up at different depths. A blocked owner and an ignored script id leave active and
// runningNode as they were, while a plain state clears active and merely omits the report.
TEST_F(ActionNodeTest, ABlockedOwnerOrAnIgnoredScriptIdOrAPlainStatePostsNothing) {
    struct BlockedCharacter : CharacterVariantC {
        bool IsActionBlocked() const override { return true; }
    };
    BlockedCharacter blocked;
    CharacterComponent27 onBlocked(&blocked);
    onBlocked.active = 1;
    onBlocked.Finish();
    EXPECT_EQ(Entity::GetActionRecordCount(&blocked), 0u);
    EXPECT_EQ(onBlocked.active, 1);

    owner_.scriptId = ActionNodeComponent::kIgnoredScriptId;
    node_->kind = 0;
    node_->active = 1;
    node_->runningNode = 5;
    node_->Finish();
    EXPECT_EQ(Reports(), 0u);
    EXPECT_EQ(node_->active, 1) << "kind 0 stops at once";
    EXPECT_EQ(node_->runningNode, 5u);

    // The script id is still the ignored one and the kind still 0, yet this end clears active: the
    // test for a plain state comes before the one for the script id.
    state_.nameHash = 0x77;  // not special: ends without a report
    node_->Finish();
    EXPECT_EQ(Reports(), 0u);
    EXPECT_EQ(node_->active, 0);
}

TEST_F(ActionNodeTest, ANonCharacterOwnerIsReportedWithoutAStop) {
    WorldEntity plain;
    CharacterComponent27 stray(nullptr);
    // The owner is replaced after construction by an entity that is not a character, which Finish
    // has to notice by itself.
    stray.owner = &plain;
    const int before = GetAssertCount();
    stray.Finish();
    // The assert is counted but does not stop: with assertThrow_ alive a stopping one would have
    // thrown out of Finish.
    EXPECT_GT(GetAssertCount(), before);
    EXPECT_EQ(Entity::GetActionRecordCount(&plain), 0u);
}

TEST(ActionNodeKeys, TheKeyTableAndTheSuffix) {
    Character owner;
    CharacterComponent27 node(&owner);
    // Each key depends on the flag, the placement kind and the alternate byte. The record is built
    // anew for each row, so suffixRef is 0 at the first lookup and the plain table key comes back.
    const struct {
        bool flag;
        int32_t placement;
        uint8_t alternate;
        uint64_t key;
    } cases[] = {
        {true, 2, 1, 0x7da7b6f4a0e447e3},  {true, 5, 0, 0x6dc7f11a215f7aa1},
        {true, 3, 1, 0xef9f38d641973da8},  {true, 0, 0, 0xe97078d9301ece0e},
        {false, 5, 1, 0xcd51cd098bea15ba}, {false, 2, 0, 0x7c5f7f8a3744ebfe},
        {false, 4, 1, 0xa48db5a2c437eea9}, {false, 1, 0, 0x13e420bbbec2635d},
    };
    for (const auto& k : cases) {
        ActionNodeRecord record{};
        record.placementKind = k.placement;
        record.alternate = k.alternate;
        uint64_t out = 0;
        // The key is written to out and a pointer to a key is returned, so the result can be read
        // directly from the call.
        EXPECT_EQ(*node.GetActionKey(&out, &record, k.flag), k.key);
        record.suffixRef = 1;
        EXPECT_NE(*node.GetActionKey(&out, &record, k.flag), k.key) << "suffixed";
    }
    ActionNodeRecord own{};
    own.key = 0xabc;
    // With this flag the record's own key is answered in place of a table key, even though
    // suffixRef is set.
    own.flagsC = 0x08;
    own.suffixRef = 1;
    uint64_t out = 0;
    EXPECT_EQ(*node.GetActionKey(&out, &own, true), 0xabcu) << "the record's own key takes no suffix";
}

TEST_F(ActionNodeTest, ActivationMarksTheNodeAndPreparesItsDataOnce) {
    // The node component knows its graph node by id alone, so nodeId below must match the 9 given
    // here.
    GraphNode* node = ActionGraph::AddNode(graph_, 9, 0x99);
    uint8_t block[GraphNode::kDataSize] = {};
    block[0] = 7;
    GraphNode::SetData(node, block);
    node_->nodeId = 9;
    node_->running = 1;
    // Kind 5 sets bit 42 on the graph node and kind 2 clears it again. Sub-kind 3 is what has the
    // data block marked as prepared.
    node_->kind = 5;
    node_->subKind = 3;
    node_->Activate();
    EXPECT_NE(node->flags & (uint64_t{1} << 42), 0u);
    EXPECT_EQ(GraphNode::GetData(node)[GraphNode::kPreparedMark], 1);
    EXPECT_EQ(GraphNode::GetData(node)[0], 7) << "the block is copied, then marked";
    // One write is the test's own SetData, the other is Activate storing the marked copy.
    EXPECT_EQ(node->dataWrites, 2u);
    node_->Activate();
    EXPECT_EQ(node->dataWrites, 2u) << "already prepared: not written again";
    EXPECT_EQ(node->flagWrites, 1u) << "the bit did not change";

    node_->kind = 2;
    node_->Activate();
    EXPECT_EQ(node->flags & (uint64_t{1} << 42), 0u);

    GraphNode* plain = ActionGraph::AddNode(graph_, 10, 0x98);
    GraphNode::SetData(plain, block);
    node_->nodeId = 10;
    node_->subKind = 1;
    node_->Activate();
    EXPECT_EQ(GraphNode::GetData(plain)[GraphNode::kPreparedMark], 0) << "other sub-kinds are never marked";
    ActionGraph::Forget(graph_);
}

TEST_F(ActionNodeTest, BothLimbsAreSolvedInOnePassWhilePreparedNodesBlendIn) {
    // The order of the bones fixes the chain's slots: 0 to 2 are the left arm and 3 to 5 the
    // right. The second solve therefore begins at slot 3.
    const uint64_t bones[6] = {HashName64("bone_arm_l_upper"), HashName64("bone_arm_l_lower"),
                               HashName64("bone_hand_l"),      HashName64("bone_arm_r_upper"),
                               HashName64("bone_arm_r_lower"), HashName64("bone_hand_r")};
    IkChain* chain = Entity::CreateLimbChain(&owner_, bones, 6);
    GraphNode* node = ActionGraph::AddNode(graph_, 3, 0x33);
    node_->nodeId = 3;
    // Both limb bits are set, so a pass solves two limbs; with the mask at 0 the pass is not even
    // begun.
    node->limbMask = 3;
    node->limbTargets[1][0] = {9.0f, 9.0f, 9.0f, 1.0f};
    node_->UpdateLimbIk();
    EXPECT_EQ(chain->begins, 0u) << "nothing prepared: weight 0";

    uint8_t block[GraphNode::kDataSize] = {};
    // Only nodes with this mark add to the weight, which is why the first update, made without it,
    // did nothing.
    block[GraphNode::kPreparedMark] = 1;
    GraphNode::SetData(node, block);
    node->weight = 0.5f;
    // A second prepared node folds in over the first: (1 - 0.5) x 0.5 + 0.5 x 1.
    GraphNode* second = ActionGraph::AddNode(graph_, 4, 0x34);
    GraphNode::SetData(second, block);
    second->weight = 0.5f;
    node_->UpdateLimbIk();
    EXPECT_EQ(chain->begins, 1u);
    EXPECT_EQ(chain->commits, 1u);
    ASSERT_EQ(chain->solveCount, 2);
    EXPECT_EQ(chain->solves[0].slots[2], 2);
    EXPECT_EQ(chain->solves[1].slots[0], 3);
    EXPECT_FLOAT_EQ(chain->solves[1].targets[0].x, 9.0f) << "limb B reaches for its own target";
    // The first node gives 0.5, and the second leaves half of that and adds its own half: 0.25 +
    // 0.5 = 0.75.
    EXPECT_FLOAT_EQ(chain->committedWeight, 0.75f);

    node->limbMask = 0;
    node_->UpdateLimbIk();
    EXPECT_EQ(chain->begins, 1u) << "no limb target";
    ActionGraph::Forget(graph_);
    Entity::ForgetLimbChain(&owner_);
}

TEST_F(ActionNodeTest, OnlyAnInstantStartPlacesAndSnapsTheOwner) {
    owner_.snapFlags = Character::kSnapEnabled;
    // A non-zero key to start from, so that a snap, which clears it to 0, can be seen.
    owner_.snapKey = 5;
    ActionNodePlacement placement{};
    placement.transform.position = {3.0f, 0.0f, 4.0f, 1.0f};
    ActionNodeRecord record{};
    record.key = 0x42;
    record.placementKind = 3;
    record.flagsB = 0x10;
    // Even this short blend counts as blended: neither the placement nor the snap is applied.
    record.blendTime = ActionNodeComponent::kMinClipSpan;
    ASSERT_TRUE(node_->Start(&record, 0, 0, &placement, 0));
    EXPECT_FLOAT_EQ(owner_.transform.position.x, 0.0f) << "a blended start is never placed";
    EXPECT_EQ(owner_.snapKey, 5u);
    EXPECT_TRUE(node_->IsActive());
    EXPECT_NE(ride_->flags & CharacterComponent15::kHoldRideAction, 0);
    EXPECT_EQ(Entity::GetNodeFlagCount(&owner_), 0u);

    record.blendTime = 0.0f;
    // Kind 5 lies just outside the snapping range, so an instant start alone does not turn the
    // snap on.
    record.placementKind = 5;  // kinds 2 to 4 snap
    record.flagsC = 0x20;
    ASSERT_TRUE(node_->Start(&record, 0, 0, nullptr, 0));
    EXPECT_EQ(owner_.snapState & Character::kSnapActive, 0);
    EXPECT_EQ(Entity::GetNodeFlagCount(&owner_), 1u);
    record.placementKind = 4;
    ASSERT_TRUE(node_->Start(&record, 0, 0, nullptr, 0));
    EXPECT_EQ(owner_.snapKey, 0u);
    EXPECT_NE(owner_.snapState & Character::kSnapActive, 0) << "a snap without a placement stays on";
    // The placement is given now, but it cannot be applied without a clip filed under key 0x42, so
    // the owner stays put and the snap stays active.
    ASSERT_TRUE(node_->Start(&record, 0, 0, &placement, 0));
    EXPECT_FLOAT_EQ(owner_.transform.position.x, 0.0f) << "no clip of the key: nothing to sample";
    EXPECT_NE(owner_.snapState & Character::kSnapActive, 0);

    // The clip's root moves 1 m along x over the whole clip; half of it is sampled.
    AnimClip clip{};
    clip.key = 0x42;
    clip.duration = 1.0f;
    clip.tracks[0].name = 0x5fed8d7a1d8cf89;
    clip.tracks[0].displacement = {1.0f, 0.0f, 0.0f, 0.0f};
    clip.trackCount = 1;
    AnimClips::File(&clip);
    // Half of the one-unit root movement is 0.5, and added to the placement's x of 3 it puts the
    // owner at 3.5; z stays at the placement's 4.
    record.sampleTime = 0.5f;
    ASSERT_TRUE(node_->Start(&record, 0, 0, &placement, 0));
    EXPECT_FLOAT_EQ(owner_.transform.position.x, 3.5f) << "the placement moved by the sampled root";
    EXPECT_FLOAT_EQ(owner_.transform.position.z, 4.0f);
    EXPECT_EQ(owner_.snapState & Character::kSnapActive, 0) << "placed: the snap ends";
    // The clip is a local object, so its entry must be removed before it goes out of scope.
    AnimClips::Remove(0x42);
}

TEST_F(ActionNodeTest, ANodeWithADurationEndsThroughItsStepsAndReports) {
    ActionNodeRecord record{};
    record.key = 0x42;
    record.blendTime = 1.0f;
    record.duration = 0.05f;
    node_->kind = 1;
    ASSERT_TRUE(node_->Start(&record, 0, 0, nullptr, 0));
    // With frames of 0.03 the first update stands at 0.03, short of the 0.05 duration, and answers
    // true. The second reaches 0.06, runs the end step and answers false.
    SetFrameDeltaTime(0.03f);
    EXPECT_TRUE(node_->Update(0, 0, 0));
    EXPECT_TRUE(ActionNodeComponent::AnyBusy(&owner_)) << "slot 27 runs a node";
    EXPECT_FALSE(node_->Update(0, 0, 0));
    EXPECT_FALSE(node_->IsActive());
    EXPECT_EQ(Reports(), 1u);
    EXPECT_FALSE(ActionNodeComponent::AnyBusy(&owner_));
}

TEST_F(ActionNodeTest, PreparingCarriesTheFlagAndEngagingHoldsTheOwnersControl) {
    ActionNodeRecord record{};
    const uint8_t value[16] = {1, 2, 3};
    record.flagsA = 0x40;
    node_->Prepare(&record, value);
    EXPECT_EQ(node_->carryFlag, 1);
    EXPECT_EQ(node_->prepared[2], 3);
    record.flagsA = 0x01;
    // Preparing again sets the carry flag afresh from flagsA: without 0x40 it goes back to 0 and
    // does not keep the earlier 1.
    node_->Prepare(&record, value);
    EXPECT_EQ(node_->carryFlag, 0);

    // Engage and SetEngaged(true) together leave a single hold on the owner's control, which
    // SetEngaged(false) gives back.
    EXPECT_TRUE(node_->Engage());
    node_->SetEngaged(true);
    EXPECT_EQ(owner_.nodeEngaged, 1);
    EXPECT_EQ(Entity::GetActionControlHolds(&owner_), 1);
    // Set by hand to show that disengaging also ends the node's activity.
    node_->active = 1;
    node_->SetEngaged(false);
    EXPECT_EQ(owner_.nodeEngaged, 0);
    EXPECT_EQ(Entity::GetActionControlHolds(&owner_), 0);
    EXPECT_EQ(node_->active, 0);
    Entity::ForgetActionControl(&owner_);
}

TEST_F(ActionNodeTest, ABusyLastPairedSlotKeepsTheHandsBusy) {
    // Index 3 is slot 31, the end of the range AnyBusy has to cover. The fixture's node in slot 27
    // stays idle, so the answer changes through this slot alone.
    CharacterComponent28* last = CharacterComponent28::Create(&owner_, 3);
    ComponentTable::Set(owner_.componentTable, 31, ActionNodeComponent::TableInterface(last));
    EXPECT_FALSE(ActionNodeComponent::AnyBusy(&owner_));
    last->active = 1;
    EXPECT_TRUE(ActionNodeComponent::AnyBusy(&owner_));
}

}  // namespace
