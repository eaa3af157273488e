#pragma once

// The engine's per-frame pose pass. Once a frame, after every entity has ticked, each entity
// with an animation component is posed: its graphs' clip nodes move on by the frame; the
// callbacks the game registered on its running node for the frame run on the node's subject
// (the entity), and the placement they leave becomes the entity's; its root motion for the
// frame is stepped through the game's root-motion hooks, which may turn it towards where the
// entity steers; its motion node is aligned through the same hooks; and its output pose is
// handed to the game's pose hook, which may give back an adjusted copy.

#include <cstdint>

struct AnimationComponent;
struct Pose;
class WorldEntity;

// The game's side of the output pose, registered once at start-up.
class PoseHooks {
public:
    virtual ~PoseHooks() = default;
    // The pose the entity takes: `pose` itself when nothing changes, else an adjusted copy that
    // stays valid until the frame memory is reset.
    virtual const Pose* AdjustPose(WorldEntity* entity, const Pose* pose) = 0;
};

// What the pass did since the last reset: entities posed, node callbacks run, root-motion
// steps the hooks turned, motion nodes aligned and poses the pose hook adjusted.
struct AnimationUpdateCounts {
    uint64_t posed = 0;
    uint64_t nodeCallbacks = 0;
    uint64_t rootMotionTurns = 0;
    uint64_t nodesAligned = 0;
    uint64_t posesAdjusted = 0;
};

namespace AnimationUpdate {
// The track of a clip whose displacement moves its entity while a moving state plays it.
constexpr uint64_t kRootOffsetTrack = 0x509903bb65ac341e;
// The track a node's subject is aligned by.
constexpr uint64_t kAlignmentTrack = 0x5fed8d7a1d8cf89;

void RegisterPoseHooks(PoseHooks* hooks);
// Poses the entity for a frame of `step` seconds; nothing without an animation component.
void PoseEntity(WorldEntity* entity, float step);
AnimationUpdateCounts GetCounts();
void ResetCounts();
}  // namespace AnimationUpdate
