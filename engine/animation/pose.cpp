/*
 * Finds effectors by a linear search over the first count slots. SetEffector overwrites a matching
 * key before it thinks of appending, so keys added through it stay unique.
 */
#include "engine/animation/pose.h"

#include <new>

#include "engine/memory/frame_memory.h"

Pose* Pose::Clone(const Pose* pose) {
    void* block = FrameAlloc(sizeof(Pose), 0, alignof(Pose));
    return block != nullptr ? new (block) Pose(*pose) : nullptr;
}

const PoseEffector* Pose::GetEffector(const Pose* pose, uint64_t key) {
    for (int32_t i = 0; i < pose->count; ++i)
        if (pose->effectors[i].key == key) return &pose->effectors[i];
    return nullptr;
}

bool Pose::SetEffector(Pose* pose, uint64_t key, const Vec4& position, const Vec4& velocity) {
    for (int32_t i = 0; i < pose->count; ++i) {
        if (pose->effectors[i].key != key) continue;
        pose->effectors[i].position = position;
        pose->effectors[i].velocity = velocity;
        return true;
    }
    // Tested after the search, so a full pose still accepts new values for keys it holds.
    if (pose->count >= kMaxEffectors) return false;
    pose->effectors[pose->count++] = PoseEffector{key, position, velocity};
    return true;
}
