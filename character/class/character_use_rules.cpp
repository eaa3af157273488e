// Which records a character may use, and what its coordinator holds it to.

#include <algorithm>

#include "character/class/character.h"
#include "character/class/character_area.h"
#include "engine/core/global_mode.h"
#include "engine/core/log.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/area_pool.h"

namespace {

// Bounds both the override id list and the excluded records, so it must not exceed the size of
// either array in Character.
constexpr int32_t kListCapacity = 32;
constexpr uint64_t kCountKey = 0xe565abbd5321b467;
// The answer of GetCoordinatorCount when there is no coordinator, or when the coordinator answers
// -1.
constexpr int32_t kNoCount = 1000;
constexpr uint8_t kFullPartsFlag = 0x02;
constexpr int32_t kAreaMode = 3;
// The group's holds, in the order they are asked.
constexpr uint64_t kHoldKeys[] = {0x21b06238fc4153dd, 0xcefe7301d3f21707, 0xbeba0bd0cbfa9676,
                                  0x150d50340ed615b9, 0x4f8b891466d52a93, 0x3452d12a5fdb629e,
                                  0x685cb05372a4a120};

bool Contains(const uint64_t* ids, int32_t count, uint64_t id) {
    return std::find(ids, ids + count, id) != ids + count;
}

// An id that finds the list full is dropped without a report, so earlier ids win over later ones.
void Append(Character* c, uint64_t id) {
    if (c->overrideIdCount < kListCapacity) c->overrideIdList[c->overrideIdCount++] = id;
}

// Outside the area the coordinator assigned it, in the mode that keeps characters to areas.
bool StandsOutsideItsArea(const Character* character) {
    if (GetGlobalMode() != kAreaMode || character->areaRecord == nullptr) return false;
    AreaHandle handle;
    GetCharacterAreaHandle(character, &handle);
    // Each step that can't settle the area, from the mode to the resolved position, answers false:
    // a character counts as outside only when a resolved area does not contain it.
    if (!IsAreaHandleValid(handle)) return false;
    const Area* area = AreaPool::Get(GetAreaPool(), handle);
    Vec4 centre;
    const Area* shape = nullptr;
    if (area == nullptr || !Area::ResolvePosition(area, &centre, &shape)) return false;
    return !Area::ContainsPoint(area, character->transform.position, 0.0f, nullptr);
}

}  // namespace

// An existing key is overwritten in place and keeps its index, which also keeps its turn in
// RebuildOverrideIdList. It succeeds even when the set is full; false means a new key found no
// room. The record receives the ids pointer itself, so the array must stay alive as long as the
// record is used.
bool KeyedRecordSet::Put(KeyedRecordSet* set, uint64_t key, const uint64_t* ids, int32_t count) {
    for (int32_t i = 0; i < set->count; ++i) {
        if (set->records[i].key != key) continue;
        set->records[i] = {key, count, ids};
        return true;
    }
    if (set->count == kCapacity) return false;
    set->records[set->count++] = {key, count, ids};
    return true;
}

void KeyedRecordSet::Remove(KeyedRecordSet* set, uint64_t key) {
    for (int32_t i = 0; i < set->count; ++i) {
        if (set->records[i].key != key) continue;
        // Closes the gap by moving later records down one, which preserves their order: removing A
        // from A, B, C leaves B, C with a count of 2. An absent key changes nothing.
        std::copy(set->records + i + 1, set->records + set->count, set->records + i);
        --set->count;
        return;
    }
}

bool Character::CoordinatorAllows(const Character* character) {
    const ActorCoordinator* coordinator = GetCoordinator(character);
    return coordinator == nullptr || ActorCoordinator::AllowsMember(coordinator, character);
}

// Gives 1 when the primary knowledge record leads to no character; only with a character as
// subject is the coordinator's count for the key asked.
int32_t Character::GetCoordinatorCount(const Character* character) {
    const ActorCoordinator* coordinator = GetCoordinator(character);
    if (coordinator == nullptr) return kNoCount;
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    WorldEntity* subject = record != nullptr ? record->GetSubjectEntity() : nullptr;
    if (Character::Cast(subject) == nullptr) return 1;
    const int32_t count = ActorCoordinator::CountKeyFor(coordinator, character, kCountKey);
    return count == -1 ? kNoCount : count;
}

// A single hold is enough, whether the test or the has-key query reports it. The area, flag and
// state checks below apply to characters without a coordinator too.
bool Character::IsFreeOfCoordinatorHolds(const Character* character) {
    if (const ActorCoordinator* coordinator = GetCoordinator(character)) {
        for (uint64_t key : kHoldKeys) {
            if (ActorCoordinator::TestKeyFor(coordinator, character, key) ||
                ActorCoordinator::HasKeyFor(coordinator, character, key))
                return false;
        }
    }
    if (StandsOutsideItsArea(character)) return false;
    return (character->flags & kFullPartsFlag) == 0 && !character->IsStateBlockF();
}

// The use rule is the id selection under its other name.
bool Character::MayUseRecord(const Character* character, uint64_t recordId) {
    return IsIdSelected(character, recordId);
}

// Repeated ids are not looked for, so each call takes a place. The override list is left as it is;
// the new exclusion shapes it when RebuildOverrideIdList next runs.
bool Character::AddExcludedRecord(Character* character, uint64_t recordId) {
    if (character->excludedRecordCount == kListCapacity) {
        LogToChannel(3, "character 0x%016llx: excluded record 0x%016llx refused, all %d places are taken",
                     static_cast<unsigned long long>(character->scriptId),
                     static_cast<unsigned long long>(recordId), kListCapacity);
        return false;
    }
    character->excludedRecords[character->excludedRecordCount++] = recordId;
    return true;
}

namespace {

// With an exclusive record, every other id is appended, repeats included, and the exclusive one is
// left out. Without one, an excluded id is appended each time it occurs and any other id just
// once. With 5 excluded, the ids 5, 7, 7, 5 give 5, 7, 5; with 7 exclusive they give 5, 5.
void GatherIds(Character* character, const uint64_t* ids, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t id = ids[i];
        if (character->exclusiveRecord != 0) {
            if (id != character->exclusiveRecord) Append(character, id);
        } else if (Contains(character->excludedRecords, character->excludedRecordCount, id)) {
            Append(character, id);
        } else if (!Contains(character->overrideIdList, character->overrideIdCount, id)) {
            Append(character, id);
        }
    }
}

}  // namespace

// The records' id lists first, then those of the selection set's entries, in index order.
void Character::RebuildOverrideIdList(Character* character) {
    // Emptied first because GatherIds checks for repeats against the list being built. Records
    // come before selection entries, so they have first claim on the 32 places.
    character->overrideIdCount = 0;
    const KeyedRecordSet* set = &character->overrideSet;
    for (int32_t r = 0; r < KeyedRecordSet::Count(set); ++r) {
        const KeyedRecordSet::Record* record = KeyedRecordSet::At(set, r);
        GatherIds(character, record->ids, record->count);
    }
    const SelectionSet* selection = &character->selectionSet;
    for (int32_t e = 0; e < selection->count; ++e)
        if (selection->entries[e].ids != nullptr)
            GatherIds(character, selection->entries[e].ids, selection->entries[e].idCount);
}
