#include "entities/entity_type_tables.h"

#include <cstring>

#include "engine/world/world.h"

namespace {
const ComponentClassRecord* g_componentClasses = nullptr;
void* g_worldEntityClasses[4] = {};

// The two wildcard type keys, and the two groups whose members match across the groups.
constexpr uint64_t kWildcardA = 0xaf079722f9bf9572;
constexpr uint64_t kWildcardB = 0xbda419d50fe61598;
constexpr uint64_t kGroupP[] = {0xa2bc9d349eb83bd2, 0x593e64ec019716ad};
constexpr uint64_t kGroupQ[] = {0xed6c83ee404a17d9, 0xed6c80ee404a12c0, 0xed6c81ee404a1473,
                                0xed6c86ee404a1cf2, 0x8a14ea72d2353fc2, 0x8a14e972d2353e0f,
                                0x8a14e872d2353c5c, 0x8a14e772d2353aa9};

template <size_t N>
bool InGroup(const uint64_t (&group)[N], uint64_t key) {
    for (uint64_t member : group)
        if (member == key) return true;
    return false;
}

NamedEntityRegistry g_namedEntities{};
}  // namespace

void EntityTypeTables::Init(EntityTypeTables* tables) {
    tables->entryBytes = kEntryBytes;
    tables->growBy = kGrowBy;
    tables->registeredWithScheduler = true;
}

void SmallClassRegistry::Build(std::vector<uint64_t>* classes) {
    classes->clear();
    classes->reserve(kReserved);
}

namespace ComponentClasses {
void SetUp(ComponentClassRecord* records) {
    g_componentClasses = records;
}
const ComponentClassRecord* Records() {
    return g_componentClasses;
}
}  // namespace ComponentClasses

namespace WorldEntityClasses {
void ResolveTypes() {
    for (int32_t i = 0; i < 4; ++i) g_worldEntityClasses[i] = NameRegistry::Get(kClassKeys[i]);
}
void* Resolved(int32_t index) {
    return g_worldEntityClasses[index];
}
}  // namespace WorldEntityClasses

NamedEntityRegistry* GetNamedEntityRegistry() {
    return &g_namedEntities;
}

bool NamedEntityRegistry::Register(NamedEntityRegistry* registry, uint64_t nameKey, const WorldEntity* entity,
                                   const NamedEntityPosition& position) {
    if (nameKey == 0) return false;
    Slot* free = nullptr;
    for (Slot& slot : registry->slots) {
        if (slot.nameKey == nameKey) {
            free = &slot;
            break;
        }
        if (slot.nameKey == 0 && free == nullptr) free = &slot;
    }
    if (free == nullptr) return false;
    free->nameKey = nameKey;
    EntityHandle::FromEntity(&free->handle, entity);
    free->position = position;
    return true;
}

void NamedEntityRegistry::Unregister(NamedEntityRegistry* registry, uint64_t nameKey) {
    for (Slot& slot : registry->slots)
        if (nameKey != 0 && slot.nameKey == nameKey) slot = Slot{};
}

const NamedEntityRegistry::Slot* NamedEntityRegistry::Find(const NamedEntityRegistry* registry,
                                                           uint64_t nameKey) {
    if (!registry->active || nameKey == 0) return nullptr;
    for (const Slot& slot : registry->slots)
        if (slot.nameKey == nameKey) return &slot;
    return nullptr;
}

void NamedEntityRegistry::Reset(NamedEntityRegistry* registry) {
    *registry = NamedEntityRegistry{};
}

void* ResolveNamedEntity(uint64_t nameKey) {
    const NamedEntityRegistry::Slot* slot = NamedEntityRegistry::Find(&g_namedEntities, nameKey);
    return slot != nullptr ? slot->handle.Resolve() : nullptr;
}

void* FindNamedEntityRecord(void* out, uint64_t nameKey) {
    std::memset(out, 0, sizeof(NamedEntityPosition));
    if (const NamedEntityRegistry::Slot* slot = NamedEntityRegistry::Find(&g_namedEntities, nameKey))
        std::memcpy(out, &slot->position, sizeof(NamedEntityPosition));
    return out;
}

bool TypeHashesMatch(uint64_t a, uint64_t b) {
    if (a == b || a == kWildcardA || b == kWildcardA || a == kWildcardB || b == kWildcardB) return true;
    return (InGroup(kGroupP, a) && InGroup(kGroupQ, b)) || (InGroup(kGroupQ, a) && InGroup(kGroupP, b));
}

namespace SpawnTypeTables {
namespace {
bool g_built = false;
}  // namespace
void Build() {
    g_built = true;
}
bool IsBuilt() {
    return g_built;
}
void Reset() {
    g_built = false;
}
}  // namespace SpawnTypeTables
