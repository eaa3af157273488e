/*
 * Moves a variant-E character back and forth between two states, walking to a free interaction
 * point and using one, until its primary target is no longer known or a stop is requested.
 * Activate picks the first state; after that the tick callbacks make the switches. The state
 * objects mostly forward to the module, which holds the chosen point and the entry time that the
 * timeouts are measured from. Both exits cancel the owner's task and call MarkDone, so leaving
 * either state counts as having acted.
 */
#include "behaviour/modules/behaviour_module7.h"

#include <algorithm>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/variant_e_steps.h"
#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/core/random.h"
#include "engine/tasks/task_node.h"
#include "knowledge/entries/actor_knowledge.h"
#include "tasks/move_to_task.h"

namespace {

// The 20 is the number of characters in the name and has to change with it.
constexpr uint64_t kMoveParamsType = HashName64("use free points move", 20);

GameTime Seconds(int64_t s) {
    return SecondsToWorldTime(s);
}

// Relies on both states stamping stateEnteredAt on entry; a state that didn't would inherit the
// previous one's elapsed time.
GameTime TimeInState(const BehaviourModule7* module) {
    return VariantESteps::Now(module) - module->stateEnteredAt;
}

bool KnowsPrimary(const Character* character) {
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    return VariantESteps::IsRecordActive(record) || VariantESteps::PassesSecondTest(record);
}

// Tick and IsIdle give a constant true, so this state doesn't end through its results:
// GoToPointTick leaves it by switching to the use state.
class GoToPointStateObject : public ModuleSteps::ModuleState<BehaviourModule7> {
public:
    void Enter(const void* /*argument*/) override {
        TheModule()->stateEnteredAt = VariantESteps::Now(TheModule());
        TheModule()->GoToPoint();
    }
    bool Tick() override {
        TheModule()->GoToPointTick();
        return true;
    }
    void Exit() override {
        if (Owner() != nullptr) ModuleSteps::CancelTask(Owner());
        TheModule()->MarkDone();
    }
    bool IsIdle() const override { return true; }
};

// Holds the two time limits of one stay. UsePointEnter fetches this object from the runner and
// fills them in, and UsePointTick reads them back the same way, so both may run only while this is
// the runner's current state.
class UsePointStateObject : public ModuleSteps::ModuleState<BehaviourModule7> {
public:
    void Enter(const void* /*argument*/) override { TheModule()->UsePointEnter(); }
    bool Tick() override {
        TheModule()->UsePointTick();
        return true;
    }
    void Exit() override { TheModule()->UsePointExit(); }
    bool IsIdle() const override { return true; }

    GameTime useTime = 0;
    GameTime useTimeFlagB = 0;
};

}  // namespace

const StateDescriptor BehaviourModule7::kGoToPointState =
    MakeStateDescriptor<GoToPointStateObject>("go to point");
const StateDescriptor BehaviourModule7::kUsePointState =
    MakeStateDescriptor<UsePointStateObject>("use point");

// A state object added to this module has to join this maximum.
size_t BehaviourModule7::GetLargestStateSize() const {
    return std::max(sizeof(GoToPointStateObject), sizeof(UsePointStateObject));
}

void BehaviourModule7::EnterGoToPointState() {
    StateRunner::SwitchTo(&runner, &kGoToPointState);
}
void BehaviourModule7::EnterUsePointState() {
    StateRunner::SwitchTo(&runner, &kUsePointState);
}

CharacterVariantE* BehaviourModule7::GetVariant(Character* character) const {
    return CharacterVariantE::Cast(character);
}

float BehaviourModule7::GetTimeFactor() const {
    const CharacterVariantE* e = VariantESteps::Owner(this);
    return e != nullptr ? CharacterVariantE::ComputeTimeFactor(e) : 1.0f;
}

// The conditional covers the whole && test, so a missing owner gives kind 60, as does a clear flag
// B.
int32_t BehaviourModule7::CurrentPointKind() const {
    return owner != nullptr && Character::GetFlagB(owner) ? kFlagBPointKind : kPointKind;
}

// The allowed item kind and the flag B point kind are both 20, but they are separate constants:
// one is compared with held items, the other with interaction points.
bool BehaviourModule7::CanActivate(Character* character, uint64_t* /*outValue*/) {
    const CharacterVariantE* e = CharacterVariantE::Cast(character);
    return e != nullptr && KnowsPrimary(e) && !VariantESteps::HoldsItemOtherThan(e, kItemKindAllowed);
}

void BehaviourModule7::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    // A stop request left from the previous run would make the first Update return false, so it is
    // cleared before a state is entered.
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    Character::SetModeCode(e, 2, -1);
    if (Character::GetFlagB(e))
        EnterUsePointState();
    else
        EnterGoToPointState();
}

bool BehaviourModule7::Update(Character* character) {
    const CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr || (moduleFlags & kStopRequested) != 0) return false;
    return KnowsPrimary(e) && IsIdle(this);
}

void BehaviourModule7::End(Character* character) {
    if (CharacterVariantE::Cast(character) == nullptr) return;
    MarkDone();
}

// Only raises the stop flag. The states are left alone here; the next Update sees the flag and
// returns false.
uint64_t BehaviourModule7::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                           const char* /*second*/) {
    RequestStop();
    return 0;
}

// Can run many times in one stay: UsePointTick calls it on every tick past its limit, and the
// exits and End call it again. Setting kRecentlyActed twice changes nothing, but the query is
// reset on each call that finds kResetWhenDone set.
void BehaviourModule7::MarkDone() {
    CharacterVariantE* e = VariantESteps::Owner(this);
    if (e == nullptr) return;
    if ((e->activityFlags & CharacterVariantE::kResetWhenDone) != 0) e->ResetQuery(0);
    e->activityFlags |= CharacterVariantE::kRecentlyActed;
}

bool BehaviourModule7::GoToPoint() {
    Character* character = VariantESteps::Owner(this);
    if (character == nullptr) return false;
    // The search must both succeed and leave a valid record. The result goes into the module's
    // pointRecord because GoToPointTick later measures the distance to it.
    if (!Character::FindFreeInteractionPoint(character, CurrentPointKind(), &pointRecord, true, nullptr,
                                             false) ||
        !InteractionRecord::IsValid(&pointRecord))
        return false;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    // Without a primary record the zero vector is not used as a position: null is passed to
    // MoveToPoint instead.
    const Vec4 toward = record != nullptr ? VariantESteps::RecordPosition(record) : Vec4{};
    VariantESteps::MoveToPoint(character, pointRecord, kMoveParamsType,
                               record != nullptr ? &toward : nullptr);
    return true;
}

// Handles three cases in turn: no move task yet, a move that has stopped running, and a move still
// under way. Only the last goes on to the arrival tests.
void BehaviourModule7::GoToPointTick() {
    Character* character = VariantESteps::Owner(this);
    if (character == nullptr) return;
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    if (task == nullptr || !TaskNode::IsOfType(task, MoveToTask::StaticType())) {
        // A failed search is tried again on every tick. The 900 s count from entering the state,
        // not from the first failure, so a search that first fails after 1000 s in the state gives
        // up at once and switches to using.
        if (!GoToPoint() && TimeInState(this) > Seconds(kSearchSeconds)) EnterUsePointState();
        return;
    }
    if (!ModuleSteps::IsRunning(task)) {
        EnterUsePointState();
        return;
    }
    bool kept = false;
    const bool atHeldPoint =
        Character::UseCurrentInteractionPoint(character, kPointKind, &kept, nullptr, 0) && !kept;
    Transform place;
    float distance = 0.0f;
    // The order matters: the distance is measured only for a valid record, and it is compared only
    // when the navigation query succeeded. At 1.4 the owner counts as near, at 1.5 it does not.
    const bool nearChosen = !atHeldPoint && InteractionRecord::IsValid(&pointRecord) &&
                            character->NavTryDistanceTo(
                                InteractionRecord::GetTransform(&pointRecord, &place)->position, &distance) &&
                            distance < kArrivalDistance;
    if (!atHeldPoint && !nearChosen) return;
    // Chooses again while the move is still running, and the result is ignored: with no free point
    // no new move is requested. The entry time stays as it was, so the 1800 s limit below covers
    // all points tried in this state.
    GoToPoint();
    if (TimeInState(this) > Seconds(kRechooseMarksAfterSeconds)) MarkDone();
}

void BehaviourModule7::UsePointEnter() {
    auto* state = static_cast<UsePointStateObject*>(runner.GetCurrent());
    stateEnteredAt = VariantESteps::Now(this);
    Character* character = VariantESteps::Owner(this);
    if (character == nullptr) return;
    if (InteractionRecord::GetKind(&character->interaction) == 6)
        Character::SetModeCode(character, kModeCodeAtKind6, -1);
    // Both limits are drawn although a tick compares just one, because flag B is read afresh on
    // each tick and may change during the stay. A draw of 0.5 gives 0.5 x 240 + 180 = 300 s, or
    // 0.5 x 60 + 30 = 60 s with flag B set.
    const float r = RandomFloat01();
    const float rFlagB = RandomFloat01();
    state->useTime = SecondsToClockTicks(r * kUseSpanA + kUseSpanB);
    state->useTimeFlagB = SecondsToClockTicks(rFlagB * kFlagBSpanC + kFlagBSpanD);
}

void BehaviourModule7::UsePointTick() {
    auto* state = static_cast<UsePointStateObject*>(runner.GetCurrent());
    CharacterVariantE* e = VariantESteps::Owner(this);
    if (e == nullptr) return;
    const GameTime inState = TimeInState(this);
    // Reached in long stays only. A draw of 0.25 gives a limit of 240 s, so the owner leaves
    // before 300 s and is marked by the exit instead; a draw of 0.75 gives 360 s and is marked
    // here from 300 s on.
    if (inState > Seconds(kUseMarksAfterSeconds)) {
        MarkDone();
        KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(e);
        if (VariantESteps::PassesSecondTest(record) && record->IsMarked() && e->knowledge != nullptr)
            e->knowledge->Mark(record, 2);
    }
    // With flag B set the stay ends by its own time limit alone; the return keeps the normal limit
    // and the point check below from applying.
    if (Character::GetFlagB(e)) {
        if (inState > state->useTimeFlagB) EnterGoToPointState();
        return;
    }
    if (inState > state->useTime) {
        EnterGoToPointState();
        return;
    }
    bool kept = false;
    if (Character::UseCurrentInteractionPoint(e, CurrentPointKind(), &kept, nullptr, 0) && !kept)
        EnterGoToPointState();
}

// Puts back mode code 2, the one Activate set, since UsePointEnter may have changed it for a kind
// 6 point.
void BehaviourModule7::UsePointExit() {
    Character* character = VariantESteps::Owner(this);
    if (character == nullptr) return;
    Character::SetModeCode(character, 2, -1);
    ModuleSteps::CancelTask(character);
    MarkDone();
}

// Filed under its slot, so a variant-E character whose type lists slot 7 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule7>(7);
