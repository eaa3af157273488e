/*
 * Runs a prop that reacts to being looked at. The first component tests distance and view cones,
 * has the entity message itself on each change and latches the trigger after a long enough dwell;
 * the second reports range and keeps the interface's disabled bit in line with the enabled flag.
 * They meet in the entity's fields, chiefly enabled and range. Spawning leaves the entity
 * disabled, so the cones stay untested until an enable message arrives. Triggered ids go into one
 * list for the process, which spawning entities read under the same lock.
 */
#include "entities/types/view_trigger.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>

#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/core/time.h"
#include "engine/players/player_state.h"
#include "engine/render/frame_view.h"
#include "engine/world/entity_state.h"
#include "engine/world/transform.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"

ClassDescriptor ViewTriggerEntity::descriptor{};

namespace {

const bool kRegistered = RegisterClass<ViewTriggerEntity>(ViewTriggerEntity::kTypeHash, kPropEntityType,
                                                          0x10000, ClassFactoryOf<ViewTriggerEntity>);

// Triggers on several workers may add at once.
std::mutex g_listLock;
TriggeredIdList g_list{};

struct AtomicCounts {
    std::atomic<int32_t> spawned, triggered, idle, notEligible, inRange, wideEnters, wideLeaves, narrowEnters,
        narrowLeaves, taggedStarts, alreadyTriggered, resets, armTicks, disarmedMarks;
};
AtomicCounts g_counts;

void Count(std::atomic<int32_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

std::string DescribeViewTriggers() {
    const ViewTriggerCounts c = GetViewTriggerCounts();
    if (c.spawned == 0) return "";
    return std::to_string(c.spawned) + " spawned, " + std::to_string(c.triggered) + " triggered, " +
           std::to_string(c.idle) + " idle ticks, " + std::to_string(c.notEligible) + " not eligible, " +
           std::to_string(c.inRange) + " in range; wide cone " + std::to_string(c.wideEnters) + " entered, " +
           std::to_string(c.wideLeaves) + " left; narrow cone " + std::to_string(c.narrowEnters) +
           " entered, " + std::to_string(c.narrowLeaves) + " left; " + std::to_string(c.armTicks) +
           " arm ticks (" + std::to_string(c.disarmedMarks) + " marked disarmed)";
}

const RunSummary::Registration kViewTriggerSummary{"view triggers", &DescribeViewTriggers};

ViewTriggerEntity* TriggerOf(const LogicComponent* component) {
    return ViewTriggerEntity::Cast(component->entity);
}

// The player's character when it exists and is active, else null.
WorldEntity* ActivePlayer() {
    WorldEntity* player = GetPlayerCharacter();
    return PlayerCharacter::IsActive(player, 0, 0) ? player : nullptr;
}

bool PlayerHasFlag(const WorldEntity* player, uint64_t flag) {
    return FlagSet::Test(FlagSet::Of(player), flag, 0);
}

// The enable and disable messages as the plain components take them.
bool TakeSwitchMessage(ViewTriggerEntity* entity, const NamedMessage* message) {
    // Changes the enabled flag alone; the interface's disabled bit is ArmComponent's work. The
    // result tells whether the message was one of the two.
    if (entity == nullptr) return false;
    if (message->id == ViewTriggerEntity::kDisableMessage) {
        entity->enabled = 0;
        return true;
    }
    if (message->id == ViewTriggerEntity::kEnableMessage) {
        entity->enabled = 1;
        return true;
    }
    return false;
}

}  // namespace

bool TriggeredIdList::Contains(const TriggeredIdList* list, uint64_t id) {
    for (uint32_t i = 0; i < list->count && i < kCapacity; ++i) {
        if (list->ids[i] == id) return true;
    }
    return false;
}

void TriggeredIdList::Add(TriggeredIdList* list, uint64_t id) {
    // Neither this nor Contains takes the lock: the caller must hold it, and locking again in here
    // would hang, as std::mutex is not recursive. Once 256 ids are stored, a new one is dropped.
    if (list->count >= kCapacity || Contains(list, id)) return;
    list->ids[list->count] = id;
    ++list->count;
    Log::Begin(2);
    Log::Printf("view triggers: %u ids triggered", list->count);
}

TriggeredIdList* GetTriggeredIdList() {
    return &g_list;
}

void ResetTriggeredIdList() {
    // Clears the list only; entities already in the world keep their own triggered flag.
    std::lock_guard<std::mutex> hold(g_listLock);
    g_list = TriggeredIdList{};
}

ViewTriggerCounts GetViewTriggerCounts() {
    const AtomicCounts& a = g_counts;
    // Filled by position, so the order here must match the fields of ViewTriggerCounts.
    return {a.spawned.load(),      a.triggered.load(),        a.idle.load(),
            a.notEligible.load(),  a.inRange.load(),          a.wideEnters.load(),
            a.wideLeaves.load(),   a.narrowEnters.load(),     a.narrowLeaves.load(),
            a.taggedStarts.load(), a.alreadyTriggered.load(), a.resets.load(),
            a.armTicks.load(),     a.disarmedMarks.load()};
}

void ResetViewTriggerCounts() {
    for (std::atomic<int32_t>* count :
         {&g_counts.spawned, &g_counts.triggered, &g_counts.idle, &g_counts.notEligible, &g_counts.inRange,
          &g_counts.wideEnters, &g_counts.wideLeaves, &g_counts.narrowEnters, &g_counts.narrowLeaves,
          &g_counts.taggedStarts, &g_counts.alreadyTriggered, &g_counts.resets, &g_counts.armTicks,
          &g_counts.disarmedMarks})
        *count = 0;
}

ViewTriggerEntity::ViewTriggerEntity() {
    typeRecord = ClassRecord<ViewTriggerEntity>();
}

ViewTriggerEntity* ViewTriggerEntity::Cast(WorldEntity* entity) {
    return CheckedCast<ViewTriggerEntity>(entity);
}

void ViewTriggerEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    PropEntity::SpawnInit(out, params);
    // A base result of 1 or more stops the spawn before anything is read or counted.
    if (out->code >= 1) return;
    {
        // Another worker may be adding an id at this moment, so the lookup needs the lock; the
        // scope drops it before the parameters are read.
        std::lock_guard<std::mutex> hold(g_listLock);
        triggered = TriggeredIdList::Contains(&g_list, scriptId) ? 1 : 0;
    }
    triggerId = SpawnParameterSet::GetU64(params, kTriggerIdKey, ViewTriggerDefaultId);
    range = SpawnParameterSet::GetFloat(params, kRangeKey, ViewTriggerDefaultRange);
    // The cones are cosines measured from the view direction, so a larger value is a narrower
    // cone: the default 0.5 is 60 degrees to each side, and 0.9 is about 26.
    wideCone = SpawnParameterSet::GetFloat(params, kWideConeKey, ViewTriggerDefaultWide);
    narrowCone = SpawnParameterSet::GetFloat(params, kNarrowConeKey, ViewTriggerDefaultNarrow);
    flags2 |= 0x02;
    enabled = 0;
    Count(g_counts.spawned);
    *out = SpawnResult{};
}

void ViewTriggerEntity::HandleMessage(NamedMessage* message) {
    switch (message->id) {
        case kDisableMessage:
        case kEnableMessage:
            // These casts rely on the two create methods below making exactly these types; change
            // one and the other must follow. Both components get the message, and it does not go
            // on to the prop.
            if (auto* watch = static_cast<ViewWatchComponent*>(logicComponent)) watch->HandleMessage(message);
            if (auto* second = static_cast<RangeAndArmComponent*>(secondLogicComponent))
                second->HandleMessage(message);
            return;
        case kWideEnterMessage:
            Count(g_counts.wideEnters);
            return;
        case kWideLeaveMessage:
            Count(g_counts.wideLeaves);
            return;
        case kNarrowEnterMessage:
            Count(g_counts.narrowEnters);
            return;
        case kNarrowLeaveMessage:
            Count(g_counts.narrowLeaves);
            return;
        case kTriggeredMessage:
            Count(g_counts.triggered);
            return;
        case kTaggedStartMessage:
            Count(g_counts.taggedStarts);
            return;
        case kAlreadyTriggeredMessage:
            Count(g_counts.alreadyTriggered);
            return;
        case kResetMessage:
            Count(g_counts.resets);
            return;
        default:
            // The focus message has no case above, so it ends up here with the prop, uncounted.
            PropEntity::HandleMessage(message);
    }
}

LogicComponent* ViewTriggerEntity::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<ViewWatchComponent>(argument);
}

LogicComponent* ViewTriggerEntity::CreateSecondLogicComponent(void* argument) {
    return ComponentBase::Create<RangeAndArmComponent>(argument);
}

void* ViewTriggerEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

bool ViewTriggerEntity::IsArmed() const {
    return ActivePlayer() != nullptr && enabled != 0;
}

void ViewTriggerEntity::SendToSelf(uint64_t message) {
    TypedValue reply;
    const EntityHandle self = GetHandle();
    SendNamedMessage(&reply, self, message, self);
}

// Both the watch and the arming call this, so an enabled entity with an active player out of range
// counts two idles per frame.
void ViewTriggerEntity::OnIdle() {
    Count(g_counts.idle);
}

void ViewTriggerEntity::OnEnableMessage(NamedMessage* /*message*/) {}

void ViewTriggerEntity::OnNotEligible() {
    Count(g_counts.notEligible);
}

void ViewTriggerEntity::OnInRange(float /*distance*/) {
    Count(g_counts.inRange);
}

void ViewTriggerEntity::ForwardNotEligible(uint64_t /*a*/, uint64_t /*b*/, uint64_t /*c*/) {
    OnNotEligible();
}

void ViewWatchComponent::Tick() {
    ViewTriggerEntity* e = TriggerOf(this);
    if (e == nullptr) return;
    // Runs the start step once, ahead of any reset or cone test.
    if (startRun == 0) {
        startRun = 1;
        StartStep();
    }
    // The reset comes before the tests, so a player still looking at the prop gets fresh enter
    // messages in this same tick.
    if (e->TakeRequest() == PropEntity::kResetRequest) ResetStep();
    EntityTicker::Step(this);

    // An unarmed entity is handled as one without a player: out of range and outside both cones,
    // so any open cone closes below.
    WorldEntity* player = e->IsArmed() ? ActivePlayer() : nullptr;
    // The margin widens the range by 1: with the default 20, a distance of 20.5 is in and 21 is
    // out.
    const bool inRange = player != nullptr && !(Length3(e->transform.position - player->transform.position) >=
                                                e->range + ViewTriggerRangeMargin);
    bool narrowNow = false;
    bool wideNow = false;
    if (inRange) {
        const Vec4 viewPosition{g_frameView.position[0], g_frameView.position[1], g_frameView.position[2],
                                0.0f};
        const Vec4 forward{g_frameView.forward[0], g_frameView.forward[1], g_frameView.forward[2], 0.0f};
        Vec4 v = e->transform.position - viewPosition;
        v.w = 0.0f;
        const float lengthSq = Dot3(v, v);
        // Avoids dividing by zero when the view sits on the prop; closer than a thousandth of a
        // unit, neither cone holds.
        if (lengthSq > ViewTriggerEpsilonSq) {
            // Only v is normalised, so this is a cosine as long as forward has unit length. For v
            // = (3, 0, 4) and forward = (0, 0, 1) it is 4 / 5 = 0.8: inside the default wide cone,
            // outside the narrow one.
            const float c = Dot3(v, forward) / std::sqrt(lengthSq);
            narrowNow = c > e->narrowCone;
            // Being in the narrow cone implies the wide one, even if the spawn data gives a wide
            // value above the narrow.
            wideNow = narrowNow || c > e->wideCone;
        }
    }

    // Messages go out on a change only. The wide cone is told first, both when entering and when
    // leaving.
    if (wideNow != (inWide != 0)) {
        e->SendToSelf(wideNow ? ViewTriggerEntity::kWideEnterMessage : ViewTriggerEntity::kWideLeaveMessage);
        inWide = wideNow ? 1 : 0;
    }
    if (narrowNow) {
        if (inNarrow == 0) e->SendToSelf(ViewTriggerEntity::kNarrowEnterMessage);
        // Unlike the enter message, this one repeats every tick while the flag is up and the view
        // stays in the narrow cone.
        if (PlayerHasFlag(player, ViewTriggerEntity::kFocusFlag))
            e->SendToSelf(ViewTriggerEntity::kNarrowFocusMessage);
    } else if (inNarrow != 0) {
        e->SendToSelf(ViewTriggerEntity::kNarrowLeaveMessage);
    }
    inNarrow = narrowNow ? 1 : 0;

    // Placed after the cone messages so that going out of range or being disarmed still sends the
    // leave messages.
    if (!inRange) {
        e->OnIdle();
        return;
    }
    // A triggered entity goes on sending cone messages but no longer gathers dwell.
    if (e->triggered != 0) return;
    // In range, one tick outside the narrow cone or without the flag restarts the dwell, so short
    // looks do not add up.
    if (!narrowNow || !PlayerHasFlag(player, ViewTriggerEntity::kDwellFlag)) {
        dwell = 0.0f;
        return;
    }
    dwell += GetFrameDeltaTime();
    // The time must be exceeded, not just reached: with ticks of 0.5 s the fourth gives 2.0 and
    // waits, and the fifth gives 2.5 and triggers.
    if (dwell <= ViewTriggerDwellTime) return;
    {
        // The lock is released before the message is sent, because code reached from a message
        // could need it too, as SpawnInit does.
        std::lock_guard<std::mutex> hold(g_listLock);
        TriggeredIdList::Add(&g_list, e->triggerId);
    }
    // Set before sending, so that whoever handles the message already sees the entity as
    // triggered.
    e->triggered = 1;
    e->SendToSelf(ViewTriggerEntity::kTriggeredMessage);
}

void ViewWatchComponent::StartStep() {
    ViewTriggerEntity* e = TriggerOf(this);
    if (e == nullptr) return;
    Entity::Sync(this);
    if (HasTag(e, ViewTriggerEntity::kStartTag)) e->SendToSelf(ViewTriggerEntity::kTaggedStartMessage);
    if (e->triggered != 0) e->SendToSelf(ViewTriggerEntity::kAlreadyTriggeredMessage);
}

void ViewWatchComponent::ResetStep() {
    ViewTriggerEntity* e = TriggerOf(this);
    if (e == nullptr) return;
    Entity::Sync(this);
    // Forgets the cones without leave messages. The entity's triggered flag is not touched, so a
    // reset does not let it trigger again.
    inNarrow = 0;
    inWide = 0;
    dwell = 0.0f;
    e->SendToSelf(ViewTriggerEntity::kResetMessage);
}

void ViewWatchComponent::HandleMessage(NamedMessage* message) {
    TakeSwitchMessage(TriggerOf(this), message);
}

void RangeComponent::Tick() {
    ViewTriggerEntity* e = TriggerOf(this);
    if (e == nullptr) return;
    EntityTicker::Step(this);
    // Being unarmed is reported but does not end the tick; the range report below depends on
    // distance alone.
    if (!e->IsArmed()) e->OnNotEligible();
    const WorldEntity* player = GetPlayerCharacter();
    const float d = player != nullptr ? Length3(e->transform.position - player->transform.position)
                                      : ViewTriggerNoPlayerDistance;
    // Uses the bare range, without the watch's margin: at 20.5 with the default 20 this stays
    // silent. With no player the distance is 1e9, beyond any ordinary range.
    if (e->range >= d) e->OnInRange(d);
}

void RangeComponent::HandleMessage(NamedMessage* message) {
    TakeSwitchMessage(TriggerOf(this), message);
}

void ArmComponent::Tick() {
    ViewTriggerEntity* e = TriggerOf(this);
    if (e == nullptr) return;
    EntityTicker::Step(this);
    Count(g_counts.armTicks);
    // There are three cases: armed is idle, enabled without an active player does nothing, and
    // disabled gets its mark again every tick.
    if (ActivePlayer() != nullptr && e->enabled != 0) {
        e->OnIdle();
        return;
    }
    if (e->enabled != 0) return;
    e->interfaceFlags |= PropEntity::kInterfaceDisabledBit;
    Count(g_counts.disarmedMarks);
}

void RangeAndArmComponent::Tick() {
    // The two parts are plain members, so they have no entity of their own until it is handed to
    // them here, before each use.
    range.entity = entity;
    arm.entity = entity;
    range.Tick();
    arm.Tick();
}

void RangeAndArmComponent::HandleMessage(NamedMessage* message) {
    range.entity = entity;
    arm.entity = entity;
    // The range part only sets the flag; the arming part then sets it to the same value and
    // updates the interface bit.
    range.HandleMessage(message);
    arm.HandleMessage(message);
}

void ArmComponent::HandleMessage(NamedMessage* message) {
    ViewTriggerEntity* e = TriggerOf(this);
    if (e == nullptr) return;
    if (message->id == ViewTriggerEntity::kDisableMessage) {
        e->interfaceFlags |= PropEntity::kInterfaceDisabledBit;
        e->enabled = 0;
        return;
    }
    if (message->id == ViewTriggerEntity::kEnableMessage) {
        e->enabled = 1;
        e->interfaceFlags &= static_cast<uint16_t>(~PropEntity::kInterfaceDisabledBit);
        // Called last, so an override finds the entity enabled and its disabled bit cleared.
        e->OnEnableMessage(message);
    }
}
