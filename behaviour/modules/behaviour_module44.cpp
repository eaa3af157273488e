/*
 * Takes a character through idling, engaging its subject, approaching the carrier the player is
 * on, boarding it and staying aboard. Component 19 carries out the approach, the boarding and the
 * engagement; the states start these and then poll the component to see how far it has come.
 * Activate enters the state that matches what the component is already doing, and Update ends the
 * run on a stop request or when the component or the linked entity is gone. The shared predicates
 * decide the changes of state, and process-wide counters record them for the run summary.
 */
#include "behaviour/modules/behaviour_module44.h"

#include <atomic>
#include <cstring>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_control.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_ops.h"
#include "character/class/character_flags.h"
#include "character/class/character_type_ref.h"
#include "components/character_component19.h"
#include "engine/actors/carrier_view.h"
#include "engine/core/random.h"
#include "engine/core/range_value.h"
#include "engine/core/run_summary.h"
#include "engine/players/play_mode.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_parent.h"
#include "engine/world/world.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/controller_request.h"
#include "tasks/task8888.h"
#include "tasks/task_controller.h"

namespace {

// These counts are shared by all instances of the module. They are independent of one another and
// order no other data, so relaxed increments are enough.
std::atomic<uint64_t> g_activations{0};
std::atomic<uint64_t> g_idleTicks{0};
std::atomic<uint64_t> g_approaches{0};
std::atomic<uint64_t> g_boardings{0};
std::atomic<uint64_t> g_engagements{0};

// The counters are loaded one after another, so a line written while modules are running may mix
// slightly different moments.
std::string DescribeCarrierModules() {
    return std::to_string(g_activations.load()) + " activated; " + std::to_string(g_idleTicks.load()) +
           " idle ticks, " + std::to_string(g_approaches.load()) + " approaches, " +
           std::to_string(g_boardings.load()) + " boardings, " + std::to_string(g_engagements.load()) +
           " engagements";
}

const RunSummary::Registration kCarrierSummary{"carrier module", &DescribeCarrierModules};

// SettingsOf hands this out by reference, so it has to live as long as the program and cannot be a
// local there.
const CarrierSettings kNoSettings{};

// Seconds as a clock span; negative and non-finite spans are none.
GameTime SecondsToClock(float seconds) {
    // The product is formed in double to keep more digits than a float has. A NaN fails the first
    // comparison and gives 0, and the bound of 9.0e18 lies below 2^63, about 9.22e18, so the
    // conversion cannot overflow 64 bits.
    const double span = static_cast<double>(seconds) * BehaviourModule44::kSecondsToClock;
    return span > 0.0 && span < 9.0e18 ? static_cast<GameTime>(span) : 0;
}

// Left squared to save the root, so callers compare it with a squared range. Offsets of 3, 4 and 0
// give 25, which is within a range of 5.
float SquaredDistance(const Vec4& a, const Vec4& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

float SquaredHeight(const Vec4& a, const Vec4& b) {
    const float y = a.y - b.y;
    return y * y;
}

bool IsOfType(const WorldEntity* entity, uint64_t typeHash) {
    return entity != nullptr && IsOfClass(entity->typeRecord, TypeRegistry::Find(typeHash));
}

// The player's carrier, touched, while it is still a carrier; null otherwise.
WorldEntity* PlayerCarrier() {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return nullptr;
    EntityHandle handle;
    BehaviourModule44::FindCarrierOf(player, &handle);
    WorldEntity* carrier = handle.ResolveAndTouch();
    return carrier != nullptr && Entity::IsCarrier(carrier) ? carrier : nullptr;
}

// The player's carrier when it is live and takes passengers, for the approach and the boarding.
WorldEntity* BoardableCarrier() {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return nullptr;
    EntityHandle handle;
    BehaviourModule44::FindCarrierOf(player, &handle);
    // This asks more than PlayerCarrier does: the carrier also has to take passengers. The
    // predicates use the looser test, so the states that approach and board repeat the check on
    // entry.
    WorldEntity* carrier = handle.ResolveAndTouch();
    return carrier != nullptr && Entity::AcceptsPassengers(carrier) ? carrier : nullptr;
}

void AbortTasks(Character* character) {
    if (TaskController* controller = TaskControllerOf(character))
        TaskControllerBase::CancelCurrent(controller);
}

// No task at all counts as none running, so the first engaging tick can hand one over.
bool HasNoRunningTask(const Character* character) {
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    return task == nullptr || TaskNode::HasEnded(task);
}

// Every state keeps the module running; the module's own update decides when it ends.
class CarrierState : public ModuleSteps::ModuleState<BehaviourModule44> {
public:
    bool IsIdle() const override { return true; }
};

class CarrierIdle : public CarrierState {
public:
    void Enter(const void* /*argument*/) override {
        BehaviourModule44::ActivateCarrierController(TheModule());
    }
    bool Tick() override {
        BehaviourModule44* module = TheModule();
        g_idleTicks.fetch_add(1, std::memory_order_relaxed);
        // Reaching the carrier goes before engaging. A character that could do both sets off for
        // the carrier.
        if (BehaviourModule44::CanReachCarrier(module)) {
            BehaviourModule44::EnterCarrierApproach(module);
        } else if (BehaviourModule44::IsSubjectInRange(module)) {
            BehaviourModule44::EnterCarrierEngage(module);
        }
        return true;
    }
};

class CarrierEngage : public CarrierState {
public:
    void Enter(const void* /*argument*/) override;
    bool Tick() override;
    void Exit() override { AbortTasks(Owner()); }

    // Clock time up to which this engagement may last, drawn from the settings on entry.
    GameTime engageUntil = 0;
};

class CarrierApproach : public CarrierState {
public:
    void Enter(const void* /*argument*/) override {
        BehaviourModule44* module = TheModule();
        CharacterComponent19* component = BehaviourModule44::ComponentOf(Owner());
        // Activate can enter this state without having asked any predicate, so the carrier and the
        // component are checked here. The return matters: without it the approach would start
        // although the state has already been given up for idling.
        if (BoardableCarrier() == nullptr || component == nullptr) {
            BehaviourModule44::EnterCarrierIdle(module);
            return;
        }
        BehaviourModule44::ActivateCarrierController(module);
        component->StartApproach();
        g_approaches.fetch_add(1, std::memory_order_relaxed);
    }
    bool Tick() override {
        BehaviourModule44* module = TheModule();
        const CharacterComponent19* component = BehaviourModule44::ComponentOf(Owner());
        // Reachability is tested again on each tick, so an approach ends when the player leaves
        // the carrier or gets too far away. The character then engages if its subject allows it
        // and idles otherwise.
        if (!BehaviourModule44::CanReachCarrier(module) || component == nullptr ||
            component->IsApproachOver()) {
            if (BehaviourModule44::IsSubjectInRange(module))
                BehaviourModule44::EnterCarrierEngage(module);
            else
                BehaviourModule44::EnterCarrierIdle(module);
        } else if (BehaviourModule44::CanBoardNow(module)) {
            BehaviourModule44::EnterCarrierBoard(module);
        }
        return true;
    }
};

class CarrierBoard : public CarrierState {
public:
    void Enter(const void* /*argument*/) override {
        BehaviourModule44* module = TheModule();
        CharacterComponent19* component = BehaviourModule44::ComponentOf(Owner());
        WorldEntity* carrier = BoardableCarrier();
        if (carrier == nullptr || component == nullptr) {
            BehaviourModule44::EnterCarrierIdle(module);
            return;
        }
        BehaviourModule44::ActivateCarrierController(module);
        // The component gets a handle rather than the pointer, so it does not depend on the
        // carrier staying alive while the boarding lasts.
        component->StartBoarding(carrier->GetHandle());
        g_boardings.fetch_add(1, std::memory_order_relaxed);
    }
    bool Tick() override {
        const CharacterComponent19* component = BehaviourModule44::ComponentOf(Owner());
        // Being aboard is the one way on from here, and there is no time limit. If the component
        // disappears, the state simply stays until CanRun fails in Update and ends the module.
        if (component != nullptr && component->IsAboard()) BehaviourModule44::EnterCarrierAboard(TheModule());
        return true;
    }
};

class CarrierAboard : public CarrierState {
public:
    void Enter(const void* /*argument*/) override {
        BehaviourModule44* module = TheModule();
        Character* character = Owner();
        BehaviourModule44::ActivateCarrierController(module);
        module->nextEngageTime =
            NowOf(EntityOf(character)) +
            SecondsToClock(RangeValue::Sample(BehaviourModule44::SettingsOf(character).aboardTime));
        // The component's pause takes no time of its own.
        if (CharacterComponent19* component = BehaviourModule44::ComponentOf(character))
            component->StopEngage();
    }
    // No change of state starts from here; a character that is aboard stays in this state until
    // the module ends.
    bool Tick() override { return true; }
};

void CarrierEngage::Enter(const void* /*argument*/) {
    BehaviourModule44* module = TheModule();
    Character* character = Owner();
    // Activate may come here because the component is already engaging, even though the subject is
    // gone. Idling is entered before any timer, controller or count is touched.
    if (BehaviourModule44::GetSubjectObject(module) == nullptr) {
        BehaviourModule44::EnterCarrierIdle(module);
        return;
    }
    // The length is sampled anew for each engagement, so characters with the same settings need
    // not stop together.
    engageUntil = NowOf(EntityOf(character)) +
                  SecondsToClock(RangeValue::Sample(BehaviourModule44::SettingsOf(character).engageTime));
    RequestItemOf(character, 1, 0, nullptr);
    ControllerRequest request;
    request.hasParams = 0;
    request.type = BehaviourModule44::kEngageController;
    ModuleSteps::ActivateSlotOne(character, request, BehaviourModule44::kDefaultBlendTime);
    if (CharacterComponent19* component = BehaviourModule44::ComponentOf(character)) component->StartEngage();
    g_engagements.fetch_add(1, std::memory_order_relaxed);
}

bool CarrierEngage::Tick() {
    BehaviourModule44* module = TheModule();
    Character* character = Owner();
    const CharacterComponent19* component = BehaviourModule44::ComponentOf(character);
    // The comparison is strict, so a tick exactly at engageUntil still engages. The reasons to
    // stop are checked before the carrier, so an engagement that is over passes through idling
    // before an approach can begin.
    if (engageUntil < NowOf(EntityOf(character)) || !BehaviourModule44::IsSubjectInRange(module) ||
        component == nullptr || component->IsEngageOver()) {
        BehaviourModule44::EnterCarrierIdle(module);
    } else if (BehaviourModule44::CanReachCarrier(module)) {
        // An engagement is broken off early once the carrier can be reached; Exit then cancels the
        // task that is running.
        BehaviourModule44::EnterCarrierApproach(module);
    } else if (HasNoRunningTask(character)) {
        Task8888Params params;
        Task8888Params::Init(&params);
        // Acting at once is added to the default flags. A new task is handed over whenever the
        // last one has ended, which keeps the character acting until the state is left.
        params.flags |= Task8888Params::kActAtOnce;
        ModuleSteps::PushTaskRecord(character, Task8888Params::kTypeId, &params, sizeof(params));
    }
    return true;
}

}  // namespace

const StateDescriptor BehaviourModule44::kIdle = MakeStateDescriptor<CarrierIdle>("CarrierIdle");
const StateDescriptor BehaviourModule44::kEngage = MakeStateDescriptor<CarrierEngage>("CarrierEngage");
const StateDescriptor BehaviourModule44::kApproach = MakeStateDescriptor<CarrierApproach>("CarrierApproach");
const StateDescriptor BehaviourModule44::kBoard = MakeStateDescriptor<CarrierBoard>("CarrierBoard");
const StateDescriptor BehaviourModule44::kAboard = MakeStateDescriptor<CarrierAboard>("CarrierAboard");

BehaviourModule44::BehaviourModule44() : BehaviourModule(kName) {}

BehaviourModule44::~BehaviourModule44() = default;

// Goes through the descriptors of all five states, so fields added to a state are counted without
// a change here. A new state has to be added to the list.
size_t BehaviourModule44::GetLargestStateSize() const {
    const StateDescriptor* states[] = {&kIdle, &kEngage, &kApproach, &kBoard, &kAboard};
    size_t largest = 0;
    for (const StateDescriptor* state : states) largest = state->size > largest ? state->size : largest;
    return largest;
}

// Null for a null character, for an empty slot 19 and for a component of another class in that
// slot. Callers have to check, and those in this file do.
CharacterComponent19* BehaviourModule44::ComponentOf(const Character* character) {
    return character != nullptr ? dynamic_cast<CharacterComponent19*>(OwnerComponentOf(character, 19))
                                : nullptr;
}

// Always answers with a valid reference, so callers can read a setting without checking for a
// missing type record.
const CarrierSettings& BehaviourModule44::SettingsOf(const Character* character) {
    const CharacterTypeRecord* type = character != nullptr ? TypeRecordOf(character) : nullptr;
    return type != nullptr ? type->carrierSettings : kNoSettings;
}

// Both the component and a live linked entity are needed. Update repeats this check, so losing
// either one ends a run that is under way.
bool BehaviourModule44::CanRun(const Character* character) {
    return ComponentOf(character) != nullptr && LinkedEntityHandleOf(character).Resolve() != nullptr;
}

bool BehaviourModule44::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    return CanRun(character);
}

bool BehaviourModule44::Update(Character* character) {
    if (stopRequested != 0 || !CanRun(character)) return false;
    // This is repeated on every update in that play mode, so a posture set by something else in
    // between does not last.
    if (GetPlayMode() == kPostureResetPlayMode) SetPostureMode(character, 0, -1);
    return IsIdle(this);
}

void BehaviourModule44::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    nextEngageTime = kNeverTime;
    // Cleared here rather than in End, so a request from an earlier run cannot end this one in its
    // first Update.
    stopRequested = 0;
    ResetControllerSlotOf(character, 6);
    g_activations.fetch_add(1, std::memory_order_relaxed);
    const CharacterComponent19* component = ComponentOf(character);
    // The component can already be busy when the module starts, for instance after an earlier run
    // ended, since End does not stop it. Engaging is asked first, then approaching, then being
    // aboard; anything else begins with idling.
    if (component != nullptr && component->IsEngaging()) {
        EnterCarrierEngage(this);
    } else if (component != nullptr && component->IsApproaching()) {
        EnterCarrierApproach(this);
    } else if (component != nullptr && component->IsAboard()) {
        EnterCarrierAboard(this);
    } else {
        EnterCarrierIdle(this);
    }
}

void BehaviourModule44::End(Character* character) {
    ResetControllerSlotOf(character, 1);
}

// The request is only recorded; the next Update reads it and answers false.
uint64_t BehaviourModule44::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    stopRequested = 1;
    return 0;
}

// Climbs the chain of parents and takes the nearest carrier. The search begins at the parent, so
// an entity that is itself a carrier does not find itself. For a player on a seat on a cart on a
// ship, with both cart and ship being carriers, the result is the cart. The depth limit ends the
// climb even if the parents form a loop, and the handle then stays empty.
void BehaviourModule44::FindCarrierOf(const WorldEntity* entity, EntityHandle* out) {
    *out = EntityHandle{};
    WorldEntity* ancestor = Entity::GetParent(entity);
    for (int32_t depth = 0; ancestor != nullptr && depth < kMaxAncestors; ++depth) {
        if (Entity::IsCarrier(ancestor)) {
            *out = ancestor->GetHandle();
            return;
        }
        ancestor = Entity::GetParent(ancestor);
    }
}

WorldEntity* BehaviourModule44::GetSubjectObject(const BehaviourModule44* module) {
    const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(module->owner);
    return record != nullptr ? Entity::ResolveSubjectObject(record->GetSubjectEntity()) : nullptr;
}

// Used on entering every state but the engaging one, which brings its own controller. Characters
// of the player's team get a controller without parameters, the others one with a time to hold.
void BehaviourModule44::ActivateCarrierController(BehaviourModule44* module) {
    Character* character = module->owner;
    ControllerRequest request;
    if ((WorldFlagsOf(character) & kPlayerTeamFlag) != 0) {
        request.hasParams = 0;
        request.type = kFaceController;
    } else {
        request.hasParams = 1;
        request.type = kHoldController;
        // The random share is added to a full base span: a draw of 0.5 holds for one and a half
        // times kCarrierHoldSeconds, and no draw gives less than the base.
        const GameTime hold = SecondsToClock(RandomFloat01() * kCarrierHoldSeconds + kCarrierHoldSeconds);
        // The parameters are raw bytes, so the time is copied in byte by byte. hasParams has to be
        // 1 for this request, unlike the one above.
        std::memcpy(request.params, &hold, sizeof(hold));
    }
    ModuleSteps::ActivateSlotOne(character, request, kDefaultBlendTime);
}

bool BehaviourModule44::CanReachCarrier(BehaviourModule44* module) {
    Character* character = module->owner;
    WorldEntity* carrier = PlayerCarrier();
    if (carrier == nullptr) return false;
    EntityHandle ownHandle;
    FindCarrierOf(EntityOf(character), &ownHandle);
    WorldEntity* own = ownHandle.Resolve();
    // A character already on the player's carrier has nothing left to reach, but this counts only
    // for a carrier that takes passengers and is of the one type named here. On any other shared
    // carrier the checks below still decide.
    if (own != nullptr && own == carrier && Entity::AcceptsPassengers(own) &&
        IsOfType(own, kAboardCarrierType))
        return false;
    const CarrierSettings& settings = SettingsOf(character);
    if (settings.carrierEnabled == 0) return false;
    const Vec4 at = ModuleSteps::WorldPosition(EntityOf(character));
    const Vec4 carrierAt = ModuleSteps::WorldPosition(carrier);
    const float distanceSquared = SquaredDistance(at, carrierAt);
    // Both sides are squared, and the limit itself is still in range: with a carrierRange of 20, a
    // squared distance of 400 passes and 401 does not.
    if (distanceSquared > settings.carrierRange * settings.carrierRange) return false;
    const CharacterComponent19* component = ComponentOf(character);
    // The component has the last word and gets the height difference separately from the distance,
    // both of them squared.
    return component != nullptr &&
           component->AcceptsCarrier(carrier->GetHandle(), SquaredHeight(at, carrierAt), distanceSquared);
}

// Despite the name, distance is just one condition. The play mode, a subject that resolves, the
// component's readiness and the earliest time to engage all have to agree, and CarrierEngage asks
// again on each tick.
bool BehaviourModule44::IsSubjectInRange(BehaviourModule44* module) {
    if (GetPlayMode() != kEngagePlayMode) return false;
    const WorldEntity* subject = GetSubjectObject(module);
    if (subject == nullptr) return false;
    Character* character = module->owner;
    const CharacterComponent19* component = ComponentOf(character);
    if (component == nullptr || !component->IsReadyToEngage()) return false;
    const Vec4 subjectAt = ModuleSteps::WorldPosition(subject);
    // The aim cone binds only the player's team; other characters may engage a subject they are
    // not facing.
    if ((WorldFlagsOf(character) & kPlayerTeamFlag) != 0 && !IsPointWithinAimConeOf(character, subjectAt))
        return false;
    const float range = SettingsOf(character).engageRange;
    if (SquaredDistance(ModuleSteps::WorldPosition(EntityOf(character)), subjectAt) > range * range)
        return false;
    return NowOf(EntityOf(character)) >= module->nextEngageTime;
}

// Asked during the approach, on top of CanReachCarrier, with the settings' shorter-term boardRange
// in place of carrierRange. The component must confirm that it is approaching at this distance and
// that it accepts the carrier.
bool BehaviourModule44::CanBoardNow(BehaviourModule44* module) {
    WorldEntity* carrier = PlayerCarrier();
    if (carrier == nullptr) return false;
    const Character* character = module->owner;
    const float range = SettingsOf(character).boardRange;
    const float distanceSquared =
        SquaredDistance(ModuleSteps::WorldPosition(EntityOf(character)), ModuleSteps::WorldPosition(carrier));
    if (distanceSquared > range * range) return false;
    const CharacterComponent19* component = ComponentOf(character);
    return component != nullptr && component->IsApproaching(distanceSquared) &&
           component->AcceptsCarrier(carrier->GetHandle());
}

void BehaviourModule44::EnterCarrierIdle(BehaviourModule44* module) {
    StateRunner::SwitchTo(&module->runner, &kIdle);
}
void BehaviourModule44::EnterCarrierEngage(BehaviourModule44* module) {
    StateRunner::SwitchTo(&module->runner, &kEngage);
}
void BehaviourModule44::EnterCarrierApproach(BehaviourModule44* module) {
    StateRunner::SwitchTo(&module->runner, &kApproach);
}
void BehaviourModule44::EnterCarrierBoard(BehaviourModule44* module) {
    StateRunner::SwitchTo(&module->runner, &kBoard);
}
void BehaviourModule44::EnterCarrierAboard(BehaviourModule44* module) {
    StateRunner::SwitchTo(&module->runner, &kAboard);
}

namespace CarrierModuleCounts {
uint64_t Activations() {
    return g_activations.load();
}
uint64_t IdleTicks() {
    return g_idleTicks.load();
}
uint64_t Approaches() {
    return g_approaches.load();
}
uint64_t Boardings() {
    return g_boardings.load();
}
uint64_t Engagements() {
    return g_engagements.load();
}
// The counters are cleared one at a time, so an increment made by another thread meanwhile may
// survive in some of them.
void Reset() {
    g_activations = 0;
    g_idleTicks = 0;
    g_approaches = 0;
    g_boardings = 0;
    g_engagements = 0;
}
}  // namespace CarrierModuleCounts

// Filed under its slot, so a character whose type lists slot 44 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule44>(44);
