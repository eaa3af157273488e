#include "engine/world/world.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/actors/attachment_list.h"
#include "engine/actors/carried_objects.h"
#include "engine/animation/character_pose.h"
#include "engine/animation/entity_layout.h"
#include "engine/animation/stance_profiles.h"
#include "engine/core/assert.h"
#include "engine/data/name_registry_generation.h"
#include "engine/players/player_state.h"
#include "engine/render/scene_node.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_channels.h"
#include "engine/world/entity_component.h"
#include "engine/world/entity_lifetime.h"
#include "engine/world/entity_state.h"
#include "engine/world/owner_registry.h"
#include "engine/world/removal_state.h"
#include "engine/world/spawn_attachments.h"

// ---- spawn parameter sets ----

const TypedValue* SpawnParameterSet::Find(const SpawnParameterSet* set, uint64_t key) {
    if (set == nullptr) return nullptr;
    for (int32_t i = 0; i < set->count; ++i) {
        if (set->entries[i].key == key) return &set->entries[i].value;
    }
    return nullptr;
}

bool SpawnParameterSet::Set(SpawnParameterSet* set, uint64_t key, const TypedValue& value) {
    for (int32_t i = 0; i < set->count; ++i) {
        if (set->entries[i].key != key) continue;
        set->entries[i].value = value;
        return true;
    }
    if (set->count >= kCapacity) return false;
    set->entries[set->count].key = key;
    set->entries[set->count].value = value;
    ++set->count;
    return true;
}

uint64_t SpawnParameterSet::GetU64(const SpawnParameterSet* set, uint64_t key, uint64_t fallback) {
    const TypedValue* value = Find(set, key);
    uint64_t out = fallback;
    if (value != nullptr) EventArg::GetInt(*value, &out, fallback);
    return out;
}

float SpawnParameterSet::GetFloat(const SpawnParameterSet* set, uint64_t key, float fallback) {
    const TypedValue* value = Find(set, key);
    return value != nullptr ? EventArg::GetFloat(*value, fallback) : fallback;
}

int32_t SpawnParameterSet::GetInt(const SpawnParameterSet* set, uint64_t key, int32_t fallback) {
    const TypedValue* value = Find(set, key);
    return value != nullptr ? EventArg::GetInt32(*value, fallback) : fallback;
}

bool SpawnParameterSet::GetBool(const SpawnParameterSet* set, uint64_t key, bool fallback) {
    const TypedValue* value = Find(set, key);
    return value != nullptr ? EventArg::GetBool(*value, fallback) : fallback;
}

// ---- spawn requests ----

void SpawnParams::ConstructAt(SpawnParams* params, uint64_t typeHash, void* world,
                              const Transform& transform) {
    params->typeHash = typeHash;
    params->world = world;
    params->transform = transform;
}

void SpawnParams::Construct(SpawnParams* params, uint64_t typeHash, uint32_t spawnGroup,
                            const Transform* transform, const void* creationRecord) {
    params->typeHash = typeHash;
    params->spawnGroup = spawnGroup;
    if (transform != nullptr) {
        params->transform = *transform;
    } else {
        Transform::InitIdentity(&params->transform);
    }
    params->creationRecord = creationRecord;
}

void SpawnParams::InitForType(SpawnParams* params, uint64_t typeHash, const void* ownerData,
                              uint32_t spawnValue) {
    Construct(params, typeHash, 0, nullptr, ownerData);
    params->spawnVariant = spawnValue;
    Init(params);
}

void SpawnParams::ConstructWithOwner(SpawnParams* params, uint64_t typeHash, WorldGroup owner) {
    params->typeHash = typeHash;
    Transform::InitIdentity(&params->transform);
    params->ownerGroup = static_cast<int32_t>(owner);
}

void SpawnParams::Init(SpawnParams* params, int32_t /*zero*/) {
    params->initialised = 1;
}

namespace {

struct WorldState {
    std::mutex mutex;
    EntityHook spawnHook = nullptr;
    void* spawnContext = nullptr;
    EntityHook removalHook = nullptr;
    void* removalContext = nullptr;
    std::vector<EntityHandle> removals;
    bool holdingDeletions = false;
    std::vector<WorldEntity*> heldDeletions;
    EntityHandle player;
    EntityHandle system;
    std::unordered_map<uint64_t, void*> names;
    std::map<std::pair<uint64_t, uint64_t>, void*> grouped;
    int32_t lastSpawnCode = 0;
    const WorldEntity* spawning = nullptr;  // the entity whose spawn-time initialise runs
    char spawnError[256] = {};
};

WorldState& State() {
    static WorldState* state = new WorldState;
    return *state;
}

// The engine ticks a spawned entity through the component its class creates.
void AttachLogicComponent(WorldEntity* entity) {
    if (LogicComponent* second = entity->CreateSecondLogicComponent(nullptr)) {
        second->entity = entity;
        entity->secondLogicComponent = second;
    }
    LogicComponent* component = entity->CreateLogicComponent(nullptr);
    if (component == nullptr) return;
    component->entity = entity;
    entity->logicComponent = component;
}

bool IsWorldEntityType(ClassDescriptor* descriptor) {
    return IsOfClass(TypeRegistry::RecordOf(descriptor), WorldEntity::Descriptor());
}

// The rest of a destroy, once the entity is out of every handle.
void DeleteEntity(WorldEntity* entity) {
    entity->Remove();
    WorldState& state = State();
    if (state.removalHook != nullptr) state.removalHook(state.removalContext, entity);
    SpawnAttachments::Release(entity);
    AttachmentList::Release(entity);
    CarriedObjects::Release(entity);
    Entity::ReleaseLifetime(entity);
    Entity::ReleaseChannels(entity);
    SpawnPoses::Release(entity);
    FlagSet::Release(entity);
    delete entity->logicComponent;
    entity->logicComponent = nullptr;
    delete entity->secondLogicComponent;
    entity->secondLogicComponent = nullptr;
    if (entity->engineOwned != 0) {
        delete entity;
    } else {
        entity->~WorldEntity();
    }
}

}  // namespace

WorldEntity* SpawnEntity(SpawnParams* params, void* /*unused*/) {
    WorldState& state = State();
    state.lastSpawnCode = 0;
    state.spawnError[0] = '\0';
    if (params == nullptr || params->initialised == 0) return nullptr;
    ClassDescriptor* descriptor = TypeRegistry::Find(params->typeHash);
    if (descriptor == nullptr || descriptor->factory == nullptr || !IsWorldEntityType(descriptor))
        return nullptr;
    auto* entity = static_cast<WorldEntity*>(descriptor->factory(nullptr, nullptr));
    if (entity == nullptr) return nullptr;
    entity->engineOwned = 1;
    if (entity->typeRecord == nullptr) entity->typeRecord = TypeRegistry::RecordOf(descriptor);
    entity->transform = params->transform;
    entity->definitionName = params->definitionId;
    entity->definition = static_cast<const EntityDefinition*>(NameRegistry::Get(params->definitionId));
    if (params->parameters.animationComponent != 0) {
        Entity::CreateAnimationComponent(entity);
        Entity::CreateMainComponent(entity);
        Entity::CreateProfileSource(entity);
    }
    Entity::CreateEngineStateRecord(entity);
    SpawnPoses::CreateFor(entity, &params->parameters);
    SceneNode::Create(entity);
    SpawnResult result;
    params->parameters.creationRecord = params->creationRecord;
    params->parameters.duration = params->duration;
    entity->SpawnInit(&result, &params->parameters);
    if (result.code < 1) entity->Activate(&result, &params->parameters);
    if (result.code >= 1) {
        state.lastSpawnCode = result.code;
        // Nothing half-made stays behind: the entity never entered the world.
        entity->Remove();
        AttachmentList::Release(entity);
        Entity::ReleaseChannels(entity);
        SpawnPoses::Release(entity);
        delete entity;
        return nullptr;
    }
    AttachLogicComponent(entity);
    EntityLayout::BuildFor(entity);
    SpawnAttachments::Attach(entity, &params->parameters);
    if (params->ownerGroup >= 0) WorldGroups::Join(static_cast<WorldGroup>(params->ownerGroup), entity);
    if (state.spawnHook != nullptr) state.spawnHook(state.spawnContext, entity);
    return entity;
}

int32_t GetLastSpawnCode() {
    return State().lastSpawnCode;
}

const char* GetLastSpawnErrorText() {
    return State().spawnError;
}

uint64_t SpawnParameterSet::QueryName(const SpawnParameterSet* /*set*/, uint64_t current) {
    return current;
}

uint64_t SpawnParameterSet::QuerySecondName(const SpawnParameterSet* /*set*/, uint64_t current) {
    return current;
}

uint64_t SpawnParameterSet::QueryScriptId(const SpawnParameterSet* /*set*/, uint64_t current) {
    return current;
}

void SetSpawnHook(EntityHook hook, void* context) {
    State().spawnHook = hook;
    State().spawnContext = context;
}

void SetRemovalHook(EntityHook hook, void* context) {
    State().removalHook = hook;
    State().removalContext = context;
}

namespace Entity {

void SetSpawnError(WorldEntity* /*entity*/, const char* text) {
    char* out = State().spawnError;
    std::snprintf(out, sizeof(State().spawnError), "%s", text != nullptr ? text : "");
}

void Destroy(WorldEntity* entity) {
    if (entity == nullptr) return;
    // Two jobs may both have resolved the entity and both destroy it: the first one claims it.
    if (!HandleSlot::ReleaseFrom(entity->handleSlot, entity)) return;
    WorldState& state = State();
    {
        std::lock_guard<std::mutex> hold(state.mutex);
        if (state.holdingDeletions) {
            state.heldDeletions.push_back(entity);
            return;
        }
    }
    DeleteEntity(entity);
}

int32_t DestroyRemaining() {
    std::vector<EntityHandle> remaining;
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            static_cast<std::vector<EntityHandle>*>(context)->push_back(EntityHandle::FromEntity(entity));
            return true;
        },
        &remaining);
    // By handle: a destructor may take another of them with it, whose handle then goes stale.
    int32_t destroyed = 0;
    for (const EntityHandle& handle : remaining) {
        WorldEntity* entity = handle.Resolve();
        if (entity == nullptr) continue;
        Destroy(entity);
        ++destroyed;
    }
    return destroyed;
}

void HoldDeletions() {
    WorldState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.holdingDeletions = true;
}

int32_t DeleteHeld() {
    WorldState& state = State();
    std::vector<WorldEntity*> held;
    {
        std::lock_guard<std::mutex> hold(state.mutex);
        state.holdingDeletions = false;
        held.swap(state.heldDeletions);
    }
    // Outside the lock: a destructor may destroy further entities, which now goes at once.
    for (WorldEntity* entity : held) DeleteEntity(entity);
    return static_cast<int32_t>(held.size());
}

void RequestRemoval(WorldEntity* entity) {
    if (entity == nullptr) return;
    WorldState& state = State();
    const EntityHandle handle = EntityHandle::FromEntity(entity);
    std::lock_guard<std::mutex> hold(state.mutex);
    for (const EntityHandle& queued : state.removals) {
        if (queued == handle) return;
    }
    state.removals.push_back(handle);
}

int32_t FlushRemovalRequests() {
    WorldState& state = State();
    std::vector<EntityHandle> removals;
    {
        std::lock_guard<std::mutex> hold(state.mutex);
        removals.swap(state.removals);
    }
    int32_t destroyed = 0;
    for (const EntityHandle& handle : removals) {
        // An entity destroyed some other way since the request is skipped.
        WorldEntity* entity = handle.Resolve();
        if (entity == nullptr) continue;
        Destroy(entity);
        ++destroyed;
    }
    return destroyed;
}

bool IsRemovalPending(const WorldEntity* entity) {
    if (entity == nullptr) return false;
    WorldState& state = State();
    const EntityHandle handle = EntityHandle::FromEntity(entity);
    std::lock_guard<std::mutex> hold(state.mutex);
    for (const EntityHandle& queued : state.removals)
        if (queued == handle) return true;
    return false;
}

size_t PendingRemovalCount() {
    WorldState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    return state.removals.size();
}

}  // namespace Entity

// ---- distinguished entities and lookups ----

WorldEntity* GetPlayerCharacter() {
    return State().player.Resolve();
}
EntityHandle GetPlayerCharacterHandle() {
    return EntityHandle::FromEntity(GetPlayerCharacter());
}
void SetPlayerCharacter(WorldEntity* entity) {
    State().player = EntityHandle::FromEntity(entity);
}
WorldEntity* GetSystemEntity() {
    return State().system.Resolve();
}
void SetSystemEntity(WorldEntity* entity) {
    State().system = EntityHandle::FromEntity(entity);
}

WorldEntity* GetDefaultSenderEntity() {
    return GetSystemEntity();
}

namespace {

enum class SearchField { Name, ScriptId, EngineKey };

struct Search {
    uint64_t key;
    SearchField field;
    WorldEntity* found;
};

uint64_t FieldOf(const WorldEntity* entity, SearchField field) {
    switch (field) {
        case SearchField::Name:
            return entity->nameHash;
        case SearchField::ScriptId:
            return entity->scriptId;
        case SearchField::EngineKey:
            return entity->engineKey;
    }
    return 0;
}

bool Match(WorldEntity* entity, void* context) {
    auto* search = static_cast<Search*>(context);
    const uint64_t key = FieldOf(entity, search->field);
    if (key != search->key) return true;
    search->found = entity;
    return false;
}

WorldEntity* FindEntity(uint64_t key, SearchField field) {
    // 0 is "no name" / "no id": it must not find the first unnamed entity.
    if (key == 0) return nullptr;
    Search search{key, field, nullptr};
    ForEachEntity(Match, &search);
    return search.found;
}

}  // namespace

namespace World {

WorldEntity* FindEntityByName(uint64_t nameHash) {
    return FindEntity(nameHash, SearchField::Name);
}
WorldEntity* FindEntityById(uint64_t scriptId) {
    return FindEntity(scriptId, SearchField::ScriptId);
}
WorldEntity* FindEntityByKey(uint64_t key) {
    return FindEntity(key, SearchField::EngineKey);
}

}  // namespace World

namespace NameRegistry {

namespace {
std::atomic<uint64_t> g_generation{1};
void Changed() {
    g_generation.fetch_add(1, std::memory_order_release);
}
}  // namespace

uint64_t Generation() {
    return g_generation.load(std::memory_order_acquire);
}

void* Get(uint64_t key) {
    WorldState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    const auto it = state.names.find(key);
    return it != state.names.end() ? it->second : nullptr;
}

void Register(uint64_t key, void* record) {
    WorldState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.names[key] = record;
    Changed();
}

void Unregister(uint64_t key) {
    WorldState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.names.erase(key);
    Changed();
}

void RegisterInGroup(uint64_t group, uint64_t key, void* record) {
    WorldState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    if (record == nullptr) {
        state.grouped.erase({group, key});
        Changed();
        return;
    }
    state.grouped[{group, key}] = record;
    Changed();
}

void* GetGroup(uint64_t group, uint64_t key, int32_t /*zero*/) {
    WorldState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    const auto it = state.grouped.find({group, key});
    return it != state.grouped.end() ? it->second : nullptr;
}

const NameKeyList* FindKeyList(uint64_t key, uint64_t group) {
    return static_cast<const NameKeyList*>(GetGroup(group, key, 0));
}

void Reset() {
    WorldState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.names.clear();
    state.grouped.clear();
    Changed();
}

namespace {

// Constant-initialised, so a static initialiser of any translation unit may add to it.
NameRegistryNode* g_chainFirst = nullptr;
size_t g_chainCount = 0;
std::atomic<bool> g_chainSealed{false};

struct ChainEntry {
    uint64_t hash;
    const void* record;
};

std::vector<ChainEntry> BuildChainIndex() {
    g_chainSealed.store(true, std::memory_order_release);
    std::vector<ChainEntry> entries;
    entries.reserve(g_chainCount);
    for (const NameRegistryNode* node = g_chainFirst; node != nullptr; node = node->next)
        entries.push_back({node->hash, node->record});
    // The chain holds the newest node first; in add order the first registration wins.
    std::reverse(entries.begin(), entries.end());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ChainEntry& a, const ChainEntry& b) { return a.hash < b.hash; });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const ChainEntry& a, const ChainEntry& b) { return a.hash == b.hash; }),
                  entries.end());
    return entries;
}

// Built once by the first lookup; from then on the chain no longer changes, so lookups read
// the index without a lock.
const std::vector<ChainEntry>& ChainIndex() {
    static const std::vector<ChainEntry> index = BuildChainIndex();
    return index;
}

}  // namespace

void Add(NameRegistryNode* node, const void* record, uint64_t hash) {
    if (!Check(node != nullptr, "node != nullptr", "name registry node missing")) return;
    if (!Check(!g_chainSealed.load(std::memory_order_acquire), "!sealed",
               "a record was added after the first lookup"))
        return;
    node->hash = hash;
    node->record = record;
    node->next = g_chainFirst;
    g_chainFirst = node;
    ++g_chainCount;
}

const void* FindAdded(uint64_t hash) {
    const std::vector<ChainEntry>& index = ChainIndex();
    const auto it = std::lower_bound(index.begin(), index.end(), hash,
                                     [](const ChainEntry& entry, uint64_t key) { return entry.hash < key; });
    return it != index.end() && it->hash == hash ? it->record : nullptr;
}

const NameRegistryNode* First() {
    return g_chainFirst;
}

size_t NodeCount() {
    return g_chainCount;
}

int32_t ReportDuplicateHashes(const NameRegistryNode* first) {
    std::vector<uint64_t> hashes;
    for (const NameRegistryNode* node = first; node != nullptr; node = node->next)
        hashes.push_back(node->hash);
    std::sort(hashes.begin(), hashes.end());
    int32_t extra = 0;
    for (size_t i = 1; i < hashes.size(); ++i) {
        if (hashes[i] != hashes[i - 1]) continue;
        ++extra;
        char message[64];
        std::snprintf(message, sizeof(message), "name hash 0x%016llx registered twice",
                      static_cast<unsigned long long>(hashes[i]));
        AssertReport("unique name hash", message);
    }
    return extra;
}

}  // namespace NameRegistry

// ---- team relations ----

namespace TeamRelations {

namespace {

bool Bit(const uint64_t (&row)[256][4], uint8_t a, uint8_t b) {
    return (row[a][b / 64] >> (b % 64) & 1u) != 0;
}

void SetBit(uint64_t (&row)[256][4], uint8_t a, uint8_t b, bool on) {
    const uint64_t mask = uint64_t{1} << (b % 64);
    row[a][b / 64] = on ? (row[a][b / 64] | mask) : (row[a][b / 64] & ~mask);
}

}  // namespace

TeamRelationTable* GetTable() {
    static TeamRelationTable table{};
    return &table;
}

bool Test(const TeamRelationTable* table, uint8_t a, uint8_t b) {
    return Bit(table->hostile, a, b);
}
bool Test(uint8_t a, uint8_t b) {
    return Test(GetTable(), a, b);
}
bool AreAllied(const TeamRelationTable* table, uint8_t a, uint8_t b) {
    return Bit(table->allied, a, b);
}
bool AreAllied(uint8_t a, uint8_t b) {
    return AreAllied(GetTable(), a, b);
}

void SetHostile(TeamRelationTable* table, uint8_t a, uint8_t b, bool hostile) {
    SetBit(table->hostile, a, b, hostile);
}

void SetAllied(TeamRelationTable* table, uint8_t a, uint8_t b, bool allied) {
    SetBit(table->allied, a, b, allied);
    SetBit(table->allied, b, a, allied);
}

void Reset(TeamRelationTable* table) {
    *table = TeamRelationTable{};
}

}  // namespace TeamRelations

// ---- body parts and skeletons ----

int32_t BodyPartList::FindByName(const BodyPartList* list, uint64_t name, int32_t /*zero*/) {
    if (list == nullptr) return -1;
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->parts[i].name == name) return i;
    }
    return -1;
}

int32_t Skeleton::FindBone(const Skeleton* skeleton, uint64_t name) {
    if (skeleton == nullptr) return -1;
    for (int32_t i = 0; i < skeleton->boneCount; ++i) {
        if (skeleton->boneNames[i] == name) return i;
    }
    return -1;
}

bool Skeleton::GetBoneTransform(const Skeleton* skeleton, int32_t bone, Transform* out) {
    if (skeleton == nullptr || skeleton->boneTransforms == nullptr || bone < 0 || bone >= skeleton->boneCount)
        return false;
    *out = skeleton->boneTransforms[bone];
    return true;
}

// ---- relocation ----

WorldEntity* RelocateEntity(WorldEntity* entity, size_t size, void* destination) {
    auto* oldBegin = reinterpret_cast<uint8_t*>(entity);
    std::memcpy(destination, static_cast<void*>(oldBegin), size);
    auto* moved = reinterpret_cast<WorldEntity*>(destination);
    const ptrdiff_t delta = static_cast<uint8_t*>(destination) - oldBegin;
    moved->Relocate(delta, oldBegin, oldBegin + size);
    return moved;
}

void ResetWorldState() {
    WorldState& state = State();
    {
        std::lock_guard<std::mutex> hold(state.mutex);
        state.spawnHook = nullptr;
        state.spawnContext = nullptr;
        state.removalHook = nullptr;
        state.removalContext = nullptr;
        state.removals.clear();
        state.holdingDeletions = false;
        state.heldDeletions.clear();
        state.player.Clear();
        state.system.Clear();
        state.names.clear();
        state.lastSpawnCode = 0;
    }
    TeamRelations::Reset(TeamRelations::GetTable());
    WorldGroups::ResetForTests();
    OwnerRegistry::Reset();
    AttachmentList::Reset();
    Entity::ResetChannels();
}
