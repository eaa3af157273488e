#pragma once

// Module 24: a character bound to another (a variant-A character with a live linked
// character) keeps busy around interaction points of kind 76: it walks to a free one and uses
// it, uses an object its active request names when that is reachable, and while the bound
// character's carrier offers a placement it stands there facing the bound character. It gives
// a point up when group members stand between it and the point with their backs to it.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/interaction/interaction.h"
#include "engine/world/transform.h"

class Character;
struct StateDescriptor;

class BehaviourModule24 : public BehaviourModule {
public:
    static constexpr const char* kName = "bound points";
    static constexpr int32_t kPointKind = 76;
    static constexpr uint64_t kMoveController = 0x2118ed24947fa80b;
    static constexpr uint64_t kFaceController = 0x91dad8e488ad7ddd;
    static constexpr uint64_t kPlacementStateHash = 0x385005b8c2d9d6fe;
    // The state whose pending switch lets the character keep the point it holds.
    static constexpr uint64_t kKeepPointStateHash = 0xa6c3225ad35a320c;
    static constexpr uint64_t kRequestValue = 257;
    static constexpr int32_t kMateRole = 2;
    // Arrival and the group check: patience Qnear within Dnear of a member, Qfar beyond Dfar.
    static constexpr float kArrivalRadius = 1.0f;
    static constexpr float kNear = 3.0f;
    static constexpr float kFar = 6.0f;
    static constexpr float kPatienceNear = 10.0f;
    static constexpr float kPatienceFar = 4.0f;
    // The requested object: the navigation limit to the bound character, the radius of its
    // point, and how far it must lie from the held point.
    static constexpr float kNavigationLimit = 20.0f;
    static constexpr float kInteractionRadius = 2.0f;
    static constexpr float kMinSeparation = 1.0f;
    static constexpr float kUseFloat = 1.0f;
    // The placement beside the carrier: the local point, the lateral distance and the two
    // squared limits (bound character, this character), and the facing distance.
    static constexpr Vec4 kCarrierOffset{0.0f, 0.0f, 1.5f, 1.0f};
    static constexpr float kLateral = 1.0f;
    static constexpr float kLimitBoundSq = 9.0f;
    static constexpr float kLimitSelfSq = 400.0f;
    static constexpr float kFacingDistance = 2.0f;
    static constexpr float kControllerSeconds = 1.0f;

    BehaviourModule24();

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kApproachState;
    static const StateDescriptor kRequestedState;
    static const StateDescriptor kAtPointState;
    static const StateDescriptor kPlacementState;

    static bool HasLiveBoundLink(Character* character);
    // Claims a free kind-76 point and walks there; false when the search gave no point.
    bool GoToFreePoint(Character* character);
    bool FindRequestedObject(Character* character, int32_t* outId) const;
    static bool ComputePlacement(Character* character, Transform* out);
    // The patience in seconds before a member standing `distance` away makes it give a point up.
    static float Patience(float distance);
    void SwitchTo(const StateDescriptor* state);

    InteractionRecord pointRecord;
    int32_t requestedObjectId = -1;
    uint8_t stopRequested = 0;
};
