/*
 * Brings two characters together for a paired clip: one holds a child at a point, the other walks
 * up to it, and both clips start on one shared transform. Activate takes the coordinator's role
 * and picks the first state; after that the states' Ticks decide whether to stay, switch or
 * finish. States pass their choices on through the module's pairEntry and approachRecord, so these
 * must be filled before a state that reads them is entered. The two characters are linked by
 * partnerHandle, which the holder writes into a nearby member. Update repeats the start test, and
 * End gives back the role, the link and the point.
 */
#include "behaviour/modules/behaviour_module45.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "components/character_component2.h"
#include "engine/actors/presence_registry.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/entity_clips.h"
#include "engine/animation/target_params.h"
#include "engine/core/random.h"
#include "engine/interaction/interaction.h"
#include "engine/memory/zone_scope.h"
#include "engine/navigation/point_projection.h"
#include "engine/spatial/spatial.h"
#include "engine/spatial/volume_sets.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"
#include "tasks/move_to_task.h"

namespace {

using Module = BehaviourModule45;
using PairEntry = BehaviourModule45::PairEntry;
using ApproachRecord = BehaviourModule45::ApproachRecord;

constexpr float kRadiansToDegrees = 57.2957795f;
// Local +z is forward; rotating this axis by a transform gives the direction that transform faces.
constexpr Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
// How near a type-6 character may stand to its kind-79 or kind-80 point before it stops.
constexpr float kPointNearDistance = 1.0f;
// Carried weight above which the character drops what it holds at once.
constexpr float kHeavyLoad = 50.0f;
// How near each of the pair must stand to its place before both clips start.
constexpr float kArrivalDistance = 0.5f;
constexpr float kPoseQueryValue = 0.25f;
// The drop-point and point-approach states share this range, so both agree on when the actor
// counts as being at its point.
constexpr float kPointRange = 1.0f;
constexpr float kMoveBlend = 0.2f;
// The root track whose start places the actor for its own pair clip.
constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;
// Equals the width of the uint32_t candidate mask. Raising it without a wider mask would shift
// past the end of the type.
constexpr int32_t kPairBits = 32;
// The sweep that tells whether a pair clip has room to play.
constexpr float kSweepLength = 1.0f;
constexpr float kSweepRadius = 0.3f;
// All bits are set, so the sweep asks for every filter category.
constexpr uint32_t kSweepFilter = 0xffffffff;
constexpr float kPresenceTuning[3] = {1.0f, 0.0f, 0.0f};
constexpr int32_t kPresenceValue = 20;

// The w of the result is 0, which makes it a direction: rotating it or taking its length does not
// bring in a position's w.
Vec4 Sub(const Vec4& a, const Vec4& b) {
    return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}
float Length(const Vec4& v) {
    return std::sqrt(Dot3(v, v));
}
// A zero vector stays zero and is not divided by its length. Two characters on the same spot
// therefore give an angle of 0 in AngleOf, where a division would have produced NaN and failed the
// range tests unpredictably.
Vec4 Normal(const Vec4& v) {
    const float length = Length(v);
    return length > 0.0f ? Vec4{v.x / length, v.y / length, v.z / length, 0.0f} : Vec4{};
}
Vec4 PositionOf(const WorldEntity* entity) {
    return entity->transform.position;
}

bool IsTypeSix(const Character* character) {
    return character->typeRef.typeRecord != nullptr &&
           character->typeRef.typeRecord->typeCode == Module::kTypeCodeSix;
}

// Gives null when the handle does not lead to a live character. The callers here test for that,
// because a handle kept across ticks can outlast the character it names.
Character* Live(const EntityHandle& handle) {
    return Character::Cast(handle.Resolve());
}

// Folds "no record" and "a record that is not valid" into one null, so callers need a single test
// before they ask for the kind or the position.
const InteractionRecord* ValidPoint(Character* character) {
    const InteractionRecord* point = Character::GetInteractionRecord(character);
    return InteractionRecord::IsValid(point) ? point : nullptr;
}

// A character without a coordinator counts as not holding the role, which ends the approach clip
// on its next tick.
bool HoldsRole(const Character* character) {
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    return coordinator != nullptr && ActorCoordinator::HasRole(coordinator, character, Module::kRole);
}

CharacterComponent2* ComponentTwo(const Character* character) {
    return dynamic_cast<CharacterComponent2*>(Character::GetComponentOfOwner(character, 2));
}

// The transform decides how clips line up: a clip played alone gets the actor's own transform,
// while the two halves of a pair must be given the very same one.
bool Play(const Character* on, uint64_t clip, uint64_t name, const Transform& at, float blendIn,
          float blendOut, float speed, float endTime) {
    ClipPlayRequest request;
    request.clip = clip;
    request.name = name;
    request.at = at;
    request.blendIn = blendIn;
    request.blendOut = blendOut;
    request.speed = speed;
    request.endTime = endTime;
    return EntityClips::Play(on, request);
}

// Despite the name, a move task that has already ended is returned too; the drop-point and partner
// states check its status themselves. Null covers both "no task" and "a task of another type", and
// in either case the callers push a new move.
TaskNode* RunningMoveTo(const Character* character) {
    TaskNode* task = ModuleSteps::CurrentTask(character);
    return task != nullptr && TaskNode::IsOfType(task, MoveToTask::StaticType()) ? task : nullptr;
}

bool MayPair(const Character* character) {
    return Character::GetDefinitionRecord(character)->mayPair != 0;
}

// The angle (degrees) from the facing F to the direction v, signed by the side v lies on.
float AngleOf(const Vec4& facing, const Vec4& toOther) {
    // The clamp is needed because rounding can bring the cross product of two unit vectors
    // slightly past 1, say to 1.0000001, for which asin returns NaN. Both arguments must be unit
    // length for the result to be an angle.
    const float side = Cross3(toOther, facing).y;
    return SignOf(Dot3(facing, toOther)) * std::asin(std::clamp(side, -1.0f, 1.0f)) * kRadiansToDegrees;
}

// The candidate pointers of one choice: a block of its own zone scope, freed on every return.
template <typename Entry>
class CandidateArray {
public:
    // The block has room for count pointers, the whole table, so a loop that adds each entry at
    // most once cannot overrun it. The allocation must come after Begin to belong to this scope.
    // Callers test items for null.
    explicit CandidateArray(int32_t count) {
        ZoneScope::Begin(&scope_, 0, &zone_);
        items = static_cast<const Entry**>(TempAlloc(sizeof(const Entry*) * static_cast<size_t>(count)));
    }
    ~CandidateArray() { ZoneScope::End(&scope_); }
    // A copy would end the same zone scope twice, so copying is ruled out.
    CandidateArray(const CandidateArray&) = delete;
    CandidateArray& operator=(const CandidateArray&) = delete;

    const Entry** items = nullptr;

private:
    // Declared ahead of scope_, which is opened on it, so it is destroyed after scope_.
    ZoneRecord zone_{"paired action candidates", 0, 0};
    ZoneScope scope_{};
};

// ---- states ----

class StateBase : public ModuleSteps::ModuleState<Module> {
public:
    // Idle here means that the state may go on. Tick stores its own result in goOn, and false
    // reports that the state has nothing left to do.
    bool IsIdle() const override { return goOn; }

protected:
    // Starts true so that a state entered but not yet ticked is not taken for a finished one.
    bool goOn = true;
};

// Solo: plays the pair entry's partner clip on the actor alone; also the pair clip's watch.
class SoloStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        messageSent = 0;
        Module* module = TheModule();
        Character* actor = Owner();
        Character::SetArmedState(actor, 0, false);
        // End leaves this bit set. Clearing it here keeps the mark of an earlier run from standing
        // while the new clip plays.
        actor->moduleStateFlags &= static_cast<uint8_t>(~Character::kPairActionEnded);
        // A type-6 character plays no clip: its current task is told to finish, and no pair entry
        // is selected.
        if (IsTypeSix(actor)) {
            module->OnSwitchRequest(actor, "", "");
            return;
        }
        // The empty second handle selects the one-character branch of SelectPairEntry: entries of
        // kind 1 at a point of kind 0, and entries of kind 0 otherwise.
        module->SelectPairEntry(&module->pairEntry, actor->GetHandle(), EntityHandle{}, nullptr);
        const PairEntry& entry = module->pairEntry;
        Play(actor, entry.partnerAnimation, 0, actor->transform, entry.blends[0], entry.blends[1], 1.0f,
             entry.endTime);
    }
    bool Tick() override {
        Module* module = TheModule();
        Character* actor = Owner();
        const PairEntry& entry = module->pairEntry;
        float t = 0.0f;
        // The clip counts as running only until endTime, which may lie before its real end. With
        // an endTime of 2.0, a tick at exactly 2.0 already takes the path below.
        if (EntityClips::GetTime(actor, entry.partnerAnimation, &t) && t < entry.endTime) {
            // The time is compared with >= because a tick can step over the exact moment: with a
            // releaseTime of 0.8 and ticks at 0.75 and 0.85, the child is let go at 0.85. The
            // state test skips the release when there is no child to let go.
            if (actor->IsBlockedStateA(nullptr, 0, 0) && t >= entry.releaseTime)
                Character::ReleaseAttachedChild(actor, 0);
            // The flag makes this a one-time event, since the time test stays true on all later
            // ticks of the clip.
            if (messageSent == 0 && t >= entry.messageTime) {
                messageSent = 1;
                TypedValue reply;
                SendNamedMessage(&reply, EntityHandle{}, Module::kPairMessage, actor->GetHandle());
            }
            return goOn = true;
        }
        // The chosen clip is over or was replaced. If the clip playing now is in the pair table, a
        // partner has started its pair on this actor, so the entry is looked up again from that
        // clip: the one selected in Enter may be a different one with other times.
        const uint64_t current = EntityClips::GetCurrent(actor);
        if (module->IsPairAnimation(current)) {
            module->FindPairEntryByAnim(&module->pairEntry, current);
            Module::SwitchToState(module, Module::kPairPlayingState);
            return goOn = true;
        }
        return goOn = false;
    }
    void Exit() override { Owner()->moduleStateFlags &= static_cast<uint8_t>(~Character::kPairActionEnded); }

    uint8_t messageSent = 0;
};

// At the point: plays an approach clip, or the pose linked by component 2.
class ApproachAnimStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        messageSent = 0;
        Module* module = TheModule();
        Character* actor = Owner();
        // The record is cleared before selection, so a character without a valid point goes on
        // with an empty record.
        Module::SelectApproachRecord(&module->approachRecord, actor->GetHandle());
        ApproachRecord& record = module->approachRecord;
        if (record.animation == Module::kLinkedPoseId) {
            TargetParams query;
            module->FillPoseQuery(&query);
            uint64_t answer = 0;
            if (CharacterComponent2* component = ComponentTwo(actor)) {
                TargetParams copy = query;
                CharacterComponent2::QueryPoseAtLinked(component, &answer, record.animation, &copy,
                                                       0x10000000);
            }
            // record refers to the module's own copy, so the linked pose id is replaced by the
            // clip the component answered with. Tick can then time both cases through the same
            // field. Without a component the answer stays 0.
            record.animation = answer;
        } else {
            Play(actor, record.animation, 0, actor->transform, record.blend, record.blend, record.speed,
                 record.endTime);
        }
        PostNamedMessage(actor->GetHandle(), GetGlobalMessageQueue(), Module::kApproachStarted,
                         EntityHandle{});
    }
    bool Tick() override {
        Module* module = TheModule();
        Character* actor = Owner();
        // The role is checked on each tick, so losing it to another character stops the approach
        // at once, without the closing pose that a normal end asks for.
        if (!HoldsRole(actor)) return goOn = false;
        const ApproachRecord& record = module->approachRecord;
        float t = 0.0f;
        // A clip that is no longer playing and one past its endTime are both a normal end. The
        // closing pose is queried here, once, because the state reports itself finished right
        // after.
        if (!EntityClips::GetTime(actor, record.animation, &t) || t >= record.endTime) {
            if (CharacterComponent2* component = ComponentTwo(actor)) {
                TargetParams query;
                module->FillPoseQuery(&query);
                uint64_t answer = 0;
                CharacterComponent2::QueryPoseAtLinked(component, &answer, Module::kClosingPose, &query, 0);
            }
            return goOn = false;
        }
        if (messageSent == 0 && t >= record.messageTime) {
            messageSent = 1;
            TypedValue reply;
            SendNamedMessage(&reply, EntityHandle{}, Module::kApproachMessage, actor->GetHandle());
        }
        return goOn = true;
    }
    void Exit() override {}

    uint8_t messageSent = 0;
};

// Holding a child: walks to a free kind-79 point, linking one nearby member as its partner.
class DropPointStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* actor = Owner();
        variantA = CharacterVariantA::CastAny(actor) != nullptr ? 1 : 0;
        // Doubles as a one-shot request: Tick looks for a partner while it is set and then clears
        // it.
        variantC = CharacterVariantC::CastAny(actor) != nullptr ? 1 : 0;
    }
    bool Tick() override {
        Module* module = TheModule();
        Character* actor = Owner();
        // A partner may start the pair while this actor is still walking. This is tested before
        // any movement so that no new move task is pushed over the clip that is already playing.
        const uint64_t current = EntityClips::GetCurrent(actor);
        if (module->IsPairAnimation(current)) {
            module->FindPairEntryByAnim(&module->pairEntry, current);
            Module::SwitchToState(module, Module::kPairPlayingState);
            return goOn = true;
        }
        const TaskNode* task = RunningMoveTo(actor);
        if (task == nullptr) {
            // False means a search was made and gave no valid point, which ends the state. True
            // without a pushed task leaves the task null, so the next tick tries again.
            if (!Module::MoveToPointKind(actor, 79)) return goOn = false;
        } else if (TaskNode::HasEnded(task) || Character::IsInteractionPointInRange(actor, kPointRange)) {
            Module::SwitchToState(module, Module::kPointApproachState);
        }
        // The search runs on the state's first complete tick only, whether or not it finds anyone,
        // since the flag is cleared either way. It walks all members and sweeps for room, which is
        // too much to repeat on each tick.
        if (variantC != 0) {
            EntityHandle partner;
            if (module->FindPartnerNear(actor->GetHandle(), &partner)) {
                // The link is written into the other character, not into this one. That member's
                // own CanStart then passes through IsPartnerReady, and its Activate picks the
                // partner state that walks up to this actor.
                if (Character* found = Character::Cast(partner.ResolveAndTouch()))
                    found->partnerHandle = actor->GetHandle();
            }
            variantC = 0;
        }
        return goOn = true;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }

    uint8_t variantA = 0;
    uint8_t variantC = 0;
};

// Walks to a free kind-78 point and hands over to the approach clip once there.
class PointApproachStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {}
    bool Tick() override {
        Module* module = TheModule();
        Character* actor = Owner();
        bool reachable = false;
        float cost = 0.0f;
        const bool usable = Character::UseCurrentInteractionPoint(actor, 78, &reachable, &cost, 0);
        const bool inRange = Character::IsInteractionPointInRange(actor, kPointRange);
        // A new point is looked for in two cases: the current one can be used but not reached, or
        // the actor is out of range with no move under way. A walk in progress is otherwise left
        // alone, since pushing a move on each tick would keep restarting it.
        if ((usable && !reachable) || (!inRange && RunningMoveTo(actor) == nullptr)) {
            if (!Module::MoveToPointKind(actor, 78)) return goOn = false;
        }
        const InteractionRecord* point = ValidPoint(actor);
        if (inRange && point != nullptr) {
            const uint64_t action = actor->GetCurrentActionKey();
            const bool objectGone = InteractionRecord::GetObject(point) == nullptr;
            // While an object is still at the point, actions A and B hold the clip back; once the
            // object is gone they no longer matter. The role is required here too, because the
            // approach clip's first tick would end without it.
            if ((objectGone || (action != Module::kActionKeyA && action != Module::kActionKeyB)) &&
                HoldsRole(actor))
                Module::SwitchToState(module, Module::kApproachAnimState);
        }
        return goOn = true;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
};

// With a ready partner: walks to the partner's point and starts both clips there.
class PartnerStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Module* module = TheModule();
        Character* actor = Owner();
        Character* partner = Live(actor->partnerHandle);
        if (partner != nullptr) {
            // The actor takes over the partner's point, so both refer to the same place while they
            // line up.
            Character::SetInteractionRecord(actor, *Character::GetInteractionRecord(partner), false);
            // The partner comes first and the actor second: the angle and distance limits of an
            // entry describe where the actor stands as seen from the partner or its point. Without
            // a partner the entry stays empty and the first Tick ends the state.
            module->SelectPairEntry(&module->pairEntry, partner->GetHandle(), actor->GetHandle(), nullptr);
        } else {
            module->SelectPairEntry(&module->pairEntry, EntityHandle{}, actor->GetHandle(), nullptr);
        }
    }
    bool Tick() override {
        Module* module = TheModule();
        Character* actor = Owner();
        const PairEntry& entry = module->pairEntry;
        // Readiness is tested again on each tick because the partner can drop its child, become
        // blocked or lose its point while the actor is still walking.
        if (entry.partnerAnimation == 0 || entry.ownAnimation == 0 || !Module::IsPartnerReady(actor, 0, 0))
            return goOn = false;
        Character* partner = Character::Cast(actor->partnerHandle.ResolveAndTouch());
        const InteractionRecord* partnerPoint = partner != nullptr ? ValidPoint(partner) : nullptr;
        if (partnerPoint == nullptr) return goOn = false;
        const TaskNode* task = RunningMoveTo(actor);
        if (task == nullptr) {
            // The result is not needed: if no task was pushed, the next tick finds none and tries
            // again.
            module->MoveToPartnerPoint(actor, partner);
            return goOn = true;
        }
        if (TaskNode::GetStatus(task) == kTaskFinished) return goOn = false;
        Vec4 point{};
        InteractionRecord::GetPoint(partnerPoint, &point);
        LocationRef destination;
        static_cast<const MoveToTask*>(task)->GetDestination(&destination);
        // Measured to the task's destination, which is where the actor's own clip starts, and not
        // to the point itself. The partner is measured to the point.
        const bool actorFar =
            Length(Sub(PositionOf(actor), LocationRef::GetPosition(destination))) > kArrivalDistance;
        const bool partnerFar = Length(Sub(PositionOf(partner), point)) > kArrivalDistance;
        // The actor's distance holds the start back only while its move is running; the partner's
        // does so in any case. With the actor 0.4 from its place and the partner 0.6 from the
        // point, both keep waiting, as 0.6 is above 0.5.
        if ((ModuleSteps::IsRunning(task) && actorFar) || partnerFar) return goOn = true;
        Transform at;
        if (!Module::ComputePairTransform(partner->GetHandle(), &at)) return goOn = false;
        // ComputePairTransform has just succeeded, which it does only for kinds 0 and 1, so the
        // second name stands for kind 1 alone.
        const uint64_t name = InteractionRecord::GetKind(partnerPoint) == 0 ? Module::kPairRequestKind0
                                                                            : Module::kPairRequestKind1;
        // Both clips get the same transform and start in the same tick, which keeps the two bodies
        // aligned. The partner's module notices the new clip through IsPairAnimation and moves to
        // its pair-playing state by itself.
        Play(partner, entry.partnerAnimation, name, at, entry.blends[0], entry.blends[1], 1.0f,
             entry.endTime);
        Play(actor, entry.ownAnimation, name, at, entry.blends[0], entry.blends[1], 1.0f, entry.endTime);
        Module::SwitchToState(module, Module::kOwnAnimState);
        return goOn = true;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
};

// A partner started a pair clip on the actor: it plays it out, letting its child go in time.
class PairPlayingStateObject : public StateBase {
public:
    // Works on a copy, so the times stay those of the running clip even if the module's entry is
    // selected anew. Whoever switches here must have filled pairEntry first.
    void Enter(const void* /*argument*/) override { entry = TheModule()->pairEntry; }
    bool Tick() override {
        Character* actor = Owner();
        float t = 0.0f;
        if (!EntityClips::GetTime(actor, entry.partnerAnimation, &t) || t >= entry.endTime)
            return goOn = false;
        if (actor->IsBlockedStateA(nullptr, 0, 0) && t >= entry.releaseTime)
            Character::ReleaseAttachedChild(actor, 0);
        return goOn = true;
    }
    void Exit() override {}

    PairEntry entry;
};

// Plays the own clip of the pair out, then gives the keyed drop mark up.
class OwnAnimStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {}
    bool Tick() override {
        const PairEntry& entry = TheModule()->pairEntry;
        float t = 0.0f;
        // The actor did the walking and holds no child, so there is nothing to release; the state
        // lasts exactly as long as its half of the pair.
        return goOn = EntityClips::GetTime(Owner(), entry.ownAnimation, &t) && t < entry.endTime;
    }
    void Exit() override {
        LockedKeyVector* values = Owner()->GetNamedValues();
        // This return comes before the lock is taken, so it has nothing to unlock.
        if (values == nullptr) return;
        values->lock.LockExclusive();
        SortedKeyVector* vector = &values->vector;
        const uint64_t at = SortedKeyVector::LowerBound(vector, Module::kDroppedKey);
        // LowerBound gives the place where the key would be, which may be one past the last item
        // or hold a larger key. The range must be tested before the item is read, and the key
        // before it is erased.
        if (at < vector->count && vector->items[at].key == Module::kDroppedKey)
            SortedKeyVector::EraseAt(vector, &vector->items[at]);
        values->lock.UnlockExclusive();
    }
};

// The state constants select descriptors from this table by position, so the order here and the
// constants must change together. The largest state size is taken from the same table, so a state
// added here is counted as well.
const StateDescriptor kStates[] = {
    MakeStateDescriptor<SoloStateObject>("BehaviourModule45::SoloState"),
    MakeStateDescriptor<ApproachAnimStateObject>("BehaviourModule45::ApproachAnimState"),
    MakeStateDescriptor<DropPointStateObject>("BehaviourModule45::DropPointState"),
    MakeStateDescriptor<PointApproachStateObject>("BehaviourModule45::PointApproachState"),
    MakeStateDescriptor<PartnerStateObject>("BehaviourModule45::PartnerState"),
    MakeStateDescriptor<PairPlayingStateObject>("BehaviourModule45::PairPlayingState"),
    MakeStateDescriptor<OwnAnimStateObject>("BehaviourModule45::OwnAnimState"),
};

}  // namespace

// Negative zero compares equal to zero and gives 0, so signbit only decides for non-zero values:
// -3 gives -1, and 0.5 gives 1.
float SignOf(float x) {
    if (x == 0.0f) return 0.0f;
    return std::signbit(x) ? -1.0f : 1.0f;
}

const StateDescriptor* BehaviourModule45::GetStateDescriptor(int32_t state) {
    return ModuleSteps::StateAt(kStates, state);
}

void BehaviourModule45::SwitchToState(BehaviourModule45* module, int32_t state) {
    StateRunner::SwitchTo(&module->runner, GetStateDescriptor(state));
}

bool BehaviourModule45::InState(int32_t state) const {
    return ModuleSteps::IsInState(runner, GetStateDescriptor(state));
}

size_t BehaviourModule45::GetLargestStateSize() const {
    return ModuleSteps::LargestState(kStates);
}

// Seen from the character that walks up: its partner must be the one in blocked state A, free to
// act and at a valid point. The link alone is not enough, as it can outlive any of these.
bool BehaviourModule45::IsPartnerReady(const Character* character, int32_t a, int32_t b) {
    Character* partner = Live(character->partnerHandle);
    return partner != nullptr && partner->IsBlockedStateA(character, a, b) && !partner->IsActBlocked() &&
           ValidPoint(partner) != nullptr;
}

// Serves both as the start test and, through Update, as the test for going on. A condition added
// here therefore also cuts short a run already in progress.
bool BehaviourModule45::CanStart(Character* character) const {
    if (CoordinatorOf(character) == nullptr) return false;
    if ((character->worldFlags & Character::kPlayerTeamFlag) != 0) return false;
    if (character->carrierHandle.IsLive()) {
        character->carrierHandle.ResolveAndTouch();
        return false;
    }
    if (IsTypeSix(character)) {
        if (const InteractionRecord* point = ValidPoint(character)) {
            const uint8_t kind = InteractionRecord::GetKind(point);
            Vec4 at{};
            InteractionRecord::GetPoint(point, &at);
            // Applies to type 6 only: within 1.0 of a point of kind 79 or 80 it has arrived, so
            // the module neither starts nor goes on.
            if ((kind == 79 || kind == 80) && Length(Sub(PositionOf(character), at)) <= kPointNearDistance)
                return false;
        }
        const VolumeBox* volume = FindNearestVolume(kWorldVolumeSet, PositionOf(character));
        const Vec4 p = PositionOf(character);
        // A type-6 character must stand inside the nearest world volume. The borders count as
        // inside, because only values strictly below the minimum or above the maximum fail.
        if (volume == nullptr || p.x < volume->minimum.x || p.y < volume->minimum.y ||
            p.z < volume->minimum.z || p.x > volume->maximum.x || p.y > volume->maximum.y ||
            p.z > volume->maximum.z)
            return false;
    }
    // Holding a child is enough by itself, with no partner needed. It must be tested before the
    // variants, which are turned away only when they hold nothing.
    if (character->IsBlockedStateA(nullptr, 0, 0)) return true;
    if (CharacterVariantA::CastAny(character) != nullptr || CharacterVariantE::CastAny(character) != nullptr)
        return false;
    if (IsPartnerReady(character, 0, 0)) return true;
    // Keeps a sequence alive after the reason for starting it is gone. In the pair-playing state
    // the child is let go at releaseTime, before the clip ends; without this test the next Update
    // would stop the module in the middle of the clip.
    return InState(kApproachAnimState) || InState(kPointApproachState) || InState(kPairPlayingState) ||
           InState(kOwnAnimState);
}

bool BehaviourModule45::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    return CanStart(character);
}

void BehaviourModule45::Activate(Character* actor, uint64_t value, uint64_t secondValue) {
    const auto a = static_cast<int32_t>(value);
    const auto b = static_cast<int32_t>(secondValue);
    // The choices of an earlier run are dropped, so a state that selects nothing does not play an
    // old clip.
    approachRecord = ApproachRecord{};
    pairEntry = PairEntry{};
    Character::SetModeCode(actor, IsPartnerReady(actor, a, b) ? 3 : 2, -1);
    Character::SetArmedState(actor, 0, false);
    InteractionRecord empty;
    InteractionRecord::Init(&empty);
    Character::SetInteractionRecord(actor, empty, false);
    ModuleSteps::CancelTask(actor);
    // The role is the module's while it acts; the approach clip's watch needs it.
    if (ActorCoordinator* coordinator = CoordinatorOf(actor))
        ActorCoordinator::TakeRole(coordinator, actor, kRole, 0);
    // The actor holds a child, so it is the one to be met or to put the child down. The other
    // branch, at the end, is for the character that walks up.
    if (actor->IsBlockedStateA(nullptr, 0, 0)) {
        InteractionRecord dropPoint;
        InteractionRecord::Init(&dropPoint);
        Character::FindFreeInteractionPoint(actor, 79, &dropPoint, false, nullptr, false);
        bool heavy = actor->GetLoadValue() > kHeavyLoad;
        if (!heavy) {
            const VolumeBox* overlapping[1] = {};
            // One slot is enough, as only "none at all" matters: outside all world volumes the
            // child is put down as early as under a load above 50.
            heavy = CollectOverlappingVolumes(kWorldVolumeSet, PositionOf(actor), overlapping, 1) == 0;
        }
        if (heavy) {
            SwitchToState(this, kPointApproachState);
            return;
        }
        // When this module was also the last to end, the actor has already had its turn at a
        // kind-79 point. It goes straight on to the approach and does not wait for a partner
        // again.
        if (actor->lastEndedModuleIndex == 45 && InteractionRecord::IsValid(&dropPoint)) {
            Character::SetInteractionRecord(actor, dropPoint, false);
            SwitchToState(this, kPointApproachState);
            return;
        }
        InteractionRecord pickUp;
        InteractionRecord::Init(&pickUp);
        Character::FindFreeInteractionPoint(actor, 80, &pickUp, false, nullptr, false);
        SwitchToState(this, kDropPointState);
        return;
    }
    // Tested again here because the choice of state, unlike the mode code above, uses 0 and 0 and
    // not the two activation values.
    SwitchToState(this, IsPartnerReady(actor, 0, 0) ? kPartnerState : kSoloState);
}

bool BehaviourModule45::Update(Character* character) {
    if (!CanStart(character)) return false;
    // False ends the run before a presence is submitted, so the record below goes out only for a
    // character that is still acting.
    if (!IsIdle(this)) return false;
    StateRunner::Sync(&runner);
    // Submitted anew on each successful update, with the position of that moment, so it follows
    // the character as it walks.
    PresenceRecord presence;
    presence.position = PositionOf(character);
    presence.kind = kPresenceKind;
    presence.value = kPresenceValue;
    std::copy(std::begin(kPresenceTuning), std::end(kPresenceTuning), presence.tuning);
    presence.flag = 1;
    PresenceRegistry::Submit(presence);
    return true;
}

void BehaviourModule45::End(Character* character) {
    // Without this the coordinator would go on counting the role as taken by a character that no
    // longer acts.
    if (ActorCoordinator* coordinator = CoordinatorOf(character))
        ActorCoordinator::DropRole(coordinator, character, kRole);
    character->moduleStateFlags |= Character::kPairActionEnded;
    // A link left behind would let IsPartnerReady succeed later and start the module again for a
    // pairing that is over.
    character->partnerHandle = EntityHandle{};
    ModuleSteps::CancelTask(character);
    InteractionRecord empty;
    InteractionRecord::Init(&empty);
    Character::SetInteractionRecord(character, empty, false);
}

uint64_t BehaviourModule45::OnSwitchRequest(Character* character, const char* /*first*/,
                                            const char* /*second*/) {
    // Only the running task is asked to finish; the state is not changed and both names are
    // ignored. The solo state calls this directly for type-6 characters.
    if (TaskNode* task = ModuleSteps::CurrentTask(character)) {
        TypedValue reply;
        TaskNode::SendMessage(task, &reply, kFinishTaskMessage);
    }
    return 0;
}

const BehaviourModule45::PairTable* BehaviourModule45::GetPairTable() const {
    // The module may be asked before it has an owner; it then gets the common table.
    const bool variantA = owner != nullptr && CharacterVariantA::CastAny(owner) != nullptr;
    // The cast is unchecked, so both names must be registered with data of the PairTable layout.
    // Callers test the result for null.
    return static_cast<const PairTable*>(NameRegistry::Get(variantA ? kPairTableVariantA : kPairTable));
}

const BehaviourModule45::ApproachTable* BehaviourModule45::GetApproachTable() {
    return static_cast<const ApproachTable*>(NameRegistry::Get(kApproachTable));
}

bool BehaviourModule45::IsPairAnimation(uint64_t key) const {
    // The lookup goes into a local entry, which leaves the module's pairEntry as it is. Key 0
    // means that no clip plays and never matches, even though unused fields in the table may hold
    // 0.
    PairEntry entry;
    return key != 0 && FindPairEntryByAnim(&entry, key)->partnerAnimation != 0;
}

BehaviourModule45::PairEntry* BehaviourModule45::FindPairEntryByAnim(PairEntry* out, uint64_t key) const {
    *out = PairEntry{};
    const PairTable* table = GetPairTable();
    if (table == nullptr || key == 0) return out;
    for (int32_t i = 0; i < table->count; ++i) {
        const PairEntry& entry = table->entries[i];
        // Either half of a pair identifies its entry. If a clip appears in several entries, the
        // first one wins, so its times are the ones used.
        if (entry.partnerAnimation == key || entry.ownAnimation == key) {
            *out = entry;
            break;
        }
    }
    return out;
}

BehaviourModule45::PairEntry* BehaviourModule45::SelectPairEntry(PairEntry* out,
                                                                 const EntityHandle& partnerHandle,
                                                                 const EntityHandle& otherHandle,
                                                                 const uint32_t* mask) const {
    *out = PairEntry{};
    Character* partner = Live(partnerHandle);
    const PairTable* table = GetPairTable();
    if (partner == nullptr || table == nullptr || table->count <= 0) return out;
    CandidateArray<PairEntry> scoped(table->count);
    const PairEntry** candidates = scoped.items;
    if (candidates == nullptr) return out;
    const InteractionRecord* point = ValidPoint(partner);
    // The value -1 stands for no valid point, which no real kind can equal.
    const int32_t pointKind = point != nullptr ? InteractionRecord::GetKind(point) : -1;
    const WorldEntity* other = otherHandle.Resolve();
    // An entry past the mask's 32 bits is never a candidate when a mask is given.
    auto allowed = [mask](int32_t i) {
        // The index is tested before the shift, since shifting a 32-bit value by 32 or more is
        // undefined. A mask of binary 101 allows entries 0 and 2.
        return mask == nullptr || (i < kPairBits && ((*mask >> i) & 1u) != 0);
    };
    int32_t count = 0;
    if (other == nullptr) {
        // One character alone: at a point of kind 0 it takes entries of kind 1; at any other
        // point, or at none, entries of kind 0.
        const int32_t wanted = pointKind == 0 ? 1 : 0;
        for (int32_t i = 0; i < table->count; ++i)
            if (allowed(i) && table->entries[i].kind == wanted) candidates[count++] = &table->entries[i];
    } else if (point != nullptr) {
        const Vec4 otherAt = PositionOf(other);
        const float distance = Length(Sub(otherAt, PositionOf(partner)));
        float angle = 0.0f;
        // The angle is taken from the partner's facing at a point of kind 1, and from the point's
        // own facing and position at kind 0. For other kinds it stays 0, so an entry fits only if
        // its range includes 0.
        if (pointKind == 1) {
            angle = AngleOf(Transform::Rotate(&partner->transform, kForwardAxis),
                            Normal(Sub(otherAt, PositionOf(partner))));
        } else if (pointKind == 0) {
            Transform pointTransform;
            InteractionRecord::GetTransform(point, &pointTransform);
            angle = AngleOf(Transform::Rotate(&pointTransform, kForwardAxis),
                            Normal(Sub(otherAt, pointTransform.position)));
        }
        for (int32_t i = 0; i < table->count; ++i) {
            const PairEntry& entry = table->entries[i];
            // Two characters use the other half of the table: entries of kind 3 at a kind-0 point
            // and of kind 2 at a kind-1 point. An entry with a maximumDistance of 1.5 and angles
            // from -30 to 30 takes a character 1.2 away at 20 degrees, but not one at 45.
            const bool kindFits = pointKind == 0 ? entry.kind == 3 : pointKind == 1 ? entry.kind == 2 : true;
            if (!allowed(i) || !kindFits || distance > entry.maximumDistance) continue;
            if (angle < entry.minimumAngle || angle > entry.maximumAngle) continue;
            candidates[count++] = &entry;
        }
    }
    // The count is tested first because a modulo by zero is undefined. With three candidates a
    // random 7 picks index 1. The entry is copied out before the candidate array is freed.
    if (count > 0) *out = *candidates[RandomUInt() % static_cast<uint32_t>(count)];
    return out;
}

BehaviourModule45::ApproachRecord* BehaviourModule45::SelectApproachRecord(ApproachRecord* out,
                                                                           const EntityHandle& handle) {
    *out = ApproachRecord{};
    Character* character = Live(handle);
    const ApproachTable* table = GetApproachTable();
    if (character == nullptr || IsTypeSix(character) || table == nullptr || table->count <= 0) return out;
    const InteractionRecord* point = ValidPoint(character);
    if (point == nullptr) return out;
    const uint8_t kind = InteractionRecord::GetKind(point);
    CandidateArray<ApproachRecord> scoped(table->count);
    const ApproachRecord** candidates = scoped.items;
    if (candidates == nullptr) return out;
    int32_t count = 0;
    for (int32_t i = 0; i < table->count; ++i) {
        const ApproachRecord& entry = table->entries[i];
        // The numbers are crossed: a point of kind 0 takes records whose pointKind is 1, and a
        // point of kind 1 those with 0. A point of any other kind accepts all records.
        const bool fits = kind == 0 ? entry.pointKind == 1 : kind == 1 ? entry.pointKind == 0 : true;
        if (fits) candidates[count++] = &entry;
    }
    if (count > 0) *out = *candidates[RandomUInt() % static_cast<uint32_t>(count)];
    return out;
}

uint32_t* BehaviourModule45::ComputePairCandidateMask(uint32_t* out,
                                                      const EntityHandle& partnerHandle) const {
    *out = 0;
    Character* partner = Live(partnerHandle);
    const PairTable* table = GetPairTable();
    Transform at;
    // With no usable transform the mask stays 0, which allows no entry at all; that differs from
    // passing a null mask, which allows them all.
    if (partner == nullptr || table == nullptr || !ComputePairTransform(partnerHandle, &at)) return out;
    const AnimationComponent* animation = Entity::GetAnimationComponent(partner);
    const Vec4 ahead = Transform::Rotate(&at, kForwardAxis);
    // The sweep runs one unit ahead of the pair transform: from (2, 0, 5) facing +z it ends at (2,
    // 0, 6).
    const Vec4 end{at.position.x + ahead.x * kSweepLength, at.position.y + ahead.y * kSweepLength,
                   at.position.z + ahead.z * kSweepLength, 1.0f};
    for (int32_t i = 0; i < table->count && i < kPairBits; ++i) {
        // A pair whose own clip is not among the partner's animation resources keeps its bit
        // clear, so it is never offered.
        if (AnimationComponent::GetResource(animation, table->entries[i].ownAnimation) == nullptr) continue;
        SphereHit hit{};
        if (!SpatialScene::CastSphere(at.position, end, kSweepRadius, kSweepFilter, &hit)) *out |= 1u << i;
    }
    return out;
}

// Gives the one transform both clips are played on. It succeeds only at a point of kind 0 or 1,
// and on failure leaves the output untouched.
bool BehaviourModule45::ComputePairTransform(const EntityHandle& partnerHandle, Transform* out) {
    Character* partner = Live(partnerHandle);
    if (partner == nullptr || IsTypeSix(partner)) return false;
    const InteractionRecord* point = ValidPoint(partner);
    if (point == nullptr) return false;
    const uint8_t kind = InteractionRecord::GetKind(point);
    if (kind == 0) {
        InteractionRecord::GetTransform(point, out);
        return true;
    }
    if (kind != 1) return false;
    *out = partner->transform;
    // At kind 1 the position comes from the point but the rotation stays the partner's own, so the
    // pair plays in the direction the partner faces.
    InteractionRecord::GetPoint(point, &out->position);
    return true;
}

bool BehaviourModule45::FindPartnerNear(const EntityHandle& handle, EntityHandle* out) const {
    *out = EntityHandle{};
    Character* p = Live(handle);
    if (p == nullptr || !p->IsBlockedStateA(nullptr, 0, 0) || !MayPair(p)) return false;
    const ActorCoordinator* coordinator = CoordinatorOf(p);
    if (coordinator == nullptr) return false;
    bool reachable80 = false, reachable79 = false;
    float cost = 0.0f;
    const bool uses80 = Character::UseCurrentInteractionPoint(p, 80, &reachable80, &cost, 0);
    const bool uses79 = Character::UseCurrentInteractionPoint(p, 79, &reachable79, &cost, 0);
    // Gives up only if both kinds of point are usable and neither can be reached; one reachable
    // point is enough to go on.
    if (uses80 && !reachable80 && uses79 && !reachable79) return false;
    uint32_t mask = 0;
    ComputePairCandidateMask(&mask, handle);
    for (MemberSet::Iterator it = MemberSet::Begin(&coordinator->members);
         it != MemberSet::End(&coordinator->members); ++it) {
        Character* member = Live(*it);
        if (member == nullptr || member == p || !MayPair(member)) continue;
        // A member that is blocked, interrupted, of variant A or holding a child itself could not
        // play the other half.
        if (member->IsActBlocked() || member->GetInterrupt() != nullptr) continue;
        if (CharacterVariantA::CastAny(member) != nullptr || member->IsBlockedStateA(nullptr, 0, 0)) continue;
        PairEntry entry;
        // The entry only shows that some pair would fit and is then dropped; the partner state
        // selects again once it starts. The loop does not stop at a match, so the last fitting
        // member is the one returned.
        if (SelectPairEntry(&entry, member->GetHandle(), handle, &mask)->partnerAnimation != 0) *out = *it;
    }
    return out->IsLive();
}

bool BehaviourModule45::MoveToPointKind(Character* actor, int32_t kind) {
    InteractionRecord point;
    InteractionRecord::Init(&point);
    // True here means "not refused": nothing was pushed, the interaction record is unchanged, and
    // the calling state stays active and asks again.
    if (!Character::FindFreeInteractionPoint(actor, kind, &point, false, nullptr, false)) return true;
    if (!InteractionRecord::IsValid(&point)) return false;
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    Transform destination;
    InteractionRecord::GetTransform(&point, &destination);
    params.destination = LocationRef::At(destination.position);
    EngineObject* object = InteractionRecord::GetObject(&point);
    params.destinationObject = object != nullptr ? ObjectId::Make(object) : ObjectId::kNone;
    params.controllerRequest.hasParams = 0;
    // Any kind other than 78 gets the controller for 79, so a third kind would need its own case
    // here.
    params.controllerRequest.type = kind == 78 ? kPointController78 : kPointController79;
    if (const WorldEntity* tracked = actor->GetFallbackTrackedEntity()) {
        params.facingPoint = PositionOf(tracked);
        params.hasFacingPoint = 1;
    }
    ModuleSteps::PushTask(actor, MoveToTaskParams::kTypeId, params);
    // Recorded as the actor's point so that the later range and reachability tests refer to the
    // place it is walking to.
    Character::SetInteractionRecord(actor, point, false);
    return true;
}

bool BehaviourModule45::MoveToPartnerPoint(Character* actor, const Character* partner) const {
    const InteractionRecord* point = Character::GetInteractionRecord(const_cast<Character*>(partner));
    if (!InteractionRecord::IsValid(point)) return false;
    Transform at;
    InteractionRecord::GetTransform(point, &at);
    // At a kind-1 point the transform is turned to look from the partner towards the point, with
    // +y as up, before the clip's start is worked out from it.
    if (InteractionRecord::GetKind(point) == 1) {
        const Vec4 toPoint = Normal(Sub(at.position, PositionOf(partner)));
        Quat::FromDirection(&at.rotation, toPoint, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    }
    // The actor walks to where its own clip starts relative to the pair transform, dropped onto
    // the walkable surface; a clip without a root track starts on the transform itself.
    const AnimationComponent* animation = Entity::GetAnimationComponent(actor);
    const AnimClip* clip = AnimationComponent::GetResource(animation, pairEntry.ownAnimation);
    Transform start = at;
    AnimClip::ComputeTrackStart(AnimationComponent::GetRigId(animation), clip, kRootTrack, at, &start);
    ProjectedPoint projected;
    Navigation::ProjectPointForCharacter(actor, &projected, start.position, Navigation::kProjectOntoSurface);
    // Falls back to the projected position when no surface was found, so the destination is never
    // the no-position marker taken from the surface.
    const Vec4 destination = projected.surface == kNoPosition ? projected.position : projected.surface;
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    params.destination = LocationRef::At(destination);
    params.limitA = kMoveBlend;
    const bool pushed = ModuleSteps::PushTask(actor, MoveToTaskParams::kTypeId, params);
    Character::SetInteractionRecord(actor, *point, false);
    return pushed;
}

// Takes the blend time from approachRecord, so it must be called after SelectApproachRecord;
// earlier it would use the cleared record's value.
void BehaviourModule45::FillPoseQuery(TargetParams* params) const {
    TargetParams::Init(params);
    params->startTime = 0.0f;
    params->blendIn = approachRecord.blend;
    params->blendOut = kPoseQueryValue;
    params->switches[0] = 1;
    params->switches[1] = 3;
}

// Filed under its slot, so a character whose type lists slot 45 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule45>(45);
