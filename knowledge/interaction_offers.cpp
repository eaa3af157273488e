/*
 * Stores interaction offers in the coordinator's fixed array and hands a member up to three of
 * them as candidates. Offers keep the order they were added in, except that those for the object
 * the member already links come first.
 */
#include "knowledge/actor_coordinator.h"

namespace {

bool IsFor(const InteractionOffer& offer, const EntityHandle& member) {
    return offer.member == EntityHandle{} || offer.member == member;
}

// The candidate's query and valid fields are not written, so what the caller held there stays
// across a refill.
void Copy(const InteractionOffer& offer, InteractionCandidate* out) {
    out->objectId = offer.objectId;
    out->kind = offer.kind;
    out->placementClip = offer.placementClip;
    out->useClip = offer.useClip;
    out->secondClip = offer.secondClip;
    out->key = offer.key;
}

}  // namespace

bool ActorCoordinator::OfferInteraction(ActorCoordinator* coordinator, const InteractionOffer& offer) {
    if (coordinator->offerCount >= kOfferCapacity) return false;
    coordinator->offers[coordinator->offerCount++] = offer;
    return true;
}

bool ActorCoordinator::FillInteractionCandidates(const ActorCoordinator* coordinator,
                                                 const WorldEntity* character, uint32_t linkedObjectId,
                                                 InteractionCandidate out[3]) {
    if (coordinator == nullptr || character == nullptr) return false;
    const EntityHandle member = character->GetHandle();
    int32_t filled = 0;
    // Two passes: the object the character already links keeps the first places.
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < coordinator->offerCount && filled < 3; ++i) {
            const InteractionOffer& offer = coordinator->offers[i];
            const bool linked = linkedObjectId != ObjectId::kNone && offer.objectId == linkedObjectId;
            // Pass 0 takes linked offers and pass 1 the rest, so no offer is copied twice; without
            // a linked object pass 0 takes nothing.
            if (!IsFor(offer, member) || linked != (pass == 0)) continue;
            Copy(offer, &out[filled++]);
        }
    }
    // Default offers clear what an earlier fill left in the remaining places.
    for (; filled < 3; ++filled) Copy(InteractionOffer{}, &out[filled]);
    return true;
}
