#pragma once

// The link object two paired characters share: an entity whose link state (3: the pair is
// linked) the pair's module compares with its group's state, and a byte that takes bit 0 of
// that state when the module is asked to give way.

#include <cstdint>

#include "engine/world/entity.h"

class PairLinkObject : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0x66423d03e0b3097f;
    static constexpr uint8_t kLinked = 3;
    static ClassDescriptor* Descriptor();

    // The live link object a handle names (touched), or null for any other entity.
    static PairLinkObject* Resolve(const EntityHandle& handle) {
        return dynamic_cast<PairLinkObject*>(handle.ResolveAndTouch());
    }

    uint8_t linkState = 0;
    uint8_t releasedState = 0;  // the link's flag byte
    // The two objects the link joins, and how far apart they may be while linked (its range).
    EntityHandle ends[2];
    float distanceThreshold = 0.0f;
};

// A linked pair counts as together again only well inside the distance at which it counts
// as apart, so a pair at the limit does not flip each frame.
constexpr float kLinkedPairTogetherFactor = 0.8f;

// The distance between the link's two objects, or -1 while either is gone.
float LinkedPairDistance(const PairLinkObject* link);
// Linked (state 3) with its objects at least the threshold apart.
bool IsLinkedPairApart(const PairLinkObject* link);
// Not linked, or its objects at most the threshold times the factor apart; a pair with an
// object gone counts as together, so nothing waits on it for ever.
bool IsLinkedPairTogether(const PairLinkObject* link);

class CharacterVariantA;
class CharacterVariantC;
// Spawns the link object between a pair's mate and head, `length` its range, and names it to
// both; null (and no link named) when the spawn fails.
PairLinkObject* SpawnTwoEntityLink(CharacterVariantC* mate, CharacterVariantA* head, float length);
