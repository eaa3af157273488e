/*
 * Keeps a carrier walking to a free interaction point for as long as the derived module's
 * condition holds. Update tests the condition, searches again for a free point and then runs the
 * OnHeld hook. GoToFreePoint compares the point found with pointRecord and hands over a new move
 * just when they differ, so repeated calls leave a running walk alone.
 */
#include "behaviour/modules/behaviour_module48.h"

#include <cmath>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/keyed_request_holder.h"
#include "character/variants/character_variants.h"
#include "engine/tasks/task_controller_base.h"
#include "options/sphere_volumes.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

CarrierPointModule::CarrierPointModule(const char* nameText) : BehaviourModule(nameText) {
    InteractionRecord::Init(&pointRecord);
}

bool CarrierPointModule::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return HoldsCondition(character);
}

// The result of the search is not read: without a free point the module still goes on and OnHeld
// still runs, and the next update searches again.
bool CarrierPointModule::Update(Character* character) {
    if (!HoldsCondition(character)) return false;
    GoToFreePoint(this, character);
    OnHeld(character);
    return true;
}

void CarrierPointModule::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    // Emptied first, so that a point chosen in an earlier run counts as new and gets a move again.
    InteractionRecord::Init(&pointRecord);
    blocked = 0;
    GoToFreePoint(this, character);
}

InteractionRecord* CarrierPointModule::GetFreePoint(InteractionRecord* out, Character* character) {
    // A failed search may have touched the record, so it is emptied and callers can rely on
    // IsValid alone.
    if (!Character::FindFreeInteractionPoint(character, kPointKind, out, true, nullptr, false))
        InteractionRecord::Init(out);
    return out;
}

bool CarrierPointModule::GoToFreePoint(CarrierPointModule* module, Character* carrier) {
    InteractionRecord candidate;
    GetFreePoint(&candidate, carrier);
    if (!InteractionRecord::IsValid(&candidate)) return false;
    // True here means that the point was chosen before; whether its move still runs is not looked
    // at.
    if (InteractionRecord::Equals(&candidate, &module->pointRecord)) return true;
    // A point without a usable place is not kept, so the next search tries again rather than
    // holding a point no move was handed for.
    LocationRef location;
    InteractionRecord::GetLocation(&candidate, &location);
    if (!LocationRef::IsValid(location)) return false;
    module->pointRecord = candidate;
    // The walk to the former point is dropped before the new one is pushed.
    ModuleSteps::CancelTask(carrier);
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params, module->GetMoveType());
    params.destination = location;
    params.settings.moveMode = module->GetMoveMode();
    if (carrier->taskController != nullptr)
        TaskControllerBase::Push(carrier->taskController, 2, MoveToTaskParams::kTypeId, &params,
                                 sizeof params);
    return true;
}

CharacterVariantB* CarrierPointModule::GetCarrier(const CarrierPointModule* module) {
    return CharacterVariantB::Cast(module->owner);
}

bool BehaviourModule48::IsNearVolume(const BehaviourModule48* module, Character* character) {
    if (module->blocked != 0) return false;
    const CharacterVariantB* carrier = CharacterVariantB::CastAny(character);
    if (carrier == nullptr) return false;
    // With such an occupant the carrier has to wait out the age of its link: a link stamped at
    // 1000 s gives false until the clock reaches 1105 s.
    if (CharacterVariantB::GetOccupantOfTypeX(carrier, 2) != nullptr) {
        GameTime stamp = 0;
        CharacterVariantB::GetLinkedStamp(carrier, &stamp);
        if (GetOwnerClock(module)->now - stamp < kOccupiedHoldOff) return false;
    }
    const Vec4& at = carrier->transform.position;
    const SphereVolume* volume = FindNearestVolumeEntry(GetSphereVolumeSet(), at, nullptr);
    if (volume == nullptr) return false;
    Vec4 centre;
    Vec4 sphere;
    SphereVolume::GetCentre(volume, &centre);
    SphereVolume::GetSphere(volume, &sphere);
    const float dx = at.x - centre.x, dy = at.y - centre.y, dz = at.z - centre.z;
    // The margin is added to the volume's radius, so a radius of 5 holds the carrier up to 7 from
    // the centre, the limit included.
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= sphere.w + kVolumeMargin;
}

void BehaviourModule48::SetKeyedRequest(Character* character) {
    KeyedRequestHolder* holder = KeyedRequestHolderOf(character);
    if (holder == nullptr) return;
    KeyedRequestHolder::Set(holder, KeyedRequest{kRequestKey, kRequestValue, 0, 1});
}

// Filed under its slot, so a character whose type lists slot 48 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule48>(48);
