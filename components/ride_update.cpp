// The ride component's frame: the riding state that mirrors the carrier's action, the riding
// layers and seat parameter, the reaction layer and the alert reaction.

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/variants/carrier_seat_controller.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "components/character_component15.h"
#include "components/character_reads.h"
#include "components/ride_pose_state.h"
#include "engine/actors/ride_object.h"
#include "engine/animation/animation.h"
#include "engine/animation/attach_record.h"
#include "engine/core/log.h"
#include "engine/core/name_hash_append.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "options/frame_state.h"

namespace {

// GameTime is fixed point with 2^32 units to the second, so this factor turns a difference of two
// times into seconds; SelectReactionLayer uses the inverse to turn a duration into GameTime.
constexpr double kClockToSeconds = 1.0 / 4294967296.0;
// Compared with a squared length, so directions of 0.001 or shorter count as none.
constexpr float kTinyLengthSq = 1.0e-6f;
const Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};

// Runs parallel to kRideLayers: entry i is the weight that layer i must reach before Update leaves
// kRidingLayersUp set. Keep the order of both arrays the same.
const float kLayerThresholds[CharacterComponent15::kRideLayerCount] = {
    CharacterComponent15::kLayerThresholdA, CharacterComponent15::kLayerThresholdB,
    CharacterComponent15::kLayerThresholdA, CharacterComponent15::kLayerThresholdD,
    CharacterComponent15::kLayerThresholdA, CharacterComponent15::kLayerThresholdA,
};

// A null tuning or a null key list simply holds no keys, so the answer is false and callers need
// no check of their own.
bool IsSeatZeroKey(const RideTuning* tuning, uint64_t key) {
    for (int32_t i = 0; tuning != nullptr && tuning->seatZeroKeys != nullptr && i < tuning->seatZeroKeyCount;
         ++i)
        if (tuning->seatZeroKeys[i].key == key) return true;
    return false;
}

// The tuning's seat-one map: a key listed there stands for its action key.
uint64_t MapSeatOneKey(const RideTuning* tuning, uint64_t key) {
    // The first match wins if a key is listed twice, and the result is not looked up again. An
    // unlisted key, or a missing tuning, gives the key back unchanged.
    for (int32_t i = 0; tuning != nullptr && tuning->seatZeroKeys != nullptr && i < tuning->seatZeroKeyCount;
         ++i)
        if (tuning->seatZeroKeys[i].key == key) return tuning->seatZeroKeys[i].actionKey;
    return key;
}

bool IsSeatAttachedState(uint64_t key) {
    for (uint64_t state : CharacterComponent15::kSeatAttachedStates)
        if (state == key) return true;
    return false;
}

// A frame stamp counts while it is this frame or the one before.
bool IsRecent(int64_t stamp, int64_t frame) {
    // At frame 100 a stamp of 99 counts and one of 98 does not. The extra frame lets a stamp
    // written after this component's update still be seen in the next one.
    return stamp + 1 >= frame;
}

// The horizontal part of v, normalised; zero when too short to say a direction.
Vec4 FlatDirection(Vec4 v) {
    v.y = 0.0f;
    v.w = 0.0f;
    const float lengthSq = Dot3(v, v);
    return lengthSq <= kTinyLengthSq ? Vec4{} : v * (1.0f / std::sqrt(lengthSq));
}

}  // namespace

// Continues the hash of the carrier's current state with the riding suffix, so the rider's key
// follows the carrier's state name. The replacements run in a fixed order: the special riding key,
// then the special source key, then the seat-one map, which therefore sees the result of the first
// two. Both SelectRidingState and PlayRideAction take their key from here and so agree on it.
uint64_t* CharacterComponent15::RidingKeyFor(uint64_t* out, const CharacterVariantB* ridden) const {
    uint64_t key = 0;
    AnimGraph::GetCurrentStateHash(AnimationComponent::GetGraph(CarrierAnimation(ridden)), &key);
    key = ContinueNameHash(key, kRidingSuffix);
    if (CharacterVariantB::IsSpecialRidingKey(ridden, key)) key = kRidingKeyForSpecial;
    if (key == kRidingKeySpecialSource) key = kRidingKeySpecial;
    if (seat == 1) key = MapSeatOneKey(GetTuning(), key);
    *out = key;
    return out;
}

// Sets rideAction and files the key in the attach record. The result only says whether a carrier
// node change may restart the state; Update combines it with the node value. The first refusal
// leaves rideAction as it was, while the second has already set it to kRidingState.
bool CharacterComponent15::SelectRidingState(AnimationComponent* ownerAnimation, CharacterVariantB* ridden) {
    if (ownerAnimation == nullptr || ridden == nullptr || ridden->IsActionBlocked()) return false;
    rideAction = kRidingState;
    if (ridden->specialRecordActive != 0 || (pose != nullptr && pose->state != 0)) return false;
    uint64_t key = 0;
    RidingKeyFor(&key, ridden);
    if (key == kRidingKeySpecial) rideAction = kRidingSpecialState;
    const RideTuning* tuning = GetTuning();
    AttachRecord* record = Attach();
    // A seat-one rider with a contact set rides in the alternative state, unless the key is the
    // special one or the tuning lists it; those keys take the ordinary path below.
    if (seat == 1 && ContactSet() != nullptr && key != kRidingKeyForSpecial && !IsSeatZeroKey(tuning, key)) {
        rideAction = kRidingAltState;
        key = MapSeatOneKey(tuning, kRidingKeyForSpecial);
        // True only until the alternative state is the current one. After that Update sees no
        // change, so new carrier nodes do not restart it, and the record is refreshed here
        // instead.
        const bool changed = rideAction != CurrentStateId();
        if (!changed && record != nullptr) {
            record->ridingKey = key;
            record->ridingFlag = 0;
        }
        return changed;
    }
    // The ordinary path reports true each time, which leaves it to the node value in Update to
    // decide whether anything is replayed.
    if (record != nullptr) {
        record->ridingKey = key;
        record->ridingFlag = ridden->holdsRidersAttached != 0 && seat != 1 ? 1 : 0;
    }
    return true;
}

// Starts the state SelectRidingState put in rideAction, so that call must come first. In a
// blocking state it returns before touching anything, and a held action stays held. A negative
// blendOut means the same time as blendIn.
void CharacterComponent15::PlayRideAction(AnimGraph* graph, CharacterVariantB* ridden, bool followSwitch,
                                          float blendIn, float blendOut, uint8_t layer, bool layerFlag) {
    if (Entity::IsInBlockingState(entity)) return;
    flags &= ~kHoldRideAction;
    AnimGraph::ResetLayers(graph, 255);
    if (AttachRecord* record = Attach()) record->seatOne = seat == 1 ? 1 : 0;
    ComputeSeatPoints();
    // The alternative state keeps this mode without a clip lookup. The ordinary states keep it
    // only for a seat-one key that is listed in the tuning or among the seat attached states;
    // otherwise the seat picks the mode, and a missing clip forces the free mode.
    uint64_t mode = kSeatAttachedMode;
    if (rideAction != kRidingAltState) {
        uint64_t key = 0;
        RidingKeyFor(&key, ridden);
        ClipHandle handle{};
        const AnimClip* clip = AnimationComponent::FindClip(Animation(), &handle, key) != nullptr
                                   ? ResourceHandle::Resolve(&handle)
                                   : nullptr;
        if (clip == nullptr) {
            LogError("ride: the carrier's riding key %llx has no clip; the state plays in the free mode",
                     static_cast<unsigned long long>(key));
            mode = kFreeMode;
        } else if (!(seat == 1 && (IsSeatZeroKey(GetTuning(), key) || IsSeatAttachedState(key)))) {
            // The engine's clips carry every seat mode.
            mode = seat == 0 ? kSeatZeroMode : kSeatOneMode;
        }
    }
    // During a seat switch a caller that follows it gets the point of the other seat: seat 0 gives
    // s = 1 and so seatPoint1. The mode above still goes by the present seat.
    const int32_t s = followSwitch && IsSwitchingSeat() ? 1 - seat : seat;
    // The top bit of the layer byte carries layerFlag, so layer 2 with the flag set is passed as
    // 0x82. The free mode passes 0 and drops both.
    RequestStateAt(graph, rideAction, blendIn, blendOut >= 0.0f ? blendOut : blendIn,
                   mode == kFreeMode ? 0 : static_cast<uint8_t>(layer | (layerFlag ? 0x80 : 0)),
                   s == 1 ? seatPoint1 : seatPoint0);
    lastRideMode = mode;
    ++rideActionsPlayed;
}

// Where the carrier controls this seat, the parameter is created on demand and driven by the
// control's value. Otherwise an existing parameter is set at once to the tuning's value for the
// seat, and none is added.
void CharacterComponent15::SetSeatParameter(const CharacterVariantB* ridden,
                                            AnimationComponent* ownerAnimation) {
    AnimParameter* parameter = AnimationComponent::FindParameter(ownerAnimation, kRideParamC);
    const RideTuning* tuning = GetTuning();
    const CarrierSeatController* control = CharacterVariantB::GetControlInterface(ridden);
    if (!Entity::IsInBlockingState(entity) && control != nullptr && control->HasSeatControl(seat)) {
        if (parameter == nullptr) {
            parameter = AnimationComponent::AddParameter(ownerAnimation, kRideParamC);
            if (parameter == nullptr) return;
            parameter->value = parameter->current = kParamDefault;
        }
        const float blend = tuning == nullptr ? 0.0f
                            : seat == 1       ? tuning->seatBlendSeat1
                                              : tuning->seatBlendSeat0;
        // A transition already running is left to finish; starting a new one on each frame would
        // keep cutting it off.
        if (AnimParameter::IsTransitioning(parameter) == nullptr) {
            parameter->transition =
                AnimParamTransition{seat == 1 ? kSeatOneTransition : kSeatZeroTransition, nullptr, 0.0f, 1};
            AnimParameter::SetFloat(parameter, control->SeatValue(seat), blend,
                                    control->SeatFlag(seat) ? 1 : 0);
        }
        return;
    }
    if (parameter != nullptr && tuning != nullptr)
        AnimParameter::SetFloat(parameter, seat == 1 ? tuning->seatValueSeat1 : tuning->seatValueSeat0, 0.0f,
                                1);
}

// Picks the layer by priority: stampB, then stampA, then a recent alert, then an active carrier,
// then the resting pair. It also updates carrierActiveTime and the alert variant, so it is not a
// plain query and a second call in a frame can give another answer.
uint64_t* CharacterComponent15::SelectReactionLayer(uint64_t* out) {
    const int64_t frame = CurrentFrame();
    const GameTime now = NowOf(entity);
    const RideTuning* tuning = GetTuning();
    const float alertDuration = tuning != nullptr ? tuning->alertDuration : 0.0f;
    // A duration of 2 seconds becomes 8589934592 units. Without a tuning the window is 0, and an
    // alert stamped at this very time no longer counts as recent, since the test is strict.
    const GameTime window = static_cast<GameTime>(static_cast<double>(alertDuration) * 4294967296.0);
    const bool justMounted = IsJustMounted();
    const bool a = IsRecent(stampA, frame) && !justMounted;
    const bool b = IsRecent(stampB, frame) && !justMounted;
    const bool recent = now - alertTime < window;
    bool active = false;
    if (const auto* ridden = CharacterVariantB::CastAny(GetCarrier())) {
        // Refreshed while the carrier reports active, so the active state outlasts the report by
        // alertDuration: with 3 seconds, a report that ended 2 seconds ago still counts.
        if (ridden->reportsActive != 0) carrierActiveTime = now;
        // Recent stamps override the carrier's own report, stampE for active and stampF against
        // it. With both recent stampE wins, except just after mounting, when it is ignored.
        if (IsRecent(stampE, frame) && !justMounted)
            active = true;
        else if (IsRecent(stampF, frame))
            active = false;
        else
            active = ridden->reportsActive != 0 ||
                     alertDuration >=
                         static_cast<float>(static_cast<double>(now - carrierActiveTime) * kClockToSeconds);
    }
    // Read ahead of the SetAlertVariant calls. Comparing it with the flag afterwards tells a frame
    // in which the variant changed from a steady one, and the last two branches choose a different
    // layer for each.
    const bool before = (flags & kAlertVariant) != 0;
    if (b || !(active || recent || a)) {
        SetAlertVariant(false);
        if (b) {
            *out = 0x5dd993e5f547d8d7;
            return out;
        }
    } else {
        SetAlertVariant(true);
    }
    const bool after = (flags & kAlertVariant) != 0;
    if (a)
        *out = 0x8390f3b887a1b9e1;
    else if (recent)
        *out = 0x6fbe29715f2d0456;
    else if (active)
        *out = after == before ? 0x389a86795c9972a4 : 0xd292068d23735122;
    else
        *out = before != after ? 0x06b5924fde7780e3 : 0x03b85e2d958dd0a5;
    return out;
}

// Keeps the reaction point one unit from the rider along the carrier's horizontal motion, or along
// its forward axis when it hardly moves, and pushes the selected layer if the stack does not hold
// it yet.
void CharacterComponent15::UpdateReactionLayer(const Vec4& carrierMotion) {
    Vec4 d = FlatDirection(carrierMotion);
    // The length test includes the vertical part. A motion of (0, 5, 0) therefore passes as long
    // enough, flattens to zero and ends the update below, without falling back to the carrier's
    // forward axis.
    if (Dot3(carrierMotion, carrierMotion) < kMinLookLengthSq) {
        const WorldEntity* ridden = carrier.Resolve();
        d = ridden != nullptr ? FlatDirection(Transform::Rotate(&ridden->transform, kForwardAxis)) : Vec4{};
    }
    // NaN compares false with 0, so the length test alone would let it through into reactionPoint;
    // the finite tests stop it.
    if (Dot3(d, d) <= 0.0f || !std::isfinite(d.x) || !std::isfinite(d.z)) return;
    const Vec4 target = entity->transform.position + d;
    reactionPoint = target;
    uint64_t key = 0;
    // Runs before the seat checks because of its side effects: the alert variant and
    // carrierActiveTime stay current even for a seat-one rider, whose layer is then reset.
    SelectReactionLayer(&key);
    if (key == 0) return;
    if (seat == 1 || IsMounting() || IsDismounting() || IsSwitchingSeat()) {
        ResetReactionLayer(kDefaultBlendTime);
        return;
    }
    if (key != reactionTarget) {
        reactionTarget = key;
        Transform::InitIdentity(&reactionTransform);
        reactionKey = 0;
    }
    reactionKey = reactionTarget;
    LayerStack* stack = Layers();
    // A layer already on the stack is left alone, so reactionTransform keeps the position from the
    // push while reactionPoint moves on with each update.
    if (stack == nullptr || LayerStack::FindLayer(stack, reactionKey) != nullptr) return;
    ResetReactionLayer(kDefaultBlendTime);
    LayerRecord record;
    record.id = LayerStack::GetTop(stack);
    record.modes[0] = record.modes[1] = 1;
    LayerStack::Push(stack, reactionKey, 1.0f, 0.0f, record);
    reactionState = record;
    reactionTransform.position = target;
}

// The parameter is set on every call, while the alert time and the reaction also need a carrier,
// notify and CanTakeControl. Rising or repeated levels play a reaction; a falling one does so only
// if the carrier's alertTestHolds is set.
void CharacterComponent15::SetAlertLevel(int32_t alertLevel, int32_t previous, bool notify) {
    SetAlertParameter(alertLevel > 4);
    const auto* ridden = CharacterVariantB::CastAny(GetCarrier());
    if (ridden == nullptr || !notify || !CanTakeControl(false)) return;
    // Dropping out of the high levels starts the recent window that SelectReactionLayer tests.
    // Going from 5 to 2 stamps the present time and, with alertTestHolds at 0, plays no reaction.
    if (alertLevel > 3)
        alertTime = kNeverTime;
    else if (previous > 3)
        alertTime = NowOf(entity);
    uint64_t reaction = 0;
    if (ridden->alertTestHolds != 0) {
        reaction = 0xad0af4d370beafe2;
    } else if (alertLevel >= previous) {
        if (alertLevel == 1 || alertLevel == 2) reaction = 0x5da025f1409ec702;
        if (alertLevel == 3) reaction = 0x2795cfb91b4df35a;
        if (alertLevel == 4 || alertLevel == 5) reaction = 0x7dfae196504d7f10;
    }
    if (reaction != 0) PlayReaction(reaction);
}

void CharacterComponent15::SetAlertParameter(bool high) {
    AnimationComponent* ownerAnimation = Animation();
    AnimParameter* parameter = AnimationComponent::FindParameter(ownerAnimation, kRideParamA);
    // Added only for a high level; a low level with no parameter has nothing to set and returns
    // below.
    if (parameter == nullptr && high)
        parameter = AnimationComponent::AddParameter(ownerAnimation, kRideParamA);
    if (parameter == nullptr) return;
    const RideTuning* tuning = GetTuning();
    const float value = tuning != nullptr ? tuning->layerValue : 0.0f;
    if (high) {
        AnimParameter::SetFloat(parameter, value, kPerformBlendIn, 2);
        parameter->transition = AnimParamTransition{kAlertState, nullptr, value, 1};
        return;
    }
    AnimParameter::SetFloat(parameter, value, 0.0f, 1);
}

// While dismounting, the value stays 1 until the dismount action is active and then falls as 1 -
// t. While mounting, it stays 0 until the mount action is active and then rises to 1 at the
// entry's threshold: with 0.8, a time of 0.4 gives 0.5. Plain riding gives 1. outSeatZero may be
// null.
float CharacterComponent15::GetBlendValue(bool* outSeatZero) const {
    if (outSeatZero != nullptr) *outSeatZero = false;
    const AnimState* active = AnimGraph::GetActiveState(OwnerGraph());
    const float t = active != nullptr ? active->normalisedTime : 0.0f;
    if (IsDismounting())
        return active != nullptr && IsDismountAction(active->nameHash) ? std::clamp(1.0f - t, 0.0f, 1.0f)
                                                                       : 1.0f;
    if (IsMounting()) {
        if (active == nullptr || !IsMountAction(active->nameHash)) return 0.0f;
        const RideActionEntry* entry = FindActionEntry(active->nameHash);
        const float threshold = entry != nullptr ? entry->threshold : kDefaultEntryThreshold;
        return RemapClamped(0.0f, threshold, 0.0f, 1.0f, t);
    }
    if (active != nullptr && IsSeatSwitchAction(active->nameHash)) {
        if (outSeatZero != nullptr) *outSeatZero = seat == 0;
        // The seat curves are data the tuning may not carry; without one the curve reads 0.
        const float c = 0.0f;
        if (seat != 1) return c;
        const RideTuning* tuning = GetTuning();
        // For seat 1 the value falls from 1 to 0 over the switch: with a threshold of 0.5, a time
        // of 0.25 gives 0.5.
        const float switchThreshold = tuning != nullptr ? tuning->switchThreshold : 0.0f;
        return std::max(c, RemapClamped(0.0f, switchThreshold, 1.0f, 0.0f, t));
    }
    // The switch is flagged but its action is not the active state, so there is no time to blend
    // by and the seat alone picks an end value.
    if (IsSwitchingSeat()) {
        if (outSeatZero != nullptr) *outSeatZero = seat == 0;
        return seat == 0 ? 1.0f : 0.0f;
    }
    return 1.0f;
}

// Copies the carrier node's time and value into the rider's motion record. Update pairs it with
// PlayRideAction so that the rider's state can run in step with the carrier's.
void CharacterComponent15::FollowCarrierNode(AnimationComponent* ownerAnimation, const AnimState* node) {
    LocomotionOutput* record = AnimationComponent::GetMotionRecord(ownerAnimation);
    if (record == nullptr || node == nullptr) return;
    record->rideTime = node->normalisedTime;
    record->rideValue = node->value;
}

// Settles the seat and the layers first, then lets a seat point reapply, a pending switch or a
// dismount take the frame, and only then chooses and plays the riding state. Early returns leave
// lastNodeValue alone, so a carrier node change in such a frame is still noticed later.
void CharacterComponent15::Update() {
    // Taken before anything below can request a new state; the tests further down compare against
    // the state the frame began with.
    const uint64_t cur = CurrentStateId();
    auto* ridden = CharacterVariantB::CastAny(GetCarrier());
    if (!IsFree(true, true)) {
        if (RideObject* object = RideObject::Find(entity)) RideObject::Finish(object);
    }
    if (ridden == nullptr) {
        if (previousCarrier.Resolve() != nullptr) ApplySeatPoints();
        return;
    }
    const bool blocking = Entity::IsInBlockingState(entity);
    if (blocking) ResetRidingParameters(kDefaultBlendTime, true);
    if (ridden->ridingSuspended != 0 || ridden->released != 0)
        ResetRidingParameters(kDefaultBlendTime, false);
    if (ridden->IsActionBlocked()) {
        ResetRidingParameters(kDefaultBlendTime, true);
        return;
    }
    AnimationComponent* ownerAnimation = Animation();
    if (!blocking) {
        if (IsMounting() || IsDismounting()) {
            ReleaseCarrierRequest();
            RefreshRide(Owner());
        }
        SetSeatParameter(ridden, ownerAnimation);
        // Assumed up, then cleared if the first ride layer found on the stack is below its
        // threshold. Later layers are not looked at, and a stack without ride layers leaves the
        // flag set.
        flags |= kRidingLayersUp;
        if (LayerStack* stack = Layers()) {
            for (int32_t i = 0; i < kRideLayerCount; ++i) {
                const AnimLayer* layer = LayerStack::FindLayer(stack, kRideLayers[i]);
                if (layer == nullptr) continue;
                if (layer->weight < kLayerThresholds[i]) flags &= ~kRidingLayersUp;
                break;
            }
        }
        Vec4 motion;
        ridden->GetMotion(&motion);
        UpdateReactionLayer(motion);
        if (AnimParameter* parameter = AnimationComponent::FindParameter(ownerAnimation, kRideParamB)) {
            AnimParameter::SetFloat(parameter, ridden->tuningValue, 0.0f, 1);
            if (AnimParamTransition* running = AnimParameter::IsTransitioning(parameter))
                AnimParamTransition::SetPosition(running, 0.0f, 0);
        }
        // The motion mode is set again, so the movement hands it on to what the rider sits on.
        const Character* rider = Owner();
        if (CharacterComponent0* motion =
                rider != nullptr ? CharacterComponentTable::GetMotionComponent(rider->GetComponentTable())
                                 : nullptr)
            CharacterComponent0::SetMotionMode(motion, motion->GetMotionMode());
    }
    // The flag is cleared as the seat flips, so one switch flips it once. A switch started further
    // down sets the flag after this point, and the seat changes in the next update that gets here.
    if ((flags2 & kSwitchingSeat) != 0) {
        flags2 &= ~kSwitchingSeat;
        seat = seat == 0 ? 1 : 0;
    }
    AnimGraph* carrierGraph = AnimationComponent::GetGraph(CarrierAnimation(ridden));
    const AnimState* node = AnimGraph::GetActiveState(carrierGraph);
    if (node == nullptr) return;
    const int32_t value = node->value;
    if (pose != nullptr) RidePoseState::Update(pose);
    const AnimState* active = AnimGraph::GetActiveState(OwnerGraph());
    // Stamps the carrier's clock on each frame of a mount until the mount action has played up to
    // kStampBefore.
    if (IsMounting() && ridden->mountStampFlag != 0 &&
        (active == nullptr || !IsMountAction(active->nameHash) || active->normalisedTime < kStampBefore))
        CharacterVariantB::StampClockTime(ridden);
    if ((flags & kReapplySeatPoints) != 0) {
        ApplySeatPoints();
        flags &= ~kReapplySeatPoints;
        return;
    }
    bool switchStarted = false;
    if (pendingSwitch.pending != 0 && CanSwitchSeatNow()) {
        SwitchSeat(pendingSwitch.seat, pendingSwitch.immediate != 0, true);
        // SwitchSeat may decline, so the flag it leaves behind decides, not the call itself.
        switchStarted = (flags2 & kSwitchingSeat) != 0;
    }
    if ((flags & kDismountWanted) != 0 && StartDismount()) {
        ApplySeatPoints();
        return;
    }
    // Must come before the branches below, which compare and play the rideAction it sets.
    const bool changed = SelectRidingState(ownerAnimation, ridden);
    AnimGraph* graph = OwnerGraph();
    const bool inSeatAction = IsMountAction(cur) || IsDismountAction(cur) || IsSeatSwitchAction(cur);
    if (switchStarted || inSeatAction || (pose != nullptr && pose->state != 0)) {
        const RideTuning* tuning = GetTuning();
        const RideActionEntry* entry = FindActionEntry(cur);
        // Negative means no hand-over to the riding state. A dismount action matches neither test
        // below and keeps it, so it is not cut short here. A mount with a threshold of 0.7 hands
        // over once its time passes 0.7.
        float threshold = -1.0f;
        if (IsSeatSwitchAction(cur) && tuning != nullptr) threshold = tuning->switchThreshold;
        if (IsMountAction(cur)) threshold = entry != nullptr ? entry->threshold : kDefaultEntryThreshold;
        if (threshold >= 0.0f && active != nullptr && active->normalisedTime > threshold &&
            cur != rideAction) {
            const float blend = entry != nullptr ? entry->rideBlend : kPerformBlendIn;
            PlayRideAction(graph, ridden, true, blend, blend, 2, false);
            FollowCarrierNode(ownerAnimation, node);
        }
    } else if (seat == 1 && !CharacterVariantB::IsSlotOccupied(ridden, 0)) {
        // The passenger moves to the free front seat unless the player rides this carrier.
        const WorldEntity* player = GetPlayerCharacter();
        const bool playerRides =
            player != nullptr && (CharacterVariantB::GetOccupantOfTypeY(ridden, 0) == player ||
                                  CharacterVariantB::GetOccupantOfTypeY(ridden, 1) == player);
        if (!playerRides) SetCarrier(ridden, false, false, false, RideSide{});
    } else {
        // Both parts are needed: the ordinary riding states report changed each time and rely on
        // the node value, while the alternative state stops reporting it once current and so
        // ignores new nodes.
        const bool nodeChanged = value != lastNodeValue && changed;
        // A held action survives a mismatch with rideAction and gives way only to a carrier node
        // change; PlayRideAction then drops the hold.
        const bool play = (flags & kHoldRideAction) != 0 ? nodeChanged : nodeChanged || rideAction != cur;
        if (play) {
            FollowCarrierNode(ownerAnimation, node);
            float blendIn = kPerformBlendIn;
            float blendOut = kPerformBlendIn;
            uint8_t layer = 2;
            bool layerFlag = false;
            // The plain riding state takes over the blend times and layer stored in the carrier's
            // node, so rider and carrier blend alike. A special ride blend, if there is one,
            // overrides them.
            if (rideAction == kRidingState) {
                blendIn = node->storedBlendIn;
                blendOut = node->storedBlendOut;
                layer = node->storedLayer;
            }
            const Character* rider = Owner();
            const Character::SpecialRideBlend* special =
                rider != nullptr && AnimState::IsSpecial(cur) ? rider->GetSpecialRideBlend() : nullptr;
            if (special != nullptr) {
                blendIn = blendOut = special->blend;
                layer = special->layer;
                layerFlag = true;
            }
            PlayRideAction(graph, ridden, true, blendIn, blendOut, layer, layerFlag);
        }
    }
    ApplySeatPoints();
    lastNodeValue = value;
}
