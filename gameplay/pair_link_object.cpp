/*
 * Spawns the link entity two paired characters share and judges how far apart its ends stand.
 * SpawnTwoEntityLink stores both ends and the range, and the two predicates read them back through
 * LinkedPairDistance. Both look at the distance only while linkState is kLinked, which nothing
 * here sets; in another state a link counts as together and not apart.
 */
#include "gameplay/pair_link_object.h"

#include "character/variants/character_variants.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

void* CreateLink(void* /*argument*/, void* place) {
    return FactoryCreate<PairLinkObject>(place);
}

const ClassDescriptor* const kLinkClass = PairLinkObject::Descriptor();

}  // namespace

ClassDescriptor* PairLinkObject::Descriptor() {
    return FiledDescriptor<PairLinkObject>({kTypeHash, kWorldEntityTypeHash, CreateLink, 0});
}

PairLinkObject* SpawnTwoEntityLink(CharacterVariantC* mate, CharacterVariantA* head, float length) {
    if (mate == nullptr || head == nullptr) return nullptr;
    SpawnParams params;
    SpawnParams::ConstructAt(&params, PairLinkObject::kTypeHash, nullptr, mate->transform);
    SpawnParams::Init(&params, 0);
    // The cast passes null through, so the one test below covers a failed spawn and an entity of
    // another type.
    auto* link = dynamic_cast<PairLinkObject*>(SpawnEntity(&params, nullptr));
    if (link == nullptr) return nullptr;
    link->ends[0] = EntityHandle::FromEntity(mate);
    link->ends[1] = EntityHandle::FromEntity(head);
    link->distanceThreshold = length;
    mate->linkObjectHandle = EntityHandle::FromEntity(link);
    head->linkObjectHandle = mate->linkObjectHandle;
    return link;
}

float LinkedPairDistance(const PairLinkObject* link) {
    const WorldEntity* first = link->ends[0].Resolve();
    const WorldEntity* second = link->ends[1].Resolve();
    if (first == nullptr || second == nullptr) return -1.0f;
    return Length3(first->transform.position - second->transform.position);
}

bool IsLinkedPairApart(const PairLinkObject* link) {
    if (link == nullptr || link->linkState != PairLinkObject::kLinked) return false;
    const float distance = LinkedPairDistance(link);
    // The -1 of a missing end has to fail here whatever the threshold holds.
    return distance >= 0.0f && distance >= link->distanceThreshold;
}

bool IsLinkedPairTogether(const PairLinkObject* link) {
    if (link == nullptr || link->linkState != PairLinkObject::kLinked) return true;
    const float distance = LinkedPairDistance(link);
    // With a range of 10 a pair is apart from 10 upward and together up to 8; in between both
    // predicates are false.
    return distance < 0.0f || distance <= link->distanceThreshold * kLinkedPairTogetherFactor;
}
