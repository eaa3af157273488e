/*
 * Supports the event service with ordered lookup, instance preparation, parser callbacks and log
 * output. BinarySearch relies on an array already ordered by the comparison it is given, which
 * QuickSort can establish with the same function. The parser callbacks gather their results in
 * file-level globals that build up across parses until ResetParserCallbacks clears them.
 * PrepareInstance draws on the service's globals for its default response settings.
 */
#include "events/event_utility.h"

#include <cinttypes>
#include <cstring>

#include "engine/core/log.h"
#include "engine/world/entity.h"
#include "engine/world/world.h"
#include "events/event_context.h"
#include "events/event_service.h"

// On a miss, insertion receives the last element ordered before the key, so a new entry belongs
// just after it. With 10, 20, 30 and key 25, lo moves to 1, then 2, hi drops to 1, and insertion
// points at 20. On a match insertion is left unwritten, and among duplicates any one may be
// returned.
void* const* BinarySearch(void* const* array, int32_t count, const void* key, PointerCompare compare,
                          void* const** insertion) {
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const int32_t order = compare(array[mid], key);
        if (order < 0) {
            lo = mid + 1;
        } else if (order > 0) {
            hi = mid - 1;
        } else {
            return &array[mid];
        }
    }
    // A key before every element leaves hi at -1: there is no element to point at.
    if (insertion != nullptr) *insertion = hi >= 0 ? &array[hi] : nullptr;
    return nullptr;
}

// Equal entries end in no particular order, so a comparison that needs a fixed result must break
// its own ties.
void QuickSort(void** array, int32_t count, PointerCompare compare, SortRange* stack) {
    SortWithStack(
        array, count, [compare](const void* a, const void* b) { return compare(a, b) < 0; }, stack);
}

int32_t CompareKeys(const void* a, const void* b) {
    const uint64_t ka = *static_cast<const uint64_t*>(a);
    const uint64_t kb = *static_cast<const uint64_t*>(b);
    // Compared rather than subtracted, since a 64-bit difference would not fit the 32-bit result.
    return ka > kb ? 1 : ka < kb ? -1 : 0;
}

int32_t CompareNameThenIndex(const void* a, const void* b) {
    const auto* ra = static_cast<const NamedIndex*>(a);
    const auto* rb = static_cast<const NamedIndex*>(b);
    const int order = std::strcmp(ra->name, rb->name);
    if (order != 0) return order;
    // The sign of the index difference, without overflowing 32 bits.
    return ra->index > rb->index ? 1 : ra->index < rb->index ? -1 : 0;
}

void PresenterDefaults::Construct(PresenterDefaults* record) {
    *record = {0.0f, 1.0f, 500.0f, 0.7071f};
}

void PrepareInstance(EventInstanceHandle* out, const EventInstanceHandle& existing, uint64_t key,
                     const void* definition, WorldEntity* actor, uint8_t flag) {
    // A live instance is passed on as it is; key, definition, actor and flag then have no effect.
    if (existing.IsLive()) {
        EventInstanceHandle::Assign(out, existing);
        return;
    }
    EventInstance::Create(out, key, flag);
    EventInstance::StartResponse(out, key, key, definition, nullptr,
                                 &GetEventServiceGlobals()->defaultSettings, actor, nullptr, 0);
    EventInstance::ClearRoleKeys(out);
    EventInstance::TrackRoleKey(out, kPrimaryRoleKey);
    // Without an actor the primary role is still tracked and committed, but gets no member here.
    if (actor != nullptr) EventInstance::SetRoleMember(out, actor->scriptId, kPrimaryRoleKey);
    EventInstance::CommitRoles(out);
}

namespace {

// Raising kKindNameCount without adding a name would leave a null pointer that KindName returns.
constexpr const char* kKindNames[kKindNameCount] = {
    "kind 0",  "kind 1",  "kind 2",  "kind 3",  "kind 4",  "kind 5",  "kind 6",  "kind 7",  "kind 8",
    "kind 9",  "kind 10", "kind 11", "kind 12", "kind 13", "kind 14", "kind 15", "kind 16", "kind 17",
    "kind 18", "kind 19", "kind 20", "kind 21", "kind 22", "kind 23", "kind 24", "kind 25", "kind 26",
    "kind 27", "kind 28", "kind 29", "kind 30", "kind 31", "kind 32", "kind 33", "kind 34"};
constexpr const char* kUnknownKindName = "other kind";

constexpr const char* kCategoryLabels[kListCategoryCount] = {
    "team 0", "team 1", "team 2",  "team 3",  "team 4",  "team 5",  "team 6",  "team 7",
    "team 8", "team 9", "team 10", "team 11", "team 12", "team 13", "team 14", "every team",
};

int32_t g_countedEntries = 0;
int32_t g_topLevelDepth = 0;
std::vector<std::string> g_topLevel;

// The pair's order sets precedence: the second list counts only when the first is null, empty or
// has no keys.
const NameKeyList* FirstNonEmpty(const CategoryListPair& pair) {
    for (const NameKeyList* list : pair)
        if (list != nullptr && list->count > 0 && list->keys != nullptr) return list;
    return nullptr;
}

}  // namespace

const char* KindName(int32_t index) {
    return index >= 0 && index < kKindNameCount ? kKindNames[index] : kUnknownKindName;
}

int32_t CountEntries(void*, int32_t kind) {
    if (kind == 1) ++g_countedEntries;
    return 1;
}

// Stores a kind-10 value only while the depth is 0. After kind 1 that is the first value; after
// kind 2 the depth runs -1, 0, 1, so the first is skipped, the second stored and later ones
// ignored. A null value is stored as an empty string.
int32_t CollectTopLevel(void*, int32_t kind, const char* value) {
    if (kind == 1) g_topLevelDepth = 0;
    if (kind == 2) g_topLevelDepth = -1;
    if (kind != 10) return 1;
    if (g_topLevelDepth == 0) g_topLevel.emplace_back(value != nullptr ? value : "");
    ++g_topLevelDepth;
    return 1;
}

int32_t CountedEntries() {
    return g_countedEntries;
}

// Refers to the live vector, so later parsing or a reset changes what the caller sees.
const std::vector<std::string>& CollectedTopLevel() {
    return g_topLevel;
}

void ResetParserCallbacks() {
    g_countedEntries = 0;
    g_topLevelDepth = 0;
    g_topLevel.clear();
}

bool OnLevelEventForService(void*, int32_t kind) {
    if (kind == 5) EventService::ResetLevelState();
    return true;
}

// Reads kListCategoryCount pairs from lists; the closing message appears only when every pair is
// empty.
void DumpCategoryLists(const CategoryListPair* lists) {
    Log::Begin(2);
    Log::Printf("event suppression lists:");
    bool any = false;
    for (int32_t category = 0; category < kListCategoryCount; ++category) {
        const NameKeyList* list = FirstNonEmpty(lists[category]);
        if (list == nullptr) continue;
        any = true;
        Log::Begin(2);
        Log::Printf("%s:", kCategoryLabels[category]);
        for (int32_t i = 0; i < list->count; ++i) {
            Log::Begin(2);
            Log::Printf("  0x%016" PRIx64, list->keys[i]);
        }
    }
    if (any) return;
    Log::Begin(2);
    Log::Printf("no category lists a key");
}
