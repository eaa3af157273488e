#include "gameplay/pair_link_object.h"

float LinkedPairDistance(const PairLinkObject* link) {
    const WorldEntity* first = link->ends[0].Resolve();
    const WorldEntity* second = link->ends[1].Resolve();
    if (first == nullptr || second == nullptr) return -1.0f;
    return Length3(first->transform.position - second->transform.position);
}

bool IsLinkedPairApart(const PairLinkObject* link) {
    if (link == nullptr || link->linkState != PairLinkObject::kLinked) return false;
    const float distance = LinkedPairDistance(link);
    return distance >= 0.0f && distance >= link->distanceThreshold;
}

bool IsLinkedPairTogether(const PairLinkObject* link) {
    if (link == nullptr || link->linkState != PairLinkObject::kLinked) return true;
    const float distance = LinkedPairDistance(link);
    return distance < 0.0f || distance <= link->distanceThreshold * kLinkedPairTogetherFactor;
}
