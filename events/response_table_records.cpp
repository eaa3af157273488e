/*
 * Turns one response-table record into the ResponseTable the event service looks up, checking all
 * of its entries before anything is registered. AddFromData reads each entry through ReadEntry,
 * which reads the candidates one at a time and then builds the pointer arrays that ResponseEntry
 * needs; the first bad part ends the read with its reason in whyRefused. The service is given raw
 * pointers into storage owned by the map behind Store, so a table must leave the service, or be
 * replaced there, before its memory goes.
 */
#include "events/response_table_records.h"

#include <map>
#include <memory>
#include <vector>

#include "engine/core/game_time.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/data/keyed_vector.h"
#include "engine/world/world_build.h"
#include "events/event_service.h"
#include "events/response_handling.h"
#include "events/response_rules.h"

namespace {

// Longer pauses would outlast any run the data is written for; they are refused as typing slips.
constexpr double kLongestDelaySeconds = 3600.0;

// Owns what its ResponseEntry points to. The candidates, criteria and payloads run parallel, so
// index i means the same candidate in each. Growing them after ReadEntry has taken their addresses
// could leave the entry pointing at freed memory.
struct StoredEntry {
    ResponseEntry entry{};
    std::vector<TypedValue> candidates;
    std::vector<ResponseCriterion> criteria;
    std::vector<const void*> criteriaPointers;
    std::vector<ResponsePayload> payloads;
    std::vector<const ResponsePayload*> payloadPointers;
};

// The table works directly on the used, keys and slots arrays here, and each filled slot points at
// the ResponseEntry inside one StoredEntry. All of it must therefore live as long as the service
// can reach the table.
struct StoredTable {
    ResponseTable table{};
    std::vector<uint8_t> used;
    std::vector<uint64_t> keys;
    std::vector<void*> slots;
    // Each entry's vectors stay where they are once the entry is filed.
    std::vector<std::unique_ptr<StoredEntry>> entries;
};

std::map<uint64_t, std::unique_ptr<StoredTable>>& Store() {
    // The map is allocated once and never deleted, so tables still registered at program exit are
    // not torn down by static destruction.
    static auto* store = new std::map<uint64_t, std::unique_ptr<StoredTable>>;
    return *store;
}

const PropertyTree* ListOf(const PropertyTree* tree, const char* name) {
    const PropertyValue* value = tree->Find(HashName64(name));
    return value != nullptr && value->kind == PropertyKind::kList ? value->tree : nullptr;
}

const PropertyTree* TreeAt(const PropertyTree* list, size_t index) {
    const PropertyValue* item = list->At(index);
    return item != nullptr && item->kind == PropertyKind::kTree ? item->tree : nullptr;
}

bool ReadNumber(const PropertyValue* value, double* out) {
    if (value->kind == PropertyKind::kInt) {
        *out = static_cast<double>(value->intValue);
        return true;
    }
    if (value->kind != PropertyKind::kFloat) return false;
    *out = value->floatValue;
    return true;
}

// NaN fails both comparisons and is refused too.
bool IsDelay(double seconds) {
    return seconds >= 0.0 && seconds <= kLongestDelaySeconds;
}

// "delay": seconds, or [least, most] to draw between; a missing delay is none.
bool ReadDelay(const PropertyTree* candidate, ResponsePayload* payload, bool* given) {
    const PropertyValue* value = candidate->Find(HashName64("delay"));
    *given = value != nullptr;
    if (value == nullptr) return true;
    double least = 0.0;
    double most = 0.0;
    // A plain 2 gives a range of 2 to 2, and [1, 3] gives 1 to 3; [3, 1] and a list of any other
    // length are refused. The payload is written only after every check.
    if (ReadNumber(value, &least)) {
        most = least;
    } else if (value->kind != PropertyKind::kList || value->tree == nullptr || value->tree->Count() != 2 ||
               !ReadNumber(value->tree->At(0), &least) || !ReadNumber(value->tree->At(1), &most)) {
        return false;
    }
    if (!IsDelay(least) || !IsDelay(most) || most < least) return false;
    payload->delayMinimum = static_cast<float>(least);
    payload->delayMaximum = static_cast<float>(most);
    return true;
}

bool ReadRedirect(const PropertyTree* candidate, ResponsePayload* payload) {
    const PropertyValue* value = candidate->Find(HashName64("redirect"));
    if (value == nullptr) return true;
    if (value->kind != PropertyKind::kTree || value->tree == nullptr) return false;
    // A missing role falls back to -1 and fails the range check, which must come before the role
    // indexes kEventRoleKeys.
    const int64_t role = value->tree->GetInt(HashName64("role"), -1);
    const uint64_t event = WorldBuild::ReadKeyText(value->tree, "event");
    if (role < 0 || role >= kEventRoleCount || event == 0) return false;
    payload->targetKey = kEventRoleKeys[role];
    payload->target = TypedValue::MakeKey(event);
    return true;
}

bool ReadCriterion(const PropertyTree* candidate, ResponseCriterion* criterion) {
    const PropertyValue* value = candidate->Find(HashName64("when"));
    *criterion = {};
    if (value == nullptr) return true;
    if (value->kind != PropertyKind::kTree || value->tree == nullptr) return false;
    criterion->key = WorldBuild::ReadKeyText(value->tree, "key");
    // A whole number is compared as it stands, a text as the key it names.
    const PropertyValue* expected = value->tree->Find(HashName64("value"));
    // The cast of a whole number keeps its bits, so -1 is matched against a word with all 64 bits
    // set.
    if (expected != nullptr && expected->kind == PropertyKind::kInt)
        criterion->value = static_cast<uint64_t>(expected->intValue);
    else
        criterion->value = WorldBuild::ReadKeyText(value->tree, "value");
    // A "when" without a key is refused because Qualifies takes key 0 as no criterion, and the
    // candidate would then qualify whatever the values hold.
    return criterion->key != 0;
}

bool ReadCandidate(const PropertyTree* candidate, StoredEntry* entry, const char** whyRefused) {
    ResponsePayload payload{};
    bool delayed = false;
    if (!ReadDelay(candidate, &payload, &delayed)) {
        *whyRefused = "a candidate's delay is not seconds from 0 to 3600, or [least, most] of them";
        return false;
    }
    uint64_t response = WorldBuild::ReadKeyText(candidate, "response");
    // Presence counts here, not length: a delay of 0 without a response still makes a pause, while
    // a response with a delay keeps its own key and carries the delay in its payload.
    if (response == 0 && delayed) response = kDelayResponseKey;
    if (response == 0) {
        *whyRefused = "a candidate names no response and is no pause";
        return false;
    }
    if (!ReadRedirect(candidate, &payload)) {
        *whyRefused = "a candidate's redirect is not {\"role\" 0 to 6, \"event\"}";
        return false;
    }
    ResponseCriterion criterion;
    if (!ReadCriterion(candidate, &criterion)) {
        *whyRefused = "a candidate's \"when\" names no key";
        return false;
    }
    payload.followUpKey = WorldBuild::ReadKeyText(candidate, "followUp");
    // The three pushes come after the last check, so a refused candidate cannot leave the vectors
    // with different lengths.
    entry->candidates.push_back(TypedValue::MakeKey(response));
    entry->criteria.push_back(criterion);
    entry->payloads.push_back(payload);
    return true;
}

std::unique_ptr<StoredEntry> ReadEntry(const PropertyTree* item, uint64_t* event, const char** whyRefused) {
    *event = item != nullptr ? WorldBuild::ReadKeyText(item, "event") : 0;
    const PropertyTree* candidates = item != nullptr ? ListOf(item, "candidates") : nullptr;
    if (*event == 0 || candidates == nullptr || candidates->Count() == 0) {
        *whyRefused = "an entry is not {\"event\", \"candidates\": [...]} with at least one candidate";
        return nullptr;
    }
    auto entry = std::make_unique<StoredEntry>();
    for (size_t i = 0; i < candidates->Count(); ++i) {
        const PropertyTree* candidate = TreeAt(candidates, i);
        if (candidate == nullptr) {
            *whyRefused = "a candidate is not an object";
            return nullptr;
        }
        if (!ReadCandidate(candidate, entry.get(), whyRefused)) return nullptr;
    }
    // Addresses are taken only now, since a push_back in the loop above could have moved the
    // elements.
    for (const ResponseCriterion& criterion : entry->criteria) entry->criteriaPointers.push_back(&criterion);
    for (const ResponsePayload& payload : entry->payloads) entry->payloadPointers.push_back(&payload);
    entry->entry.candidateCount = static_cast<uint32_t>(entry->candidates.size());
    entry->entry.candidates = entry->candidates.data();
    entry->entry.criteria = entry->criteriaPointers.data();
    entry->entry.payloads = entry->payloadPointers.data();
    entry->entry.lastUse = kNeverTime;
    return entry;
}

}  // namespace

namespace ResponseTableRecords {

bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    const PropertyTree* entries = ListOf(record, "entries");
    if (entries == nullptr || entries->Count() == 0) {
        *whyRefused = "it has no list of entries";
        return false;
    }
    auto table = std::make_unique<StoredTable>();
    // Half the slots stay free, so a look-up of an absent key ends soon.
    const auto capacity = static_cast<uint32_t>(2 * entries->Count());
    // The arrays get their full size before Init takes their addresses; three entries get six
    // slots.
    table->used.resize(capacity);
    table->keys.resize(capacity);
    table->slots.resize(capacity);
    table->table.key = key;
    NamedTable::Init(&table->table.entries, capacity, table->used.data(), table->keys.data(),
                     table->slots.data());
    for (size_t i = 0; i < entries->Count(); ++i) {
        uint64_t event = 0;
        std::unique_ptr<StoredEntry> entry = ReadEntry(TreeAt(entries, i), &event, whyRefused);
        if (entry == nullptr) return false;
        if (NamedTable::Find(&table->table.entries, event) != nullptr) {
            *whyRefused = "an event has two entries";
            return false;
        }
        // The slot keeps the address of the heap-held entry, which moving the unique_ptr below
        // does not change.
        NamedTable::Insert(&table->table.entries, event, &entry->entry);
        table->entries.push_back(std::move(entry));
    }
    // On failure the new table is freed on return, and Store still holds whatever the key had
    // before.
    if (EventService::AddTable(EventService::Get(), key, &table->table) == nullptr) {
        *whyRefused = "the event service holds as many response tables as it can";
        return false;
    }
    // A table the key named before goes only now, once the service holds the new one.
    Store()[key] = std::move(table);
    return true;
}

void Reset() {
    // The service lets go of each table before the clear frees the memory it points into.
    for (const auto& [key, table] : Store()) EventService::RemoveTable(EventService::Get(), key);
    Store().clear();
}

}  // namespace ResponseTableRecords
