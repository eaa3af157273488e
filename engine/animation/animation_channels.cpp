#include "engine/animation/animation_channels.h"

#include <mutex>
#include <vector>

#include "engine/world/entity_state.h"

namespace {

struct RigChannels {
    std::mutex mutex;
    bool listed = false;  // false: the default rig
    std::vector<uint64_t> keys;
};

RigChannels& Rig() {
    static RigChannels rig;
    return rig;
}

// The byte of a key: its place in the list (the default rig appends keys as they are asked),
// or -1 when the listed rig lacks it.
int32_t ByteOf(RigChannels& rig, uint64_t key) {
    for (size_t i = 0; i < rig.keys.size(); ++i) {
        if (rig.keys[i] == key) return static_cast<int32_t>(i);
    }
    if (rig.listed || rig.keys.size() >= 255) return -1;
    rig.keys.push_back(key);
    return static_cast<int32_t>(rig.keys.size() - 1);
}

}  // namespace

bool ResolveAnimationChannel(const WorldEntity* entity, uint64_t key, uint8_t* out) {
    if (entity == nullptr || Entity::GetAnimationComponent(entity) == nullptr) return false;
    RigChannels& rig = Rig();
    const std::lock_guard guard(rig.mutex);
    const int32_t byte = ByteOf(rig, key);
    if (byte < 0) return false;
    *out = static_cast<uint8_t>(byte);
    return true;
}

void SetRigChannels(const uint64_t* keys, int32_t count) {
    RigChannels& rig = Rig();
    const std::lock_guard guard(rig.mutex);
    rig.listed = true;
    rig.keys.assign(keys, keys + (count > 0 ? count : 0));
}

void ResetRigChannels() {
    RigChannels& rig = Rig();
    const std::lock_guard guard(rig.mutex);
    rig.listed = false;
    rig.keys.clear();
}
