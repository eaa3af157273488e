#include "entities/entity_type_tables.h"

#include <cstring>

#include "engine/world.h"

namespace {
const ComponentClassRecord* g_componentClasses = nullptr;
void* g_worldEntityClasses[4] = {};

// The two wildcard type keys.
constexpr uint64_t kWildcardA = 0;
constexpr uint64_t kWildcardB = ~uint64_t{0};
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
void SetUp(ComponentClassRecord* records) { g_componentClasses = records; }
const ComponentClassRecord* Records() { return g_componentClasses; }
}  // namespace ComponentClasses

namespace WorldEntityClasses {
void ResolveTypes() {
    for (int32_t i = 0; i < 4; ++i) g_worldEntityClasses[i] = NameRegistry::Get(kClassKeys[i]);
}
void* Resolved(int32_t index) { return g_worldEntityClasses[index]; }
}  // namespace WorldEntityClasses

void* ResolveNamedEntity(uint64_t nameKey) { return World::FindEntityByName(nameKey); }

void* FindNamedEntityRecord(void* out, uint64_t) {
    std::memset(out, 0, 32);
    return out;
}

bool TypeHashesMatch(uint64_t a, uint64_t b) {
    return a == b || a == kWildcardA || b == kWildcardA || a == kWildcardB || b == kWildcardB;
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
