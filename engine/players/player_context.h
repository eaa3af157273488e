#pragma once

// The context of one local player: its origin, and the linked entities (instances) created in
// it from a registered descriptor. A creation names the descriptor, a timing and a request; a
// stop or reset request posted to the context ends the instances it names. What an instance
// is beyond the fields its creator reads and writes is the descriptor's business.

#include <cstdint>
#include <memory>
#include <source_location>
#include <vector>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

// A start-up record the engine creates instances from: its name, the size of what it makes,
// its static table, its flags and its kind; registered before the game's main code runs.
struct InstanceDescriptor {
    uint64_t name;
    int32_t size;
    const void* table;
    uint32_t flags;
    int32_t kind;
    const void* operations;

    // False for null or a name registered already.
    static bool Register(InstanceDescriptor* descriptor);
    static void Unregister(const InstanceDescriptor* descriptor);
    static bool IsRegistered(const InstanceDescriptor* descriptor);
};

// When a request takes effect and how: its time, a span and a mode.
struct InstanceTiming {
    GameTime time;
    GameTime span;
    int32_t mode;
};

// A creation request: the priority mask, the instance's type key, its flags and two values the
// creator hands the instance.
struct InstanceRequest {
    uint32_t priorityMask = 0;
    uint64_t typeKey = 0;
    uint32_t flags = 0;
    uint64_t values[2] = {};
};

// A linked entity made in a player's context: the key and variant it was configured with, the
// value and two-vector frame it reports, and what its creator last copied into it.
class InstanceEntity : public WorldEntity {
public:
    uint64_t typeKey = 0;
    int32_t variant = 255;
    int32_t value = 0;
    Vec4 frame[2];
    Transform ownerTransforms[3];
    uint64_t ownerValues[2] = {};
    EntityHandle owner;
    InstanceTiming timing{};
    uint32_t syncs = 0;
};

struct PlayerContext {
    static constexpr uint32_t kMaxPlayers = 4;
    static constexpr uint64_t kResetRequest = 0xc104765dd54726aa;

    Transform origin;
    uint8_t traces = 0;
    std::vector<std::unique_ptr<InstanceEntity>> instances;
    uint32_t created = 0;
    uint32_t refused = 0;
    uint32_t posted = 0;
    uint64_t lastPostedKey = 0;
    InstanceTiming lastPostedTiming{};

    static void GetOriginTransform(const PlayerContext* context, Transform* out);
    // A new instance of the registered descriptor, its type key from the request; null for an
    // unregistered descriptor or a null context.
    static InstanceEntity* CreateInstance(PlayerContext* context, std::source_location loc,
                                          const InstanceDescriptor* descriptor, const InstanceTiming& timing,
                                          const InstanceRequest& request);
    static void ConfigureInstance(PlayerContext* context, InstanceEntity* instance, uint64_t key,
                                  int32_t variant, const InstanceTiming& timing);
    // The reset request ends every instance of the context; any other key ends the instances
    // of that type key.
    static void PostRequest(PlayerContext* context, uint64_t key, const InstanceTiming& timing);
    static int32_t LiveInstances(const PlayerContext* context);
};

// What an owner's frame gives the engine, and the three answers it derives: whether the
// owner is active for an instance, the variant it wants, the instance key and a weight.
struct InstanceFrameData {
    Transform ownerTransform;
    bool animated;
    int32_t variant;
    uint64_t valueA;
    uint64_t valueB;
    EntityHandle owner;
};
struct InstanceFrameResult {
    bool active = false;
    int32_t wantedVariant = 255;
    uint64_t key = 0;
    float weight = 0.0f;
};
void DeriveInstanceFrame(const InstanceFrameData& data, InstanceFrameResult* out);

namespace Entity {
// The three transforms the entity keeps for the key (an instance type), or null.
const Transform* GetKeyedTransforms(const WorldEntity* entity, uint64_t key);
void SetKeyedTransforms(const WorldEntity* entity, uint64_t key, const Transform transforms[3]);
// Drops every keyed set the entity holds (its destructor calls it).
void ForgetKeyedTransforms(const WorldEntity* entity);
}  // namespace Entity

// The context of the local player of that index, or null beyond the last.
PlayerContext* GetPlayerContext(uint32_t player);
void ResetPlayerContexts();

namespace Clock {
// The clock follows the source entity's time from now on (a stopping instance hands its
// time back); an empty handle clears the binding.
void BindSource(EntityClock* clock, const EntityHandle& source);
EntityHandle GetBoundSource(const EntityClock* clock);
// The clock's value under the key, the default when none is set at or above the priority.
float GetNamedValue(const EntityClock* clock, uint64_t key, int32_t priority, float defaultValue);
void SetNamedValue(EntityClock* clock, uint64_t key, int32_t priority, float value);
void ResetForTests();
}  // namespace Clock
