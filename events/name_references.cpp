/*
 * Counts references to resource names and turns them into requests and releases, with resource
 * keys hashed from a variant prefix and the name. A node in the shared table holds both
 * content-set keys, the count and the mode, so a content-set switch can move the counted names
 * without their strings. Extra variants are not counted; a file-wide flag gates them, and changing
 * it walks the keyed slots instead. Suppression lists are stored per team as references and
 * resolved to key lists at each query.
 */
#include "events/name_references.h"

#include <cstring>

#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/keyed_slots.h"
#include "engine/data/resources.h"
#include "engine/jobs/job_yield.h"
#include "engine/script/script_context.h"
#include "engine/world/world.h"
#include "events/definition_scopes.h"
#include "events/event_requests.h"
#include "events/event_service.h"
#include "events/event_utility.h"
#include "events/keyed_registries.h"

namespace {

using namespace NameReferences;

uint8_t g_extraVariants = 0;
NamedRef g_blockLists[SuppressionLists::kTeams] = {};
NamedRef g_allowLists[SuppressionLists::kTeams] = {};

EventServiceShared* Shared() {
    return GetEventServiceShared();
}

PooledHashMap* Table() {
    return &Shared()->nameReferences;
}

uint64_t NameKey(const char* name) {
    return HashName64(name, std::strlen(name));
}

NameReferenceNode* FindNode(const char* name) {
    PooledHashNode* found = PooledHashMap::Find(Table(), NameKey(name));
    return found != nullptr && found != Table()->sentinel ? static_cast<NameReferenceNode*>(found) : nullptr;
}

const AliasRecord* AliasOf(uint64_t key) {
    const PooledHashMap* aliases = &Shared()->aliasIndex;
    const PooledHashNode* found = PooledHashMap::Find(aliases, key);
    if (found == nullptr || found == aliases->sentinel) return nullptr;
    return reinterpret_cast<const AliasRecord*>(static_cast<const PooledWordNode*>(found)->value);
}

bool ScriptRunning() {
    return ScriptContext::Get(&g_scriptContextHolder) != nullptr;
}

// A request that finds the queue full is logged and not retried. Requests by key pass a null name,
// hence the fallback text.
void Defer(uint64_t key, const char* name, bool extraOnly) {
    if (DeferNameRequest(key, name, extraOnly) != DeferResult::kFull) return;
    LogWarning("name request dropped: all %d deferred records are taken (%s)",
               DeferredNameRequests::kCapacity, name != nullptr && name[0] != '\0' ? name : "by key");
}

void ReleaseIfExists(uint64_t key, int32_t flag, int32_t last) {
    if (Resource::Exists(key)) Resource::Release(key, flag, last);
}

// ---- the content-set switch ----

struct SwitchStep {
    bool toAlternate;
};

// Moves one counted name. The variant being left gets a single release call and the one entered
// gets a request per reference, so a count of 3 makes three requests. The stored mode changes too,
// so that a later Release builds the key of the variant entered.
void SwitchNode(PooledHashNode* node, void* context) {
    auto* name = static_cast<NameReferenceNode*>(node);
    const bool toAlternate = static_cast<const SwitchStep*>(context)->toAlternate;
    Resource::Release(toAlternate ? name->variantA : name->variantB, 1, 1);
    const uint64_t entered = toAlternate ? name->variantB : name->variantA;
    for (int32_t i = 0; i < name->referenceCount; ++i) Resource::RequestDefault(entered, kRequestPriority);
    name->modeId = toAlternate ? kModeIndexB : kStoredModeIndex;
}

// Judges readiness by the set in use now as well as the target. With the flag at 0 and target 1,
// the base resource must be ready and the alternate set's resource not; with the flag at 1 and
// target 0, both alternate resources must be ready and the base one not.
bool ResourcesMatch(bool toAlternate, bool target) {
    const bool r1 = Resource::IsReady(kReadinessR1);
    const bool r2 = Resource::IsReady(kReadinessR2);
    const bool r3 = Resource::IsReady(kReadinessR3);
    const bool same = (Shared()->alternateContentSet != 0) == toAlternate;
    if (same && !target) return r1 && !r2 && !r3;
    if (same) return r2 && r3 && !r1;
    if (!target) return !r1 && r2 && r3;
    return r1 && !r3;
}

// Must run after the content-set flag has changed, since the list is looked up under the current
// set. Without a usable list it reserves with a count of 1 and adds nothing.
void ReserveResourceGroup() {
    uint64_t scope = 0;
    ContentSet::CurrentKey(&scope);
    const NameKeyList* list = NameRegistry::FindKeyList(kGroupResourceList, scope);
    const bool usable = list != nullptr && list->count > 0 && list->keys != nullptr;
    ResourceGroup::Reserve(kGroupResourceList, usable ? list->count : 1, 0);
    for (int32_t i = 0; usable && i < list->count; ++i) ResourceGroup::Add(list->keys[i], kGroupResourceList);
}

// ---- the extra-variant switch ----

void ForEachAliasSlot(void (*visit)(const AliasRecord* record)) {
    const KeyedSlotPool* pool = GetKeyedSlotPool();
    for (int32_t slot = 0; slot < OccupancyBits::kSlots; ++slot) {
        if (!pool->occupancy.Test(slot)) continue;
        if (const AliasRecord* record = AliasOf(pool->keys[slot])) visit(record);
    }
}

void ReleaseExtraVariant(const AliasRecord* record) {
    if (g_extraVariants == 0 || record->name == nullptr) return;
    ReleaseIfExists(VariantKey(kExtraVariantPrefix, record->name), 0, 0);
}

void AcquireExtraVariant(const AliasRecord* record) {
    NameReferenceTable::AcquireByKey(record->key, true);
}

// A scope resource that never loads must not hold the thread for ever.
bool WaitUntilReady(uint64_t key) {
    for (int32_t i = 0; i < kReadyWaitYields; ++i) {
        if (Resource::IsReady(key)) return true;
        Job::Yield(0);
    }
    if (Resource::IsReady(key)) return true;
    LogWarning("extra variants: scope resource 0x%016llx not ready, going on without it",
               static_cast<unsigned long long>(key));
    return false;
}

// ---- suppression lists ----

const NameKeyList* ListOf(const NamedRef& ref) {
    if (ref.id == 0) return nullptr;
    return static_cast<const NameKeyList*>(NameRegistry::GetGroup(ref.group, ref.id, 0));
}

bool ListHolds(const NameKeyList* list, uint64_t key) {
    for (int32_t i = 0; list->keys != nullptr && i < list->count; ++i)
        if (list->keys[i] == key) return true;
    return false;
}

bool ValidTeam(int32_t team) {
    return team >= 0 && team < SuppressionLists::kTeams;
}

}  // namespace

namespace NameReferences {

uint64_t VariantKey(uint64_t prefix, const char* name) {
    return HashCombine(prefix, name);
}

uint64_t PrefixOf(int32_t modeIndex) {
    const bool alternate =
        (modeIndex == kModeIndexA && Shared()->alternateContentSet != 0) || modeIndex == kModeIndexB;
    return alternate ? kAlternateSetPrefix : kBaseSetPrefix;
}

uint8_t ExtraVariantsEnabled() {
    return g_extraVariants;
}

void ResetForTests() {
    g_extraVariants = 0;
    SuppressionLists::ClearAll();
}

}  // namespace NameReferences

namespace NameReferenceTable {

// Counts a name only if its resource for the current mode exists. The first reference stores a
// node, later ones raise its count, and each counted call also requests the resource. The extra
// variant is requested without touching the count.
void Acquire(const char* name, bool extraOnly) {
    if (name == nullptr || name[0] == '\0') return;
    if (ScriptRunning() && NameRequestDeferral != 0) return Defer(0, name, extraOnly);
    if (!extraOnly) {
        const int32_t mode = ModeIndex::Get();
        const uint64_t handle = VariantKey(PrefixOf(mode), name);
        if (Resource::Exists(handle)) {
            if (NameReferenceNode* node = FindNode(name)) {
                ++node->referenceCount;
            } else {
                // The two variant keys are built for modes 0 and 2, so they do not depend on the
                // content-set flag; the mode field keeps the mode of this first request, from
                // which Release rebuilds the key.
                const NameReferenceNode fresh{{nullptr, nullptr, NameKey(name)},
                                              VariantKey(PrefixOf(kStoredModeIndex), name),
                                              VariantKey(PrefixOf(kModeIndexB), name),
                                              mode,
                                              1};
                PooledHashMap::InsertOrAssign(Table(), fresh.key, &fresh.variantA);
            }
            Resource::Request(handle, kRequestPriority, 0, 0, 1);
        }
    }
    if (g_extraVariants == 0) return;
    const uint64_t extra = VariantKey(kExtraVariantPrefix, name);
    if (Resource::Exists(extra)) Resource::Request(extra, kRequestPriority, 0, 0, 1);
}

void Release(const char* name, bool extraOnly) {
    if (name == nullptr || name[0] == '\0') return;
    if (!extraOnly) {
        if (NameReferenceNode* node = FindNode(name)) {
            // The key follows the node's stored mode, not the current one, and is built before
            // Erase because the node must not be read after that. If the resource does not exist,
            // the count stays as it is.
            const uint64_t handle = VariantKey(PrefixOf(node->modeId), name);
            if (Resource::Exists(handle)) {
                const bool last = --node->referenceCount <= 0;
                if (last) PooledHashMap::Erase(Table(), node);
                Resource::Release(handle, 0, last ? 1 : 0);
            }
        } else {
            // Without a node no mode is recorded, so both content-set variants are released, each
            // only if its resource exists.
            ReleaseIfExists(VariantKey(PrefixOf(kStoredModeIndex), name), 0, 1);
            ReleaseIfExists(VariantKey(PrefixOf(kModeIndexB), name), 0, 1);
        }
    }
    if (g_extraVariants != 0) ReleaseIfExists(VariantKey(kExtraVariantPrefix, name), 0, 0);
}

void AcquireByKey(uint64_t key, bool extraOnly) {
    const AliasRecord* record = AliasOf(key);
    if (record == nullptr) return;
    // The flag alone defers a request by key, while a request by name also needs a running script
    // to be deferred.
    if (NameRequestDeferral == 0) return Acquire(record->name, extraOnly);
    Defer(key, nullptr, extraOnly);
}

void ReleaseByKey(uint64_t key, bool extraOnly) {
    if (const AliasRecord* record = AliasOf(key)) Release(record->name, extraOnly);
}

int32_t ReferenceCount(const char* name) {
    const NameReferenceNode* node = FindNode(name);
    return node != nullptr ? node->referenceCount : 0;
}

}  // namespace NameReferenceTable

bool SwitchContentSet(int32_t target) {
    const bool toAlternate = target == 1;
    if (!ResourcesMatch(toAlternate, target != 0)) return false;
    // Set after the check, which reads the old flag, and before the group reservation, which needs
    // the new set.
    Shared()->alternateContentSet = toAlternate ? 1 : 0;
    if (toAlternate) {
        Resource::Release(kReadinessR1, 1, 1);
        Resource::RequestDefault(0x147cd441b400d0d5, kRequestPriority);
        Resource::RequestDefault(kAlternateSetResource, kRequestPriority);
    } else {
        Resource::Release(kReadinessR2, 1, 1);
        Resource::Release(kReadinessR3, 1, 1);
        Resource::RequestDefault(kBaseSetResource, kRequestPriority);
    }
    SwitchStep step{toAlternate};
    PooledHashMap::ForEach(Table(), &SwitchNode, &step);
    RebuildIndexesLocked(0);
    const bool r1 = Resource::IsReady(kReadinessR1);
    const bool r2 = Resource::IsReady(kReadinessR2);
    const bool r3 = Resource::IsReady(kReadinessR3);
    // By now the flag, the set resources, the names and the indexes have been switched, so
    // returning false here skips the group reservation but undoes nothing.
    if (toAlternate && r1 && r2 && r3) return false;
    if (!toAlternate && r1 && (r2 || r3)) return false;
    ReserveResourceGroup();
    return true;
}

void SetExtraVariantsEnabled(bool flag) {
    const uint8_t wanted = flag ? 1 : 0;
    if (wanted == g_extraVariants) return;
    const uint64_t scope = Shared()->fallbackScopeKey;
    if (g_extraVariants != 0) {
        ForEachAliasSlot(&ReleaseExtraVariant);
        Resource::Release(scope, 0, 0);
    }
    // The flag changes between the two walks: the release visitor does nothing once it is 0, and
    // Acquire skips extra variants until it is 1.
    g_extraVariants = wanted;
    if (g_extraVariants == 0) return;
    Resource::RequestFlagged(scope, Resource::RequestFlags{1, kRequestPriority}, 0, 0);
    WaitUntilReady(scope);
    ForEachAliasSlot(&AcquireExtraVariant);
}

namespace SuppressionLists {

// The content group is chosen from the flag when the list is set, not when it is read. Any nonzero
// selector picks the allow list, and a team outside 0 to 15 is ignored.
void Set(int32_t team, uint64_t listKey, int32_t which) {
    if (!ValidTeam(team)) return;
    NamedRef built{};
    NamedRef::Init(&built, listKey, kContentGroups[Shared()->alternateContentSet != 0 ? 1 : 0]);
    NamedRef::Assign(which != 0 ? &g_allowLists[team] : &g_blockLists[team], built);
}

void Clear(int32_t team) {
    if (!ValidTeam(team)) return;
    NamedRef empty{};
    NamedRef::InitEmpty(&empty);
    NamedRef::Assign(&g_allowLists[team], empty);
    NamedRef::Assign(&g_blockLists[team], empty);
}

void ClearAll() {
    for (int32_t team = 0; team < kTeams; ++team) Clear(team);
}

void DumpToLog() {
    static_assert(kTeams == kListCategoryCount);
    CategoryListPair lists[kTeams];
    for (int32_t team = 0; team < kTeams; ++team) {
        lists[team][0] = ListOf(g_blockLists[team]);
        lists[team][1] = ListOf(g_allowLists[team]);
    }
    DumpCategoryLists(lists);
}

}  // namespace SuppressionLists

// Team 15 is asked before any other team, so a suppression found there cannot be lifted by the
// team's own allow list. An invalid team is treated as 15, and the inner call goes no deeper.
bool IsEventSuppressedForTeam(uint64_t key, int32_t team, bool allowMiss) {
    if (!ValidTeam(team)) team = SuppressionLists::kEveryTeam;
    if (team != SuppressionLists::kEveryTeam &&
        IsEventSuppressedForTeam(key, SuppressionLists::kEveryTeam, allowMiss))
        return true;
    // An allow list decides alone, and the block list is then not read. If it holds keys 4 and 6,
    // key 6 is not suppressed, while key 5 is suppressed unless allowMiss is set.
    if (const NameKeyList* allow = ListOf(g_allowLists[team]))
        return ListHolds(allow, key) ? false : !allowMiss;
    const NameKeyList* block = ListOf(g_blockLists[team]);
    return block != nullptr && ListHolds(block, key);
}
