/*
 * Makes and releases the keyed-value containers that events are raised with, picks the first
 * candidate whose criterion those values meet, and keeps an ordered list of rule items. A
 * container made here has to go back through ReleaseValues, which knows about the storage that the
 * plain LockedKeyVector pointer hides. The store mode, the live count and the item list are shared
 * across calls; of these only the live count is atomic.
 */
#include "events/response_rules.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

ResponseRuleStore g_store = {};
std::atomic<int32_t> g_live{0};

// A container and the storage it was made with (its vector may have grown past it).
struct Container : LockedKeyVector {
    KeyedValue* own;
    uint64_t ownCapacity;
};

}  // namespace

namespace ResponseRules {

ResponseRuleStore* GetStore() {
    return &g_store;
}

LockedKeyVector* MakeEmptyValues(ResponseRuleStore* /*store*/, uint64_t capacity) {
    // Nothrow new turns exhausted memory into a null return. The live count rises only once both
    // allocations succeed, so a failed call leaves it unchanged.
    auto* container = new (std::nothrow) Container;
    if (container == nullptr) return nullptr;
    container->own = capacity > 0 ? new (std::nothrow) KeyedValue[capacity] : nullptr;
    if (capacity > 0 && container->own == nullptr) {
        delete container;
        return nullptr;
    }
    container->ownCapacity = capacity;
    container->vector = {container->own, capacity, 0};
    g_live.fetch_add(1, std::memory_order_relaxed);
    return container;
}

LockedKeyVector* MakeValues(ResponseRuleStore* store, LockedKeyVector* values, uint64_t extra) {
    const uint64_t size = values != nullptr ? LockedKeyVector::Size(values) : 0;
    LockedKeyVector* made = MakeEmptyValues(store, size + extra);
    if (made != nullptr && values != nullptr) {
        values->lock.LockShared();
        LockedKeyVector::CopyFrom(made, values);
        values->lock.UnlockShared();
    }
    return made;
}

void ReleaseValues(LockedKeyVector* values) {
    if (values == nullptr) return;
    // The cast holds only for containers from MakeEmptyValues or MakeValues; any other
    // LockedKeyVector has no own storage behind it.
    auto* container = static_cast<Container*>(values);
    // Storage HandleFull made goes back to its heap; the container's own goes with it.
    SortedKeyVector::Free(&container->vector);
    delete[] container->own;
    delete container;
    g_live.fetch_sub(1, std::memory_order_relaxed);
}

TypedValue FindValue(LockedKeyVector* values, uint64_t key) {
    TypedValue found;
    if (values != nullptr) LockedKeyVector::TryGetValue(values, &key, &found);
    return found;
}

void SetMode(ResponseRuleStore* store, int32_t mode, int32_t a, int32_t b) {
    *store = {mode, a, b};
}

int32_t LiveContainers() {
    return g_live.load(std::memory_order_relaxed);
}

}  // namespace ResponseRules

namespace ResponseRules {

void InitSelection(SelectionContext* context) {
    *context = SelectionContext{};
}

void AddArgument(SelectionContext* context, const TypedValue& value) {
    if (context->argumentCount >= SelectionContext::kArgumentCapacity) return;
    context->arguments[context->argumentCount++] = value;
}

bool Qualifies(const void* criterion, LockedKeyVector* values) {
    const auto* rule = static_cast<const ResponseCriterion*>(criterion);
    if (rule == nullptr || rule->key == 0) return true;
    TypedValue found;
    if (values == nullptr || !LockedKeyVector::TryGetValue(values, &rule->key, &found)) return false;
    // Just the first eight payload bytes are compared; memcpy reads them without assuming
    // alignment, and the value's type plays no part.
    uint64_t word = 0;
    std::memcpy(&word, found.payload, sizeof(word));
    return word == rule->value;
}

int32_t SelectBest(ResponseRuleStore*, uint32_t count, const void* const* criteria, LockedKeyVector* values,
                   SelectionContext*, int32_t, uint32_t) {
    for (uint32_t i = 0; i < count; ++i) {
        // With criteria on keys A and B and a null third, values holding only a matching B give 1,
        // and values matching neither give 2. A null criteria array makes index 0 win.
        if (Qualifies(criteria != nullptr ? criteria[i] : nullptr, values)) return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace ResponseRules

namespace {

constexpr int32_t kRuleItemCapacity = 64;
const ResponseRuleItem* g_ruleItems[kRuleItemCapacity] = {};
int32_t g_ruleItemCount = 0;

int32_t IndexOfRuleItem(const ResponseRuleItem* item) {
    for (int32_t i = 0; i < g_ruleItemCount; ++i)
        if (g_ruleItems[i] == item) return i;
    return -1;
}

}  // namespace

namespace ResponseRules {

bool AddRuleItem(const ResponseRuleItem* item) {
    if (item == nullptr || g_ruleItemCount >= kRuleItemCapacity) return false;
    g_ruleItems[g_ruleItemCount++] = item;
    return true;
}

void RemoveRuleItem(const ResponseRuleItem* item) {
    const int32_t at = IndexOfRuleItem(item);
    if (at < 0) return;
    // Closing the gap keeps the walk order: removing B from A, B, C moves C to index 1, clears
    // index 2 and leaves a count of 2.
    for (int32_t i = at + 1; i < g_ruleItemCount; ++i) g_ruleItems[i - 1] = g_ruleItems[i];
    g_ruleItems[--g_ruleItemCount] = nullptr;
}

const ResponseRuleItem* FirstRuleItem() {
    return g_ruleItemCount > 0 ? g_ruleItems[0] : nullptr;
}

const ResponseRuleItem* NextRuleItem(const ResponseRuleItem* item) {
    // An item no longer in the list has no position, so a walk standing on it ends here with null.
    const int32_t at = IndexOfRuleItem(item);
    return at >= 0 && at + 1 < g_ruleItemCount ? g_ruleItems[at + 1] : nullptr;
}

}  // namespace ResponseRules
