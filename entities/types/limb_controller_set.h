#pragma once

// The limb controllers the engine makes for a posed character whose type asks for them: a
// surface contact controller and a side reach controller on the two limb chains of its
// skeleton, the contact registry that grants its hands, and the pose layer that carries its
// hands' named points. The set is built beside its owner and attached to the owner's memory,
// so the side reach controller's deferred hits are addressed from the owner.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/animation/anim_request.h"
#include "engine/interaction/contact_registry.h"
#include "entities/types/side_reach_controller.h"
#include "entities/types/surface_contact_controller.h"

class WorldEntity;

// What the run's sets did.
struct LimbCounts {
    uint64_t sets = 0;             // made
    uint64_t updates = 0;          // set updates
    uint64_t contactTargets = 0;   // targets the surface contact controllers sent
    uint64_t reachTargets = 0;     // targets the side reach controllers sent
    uint64_t sideEngagements = 0;  // sides that engaged
};
LimbCounts GetLimbCounts();
void ResetLimbCounts();
// "N sets, N updates, N contact targets, N reach targets, N sides engaged".
std::string DescribeLimbs();

// The owner's choices for its side reach: the plain set, the surface ahead taken, the
// alternate mode allowed.
class LimbReachPolicy : public SideReachPolicy {
public:
    bool Choose(const WorldEntity* owner) override;
    bool AcceptForward(const WorldEntity* owner) override;
    bool AllowAlternate(const WorldEntity* owner) override;
};

struct LimbControllerSet {
    // The blend-in of both controllers, the side reach's waiting time between two engagements
    // of a side (short, as the first engagement also waits that long after the clock's start,
    // and a fast headless frame is a fraction of a millisecond of game time), and where the hands' named
    // points lie in the pose: the reference point at the hands' height, the two points a hand's breadth ahead
    // of it.
    static constexpr float kBlendInTime = 0.5f;
    static constexpr float kReachWait = 0.05f;
    static constexpr float kPointHeight = 1.1f;
    static constexpr float kPointAAhead = 0.1f;
    static constexpr float kPointBAhead = 0.08f;
    static constexpr uint64_t kPoseState = 0x6c696d62706f7365;  // the layer's one state

    // For an owner whose pose gives two limb chains, from the current heap: both controllers
    // made, initialised and activated, the registry and the pose layer handed to the owner;
    // null (nothing handed) otherwise or when memory ran out.
    static LimbControllerSet* Create(WorldEntity* owner);
    // Takes back what Create handed the owner and frees the set; nothing for null.
    static void Destroy(LimbControllerSet* set);
    // Once a frame, after the owner's pose is placed.
    static void Update(LimbControllerSet* set);
    // The owner's block moved by delta from [oldBegin, oldEnd): the controllers follow it and
    // what the engine keeps by the owner's address goes with the owner.
    static void Relocate(LimbControllerSet* set, ptrdiff_t delta, const void* oldBegin, const void* oldEnd);

    WorldEntity* owner = nullptr;
    SurfaceContactController* contact = nullptr;
    SideReachController* reach = nullptr;
    ContactRegistry registry;
    LimbReachPolicy policy;
    AnimStateTracks poseTracks{};
    AnimState poseState{};
    AnimGraphLayer poseLayer{};
    uint8_t layerAdded = 0;
    alignas(16) unsigned char reachMemory[sizeof(SideReachController)];
};
