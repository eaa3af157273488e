#pragma once

// The engine's effect system: visual effects started at a transform or attached to an entity's
// bone, each with a scale, named float and vector parameters, two option bits and a parameter
// list. Headless, every live effect and what was set on it stays readable until it is released.

#include <cstdint>
#include <mutex>
#include <source_location>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// {record pointer, id}: live while the record still carries the id.
struct EffectHandle {
    void* pointer = nullptr;
    int32_t id = 0;
    bool IsSet() const { return pointer != nullptr && id != 0; }
};
static_assert(sizeof(EffectHandle) == 16);

// What an effect is started with beside its transform: the entity it follows (its parent), then
// the engine's defaults.
struct EffectCreationParams {
    EntityHandle parent;
    uint64_t zeros[2] = {};
    int32_t ones[2] = {1, 1};
    int32_t minusOne = -1;
};

// The description of an effect attached to a bone of its owner.
struct AttachedEffectDesc {
    uint64_t type;
    uint64_t effectName;
    EntityHandle owner;
    EntityHandle source;
    uint64_t boneName;
    int32_t mode;
    int32_t extra;
    Vec4 offset;
    Quat rotation;
    float scale = 1.0f;
    uint32_t flagWord;
    EffectHandle firstAttachment;
    int32_t settings[3];  // the engine's fixed settings of the attachment
    uint8_t settingsFlag;

    static void Init(AttachedEffectDesc* desc, uint64_t type, uint64_t effectName, const WorldEntity* owner,
                     uint64_t boneName, int32_t mode, int32_t extra);
};

// A named parameter set on an effect, {kind 2, key, value} in the engine's parameter form.
struct EffectParameter {
    int32_t kind;
    uint64_t key;
    float value;
};

struct LiveEffect {
    static constexpr int32_t kFloatCapacity = 8;
    static constexpr int32_t kVectorCapacity = 4;

    int32_t id;  // 0 while the record is free
    uint64_t name;
    Transform transform;
    EntityHandle owner;
    EntityHandle parent;
    uint64_t boneName;  // attached effects: the bone they sit on
    uint32_t attachmentKind;
    // What an attached effect's description carried beside its place.
    uint32_t flagWord;
    int32_t settings[3];
    uint8_t settingsFlag;
    Vec4 scale;
    EffectParameter floats[kFloatCapacity];
    int32_t floatCount;
    struct VectorParameter {
        uint64_t key;
        Vec4 value;
    } vectors[kVectorCapacity];
    int32_t vectorCount;
    uint8_t options[2];
    const void* params;   // the parameter list handed with SetParams (not owned)
    const void* tracked;  // the entry the effect was tracked with
    void* ownedRecord;    // a block the effect owns, freed with it
    void (*freeOwned)(void* block);
    std::source_location createdAt;
};

// A request to the effect system beside its effects (the wound requests of a hit): the kind,
// two points, the keys and values it carries and the owner; `link` names an earlier request.
struct EffectRequest {
    uint32_t kind;
    Vec4 points[2];
    uint64_t sourceKey;
    uint64_t partName;
    float value;
    float amount;
    int32_t pointCount;
    EntityHandle owner;
    EffectHandle link;
    uint32_t flags;
    uint32_t recordFlags;  // flags of the record the request created
    int32_t id;
};

struct EffectSystem {
    static constexpr int32_t kCapacity = 256;
    static constexpr int32_t kDefinitionCapacity = 32;

    std::mutex lock;
    LiveEffect effects[kCapacity];
    int32_t nextId = 1;
    int64_t created = 0;
    int64_t released = 0;
    struct Definition {
        uint64_t name;
        uint32_t flags;
    } definitions[kDefinitionCapacity];
    int32_t definitionCount = 0;
    static constexpr int32_t kRequestLogCapacity = 64;
    EffectRequest requests[kRequestLogCapacity];
    int64_t requestCount = 0;

    // The program's effect system.
    static EffectSystem* Get();

    // Starts an effect; out is the empty handle when every record is taken.
    static EffectHandle* Create(EffectSystem* system, EffectHandle* out, const Transform& transform,
                                uint64_t name, const EntityHandle& owner, const EffectCreationParams& params,
                                std::source_location loc = std::source_location::current());
    static EffectHandle* CreateAttached(EffectSystem* system, EffectHandle* out, uint32_t kind,
                                        const AttachedEffectDesc& desc,
                                        std::source_location loc = std::source_location::current());
    // The live record of the handle, or null once it is released.
    static LiveEffect* GetRecord(EffectSystem* system, const EffectHandle& handle);
    // Each setter does nothing for a stale handle; a full parameter table keeps what it has.
    static void SetScale(EffectSystem* system, const EffectHandle& handle, const Vec4& scale);
    static void SetFloat(EffectSystem* system, const EffectHandle& handle, uint64_t key, float value);
    static void SetVector(EffectSystem* system, const EffectHandle& handle, uint64_t key, const Vec4& value);
    static void SetParameter(EffectSystem* system, const EffectHandle& handle,
                             const EffectParameter& parameter, int32_t one);
    static void SetOptions(EffectSystem* system, const EffectHandle& handle, bool first, bool second);
    static void SetParams(EffectSystem* system, const EffectHandle& handle, const void* params);
    // The effect takes `block` as its own: free(block) runs when the effect is released.
    static void Own(EffectSystem* system, const EffectHandle& handle, void* block, void (*free)(void*));
    static void Track(EffectSystem* system, const EffectHandle& handle, const void* entry);
    // Ends the effect and frees what it owns; nothing for a stale handle.
    static void Release(EffectSystem* system, const EffectHandle& handle, int32_t one);
    // The definition flags filed for an effect name (0 for a name never filed).
    static uint32_t GetDefinitionFlags(EffectSystem* system, uint64_t name);
    static void RegisterDefinition(EffectSystem* system, uint64_t name, uint32_t flags);
    // Whether a definition of that name is registered.
    static bool HasDefinition(EffectSystem* system, uint64_t name);

    // Submits a request: out names it while it is among the newest kRequestLogCapacity.
    static EffectHandle* SubmitRequest(EffectSystem* system, EffectHandle* out, const EffectRequest& request);
    // The record a request created, or null once it has left the log.
    static EffectRequest* GetRequest(EffectSystem* system, const EffectHandle& handle);
    // The i-th newest request (0 is the newest), or null.
    static const EffectRequest* RecentRequest(EffectSystem* system, int32_t i);

    static int32_t LiveCount(EffectSystem* system);
    // The live effects in record order: visit returns false to stop.
    static void ForEach(EffectSystem* system, bool (*visit)(const LiveEffect& effect, void* context),
                        void* context);
    // The float parameter of a live record, or `fallback`.
    static float FloatOf(const LiveEffect& effect, uint64_t key, float fallback);
    static const Vec4* VectorOf(const LiveEffect& effect, uint64_t key);
    // Releases every live effect and forgets the definitions.
    static void Reset(EffectSystem* system);
};
