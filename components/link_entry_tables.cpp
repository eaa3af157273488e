/*
 * Turns kind and category numbers into registry keys and finds entry lists by them. A kind table
 * takes one lookup, while a category table takes two: the group first, then the kind inside it. A
 * category search that finds nothing is repeated in the default group before null is returned.
 */
#include "components/link_entry_tables.h"

#include "engine/data/name_key_table.h"

namespace {

constexpr uint64_t kKindKeys[5] = {0xcc0288b5f1519a37, 0x5b32c2b68bb1d828, 0x2987511d32cf94a3,
                                   0x9aaa44222fb442ac, 0x67f99c167c0f397c};
constexpr uint64_t kCategory3Group = 0xe701c01905288cb6;
constexpr uint64_t kCategory6Group = 0x848f51275bcbfdc2;

const CategoryEntryList* FindInGroup(const NameKeyTable* groups, uint64_t group, int32_t kind) {
    const auto* kinds = static_cast<const NameKeyTable*>(NameRegistry::Get(groups, group));
    return static_cast<const CategoryEntryList*>(NameRegistry::Get(kinds, LinkKindKey(kind)));
}

}  // namespace

uint64_t LinkKindKey(int32_t kind) {
    return kind >= 0 && kind < 5 ? kKindKeys[kind] : 0;
}

uint64_t LinkCategoryGroup(int32_t category) {
    if (category == 3) return kCategory3Group;
    if (category == 6) return kCategory6Group;
    return kLinkDefaultGroup;
}

const KindEntryList* FindLinkKindEntries(uint64_t registryKey, int32_t kind) {
    return static_cast<const KindEntryList*>(
        NameRegistry::Get(NameRegistry::Find(registryKey), LinkKindKey(kind)));
}

const CategoryEntryList* FindLinkCategoryEntries(uint64_t registryKey, int32_t category, int32_t kind) {
    const NameKeyTable* groups = NameRegistry::Find(registryKey);
    if (groups == nullptr) return nullptr;
    const CategoryEntryList* list = FindInGroup(groups, LinkCategoryGroup(category), kind);
    // Categories other than 3 and 6 already map to the default group, so for category 4 this
    // repeats the same lookup.
    return list != nullptr ? list : FindInGroup(groups, kLinkDefaultGroup, kind);
}
