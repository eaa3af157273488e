#pragma once

// The engine parts of an entity that only some classes have: its pose component (the skeleton
// and the pose bindings of its animation player), its model component (parts of flagged
// entries, the model's link state) and its property component (its own id, texts, link object
// and replication record). The engine keeps them beside the entity; a class that makes one
// hands it over with the setter and takes it back before the entity goes.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "engine/world/world.h"

struct Skeleton;
struct EngineObject;
struct ParameterSet;
class PropertyTree;

struct PoseComponent {
    Skeleton* skeleton = nullptr;
    uint64_t* bindingBlock = nullptr;  // six words, given by the class that binds a player
    int32_t bindingCount = 0;
    int32_t updateMode = 0;  // how the engine refreshes the pose; the owner's choice

    static void SetUpdateMode(PoseComponent* pose, int32_t mode) {
        if (pose != nullptr) pose->updateMode = mode;
    }
};

struct ModelEntry {
    uint8_t flagged = 0;
    float value = 0.0f;
    uint32_t valueSets = 0;

    static bool IsFlagged(const ModelEntry* entry) { return entry->flagged != 0; }
    static void SetValue(ModelEntry* entry, float value) {
        entry->value = value;
        ++entry->valueSets;
    }
};

struct ModelPart {
    int32_t entryCount = 0;
    ModelEntry* entries = nullptr;
    const char* name = nullptr;  // the part's name text; null for an unnamed part
};

// An entity's material set: which surface each of its surface ids shows, and the material
// overrides its events asked for.
struct MaterialSet {
    static constexpr int32_t kCapacity = 16;
    struct Entry {
        uint64_t surfaceId;
        int32_t surfaceIndex;
    };
    struct OverrideEntry {
        uint64_t from;
        uint64_t to;
    };
    Entry entries[kCapacity] = {};
    int32_t count = 0;
    OverrideEntry overrides[kCapacity] = {};
    int32_t overrideCount = 0;

    // The entry index of the surface id, or -1.
    static int32_t FindIndex(const MaterialSet* set, uint64_t surfaceId);
    static int32_t GetSurfaceIndex(const MaterialSet* set, int32_t index) {
        return set->entries[index].surfaceIndex;
    }
    // Shows material `to` where `from` was (a later override of `from` replaces it); false when full.
    static bool Override(MaterialSet* set, uint64_t from, uint64_t to);
};

// The surface id a surface key stands for.
namespace SurfaceKey {
inline uint64_t ToId(uint64_t key) {
    return key;
}
}  // namespace SurfaceKey

// What the engine tells an entity's listeners about a change of its model.
struct ModelChange {
    static constexpr int32_t kPartsChanged = 5;
    int32_t kind;
};

struct ModelComponent {
    int32_t partCount = 0;
    ModelPart* parts = nullptr;
    int32_t linkState = 0;
    uint32_t linkStateSets = 0;
    uint32_t refreshes = 0;
    uint32_t flaggedNotices = 0;    // Entity::OnModelPartFlagged calls
    uint8_t supportsPlacement = 0;  // the model may be placed by its entity's spawn

    static void Refresh(ModelComponent* model) { ++model->refreshes; }
    static void SetLinkState(ModelComponent* model, int32_t state) {
        model->linkState = state;
        ++model->linkStateSets;
    }
};

// The eight handles an entity keeps of those it serves (a guard post's guards); the live ones
// come first.
struct EntityHandleList {
    static constexpr int32_t kCapacity = 8;
    EntityHandle entries[kCapacity];

    // How many of the entries resolve.
    static int32_t LiveCount(const EntityHandleList* list);
};

// What an entity's spawn set-up names for pairs of keys: the entity types it spawns then.
struct SpawnQueryObject {
    static constexpr int32_t kCapacity = 4;
    struct Entry {
        uint64_t first;
        uint64_t second;
        uint64_t type;
    };
    Entry entries[kCapacity] = {};
    int32_t count = 0;

    // The type named for the pair, or 0.
    static uint64_t FindType(const SpawnQueryObject* query, uint64_t first, uint64_t second);
};

// An entity's property component. Its texts are keyed by 64-bit name; a record whose flags
// carry kNotReplicated is kept out of the replication service.
class PropertyComponent {
public:
    static constexpr uint32_t kNotReplicated = 0x10;
    static constexpr int32_t kTextCapacity = 8;
    static constexpr int32_t kTextLength = 64;

    virtual ~PropertyComponent() = default;
    // Takes the owner and the kind; the spawn parameters are the engine's to read.
    virtual void Initialise(const EntityHandle& owner, WorldEntity* entity, const SpawnParameterSet* params,
                            const uint64_t kind[3]);
    // Forgets what the owner's animation left behind.
    virtual void Reset(int32_t a, int32_t b);

    // The text under key, or null when the component has none.
    static const char* FindText(const PropertyComponent* component, uint64_t key);
    // False when the table is full; a text is cut to kTextLength - 1 characters.
    static bool SetText(PropertyComponent* component, uint64_t key, const char* text);
    static const Vec4* GetPosition(const PropertyComponent* component) { return &component->position; }

    EntityHandle owner;
    uint64_t kind = 0;
    uint64_t ownId = 0;
    EngineObject* linkObject = nullptr;
    uint32_t replicationId = 0;
    uint32_t recordFlags = 0;
    uint8_t ownerLocal = 1;
    int32_t linkState = 0;  // the link mode of the owner's model, followed by doors that ask
    Vec4 position;
    // The component's values: the spawn parameters it was initialised with.
    SpawnParameterSet values;
    // The entity's property tree, when its data gives one (not owned).
    const PropertyTree* tree = nullptr;
    uint32_t initialisations = 0;
    uint32_t resets = 0;
    struct Text {
        uint64_t key;
        char text[kTextLength];
    };
    Text texts[kTextCapacity] = {};
    int32_t textCount = 0;
};

// What the entity is linked to (an entity it carries or rides with) and whether the link is
// in force yet.
struct LinkComponent {
    EntityHandle entity;
    uint8_t active = 0;

    static bool IsActive(const LinkComponent* link) { return link->active != 0; }
    static WorldEntity* GetEntity(const LinkComponent* link) { return link->entity.Resolve(); }
};

// The door's property component: five references of its own beside the component's.
class DoorProperties : public PropertyComponent {
public:
    // Builds in the zero-filled block and returns it.
    static DoorProperties* Construct(void* block);

    void* references[5] = {};
};

// What a spawn asks of an entity's model: whether it may be placed, and how many parts its data
// gives (after the data is made ready, which our models always are).
namespace Model {
inline bool SupportsPlacement(const ModelComponent* model) {
    return model != nullptr && model->supportsPlacement != 0;
}
// A model with parts is an instance the engine can pose.
inline bool HasInstance(const ModelComponent* model) {
    return model != nullptr && model->partCount > 0;
}
}  // namespace Model
namespace ModelData {
inline void Prepare(const ModelComponent* /*model*/) {}
inline int32_t GetCount(const ModelComponent* model) {
    return model != nullptr ? model->partCount : 0;
}
}  // namespace ModelData

namespace Entity {

PoseComponent* GetPoseComponent(const WorldEntity* entity);
// The parameter set that holds the entity's named point vectors, or null.
ParameterSet* GetPointParameterSet(const WorldEntity* entity);
void SetPointParameterSet(const WorldEntity* entity, ParameterSet* set);
// The set whose entries an item's presets name: items sit at the entity's named points.
inline ParameterSet* GetPresetSet(const WorldEntity* entity) {
    return GetPointParameterSet(entity);
}
LinkComponent* GetLinkComponent(const WorldEntity* entity);
void SetLinkComponent(const WorldEntity* entity, LinkComponent* link);
void SetPoseComponent(const WorldEntity* entity, PoseComponent* component);
ModelComponent* GetModelComponent(const WorldEntity* entity);
void SetModelComponent(const WorldEntity* entity, ModelComponent* component);
MaterialSet* GetMaterialSet(const WorldEntity* entity);
void SetMaterialSet(const WorldEntity* entity, MaterialSet* set);
PropertyComponent* GetPropertyComponent(const WorldEntity* entity);
void SetPropertyComponent(const WorldEntity* entity, PropertyComponent* component);
SpawnQueryObject* GetSpawnQuery(const WorldEntity* entity);
void SetSpawnQuery(const WorldEntity* entity, SpawnQueryObject* query);
EntityHandleList* GetHandleList(const WorldEntity* entity);
void SetHandleList(const WorldEntity* entity, EntityHandleList* list);
// The engine's follow flag of the entity (whether its model follows another's link mode).
void SetFollowFlag(WorldEntity* entity, bool on);
bool GetFollowFlag(const WorldEntity* entity);
// Whether the entity blocks movers now (a closed door does).
void SetBlocking(WorldEntity* entity, bool blocking);
bool IsBlocking(const WorldEntity* entity);
// Wakes the entity for the engine's updates; how often it was woken.
void Wake(WorldEntity* entity);
uint32_t GetWakeCount(const WorldEntity* entity);
// Tells the engine the entity's state changed; how often it was told.
void NotifyChanged(WorldEntity* entity);
uint32_t GetChangeCount(const WorldEntity* entity);
// Tells the entity's model that one of its parts is flagged.
void OnModelPartFlagged(WorldEntity* entity);
// Forgets the three parts of the entity (the owners free them).
void ForgetParts(const WorldEntity* entity);

}  // namespace Entity
