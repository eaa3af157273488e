/*
 * Stores navigation agents in a vector whose positions are the indexes given to owners. Register
 * fills a free slot and stamps it, SubmitAgentUpdate keeps the latest parameters there,
 * GetSubmitted reads them back, and Unregister clears the slot for reuse. The public calls that
 * touch this shared state lock its one mutex, which is not recursive, so they must not call each
 * other while holding it. Results are returned as copies, because growing the vector can move the
 * agents.
 */
#include "engine/navigation/agent_registry.h"

#include <mutex>
#include <vector>

namespace {

// The value C the builder gives every record.
constexpr float kDefaultValueC = 1.0f;

// A default-made Agent is a free slot: used is false, and the other fields mean nothing until
// Register fills them.
struct Agent {
    bool used = false;
    uint64_t key = 0;
    EntityHandle owner;
    NavAgentDescriptor descriptor{};
    int64_t stamp = 0;
    bool submitted = false;
    NavParameters parameters{};
};

struct Registry {
    std::mutex mutex;
    std::vector<Agent> agents;
    // The number of used slots, which can be less than agents.size() because freed slots stay in
    // the vector.
    int32_t count = 0;
    bool refuseNext = false;
    // Starts at 1 so that 0 can mean an index not in use.
    int64_t nextStamp = 1;
    int64_t submissions = 0;
};

// Allocated once on first use and never deleted, so it can still be reached while other static
// objects are being destroyed at exit.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

// Call with the mutex held, as the vector may grow. kNoIndex fails the first test. Being in range
// does not mean in use, so callers check used as well.
bool InRange(const Registry& registry, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < registry.agents.size();
}

}  // namespace

namespace NavAgentRegistry {

// Takes only the position from the world transform. Fields not set here stay zero; Register later
// fills in classFlag.
NavAgentDescriptor BuildDescriptor(const void* movementBody, const Transform& world,
                                   const Vec4& probePosition) {
    NavAgentDescriptor descriptor{};
    descriptor.movementBody = movementBody;
    descriptor.position = world.position;
    descriptor.probePosition = probePosition;
    return descriptor;
}

// Takes the lowest free slot: with 0, 1 and 2 in use and 1 then freed, the next agent gets 1 with
// a new stamp. Neither key nor owner is checked for duplicates, so registering twice uses two
// slots.
int32_t Register(uint64_t key, const EntityHandle& owner, const NavAgentDescriptor& descriptor,
                 int32_t /*one*/, uint8_t classFlag, int32_t /*zero*/) {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    if (registry.refuseNext) {
        // Cleared as it is used, so just one registration is refused.
        registry.refuseNext = false;
        return kNoIndex;
    }
    size_t index = 0;
    while (index < registry.agents.size() && registry.agents[index].used) ++index;
    // Reached only when all kCapacity slots are in use, as a free slot would have stopped the
    // search earlier.
    if (index >= static_cast<size_t>(kCapacity)) return kNoIndex;
    if (index == registry.agents.size()) registry.agents.emplace_back();
    Agent& agent = registry.agents[index];
    // Wipes the slot first so that no parameters or submitted flag carry over from an earlier
    // agent.
    agent = Agent{};
    agent.used = true;
    agent.key = key;
    agent.owner = owner;
    agent.descriptor = descriptor;
    // The argument replaces whatever classFlag the descriptor came with.
    agent.descriptor.classFlag = classFlag;
    agent.stamp = registry.nextStamp++;
    ++registry.count;
    return static_cast<int32_t>(index);
}

void Unregister(int32_t index) {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    if (!InRange(registry, index) || !registry.agents[index].used) return;
    // Cleared rather than erased, since erasing would shift the indexes other owners hold. The
    // used check above keeps a repeated call from lowering count twice.
    registry.agents[index] = Agent{};
    --registry.count;
}

bool IsRegistered(int32_t index) {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    return InRange(registry, index) && registry.agents[index].used;
}

int64_t GetAgentStamp(int32_t index) {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    return InRange(registry, index) && registry.agents[index].used ? registry.agents[index].stamp : 0;
}

NavParameters BuildNavParameters(const void* physicsBody, const Transform& world, const Vec4& probePosition) {
    NavParameters parameters;
    parameters.physicsBody = physicsBody;
    parameters.world = world;
    parameters.probePosition = probePosition;
    parameters.valueC = kDefaultValueC;
    return parameters;
}

// Each submission overwrites the one before it, so only the latest is kept; ignored updates are
// not counted.
void SubmitAgentUpdate(int32_t index, const NavParameters& parameters) {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    if (!InRange(registry, index) || !registry.agents[index].used) return;
    registry.agents[index].parameters = parameters;
    registry.agents[index].submitted = true;
    ++registry.submissions;
}

// When it returns false, out is left untouched.
bool GetSubmitted(int32_t index, NavParameters* out) {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    if (!InRange(registry, index) || !registry.agents[index].used || !registry.agents[index].submitted)
        return false;
    *out = registry.agents[index].parameters;
    return true;
}

int64_t SubmissionCount() {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    return registry.submissions;
}

void ResetSubmissionCount() {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    registry.submissions = 0;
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

// nextStamp is left running, so a stamp seen before the reset cannot match an agent registered
// after it.
void Reset() {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    registry.agents.clear();
    registry.count = 0;
    registry.refuseNext = false;
    registry.submissions = 0;
}

}  // namespace NavAgentRegistry
