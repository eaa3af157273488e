/*
 * Alternates a character between waiting out a drawn interval and firing at the subject of its
 * primary knowledge record, both timed by curves over distance. Activate prepares the controller,
 * the armed state and the item, then requests the interval state. From there each state's Tick
 * requests the other one: the interval once its time has come, firing once its task no longer
 * qualifies. Update tests the engagement conditions again on each call and ends the module when
 * one lapses or a stop was requested. The states keep their own times and read curves, distance
 * and knowledge afresh through the module's static helpers.
 */
#include "behaviour/modules/behaviour_module32.h"

#include <cmath>
#include <cstdio>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/item_handler.h"
#include "character/variants/character_variants.h"
#include "engine/core/random.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/controller_slots.h"
#include "tasks/task69b1.h"
#include "tasks/task8888.h"

namespace {

using Module = BehaviourModule32;

// A GameTime counts 2^32 ticks to the second, so 1.5 s is 6442450944 ticks.
constexpr double kTicksPerSecond = 4294967296.0;

GameTime Ticks(float seconds) {
    return static_cast<GameTime>(static_cast<double>(seconds) * kTicksPerSecond);
}

float Seconds(GameTime time) {
    return static_cast<float>(static_cast<double>(time) / kTicksPerSecond);
}

ItemHandler* HandlerOf(const Character* character) {
    return CharacterComponentTable::GetItemHandler(
        static_cast<const CharacterComponentTable*>(character->componentTable));
}

// Read again at each call, so the delay follows the subject's distance while the fire state is
// waiting. Without curves there is no delay.
float FireDelay(const Character* character) {
    const FiringCurveRecord* curves = Module::GetCurves(character);
    return curves != nullptr ? Curve::Evaluate(Module::SubjectDistance(character), &curves->fireDelay) : 0.0f;
}

class StateBase : public ModuleSteps::ModuleState<Module> {
public:
    bool IsIdle() const override { return goOn; }

protected:
    bool goOn = true;
};

class IntervalStateObject : public StateBase {
public:
    // The timing test here decides whether OperationB runs on the item handler. Any time it draws
    // is thrown away by the last line, so the interval that counts is drawn by a later Tick,
    // measured from the same start.
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        start = NowOf(c);  // the entry time, which the timing test reads before the interval is drawn
        if (ItemHandler* handler = HandlerOf(c)) {
            if (!Module::FireTimingElapsed(c, start, &nextFireTime)) ItemHandler::OperationB(handler, 0);
        }
        nextFireTime = kNeverTime;
    }
    bool Tick() override {
        if (Module::FireTimingElapsed(Owner(), start, &nextFireTime)) Module::EnterFireState(TheModule());
        return goOn = true;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    void Describe(char* out, size_t size) const {
        // A time below the threshold stands for "never", which is what Enter leaves until a Tick
        // draws one.
        if (nextFireTime < kNeverThreshold) {
            std::snprintf(out, size, "interval: not drawn");
            return;
        }
        const GameTime left = nextFireTime - NowOf(Owner());
        std::snprintf(out, size, "interval: %.2f s", Seconds(left > 0 ? left : 0));
    }

    GameTime start = 0;
    GameTime nextFireTime = kNeverTime;
};

class FireStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        if (ItemHandler* handler = HandlerOf(c)) ItemHandler::OperationA(handler, 0);
        start = NowOf(c);
    }
    bool Tick() override {
        goOn = true;
        Character* c = Owner();
        // Nothing happens until the delay has strictly passed; with a delay of 0.5 s the task is
        // pushed on the first tick later than start + 0.5 s.
        if (start + Ticks(FireDelay(c)) >= NowOf(c)) return true;
        const TaskNode* task = ModuleSteps::CurrentTask(c);
        if (task != nullptr && TaskNode::IsOfType(task, Task8888::StaticType())) {
            // The pushed task keeps the state only while it runs, has not been overtaken by a
            // newer event stamp on the character, and its subject was known within the firing
            // window. Failing one of these sends the module back to the interval.
            const bool goesOn = ModuleSteps::IsRunning(task) && task->startTime >= c->GetLastEventStamp() &&
                                Module::IsKnownWithin(c, Module::kFiringKnownWindow);
            if (!goesOn) Module::EnterIntervalState(TheModule());
            return true;
        }
        Task8888Params params;
        Task8888Params::Init(&params);
        params.flags |= Task8888Params::kActAtOnce;
        ModuleSteps::PushTask(c, Task8888Params::kTypeId, params);
        return true;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    void Describe(char* out, size_t size) const {
        const GameTime left = start + Ticks(FireDelay(Owner())) - NowOf(Owner());
        std::snprintf(out, size, "fire in %.2f s", Seconds(left > 0 ? left : 0));
    }

    GameTime start = 0;
};

}  // namespace

const StateDescriptor BehaviourModule32::kIntervalState =
    MakeStateDescriptor<IntervalStateObject>("BehaviourModule32::IntervalState");
const StateDescriptor BehaviourModule32::kFireState =
    MakeStateDescriptor<FireStateObject>("BehaviourModule32::FireState");

size_t BehaviourModule32::GetLargestStateSize() const {
    // The larger of the two states, so that storage of this size can hold either one. A new state
    // has to be included here.
    return sizeof(IntervalStateObject) > sizeof(FireStateObject) ? sizeof(IntervalStateObject)
                                                                 : sizeof(FireStateObject);
}

bool BehaviourModule32::EnterIntervalState(BehaviourModule32* module) {
    return StateRunner::SwitchTo(&module->runner, &kIntervalState);
}

bool BehaviourModule32::EnterFireState(BehaviourModule32* module) {
    return StateRunner::SwitchTo(&module->runner, &kFireState);
}

const FiringCurveRecord* BehaviourModule32::GetCurves(const Character* character) {
    const CharacterVariantC* variant = CharacterVariantC::CastAny(const_cast<Character*>(character));
    return variant != nullptr ? static_cast<const FiringCurveRecord*>(NamedRef::Get(&variant->curveRef))
                              : nullptr;
}

// Height is ignored: an offset of (3, 10, 4) gives 5. Without a record the result is 0, so callers
// then read the curves at distance zero.
float BehaviourModule32::SubjectDistance(const Character* character) {
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    if (record == nullptr) return 0.0f;
    HandleAndTransform place;
    const Vec4& subject = record->GetPosition(&place)->transform.position;
    const float dx = subject.x - character->transform.position.x;
    const float dz = subject.z - character->transform.position.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool BehaviourModule32::IsKnownWithin(const Character* character, GameTime window) {
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    if (record == nullptr) return false;
    GameTime seen = kNeverTime;
    record->GetLastSeenStamp(&seen, -1);
    // A record that was never seen carries a stamp below the threshold and fails before the age is
    // computed from it.
    return seen >= kNeverThreshold && NowOf(character) - seen <= window;
}

// CanActivate and Update share this test, so whatever is needed to start is also needed to go on.
bool BehaviourModule32::CanEngage(Character* character) {
    if (!character->IsIdleState()) return false;
    if (character->carrierRecord.carrier.ResolveAndTouch() == nullptr) return false;
    if (character->restrictedKinds != 0) return false;
    if (GetCurves(character) == nullptr) return false;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    return record != nullptr && !record->IsInactive();
}

// Fails without touching nextFireTime when the subject was not known recently, so an interval
// already drawn survives the gap and may elapse as soon as the subject is known again.
bool BehaviourModule32::FireTimingElapsed(Character* character, GameTime start, GameTime* nextFireTime) {
    if (!IsKnownWithin(character, kKnownWindow)) return false;
    const FiringCurveRecord* curves = GetCurves(character);
    const float d = SubjectDistance(character);
    const float lo = curves != nullptr ? Curve::Evaluate(d, &curves->minInterval) : 0.0f;
    const float hi = curves != nullptr ? Curve::Evaluate(d, &curves->maxInterval) : 0.0f;
    const float f = Seconds(*nextFireTime - start);
    // The draw is uniform between the bounds and counted from start, not from now. With bounds 2
    // and 4 and a random 0.25 the time is start + 2.5 s. If the subject's distance then moves the
    // bounds to 3 and 5, 2.5 falls outside and a new time is drawn, which may already have passed.
    if (f < lo || f > hi) *nextFireTime = start + Ticks(RandomFloat01() * (hi - lo) + lo);
    return NowOf(character) >= *nextFireTime;
}

bool BehaviourModule32::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return CanEngage(character);
}

bool BehaviourModule32::Update(Character* character) {
    if (stopRequested != 0 || !CanEngage(character)) return false;
    return IsIdle(this);
}

// Ends by requesting the interval state, so the character waits at least one drawn interval before
// its first firing.
void BehaviourModule32::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    Character::ResetControllerSlot(character, kResetSlot);
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, true);
    Character::SetArmedState(character, 1, false);
    ControllerRequest request;
    request.type = kAimController;
    ModuleSteps::ActivateSlotOne(character, request, kControllerSeconds);
    Character::EquipFirstItemOfKind4(character, 0);
    EnterIntervalState(this);
}

void BehaviourModule32::End(Character* character) {
    // Cleared here because Activate does not do it; a request left set would make the next
    // activation's first Update return false.
    stopRequested = 0;
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, false);
}

uint64_t BehaviourModule32::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Only notes the request; the next Update acts on it by returning false.
    stopRequested = 1;
    return 0;
}

void BehaviourModule32::Describe(const BehaviourModule32* module, char* out, size_t size) {
    if (size > 0) out[0] = '\0';
    const RunnerState* state = module->runner.GetCurrent();
    if (state == nullptr) return;
    // The descriptor tells which type the untyped state really is. The else branch relies on there
    // being just two states.
    if (module->runner.GetCurrentDescriptor() == &kIntervalState)
        static_cast<const IntervalStateObject*>(state)->Describe(out, size);
    else
        static_cast<const FireStateObject*>(state)->Describe(out, size);
}

TaskNode* GetCurrentTask69B1(const Character* character) {
    TaskNode* task = ModuleSteps::CurrentTask(character);
    return task != nullptr && TaskNode::IsOfType(task, Task69B1::StaticType()) ? task : nullptr;
}

// Filed under its slot, so a character whose type lists slot 32 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule32>(32);
