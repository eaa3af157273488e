/*
 * Holds the outcome of entity-type set-up in file-level globals. The getters give null or false
 * until the matching set-up call has run.
 */
#include "entities/entity_type_tables.h"

#include "engine/world/world.h"

namespace {
const ComponentClassRecord* g_componentClasses = nullptr;
void* g_worldEntityClasses[4] = {};
}  // namespace

void EntityTypeTables::Init(EntityTypeTables* tables) {
    tables->entryBytes = kEntryBytes;
    tables->growBy = kGrowBy;
    tables->registeredWithScheduler = true;
}

void SmallClassRegistry::Build(std::vector<uint64_t>* classes) {
    // Empties the list so that a rebuild starts afresh; clear keeps the capacity it already has.
    classes->clear();
    classes->reserve(kReserved);
}

namespace ComponentClasses {
void SetUp(ComponentClassRecord* records) {
    // Keeps the pointer, not a copy, so the array must outlive its readers.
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
    // The index runs from 0 to 3, in the order of kClassKeys.
    return g_worldEntityClasses[index];
}
}  // namespace WorldEntityClasses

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
