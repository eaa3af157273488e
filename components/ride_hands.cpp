// The ride component's hands: a passenger holds on with both hands through a limb-contact
// object, and the hand pose it rides in.

#include "animation/limb_contact.h"
#include "character/character_fwd.h"
#include "character/variants/carrier_seat_controller.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/character_component27.h"
#include "components/ride_pose_state.h"
#include "engine/actors/ride_object.h"
#include "engine/animation/animation.h"
#include "engine/animation/attach_record.h"
#include "engine/core/global_mode.h"
#include "engine/core/time.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"

// While this is nonzero, UpdateHands returns at once and leaves the hand contact as it stands,
// neither taking hold nor letting go.
uint8_t g_handsOff = 0;

namespace {

constexpr uint64_t kHandBlendMessage = 0x4037711475d4b2d3;

// A negative blend means that the caller gave none. BlendOr(-1, 0.3) yields 0.3, but BlendOr(0,
// 0.3) yields 0, because zero is a valid value.
float BlendOr(float blend, float fallback) {
    return blend >= 0.0f ? blend : fallback;
}

}  // namespace

// The alternative set applies only while the pose state is nonzero and the tuning has one. The
// result is null without tuning or when the chosen tuning field is null, so callers test it.
const HandContactSet* CharacterComponent15::ContactSet() const {
    const RideTuning* tuning = GetTuning();
    if (tuning == nullptr) return nullptr;
    const RidePoseState* poseState = GetPoseState();
    if (poseState != nullptr && RidePoseState::IsActive(poseState) && tuning->contactSetAlt != nullptr)
        return tuning->contactSetAlt;
    return tuning->contactSet;
}

// Lets go with both hands along three routes: limb contacts among the entity's children get new
// blend-out values, the first two handles get a message, and the contact behind handle 2 starts
// its release. That handle is not cleared, so HandsOn can take up the same contact again while it
// still resolves.
void CharacterComponent15::HandsOff(const HandContactSet* set, float blend) {
    flags &= ~kHandContactActive;
    blendOverrideSet = 0;
    // A limb the set doesn't describe falls back to 0. With blend -1 and a set of one limb whose
    // blendOut is 0.25, the result is {0.25, 0}; with blend 0.5 both are 0.5 whatever the set
    // says.
    const float blendAll = BlendOr(blend, 0.0f);
    float blendOut[2] = {blendAll, blendAll};
    for (int32_t i = 0; set != nullptr && i < 2 && i < set->limbCount; ++i)
        blendOut[i] = BlendOr(blend, set->limbs[i].blendOut);
    for (AttachedChild* child = Entity::FirstChild(entity); child != nullptr;
         child = Entity::NextSibling(child)) {
        LimbContact* contact = LimbContact::Cast(child);
        if (contact == nullptr) continue;
        for (int32_t i = 0; i < 2; ++i) contact->limbs[i].blendOut = blendOut[i];
    }
    for (int32_t i = 0; i < 2; ++i) {
        // The object behind a handle may be gone by now, so each handle is resolved before
        // anything is sent to it.
        if (contactHandles[i].Resolve() == nullptr) continue;
        TypedValue reply;
        SendNamedMessage(&reply, contactHandles[i], kHandBlendMessage, EntityHandle::FromEntity(entity),
                         TypedValue::MakeFloat(blendOut[i]));
    }
    if (LimbContact* contact = LimbContact::Cast(contactHandles[2].Resolve())) {
        for (int32_t i = 0; i < 2; ++i) LimbContact::BeginRelease(contact, i, blendOut[i]);
    }
}

// Without tuning or a contact set nothing happens at all, and the active flag keeps its value.
void CharacterComponent15::HandsOffDefault(float blend) {
    const RideTuning* tuning = GetTuning();
    if (tuning != nullptr && tuning->contactSet != nullptr) HandsOff(tuning->contactSet, blend);
}

// The flag is raised before the set is checked, so it records that the pose was asked for, not
// that one started. A flag that is already up does not stop the call: TickHands starts the pose
// again on each tick that allows it.
void CharacterComponent15::HandPoseOn(float blend) {
    flags |= kHandPoseOn;
    const HandContactSet* set = ContactSet();
    if (set == nullptr || set->poseKey == 0) return;
    Entity::StartPose(entity, 0, set->poseKey, BlendOr(blend, set->blendOn), 0);
    AttachRecord* record = Attach();
    if (record == nullptr) return;
    // The layer entry comes from the carrier; if the carrier no longer resolves, the record keeps
    // the entry it had.
    if (const auto* ridden = CharacterVariantB::CastAny(carrier.Resolve()))
        record->poseLayerEntry = ridden->handPoseEntry;
    record->poseLayerFlags &= ~AttachRecord::kPoseLayerHeld;
}

// The flag drops before the blocked test. When the rider's action is blocked, the pose is
// therefore not ended here, and later calls return at the first line until HandPoseOn raises the
// flag again.
void CharacterComponent15::HandPoseOff(float blend) {
    if ((flags & kHandPoseOn) == 0) return;
    flags &= ~kHandPoseOn;
    const Character* rider = Owner();
    if (rider != nullptr && rider->IsActionBlocked()) return;
    const HandContactSet* set = ContactSet();
    Entity::EndPose(entity, BlendOr(blend, set != nullptr ? set->blendOff : kDefaultBlendTime), 0, 0);
    if (AttachRecord* record = Attach()) record->poseLayerFlags |= AttachRecord::kPoseLayerHeld;
}

void CharacterComponent15::ReleaseHands(float blend, bool keepPose) {
    HandsOffDefault(blend);
    if (!keepPose) HandPoseOff(blend);
}

// Only a settled passenger qualifies: seat 1, a live carrier, and no mount, dismount or seat
// switch under way. skipSlots leaves out the blocking-state and busy-action tests. Mount and
// SwitchSeat raise kReapplySeatPoints, which keeps the hands off until it is cleared.
bool CharacterComponent15::CanUseHands(bool /*a*/, bool skipSlots) const {
    if (seat != 1 || carrier.Resolve() == nullptr) return false;
    if (IsJustMounted() || IsDismounting() || IsSwitchingSeat()) return false;
    if (!skipSlots) {
        const Character* rider = Owner();
        if (Entity::IsInBlockingState(entity) || (rider != nullptr && ActionNodeComponent::AnyBusy(rider)))
            return false;
    }
    return ContactSet() != nullptr && Engine::GetGlobalLevel(0) <= kGlobalLevelLimit &&
           (flags & kReapplySeatPoints) == 0;
}

// b does two things: it reaches CanUseHands as skipSlots, and it waives the upper-body test.
bool CharacterComponent15::HasHandTargets(bool a, bool b) const {
    const HandContactSet* set = ContactSet();
    if (set == nullptr || set->limbCount < 1 || !CanUseHands(a, b)) return false;
    return b || !IsUpperBodyBusy();
}

// The first of the two sub-graphs that has a state decides the answer, and the second is then not
// looked at. Without an animation component, or with neither sub-graph in a state, the upper body
// counts as not busy.
bool CharacterComponent15::IsUpperBodyBusy() const {
    AnimationComponent* animation = Animation();
    if (animation == nullptr) return false;
    LayerStack* stack = Layers();
    const int32_t top = stack != nullptr ? LayerStack::GetTop(stack) : -1;
    const uint64_t names[2] = {kUpperBodyGraphA, kUpperBodyGraphB};
    for (int32_t i = 0; i < 2; ++i) {
        const AnimSubGraph* sub = AnimationComponent::FindSubGraph(animation, names[i]);
        if (sub == nullptr || sub->stateName == 0) continue;
        // The sub-graph plays on the top layer (the first) or the one above it (the second).
        const int32_t index = top + i;
        // The index is checked against both ends of the stack before layers is read, since top + i
        // can fall outside it.
        const bool layerFree =
            stack == nullptr || index < 0 || index >= stack->count || stack->layers[index].weight <= 0.0f;
        if (!layerFree) return false;
        return !AnimSubGraph::HasTag(sub, kFreeHandsTag);
    }
    return false;
}

// Brings the contact to the wanted grip, reusing the one behind handle 2 or spawning a new one.
// Both early returns need a negative blend: one when the contact already matches, one when none is
// active and nothing is asked for. A blend of zero or more goes on even if the grip is unchanged.
void CharacterComponent15::HandsOn(const HandContactSet* set, float blend, bool hold0, bool hold1,
                                   bool swapped) {
    LimbContact* contact = LimbContact::Cast(contactHandles[2].Resolve());
    // The flag alone is not enough, because the contact object can disappear while the flag is
    // still up.
    const bool active = (flags & kHandContactActive) != 0 && contact != nullptr;
    if (blend < 0.0f && active && (contact->limbs[0].held != 0) == hold0 &&
        (contact->limbs[1].held != 0) == hold1 && (contact->swapped != 0) == swapped)
        return;
    if (blend < 0.0f && !active && !hold0 && !hold1 && !swapped) return;
    blendOverrideSet = 0;
    auto* ridden = CharacterVariantB::CastAny(carrier.Resolve());
    const Character* front = CharacterVariantB::GetOccupantOfTypeY(ridden, 0);
    // The rider found in seat 0 is this entity itself, so there is nobody in front to hold on to.
    if (front != nullptr && front == entity) return;
    if (AttachRecord* record = Attach()) record->contactByte = 0;
    // Limbs beyond the set's limbCount keep these zero values. The array is passed whole to a
    // newly spawned contact; an existing contact takes just the blend values from it.
    LimbContact::Limb limbs[2] = {};
    for (int32_t i = 0; set != nullptr && i < 2 && i < set->limbCount; ++i) {
        const HandContactSet::Limb& limb = set->limbs[i];
        limbs[i].target =
            EntityHandle::FromEntity(limb.kind == 1 ? static_cast<const WorldEntity*>(ridden) : front);
        limbs[i].value = limb.value;
        limbs[i].blendIn = BlendOr(blend, limb.blendIn);
        limbs[i].blendOut = limb.blendOut;
        limbs[i].held = 1;
        const bool release = (i == 0 && !hold0) || (i == 1 && !hold1);
        if (contact == nullptr) continue;
        if (release)
            LimbContact::BeginRelease(contact, i, limbs[i].blendOut);
        else
            LimbContact::BeginHold(contact, i, limbs[i].blendIn);
    }
    if (contact != nullptr) {
        LimbContact::SetSwapped(contact, swapped);
    } else if (LimbContact* made = LimbContact::Spawn(entity, limbs)) {
        EntityHandle::FromEntity(&contactHandles[2], made);
    }
    // The flag follows the handle rather than the request, so a spawn that returned null leaves it
    // down and UpdateHands can try again.
    flags =
        contactHandles[2].Resolve() != nullptr ? (flags | kHandContactActive) : (flags & ~kHandContactActive);
}

void CharacterComponent15::TickHands() {
    // A held request outlives the start of the dismount and is let go once the active state has
    // played up to kReleaseHeldAt.
    if (ObjectLink::IsActive(&heldRequest) && IsDismounting()) {
        const AnimState* active = AnimGraph::GetActiveState(OwnerGraph());
        if (active != nullptr && active->normalisedTime >= kReleaseHeldAt) ObjectLink::Release(&heldRequest);
    }
    const auto* ridden = CharacterVariantB::CastAny(carrier.Resolve());
    const CarrierHoldComponent* hold = ridden != nullptr ? CarrierHoldComponent::Of(ridden) : nullptr;
    // The cooldown is set back to full on each tick the carrier's hold lasts, so it starts to run
    // down only after both holds end. It can finish slightly below zero, which is why it is
    // compared with <= 0.
    if (CarrierHoldComponent::HoldsA(hold) || CarrierHoldComponent::HoldsB(hold)) {
        contactCooldown = kContactCooldown;
    } else if (contactCooldown > 0.0f) {
        contactCooldown -= GetFrameDeltaTime();
    }
    if (CanUseHands(true, false) && contactCooldown <= 0.0f)
        HandPoseOn(kDefaultBlendTime);
    else
        HandPoseOff(kDefaultBlendTime);
}

// The cooldown holds back the pose but not the contact. Both hands are asked for here without
// regard to the pose state; UpdateHands is where that state frees a hand.
void CharacterComponent15::RefreshHands(float blend) {
    if (CanUseHands(false, false) && contactCooldown <= 0.0f) HandPoseOn(blend);
    if (HasHandTargets(false, false)) HandsOn(ContactSet(), blend, true, true, false);
}

void CharacterComponent15::UpdateHands() {
    if (g_handsOff != 0 || !IsFree(false, false)) return;
    const float blend = blendOverrideSet != 0 ? blendOverride : kDefaultBlendTime;
    // A pending blend override asks for the contact even when HasHandTargets says no; pose states
    // 3 and 4 below still overrule it.
    bool want = HasHandTargets(false, false) || blendOverrideSet != 0;
    bool hold0 = true;
    bool hold1 = true;
    bool swapped = false;
    if (const RidePoseState* poseState = GetPoseState()) {
        // State 1 frees hand 0, state 2 frees hand 1 and swaps, and states 3 and 4 free both and
        // end the contact. RidePoseState::HoldFlags carries the same mapping, so the two must
        // change together.
        switch (poseState->state) {
            case 1:
                hold0 = false;
                break;
            case 2:
                hold1 = false;
                swapped = true;
                break;
            case 3:
            case 4:
                hold0 = false;
                hold1 = false;
                want = false;
                break;
            default:
                break;
        }
    }
    const bool contactActive = (flags & kHandContactActive) != 0;
    const RideTuning* tuning = GetTuning();
    const HandContactSet* set = tuning != nullptr ? tuning->contactSet : nullptr;
    // The contact is touched on a change only. Going from pose state 1 to 2 leaves want true but
    // moves the grip to the other hand, so SetState raises kReevaluateHands to get past this test.
    if (want != contactActive || (flags2 & kReevaluateHands) != 0) {
        flags2 &= ~kReevaluateHands;
        if (want)
            HandsOn(set, blend, hold0, hold1, swapped);
        else
            HandsOff(set, kDefaultBlendTime);
    }
    // An override serves one grip. One that arrives while pose state 3 or 4 keeps the contact off
    // can stay pending until a later HandsOn.
    if ((flags & kHandContactActive) != 0) blendOverrideSet = 0;
}

// Hands the control module's answer to the rider's RideObject. A passenger settled in seat 1 is
// left out, but a switching one takes part.
void CharacterComponent15::SyncCarrierControl() {
    const bool dismounting = IsDismounting();
    auto* source = CharacterVariantB::CastAny(carrier.Resolve());
    // LeaveCarrier clears carrier while the exit action still plays, so the carrier being left is
    // found through previousCarrier.
    if (source == nullptr && dismounting) source = CharacterVariantB::CastAny(previousCarrier.Resolve());
    if (source == nullptr) return;
    const bool switching = IsSwitchingSeat();
    if (seat == 1 && !switching) return;
    CarrierControlModule* module = source->controlModule;
    if (module == nullptr) return;
    const bool moving = IsMounting() || dismounting || switching;
    const Character* rider = Owner();
    module->Update(rider, source, moving);
    module->SecondUpdate(source);
    // Both module updates have run by now, so they happen even when there is no RideObject to take
    // control or the module is busy.
    RideObject* object = RideObject::Find(entity);
    if (object == nullptr || object->state == RideObject::kFinished || CarrierControlModule::IsBusy(module))
        return;
    float values[2] = {};
    module->ComputeAnswer(rider, source, moving, values);
    RideObject::TakeControl(object, values);
}
