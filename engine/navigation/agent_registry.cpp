#include "engine/navigation/agent_registry.h"

#include <mutex>
#include <vector>

namespace {

struct Agent {
    bool used = false;
    uint64_t key = 0;
    EntityHandle owner;
    NavAgentDescriptor descriptor{};
};

struct Registry {
    std::mutex mutex;
    std::vector<Agent> agents;
    int32_t count = 0;
    bool refuseNext = false;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

bool InRange(const Registry& registry, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < registry.agents.size();
}

}  // namespace

namespace NavAgentRegistry {

NavAgentDescriptor BuildDescriptor(const void* movementBody, const Transform& world,
                                   const Vec4& probePosition) {
    NavAgentDescriptor descriptor{};
    descriptor.movementBody = movementBody;
    descriptor.position = world.position;
    descriptor.probePosition = probePosition;
    return descriptor;
}

int32_t Register(uint64_t key, const EntityHandle& owner, const NavAgentDescriptor& descriptor,
                 int32_t /*one*/, uint8_t classFlag, int32_t /*zero*/) {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    if (registry.refuseNext) {
        registry.refuseNext = false;
        return kNoIndex;
    }
    size_t index = 0;
    while (index < registry.agents.size() && registry.agents[index].used) ++index;
    if (index >= static_cast<size_t>(kCapacity)) return kNoIndex;
    if (index == registry.agents.size()) registry.agents.emplace_back();
    Agent& agent = registry.agents[index];
    agent = {true, key, owner, descriptor};
    agent.descriptor.classFlag = classFlag;
    ++registry.count;
    return static_cast<int32_t>(index);
}

void Unregister(int32_t index) {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    if (!InRange(registry, index) || !registry.agents[index].used) return;
    registry.agents[index] = Agent{};
    --registry.count;
}

bool IsRegistered(int32_t index) {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    return InRange(registry, index) && registry.agents[index].used;
}

EntityHandle OwnerOf(int32_t index) {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    return InRange(registry, index) && registry.agents[index].used ? registry.agents[index].owner
                                                                   : EntityHandle{};
}

int32_t Count() {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    return registry.count;
}

void RefuseNextForTests() {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    registry.refuseNext = true;
}

void Reset() {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    registry.agents.clear();
    registry.count = 0;
    registry.refuseNext = false;
}

}  // namespace NavAgentRegistry
