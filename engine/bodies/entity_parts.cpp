/*
 * Maps an entity's address to one record of borrowed part pointers, flags and counters, and
 * implements the searches inside some of those parts. Getters go through ReadParts and leave the
 * table as it is; setters go through PartsFor, which creates the record on first use. One mutex
 * guards the records, but not the objects their pointers lead to. A part must therefore be cleared
 * or forgotten before it is freed, or a getter would return a dangling pointer.
 */
#include "engine/bodies/entity_parts.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// The defaults equal what the getters answer for an entity without a record, so a fresh record
// reads the same as none.
struct Parts {
    PoseComponent* pose = nullptr;
    ParameterSet* points = nullptr;
    LinkComponent* link = nullptr;
    ModelComponent* model = nullptr;
    MaterialSet* materials = nullptr;
    PropertyComponent* properties = nullptr;
    EntityHandleList* handles = nullptr;
    SpawnQueryObject* spawnQuery = nullptr;
    bool followFlag = false;
    bool blocking = false;
    uint32_t wakes = 0;
    uint32_t changes = 0;
};

// Never destroyed: an entity destroyed during the program's exit still forgets its parts.
struct PartsTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, Parts> parts;
};

PartsTable& Table() {
    static auto* table = new PartsTable;
    return *table;
}

// Runs read under the lock with the entity's record, or null when there is none. It uses find, not
// operator[], so asking about an unknown entity adds nothing. The mutex is not recursive: read
// must not call a function that locks the table.
template <typename Read>
auto ReadParts(const WorldEntity* entity, Read read) {
    PartsTable& table = Table();
    const std::lock_guard guard(table.mutex);
    const auto found = table.parts.find(entity);
    return read(found != table.parts.end() ? &found->second : nullptr);
}

// The caller must already hold the table's mutex. The reference stays valid while other records
// are added, until this one is erased.
Parts& PartsFor(const WorldEntity* entity) {
    return Table().parts[entity];
}

}  // namespace

void PropertyComponent::Initialise(const EntityHandle& handle, WorldEntity* /*entity*/,
                                   const SpawnParameterSet* params, const uint64_t componentKind[3]) {
    owner = handle;
    kind = componentKind[0];
    // A handle that does not resolve leaves the ids and the position as they were; owner and kind
    // are taken either way.
    if (const WorldEntity* owned = handle.Resolve()) {
        ownId = owned->scriptId;
        replicationId = static_cast<uint32_t>(owned->id);
        position = owned->transform.position;
    }
    if (params != nullptr) {
        values = *params;
        values.spawnTransform = nullptr;  // the request's, gone once the spawn is over
        values.ownerRecord = values.sourceRecord = nullptr;
        values.placement = nullptr;
    }
    ++initialisations;
}

void PropertyComponent::Reset(int32_t /*a*/, int32_t /*b*/) {
    ++resets;
}

const char* PropertyComponent::FindText(const PropertyComponent* component, uint64_t key) {
    for (int32_t i = 0; i < component->textCount; ++i)
        if (component->texts[i].key == key) return component->texts[i].text;
    return nullptr;
}

bool PropertyComponent::SetText(PropertyComponent* component, uint64_t key, const char* text) {
    // An existing key is looked for first, so its text can still be replaced when all eight slots
    // are taken; only a ninth distinct key is refused.
    Text* slot = nullptr;
    for (int32_t i = 0; i < component->textCount && slot == nullptr; ++i)
        if (component->texts[i].key == key) slot = &component->texts[i];
    if (slot == nullptr) {
        if (component->textCount >= kTextCapacity) return false;
        slot = &component->texts[component->textCount++];
    }
    slot->key = key;
    std::strncpy(slot->text, text, kTextLength - 1);
    // strncpy writes no terminator when the text fills the limit: of 70 characters the first 63
    // are kept and the zero goes to index 63.
    slot->text[kTextLength - 1] = '\0';
    return true;
}

uint64_t SpawnQueryObject::FindType(const SpawnQueryObject* query, uint64_t first, uint64_t second) {
    for (int32_t i = 0; i < query->count && i < kCapacity; ++i)
        if (query->entries[i].first == first && query->entries[i].second == second)
            return query->entries[i].type;
    return 0;
}

int32_t EntityHandleList::LiveCount(const EntityHandleList* list) {
    int32_t live = 0;
    // Looks at all eight entries instead of stopping at the first dead one, so live, dead, live
    // counts 2.
    for (const EntityHandle& entry : list->entries) live += entry.Resolve() != nullptr ? 1 : 0;
    return live;
}

// Placement new allocates nothing: the block must be large enough and aligned for DoorProperties.
DoorProperties* DoorProperties::Construct(void* block) {
    return new (block) DoorProperties;
}

namespace Entity {

PoseComponent* GetPoseComponent(const WorldEntity* entity) {
    return ReadParts(entity, [](Parts* p) { return p != nullptr ? p->pose : nullptr; });
}

ParameterSet* GetPointParameterSet(const WorldEntity* entity) {
    return ReadParts(entity, [](Parts* p) { return p != nullptr ? p->points : nullptr; });
}

// Like the other pointer setters, this overwrites the earlier pointer without freeing it. Null
// clears the field but keeps the record with its flags and counters.
void SetPointParameterSet(const WorldEntity* entity, ParameterSet* set) {
    const std::lock_guard guard(Table().mutex);
    PartsFor(entity).points = set;
}

LinkComponent* GetLinkComponent(const WorldEntity* entity) {
    return ReadParts(entity, [](Parts* p) { return p != nullptr ? p->link : nullptr; });
}

void SetLinkComponent(const WorldEntity* entity, LinkComponent* link) {
    const std::lock_guard guard(Table().mutex);
    PartsFor(entity).link = link;
}

void SetPoseComponent(const WorldEntity* entity, PoseComponent* component) {
    const std::lock_guard guard(Table().mutex);
    PartsFor(entity).pose = component;
}

ModelComponent* GetModelComponent(const WorldEntity* entity) {
    return ReadParts(entity, [](Parts* p) { return p != nullptr ? p->model : nullptr; });
}

void SetModelComponent(const WorldEntity* entity, ModelComponent* component) {
    const std::lock_guard guard(Table().mutex);
    PartsFor(entity).model = component;
}

MaterialSet* GetMaterialSet(const WorldEntity* entity) {
    return ReadParts(entity, [](Parts* p) { return p != nullptr ? p->materials : nullptr; });
}

void SetMaterialSet(const WorldEntity* entity, MaterialSet* set) {
    const std::lock_guard guard(Table().mutex);
    PartsFor(entity).materials = set;
}

PropertyComponent* GetPropertyComponent(const WorldEntity* entity) {
    return ReadParts(entity, [](Parts* p) { return p != nullptr ? p->properties : nullptr; });
}

void SetPropertyComponent(const WorldEntity* entity, PropertyComponent* component) {
    const std::lock_guard guard(Table().mutex);
    PartsFor(entity).properties = component;
}

SpawnQueryObject* GetSpawnQuery(const WorldEntity* entity) {
    return ReadParts(entity, [](Parts* p) { return p != nullptr ? p->spawnQuery : nullptr; });
}

void SetSpawnQuery(const WorldEntity* entity, SpawnQueryObject* query) {
    const std::lock_guard guard(Table().mutex);
    PartsFor(entity).spawnQuery = query;
}

EntityHandleList* GetHandleList(const WorldEntity* entity) {
    return ReadParts(entity, [](Parts* p) { return p != nullptr ? p->handles : nullptr; });
}

void SetHandleList(const WorldEntity* entity, EntityHandleList* list) {
    const std::lock_guard guard(Table().mutex);
    PartsFor(entity).handles = list;
}

void SetFollowFlag(WorldEntity* entity, bool on) {
    const std::lock_guard guard(Table().mutex);
    PartsFor(entity).followFlag = on;
}

bool GetFollowFlag(const WorldEntity* entity) {
    return ReadParts(entity, [](Parts* p) { return p != nullptr && p->followFlag; });
}

void SetBlocking(WorldEntity* entity, bool blocking) {
    const std::lock_guard guard(Table().mutex);
    PartsFor(entity).blocking = blocking;
}

bool IsBlocking(const WorldEntity* entity) {
    return ReadParts(entity, [](Parts* p) { return p != nullptr && p->blocking; });
}

void Wake(WorldEntity* entity) {
    const std::lock_guard guard(Table().mutex);
    ++PartsFor(entity).wakes;
}

uint32_t GetWakeCount(const WorldEntity* entity) {
    return ReadParts(entity, [](Parts* p) { return p != nullptr ? p->wakes : 0u; });
}

void NotifyChanged(WorldEntity* entity) {
    const std::lock_guard guard(Table().mutex);
    ++PartsFor(entity).changes;
}

uint32_t GetChangeCount(const WorldEntity* entity) {
    return ReadParts(entity, [](Parts* p) { return p != nullptr ? p->changes : 0u; });
}

void OnModelPartFlagged(WorldEntity* entity) {
    // GetModelComponent locks the table itself, so the mutex must not be held here. An entity
    // without a model is passed over.
    if (ModelComponent* model = GetModelComponent(entity)) ++model->flaggedNotices;
}

// Flags and counters go along with the pointers: after two Wake calls and this, GetWakeCount gives
// 0.
void ForgetParts(const WorldEntity* entity) {
    const std::lock_guard guard(Table().mutex);
    Table().parts.erase(entity);
}

}  // namespace Entity

// Callers must rule out -1 before passing the result to GetSurfaceIndex, which does no range
// check.
int32_t MaterialSet::FindIndex(const MaterialSet* set, uint64_t surfaceId) {
    for (int32_t i = 0; i < set->count && i < kCapacity; ++i)
        if (set->entries[i].surfaceId == surfaceId) return i;
    return -1;
}

bool MaterialSet::Override(MaterialSet* set, uint64_t from, uint64_t to) {
    // Replacing in place keeps one override per material: 5 to 9 followed by 5 to 12 leaves the
    // single entry 5 to 12. It also works when the table is full.
    for (int32_t i = 0; i < set->overrideCount; ++i) {
        if (set->overrides[i].from != from) continue;
        set->overrides[i].to = to;
        return true;
    }
    if (set->overrideCount >= kCapacity) return false;
    set->overrides[set->overrideCount++] = OverrideEntry{from, to};
    return true;
}
