/*
 * Creates, configures and ends the instances held by the per-player contexts, and keeps three
 * shared side tables: registered descriptors, transforms keyed by entity, and clock bindings with
 * named values. CreateInstance accepts only a descriptor registered beforehand; ConfigureInstance
 * then sets the variant, and PostRequest removes instances by type key. Each side table has its
 * own mutex, held for the length of one call, while the contexts are used without a lock.
 */
#include "engine/players/player_context.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

struct DescriptorList {
    std::mutex mutex;
    std::vector<const InstanceDescriptor*> descriptors;
};
DescriptorList& Descriptors() {
    // Allocated once and not deleted, so the list stays usable while other static objects are
    // built or torn down.
    static DescriptorList* const list = new DescriptorList;
    return *list;
}

PlayerContext g_contexts[PlayerContext::kMaxPlayers];

struct NamedValue {
    int32_t priority;
    float value;
};
struct ClockTable {
    std::mutex mutex;
    std::unordered_map<const EntityClock*, EntityHandle> sources;
    std::unordered_map<const EntityClock*, std::unordered_map<uint64_t, NamedValue>> values;
};
ClockTable& Clocks() {
    static ClockTable* const table = new ClockTable;
    return *table;
}

// std::pair has no standard hash, so both halves are hashed and combined; keys that collide are
// still told apart by the map's equality test.
struct KeyHash {
    size_t operator()(const std::pair<const WorldEntity*, uint64_t>& key) const {
        return std::hash<const void*>()(key.first) ^ std::hash<uint64_t>()(key.second);
    }
};
struct KeyedTable {
    std::mutex mutex;
    std::unordered_map<std::pair<const WorldEntity*, uint64_t>, std::array<Transform, 3>, KeyHash> transforms;
};
KeyedTable& Keyed() {
    static KeyedTable* const table = new KeyedTable;
    return *table;
}

}  // namespace

bool InstanceDescriptor::Register(InstanceDescriptor* descriptor) {
    if (descriptor == nullptr) return false;
    const std::lock_guard guard(Descriptors().mutex);
    // Names are compared, not addresses, so registering the same descriptor twice fails on its own
    // name. The pointer is stored, not a copy, so the descriptor must outlive its registration.
    for (const InstanceDescriptor* known : Descriptors().descriptors)
        if (known->name == descriptor->name) return false;
    Descriptors().descriptors.push_back(descriptor);
    return true;
}

void InstanceDescriptor::Unregister(const InstanceDescriptor* descriptor) {
    const std::lock_guard guard(Descriptors().mutex);
    std::erase(Descriptors().descriptors, descriptor);
}

bool InstanceDescriptor::IsRegistered(const InstanceDescriptor* descriptor) {
    const std::lock_guard guard(Descriptors().mutex);
    return std::find(Descriptors().descriptors.begin(), Descriptors().descriptors.end(), descriptor) !=
           Descriptors().descriptors.end();
}

void PlayerContext::GetOriginTransform(const PlayerContext* context, Transform* out) {
    *out = context->origin;
}

InstanceEntity* PlayerContext::CreateInstance(PlayerContext* context, std::source_location /*loc*/,
                                              const InstanceDescriptor* descriptor,
                                              const InstanceTiming& timing, const InstanceRequest& request) {
    if (context == nullptr) return nullptr;
    // IsRegistered takes the list's mutex itself, and that mutex is not recursive, so it must not
    // be held here. A null descriptor is refused too, since Register stores none.
    if (!InstanceDescriptor::IsRegistered(descriptor)) {
        ++context->refused;
        return nullptr;
    }
    auto instance = std::make_unique<InstanceEntity>();
    instance->typeKey = request.typeKey;
    instance->timing = timing;
    instance->ownerValues[0] = request.values[0];
    instance->ownerValues[1] = request.values[1];
    context->instances.push_back(std::move(instance));
    ++context->created;
    // The vector owns the entity through a unique_ptr, so this pointer survives growth of the
    // vector and ends when PostRequest or ResetPlayerContexts removes the instance. The variant
    // stays 255 until ConfigureInstance sets it.
    return context->instances.back().get();
}

void PlayerContext::ConfigureInstance(PlayerContext* /*context*/, InstanceEntity* instance, uint64_t key,
                                      int32_t variant, const InstanceTiming& timing) {
    if (instance == nullptr) return;
    instance->typeKey = key;
    instance->variant = variant;
    instance->timing = timing;
}

void PlayerContext::PostRequest(PlayerContext* context, uint64_t key, const InstanceTiming& timing) {
    if (context == nullptr) return;
    ++context->posted;
    context->lastPostedKey = key;
    context->lastPostedTiming = timing;
    // The request has been counted and recorded by now, even if nothing matches. Erasing destroys
    // the matching entities, so pointers CreateInstance gave out for them end here.
    std::erase_if(context->instances, [key](const std::unique_ptr<InstanceEntity>& instance) {
        return key == kResetRequest || instance->typeKey == key;
    });
}

int32_t PlayerContext::LiveInstances(const PlayerContext* context) {
    return static_cast<int32_t>(context->instances.size());
}

PlayerContext* GetPlayerContext(uint32_t player) {
    return player < PlayerContext::kMaxPlayers ? &g_contexts[player] : nullptr;
}

void ResetPlayerContexts() {
    // Assigning a fresh context destroys the old instances and zeroes the counters; the side
    // tables are not cleared here.
    for (PlayerContext& context : g_contexts) context = PlayerContext{};
}

// An animated live owner with a variant is active for an instance of that variant, at full
// weight.
void DeriveInstanceFrame(const InstanceFrameData& data, InstanceFrameResult* out) {
    const bool live = data.owner.IsLive();
    // Variant 255 stands for no variant: a live, animated owner with 255 gives active false but
    // still weight 1, while variant 3 gives active true and weight 1.
    out->active = live && data.animated && data.variant != 255;
    out->wantedVariant = data.variant;
    out->key = data.valueA;  // the key the owner hands as its first value
    out->weight = live && data.animated ? 1.0f : 0.0f;
}

namespace Entity {

const Transform* GetKeyedTransforms(const WorldEntity* entity, uint64_t key) {
    const std::lock_guard guard(Keyed().mutex);
    const auto found = Keyed().transforms.find({entity, key});
    // The pointer leads into the map's own storage. Rehashing leaves it valid, but
    // ForgetKeyedTransforms ends it, and SetKeyedTransforms for the same pair overwrites what it
    // shows. The lock covers only the lookup.
    return found != Keyed().transforms.end() ? found->second.data() : nullptr;
}

void SetKeyedTransforms(const WorldEntity* entity, uint64_t key, const Transform transforms[3]) {
    const std::lock_guard guard(Keyed().mutex);
    auto& kept = Keyed().transforms[{entity, key}];
    for (int32_t i = 0; i < 3; ++i) kept[i] = transforms[i];
}

void ForgetKeyedTransforms(const WorldEntity* entity) {
    const std::lock_guard guard(Keyed().mutex);
    std::erase_if(Keyed().transforms, [entity](const auto& kept) { return kept.first.first == entity; });
}

}  // namespace Entity

namespace Clock {

void BindSource(EntityClock* clock, const EntityHandle& source) {
    const std::lock_guard guard(Clocks().mutex);
    // Erasing rather than storing an empty handle keeps an unbound clock the same as one that had
    // no binding.
    if (!source.IsSet()) {
        Clocks().sources.erase(clock);
        return;
    }
    Clocks().sources[clock] = source;
}

EntityHandle GetBoundSource(const EntityClock* clock) {
    const std::lock_guard guard(Clocks().mutex);
    const auto found = Clocks().sources.find(clock);
    return found != Clocks().sources.end() ? found->second : EntityHandle{};
}

float GetNamedValue(const EntityClock* clock, uint64_t key, int32_t priority, float defaultValue) {
    const std::lock_guard guard(Clocks().mutex);
    const auto found = Clocks().values.find(clock);
    if (found == Clocks().values.end()) return defaultValue;
    const auto value = found->second.find(key);
    // A stored value answers requests at its own priority or below: set at 5, it is returned for 3
    // and 5, while 7 gets the default.
    return value != found->second.end() && value->second.priority >= priority ? value->second.value
                                                                              : defaultValue;
}

void SetNamedValue(EntityClock* clock, uint64_t key, int32_t priority, float value) {
    const std::lock_guard guard(Clocks().mutex);
    // Replaces whatever the key held, even a value of higher priority.
    Clocks().values[clock][key] = NamedValue{priority, value};
}

void ResetForTests() {
    const std::lock_guard guard(Clocks().mutex);
    Clocks().sources.clear();
    Clocks().values.clear();
}

}  // namespace Clock
