#pragma once

// The family's animation component of a family-A entity: its owner, the animation graph's
// layer set, the two pose tags it stamps on its layer, and the value the update cadence reads.

#include <cstdint>

struct AnimationLayerSet;
class WorldEntity;

class FamilyAComponent {
public:
    virtual ~FamilyAComponent() = default;

    // Stamps the two tags on the component's layer (and on the graph's record when that layer
    // is the primary one); the graph's record is untagged first.
    static void StampPoseTags(FamilyAComponent* component);
    // The engine's end of the component's frame.
    static void FinishFrame(FamilyAComponent* component) { ++component->framesFinished; }

    WorldEntity* owner = nullptr;
    AnimationLayerSet* layerSet = nullptr;
    uint64_t tags[2] = {};
    int32_t layerIndex = 0;
    uint8_t active = 0;
    float value = 0.0f;
    uint32_t framesFinished = 0;
    int32_t motionType = 1;  // what the controller resumes with when a hold ends
};
