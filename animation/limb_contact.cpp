/*
 * Attaches a contact to its rider and keeps the targets, blends and hold state of two limbs in it.
 * BeginHold and BeginRelease flip a limb between two opposite flags. The rider's track comes
 * through one callback shared by all contacts, so GetRiderTrack gives null until a source is set.
 */
#include "animation/limb_contact.h"

#include <utility>

namespace {
LimbContact::RiderTrackSource g_riderTrackSource = nullptr;
}  // namespace

LimbContact::LimbContact() : AttachedChild(kSpawnedKind, kTypeKey) {}

LimbContact* LimbContact::Spawn(WorldEntity* rider, const Limb given[2]) {
    if (rider == nullptr) return nullptr;
    auto* contact = new LimbContact();
    if (contact == nullptr) return nullptr;
    contact->limbs[0] = given[0];
    contact->limbs[1] = given[1];
    EntityHandle::FromEntity(&contact->rider, rider);
    Entity::AttachChild(rider, contact);
    return contact;
}

LimbContact* LimbContact::Cast(WorldEntity* entity) {
    auto* child = dynamic_cast<AttachedChild*>(entity);
    if (child == nullptr || child->GetDefinitionRecord()->typeKey != kTypeKey) return nullptr;
    return dynamic_cast<LimbContact*>(child);
}

void LimbContact::BeginHold(LimbContact* contact, int32_t limb, float blendIn) {
    if (contact == nullptr || limb < 0 || limb > 1) return;
    Limb& l = contact->limbs[limb];
    l.release = 0;
    l.held = 1;
    l.blendIn = blendIn;
    // A zero blend leaves no time to ramp over, so the weight jumps to 1 here; otherwise it keeps
    // its present value.
    if (blendIn == 0.0f) l.weight = 1.0f;
}

void LimbContact::BeginRelease(LimbContact* contact, int32_t limb, float blendOut) {
    if (contact == nullptr || limb < 0 || limb > 1) return;
    Limb& l = contact->limbs[limb];
    l.release = 1;
    l.held = 0;
    l.blendOut = blendOut;
    if (blendOut == 0.0f) l.weight = 0.0f;
}

void LimbContact::SetSwapped(LimbContact* contact, bool swapped) {
    // Acting only on a change keeps a repeated call from undoing the swap: true twice swaps once,
    // and a later false restores the order. Weights and flags stay with their limb.
    if (contact == nullptr || (contact->swapped != 0) == swapped) return;
    std::swap(contact->limbs[0].target, contact->limbs[1].target);
    contact->swapped = swapped ? 1 : 0;
}

void LimbContact::BindTrack(const WorldEntity* character, AlignmentTrack* track) {
    AlignmentTrack::Bind(track, character, kChainName);
}

AlignmentTrack* LimbContact::GetRiderTrack(const LimbContact* contact) {
    WorldEntity* rider = contact->rider.Resolve();
    return rider != nullptr && g_riderTrackSource != nullptr ? g_riderTrackSource(rider) : nullptr;
}

void LimbContact::SetRiderTrackSource(RiderTrackSource source) {
    g_riderTrackSource = source;
}
