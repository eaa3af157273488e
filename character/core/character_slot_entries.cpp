/*
 * Moves character records between the registry's slots, a flat list of entries and an archive
 * text. On the way out the used slots are ordered by priority and distance, copied into the list
 * and written as a keyed object. On the way in the text is parsed and its shape checked, then read
 * into a list that replaces what the slots held. A slot's priority doubles as its free mark, which
 * both collecting and filling test. Export and Import take the registry's lock exclusively around
 * the slot work, while adding a single entry takes no lock itself.
 */
#include "character/core/character_slot_entries.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "character/core/character_slot_registry.h"
#include "engine/core/log.h"
#include "engine/core/name_hash_combine.h"
#include "engine/data/archive_text.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/vector_math.h"
#include "options/store_all_characters.h"
#include "options/target_record_archive.h"

// Any nonzero value makes Export hand back an empty list before it takes the lock or looks at a
// slot.
int32_t SlotExportDisabled = 0;

namespace {

// Member keys of the archive: two for the list, then seven for an entry. Writer and reader share
// them, so with a changed value the reader no longer finds that member in archives written before.
constexpr uint64_t kEntriesKey = 0xa281d6f1b14296ed;
constexpr uint64_t kCountKey = 0xafe19a8a38e04703;
constexpr uint64_t kRecordKey = 0xe94b1bbbd40fc34;
constexpr uint64_t kDefinitionIdKey = 0xb1490f09df21c183;
constexpr uint64_t kNameHashKey = 0xf7d13faa74e2475f;
constexpr uint64_t kNameKeyKey = 0x5a4f6544dda854c;
constexpr uint64_t kScriptIdKey = 0x68c87fe16c9fa3a6;
constexpr uint64_t kPriorityKey = 0xf5b6ea8c35ac1e89;
constexpr uint64_t kInMarkedSetKey = 0xe84a0c0e38dfc888;
// These counts are announced to BeginObject and must match the members written after it. An entry
// has its record, five integers and one bool, which makes 7.
constexpr uint32_t kEntryMembers = 7;
constexpr uint32_t kListMembers = 2;
// Ranges of up to this many slots go to the insertion sort; from 8 on they are partitioned.
constexpr uint32_t kInsertionRange = 7;

// The count comes in as 64 bits so that it is limited before it is narrowed: with max 32,
// 4294967297 gives 32, where narrowing first would give 1. A negative count gives 0.
int32_t ClampCount(int64_t count, int32_t max) {
    return static_cast<int32_t>(std::clamp<int64_t>(count, 0, max));
}

bool SameFloats(const float* a, const float* b, int32_t lanes) {
    for (int32_t i = 0; i < lanes; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

bool SameLanes(const Vec4& a, const Vec4& b, int32_t lanes) {
    const float fa[4] = {a.x, a.y, a.z, a.w};
    const float fb[4] = {b.x, b.y, b.z, b.w};
    return SameFloats(fa, fb, lanes);
}

// Whole numbers are compared first, floats by value, and the persist block byte by byte. No
// tolerance is applied, so a float that lost its last bit on the way through an archive makes the
// records differ.
bool SameRecords(const TargetEvalRecord& a, const TargetEvalRecord& b) {
    if (a.kindId != b.kindId || a.valueKey != b.valueKey || a.effectiveName != b.effectiveName ||
        a.extraValue != b.extraValue || a.weightedValue != b.weightedValue || a.kindParamA != b.kindParamA ||
        a.kindParamB != b.kindParamB || a.linkedKey != b.linkedKey || a.entryCount != b.entryCount ||
        a.stateCode != b.stateCode || a.team != b.team || a.flagA != b.flagA ||
        a.stateStored != b.stateStored || a.itemCount != b.itemCount || a.hasExtraBlock != b.hasExtraBlock)
        return false;
    const float wa[4] = {a.weight, a.attribute4, a.attribute5, a.attribute6};
    const float wb[4] = {b.weight, b.attribute4, b.attribute5, b.attribute6};
    const Vec4 ra{a.rotation.x, a.rotation.y, a.rotation.z, a.rotation.w};
    const Vec4 rb{b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w};
    if (!SameFloats(wa, wb, 4) || !SameLanes(ra, rb, 4) || !SameLanes(a.position, b.position, 4))
        return false;
    // Both item counts are equal by now, so the first speaks for both. The limit keeps the loop
    // inside itemIds when a count read from outside is larger than the array.
    const int32_t items = std::min<int32_t>(a.itemCount, TargetEvalRecord::kItemCapacity);
    for (int32_t k = 0; k < items; ++k)
        if (a.itemIds[k] != b.itemIds[k]) return false;
    // All entries are compared, whatever entryCount says. Of each first vector only three lanes
    // count, so a difference in its w goes unnoticed; second is compared in full.
    for (int32_t k = 0; k < TargetEvalRecord::kEntryCount; ++k) {
        if (!SameLanes(a.entries[k].first, b.entries[k].first, 3) ||
            !SameLanes(a.entries[k].second, b.entries[k].second, 4))
            return false;
    }
    return std::memcmp(a.persistBlock.values, b.persistBlock.values, sizeof a.persistBlock.values) == 0 &&
           std::memcmp(a.persistBlock.pairs, b.persistBlock.pairs, sizeof a.persistBlock.pairs) == 0;
}

void CopyInto(CharacterSlotEntry* entry, const CharacterSlot& slot) {
    entry->record = slot.record;
    entry->definitionId = slot.definitionId;
    entry->nameHash = slot.nameHash;
    entry->nameKey = slot.nameKey;
    entry->scriptId = slot.scriptId;
    entry->priority = slot.priority;
    entry->inMarkedSet = slot.inMarkedSet;
}

bool ExportsBefore(const CharacterSlot* a, const CharacterSlot* b, const void* context) {
    // Priority outranks distance: priority 5 far away comes before priority 3 close by. Among
    // equal priorities the slot nearer to the view position in context comes first. Squared
    // distances give the same order without a square root.
    if (a->priority != b->priority) return a->priority > b->priority;
    const Vec4& view = *static_cast<const Vec4*>(context);
    return DistanceSquared3(a->record.position, view) < DistanceSquared3(b->record.position, view);
}

// Both bounds are inclusive. Equal slots are not moved past each other, because the inner loop
// stops as soon as order says no; order must therefore be strict and answer false for equals.
void InsertionSort(CharacterSlot** slots, int32_t low, int32_t high, CharacterSlotRegistry::SlotOrder order,
                   const void* context) {
    for (int32_t i = low + 1; i <= high; ++i) {
        CharacterSlot* moving = slots[i];
        int32_t j = i - 1;
        for (; j >= low && order(moving, slots[j], context); --j) slots[j + 1] = slots[j];
        slots[j + 1] = moving;
    }
}

// Orders low, middle and high, and leaves the median at the middle.
CharacterSlot* MedianOfThree(CharacterSlot** slots, int32_t low, int32_t high,
                             CharacterSlotRegistry::SlotOrder order, const void* context) {
    // Taking half the difference keeps the sum from overflowing, and rounding down keeps middle
    // below high, which Partition relies on.
    const int32_t middle = low + (high - low) / 2;
    if (order(slots[middle], slots[low], context)) std::swap(slots[middle], slots[low]);
    if (order(slots[high], slots[low], context)) std::swap(slots[high], slots[low]);
    if (order(slots[high], slots[middle], context)) std::swap(slots[high], slots[middle]);
    return slots[middle];
}

// Hoare partition around the median; returns the last index of the left part.
int32_t Partition(CharacterSlot** slots, int32_t low, int32_t high, CharacterSlotRegistry::SlotOrder order,
                  const void* context) {
    CharacterSlot* pivot = MedianOfThree(slots, low, high, order, context);
    // Both indices start one step outside because each scan moves before it tests. Sorting 5, 1,
    // 4, 2, 3 upwards, the median step leaves 3, 1, 4, 2, 5 with pivot 4; the scans stop at 4 and
    // 2 and swap them, then cross, and index 2 is returned: 3, 1, 2 on the left, 4, 5 on the
    // right.
    int32_t i = low - 1;
    int32_t j = high + 1;
    for (;;) {
        // The scans have no bounds test. The pivot itself stops the first pass, and swapped slots
        // stop the later ones, provided order is strict; an order that is true for equals could
        // run off the range.
        do ++i;
        while (order(slots[i], pivot, context));
        do --j;
        while (order(pivot, slots[j], context));
        if (i >= j) return j;
        std::swap(slots[i], slots[j]);
    }
}

}  // namespace

void CharacterSlotRegistry::SortSlotPointers(CharacterSlot** slots, uint32_t count, SlotOrder order,
                                             const void* context) {
    // Returning before the zone scope begins means nothing has to be ended here. Past Begin, both
    // ways out must call End.
    if (count < 2) return;
    ZoneRecord zone{"slot sort", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    struct Range {
        int32_t low, high;
    };
    static_assert(sizeof(Range) == 8);
    // One range per slot is room enough: the waiting ranges never overlap and none is empty, so
    // there can't be more of them than slots.
    auto* pending = static_cast<Range*>(TempAlloc(sizeof(Range) * count));
    if (pending == nullptr) {
        // Without room for the ranges the whole run goes by insertion: slower, still sorted.
        InsertionSort(slots, 0, static_cast<int32_t>(count) - 1, order, context);
        ZoneScope::End(&scope);
        return;
    }
    int32_t depth = 0;
    pending[depth++] = Range{0, static_cast<int32_t>(count) - 1};
    while (depth > 0) {
        const Range range = pending[--depth];
        if (range.high - range.low + 1 <= static_cast<int32_t>(kInsertionRange)) {
            InsertionSort(slots, range.low, range.high, order, context);
            continue;
        }
        const int32_t split = Partition(slots, range.low, range.high, order, context);
        // Both parts are smaller than the range they came from, since split lies below high; that
        // is what makes the loop end. The part pushed last is sorted first, which has no effect on
        // the result.
        pending[depth++] = Range{range.low, split};
        pending[depth++] = Range{split + 1, range.high};
    }
    ZoneScope::End(&scope);
}

uint32_t CharacterSlotRegistry::CollectUsedSlots(CharacterSlotRegistry* registry, int32_t* indices,
                                                 uint32_t max) {
    // Tested before the lock is taken, so this return has nothing to unlock.
    if (registry->slots == nullptr) return 0;
    registry->lock.LockShared();
    CharacterSlot* used[kSlotCount];
    uint32_t n = 0;
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (registry->slots[i].priority != CharacterSlot::kFreePriority) used[n++] = &registry->slots[i];
    // The view position is read once, so every comparison of this sort measures from the same
    // point; if it moved midway, the order would contradict itself.
    const Vec4 view = MainViewPosition();
    SortSlotPointers(used, n, &ExportsBefore, &view);
    // A max below the number of used slots cuts the tail of the order: the lowest priorities go
    // first, and among equals the farthest.
    const uint32_t written = std::min(max, n);
    for (uint32_t i = 0; i < written; ++i) indices[i] = static_cast<int32_t>(used[i] - registry->slots);
    registry->lock.UnlockShared();
    return written;
}

void CharacterSlotRegistry::Export(CharacterSlotRegistry* registry, CharacterSlotEntryList* list,
                                   bool onlyListed) {
    if (SlotExportDisabled != 0) {
        list->count = 0;
        return;
    }
    registry->lock.LockExclusive();
    StoreAllCharacters();
    int32_t order[kSlotCount];
    // Collected only after StoreAllCharacters, so the export sees the slots as that call leaves
    // them.
    const uint32_t n = CollectUsedSlots(registry, order, kSlotCount);
    uint64_t listed[CharacterSlotEntryList::kCapacity];
    int32_t listedCount = 0;
    // The list is input as well as output here: its script ids are copied out before count is
    // reset and the entries are overwritten. Zero ids are left out, so a slot whose script id is 0
    // is not exported in this mode.
    if (onlyListed) {
        const int32_t given = ClampCount(list->count, CharacterSlotEntryList::kCapacity);
        for (int32_t i = 0; i < given; ++i)
            if (list->entries[i].scriptId != 0) listed[listedCount++] = list->entries[i].scriptId;
    }
    list->count = 0;
    for (uint32_t k = 0; k < n; ++k) {
        const CharacterSlot& slot = registry->slots[order[k]];
        if (onlyListed && std::find(listed, listed + listedCount, slot.scriptId) == listed + listedCount)
            continue;
        CopyInto(&list->entries[list->count++], slot);
    }
    registry->lock.UnlockExclusive();
}

void CharacterSlotRegistry::Import(CharacterSlotRegistry* registry, const CharacterSlotEntryList* list) {
    // One exclusive hold covers both the release and the refill, so whoever takes the lock next
    // finds the complete new set, not a half-filled one.
    registry->lock.LockExclusive();
    ReleaseAll(registry);
    // A list handed in directly may carry any count: the list holds 32.
    const int32_t count = ClampCount(list->count, CharacterSlotEntryList::kCapacity);
    for (int32_t i = 0; i < count; ++i) AddEntry(registry, &list->entries[i]);
    registry->lock.UnlockExclusive();
}

void CharacterSlotRegistry::AddEntry(CharacterSlotRegistry* registry, const CharacterSlotEntry* entry) {
    // An entry from a file may carry the free slot's mark (or 255) for its priority: stored, it
    // would be a free slot holding a character.
    if (registry->slots == nullptr || entry->priority >= CharacterSlot::kFreePriority) return;
    // The entry goes to the first free slot, which is reset before the fields are copied. When no
    // slot is free the loop runs out and the entry is dropped without a message.
    for (int32_t i = 0; i < kSlotCount; ++i) {
        CharacterSlot& slot = registry->slots[i];
        if (slot.priority != CharacterSlot::kFreePriority) continue;
        ResetSlot(registry, static_cast<uint32_t>(i));
        slot.record = entry->record;
        slot.definitionId = entry->definitionId;
        slot.nameHash = entry->nameHash;
        slot.nameKey = entry->nameKey;
        slot.scriptId = entry->scriptId;
        slot.priority = entry->priority;
        slot.inMarkedSet = entry->inMarkedSet;
        return;
    }
}

void CharacterSlotRegistry::GetEntry(CharacterSlotRegistry* registry, uint32_t index,
                                     CharacterSlotEntry* entry) {
    if (registry->slots == nullptr) return;
    // An index out of range reads slot 0 instead. Without slots the function has already returned,
    // leaving the caller's entry as it was.
    CopyInto(entry, registry->slots[index < static_cast<uint32_t>(kSlotCount) ? index : 0]);
}

void CharacterSlotEntry::Write(const CharacterSlotEntry* entry, VariantWriter* writer) {
    VariantWriter::BeginObject(writer, kEntryMembers);
    VariantWriter::WriteKey(writer, kRecordKey);
    SerializeRecordA(&entry->record, writer);
    const uint64_t integers[][2] = {{kDefinitionIdKey, entry->definitionId},
                                    {kNameHashKey, entry->nameHash},
                                    {kNameKeyKey, entry->nameKey},
                                    {kScriptIdKey, entry->scriptId},
                                    {kPriorityKey, entry->priority}};
    for (const auto& member : integers) {
        VariantWriter::WriteKey(writer, member[0]);
        // The ids are unsigned but are written as signed integers. One with its top bit set
        // appears negative in the archive, and the cast back in Read restores the same bits.
        VariantWriter::WriteValue(writer, static_cast<int64_t>(member[1]));
    }
    VariantWriter::WriteKey(writer, kInMarkedSetKey);
    VariantWriter::WriteBool(writer, entry->inMarkedSet);
    VariantWriter::EndObject(writer);
}

void CharacterSlotEntry::Read(CharacterSlotEntry* entry, const VariantCursor& cursor) {
    VariantCursor record = VariantCursor::FindChild(cursor, kRecordKey);
    // A missing record, or one that is not an object, leaves entry->record as the caller had it,
    // apart from the filled mark set next. Missing integers are read as 0.
    if (VariantCursor::Current(&record).tag == kVariantObject) DeserializeRecordA(&entry->record, record);
    entry->record.filled = 1;
    entry->definitionId = static_cast<uint64_t>(VariantCursor::GetInt64Or(cursor, kDefinitionIdKey, 0));
    entry->nameHash = static_cast<uint64_t>(VariantCursor::GetInt64Or(cursor, kNameHashKey, 0));
    entry->nameKey = static_cast<uint64_t>(VariantCursor::GetInt64Or(cursor, kNameKeyKey, 0));
    entry->scriptId = static_cast<uint64_t>(VariantCursor::GetInt64Or(cursor, kScriptIdKey, 0));
    entry->priority = static_cast<uint8_t>(VariantCursor::GetInt64Or(cursor, kPriorityKey, 0));
    VariantCursor marked = VariantCursor::FindChild(cursor, kInMarkedSetKey);
    const VariantElement& flag = VariantCursor::Current(&marked);
    // A flag that is missing or not a bool is read as 1, unlike the integers above, which fall
    // back to 0.
    entry->inMarkedSet = flag.tag == kVariantBool ? static_cast<uint8_t>(flag.value != 0) : 1;
}

bool CharacterSlotEntry::Equals(const CharacterSlotEntry& a, const CharacterSlotEntry& b) {
    // inMarkedSet takes no part: entries that differ only in it are equal.
    return a.definitionId == b.definitionId && a.nameHash == b.nameHash && a.nameKey == b.nameKey &&
           a.scriptId == b.scriptId && a.priority == b.priority && SameRecords(a.record, b.record);
}

void CharacterSlotEntry::FillSynthetic(CharacterSlotEntry* entry, uint32_t i) {
    constexpr uint64_t kItemMix = 0x5bd1e9955bd1e995;
    constexpr float kWeights[4] = {0.5f, 1.25f, 2.0f, 3.5f};
    TargetEvalRecord::Init(&entry->record);
    TargetEvalRecord& r = entry->record;
    // These four ids are the same for each i, so a list of synthetic entries differs only in
    // priority and record.
    entry->definitionId = 0xe8ddc90a9d7c709d;
    entry->nameHash = 0x7d6780e4032b48f2;
    entry->nameKey = 0xdc1c4a04cb5c6da0;
    entry->scriptId = 0x4580fab03b7eb9c0;
    // The subtraction wraps and the cast keeps the low 8 bits: i = 0 gives 234, i = 21 gives 255,
    // and i = 22 starts again at 0.
    entry->priority = static_cast<uint8_t>(i - 22);
    entry->inMarkedSet = 0;
    r.kindId = CombineNameHashIndex(0xc382cc1d071d6a13, i);
    r.weightedValue = CombineNameHashIndex(0xd05fd2ccdf6de680, i);
    r.valueKey = CombineNameHashIndex(0x1dda367459fb2112, i);
    r.effectiveName = CombineNameHashIndex(0x1d1bff3682b13d24, i);
    r.extraValue = CombineNameHashIndex(0xc197de6030ac86ee, i);
    const auto fi = static_cast<float>(i);
    r.weight = fi * kWeights[0];
    r.attribute4 = fi * kWeights[1];
    r.attribute5 = fi * kWeights[2];
    r.attribute6 = fi * kWeights[3];
    r.kindParamB = i + 10;
    r.kindParamA = i + 20;
    r.entryCount = static_cast<uint8_t>(i + 30);
    r.linkedKey = i + 40;
    r.stateCode = static_cast<uint8_t>(i + 50);
    r.flagA = i % 2 == 0 ? 1 : 0;
    r.team = i % 3 == 0 ? 3 : i % 3 == 1 ? 4 : 6;
    if (i % 4 == 0) {
        r.stateStored = 1;
        // The record holds 4 item ids: indices 20, 24 and 28 would ask for more.
        r.itemCount = static_cast<uint8_t>(std::min<uint32_t>(i / 4, TargetEvalRecord::kItemCapacity));
        const uint64_t base = CombineNameHashes(CombineNameHashIndex(0x932b0e52c22588ae, i), kItemMix);
        for (uint32_t k = 0; k < r.itemCount; ++k) r.itemIds[k] = CombineNameHashIndex(base, k);
    }
    r.hasExtraBlock = i % 5 == 0 ? 1 : 0;
    const uint64_t blockBase = CombineNameHashes(CombineNameHashIndex(0x1e9fcd8110669406, i), kItemMix);
    // The index sets how many values are filled: none for 0, five for 5, and all 16 from 16 on.
    // The rest stay as Init left them.
    for (uint32_t k = 0; k < std::min<uint32_t>(i, 16); ++k)
        r.persistBlock.values[k] = static_cast<int64_t>(CombineNameHashIndex(blockBase, k));
    for (uint32_t k = 0; k < 14; ++k) {
        // Leaves gaps at varying places: for i = 0 each even k is skipped, for i = 3 it is 0, 5
        // and 10, and from i = 12 on only 0.
        if (k % (i + 2) == 0) continue;
        r.persistBlock.pairs[k][0] = static_cast<uint16_t>(k + 4 * i);
        r.persistBlock.pairs[k][1] = static_cast<uint16_t>((i + k) % 4);
    }
    r.rotation = QuatFromAngles(0.1f * fi, 0.2f * fi, -0.05f * fi);
    r.position = Vec4{1.5f * fi, 2.0f, -0.5f * fi, 1.0f};
    // Each higher i fills one entry fewer. Adding i to k, where subtracting it from the count
    // could go below zero, lets a large i simply fill none.
    for (uint32_t k = 0; k + i < static_cast<uint32_t>(TargetEvalRecord::kEntryCount); ++k) {
        const auto fk = static_cast<float>(k);
        const Quat turn = QuatFromAngles(0.01f * fi, 0.02f * fk, 0.3f);
        r.entries[k].first = Vec4{turn.x, turn.y, turn.z, turn.w};
        r.entries[k].second = Vec4{fi, fk, fi + fk, 1.0f};
    }
}

void CharacterSlotEntries::WriteArray(VariantWriter* writer, const CharacterSlotEntry* entries,
                                      uint32_t count) {
    VariantWriter::BeginArray(writer, count, 0);
    for (uint32_t i = 0; i < count; ++i) CharacterSlotEntry::Write(&entries[i], writer);
    VariantWriter::EndArray(writer);
}

void CharacterSlotEntries::WriteArray(VariantWriter* writer, const CharacterSlotEntry* entries,
                                      uint32_t count, uint64_t key, int32_t value) {
    // The array becomes the value of a key the caller has already written, and the count follows
    // as a second member, so this must be called inside an open object.
    WriteArray(writer, entries, count);
    VariantWriter::WriteKey(writer, key);
    VariantWriter::WriteValue(writer, value);
}

bool CharacterSlotEntries::ReadArray(CharacterSlotEntry* entries, int32_t* count, int32_t max,
                                     const VariantCursor& cursor) {
    *count = 0;
    VariantCursor array = cursor;
    if (VariantCursor::Current(&array).tag != kVariantArray) return false;
    // max limits the elements looked at, not the entries kept. An element that is not an object
    // takes no place in entries, and the next one read moves up.
    const int32_t n = std::min(VariantCursor::Count(array), max);
    for (int32_t i = 0; i < n; ++i) {
        VariantCursor element = VariantCursor::ElementAt(array, i);
        if (VariantCursor::Current(&element).tag != kVariantObject) continue;
        CharacterSlotEntry::Read(&entries[(*count)++], element);
    }
    return true;
}

bool CharacterSlotEntries::ReadArrayUnder(CharacterSlotEntry* entries, int32_t* count, int32_t max,
                                          const VariantCursor& cursor, uint64_t arrayKey, uint64_t countKey) {
    const VariantCursor array = VariantCursor::FindChild(cursor, arrayKey);
    if (!ReadArray(entries, count, max, array)) {
        *count = 0;
        return false;
    }
    *count = ClampCount(VariantCursor::GetInt64Or(cursor, countKey, 0), max);
    return true;
}

void CharacterSlotEntryList::Write(const CharacterSlotEntryList* list, VariantWriter* writer) {
    VariantWriter::BeginObject(writer, kListMembers);
    VariantWriter::WriteKey(writer, kEntriesKey);
    // All 32 places are written whatever the count, so the array's length doesn't tell how many
    // are in use; the count member beside it does.
    CharacterSlotEntries::WriteArray(writer, list->entries, kCapacity, kCountKey, list->count);
    VariantWriter::EndObject(writer);
}

void CharacterSlotEntryList::Read(CharacterSlotEntryList* list, const VariantCursor& cursor) {
    int32_t read = 0;
    const VariantCursor array = VariantCursor::FindChild(cursor, kEntriesKey);
    if (!CharacterSlotEntries::ReadArray(list->entries, &read, kCapacity, array)) {
        list->count = 0;
        return;
    }
    // The count comes from outside: it names at most the 32 entries a list holds, never fewer than none.
    list->count =
        ClampCount(static_cast<int32_t>(VariantCursor::GetInt64Or(cursor, kCountKey, 0)), kCapacity);
}

bool CharacterSlotEntryList::Equals(const CharacterSlotEntryList& a, const CharacterSlotEntryList& b) {
    if (a.count != b.count) return false;
    // The raw counts must match, but no more than the list's capacity is compared: two lists that
    // both claim 40 are judged by 32 entries. Entries past the count are ignored.
    const int32_t count = ClampCount(a.count, kCapacity);
    for (int32_t i = 0; i < count; ++i)
        if (!CharacterSlotEntry::Equals(a.entries[i], b.entries[i])) return false;
    return true;
}

void CharacterSlotEntryList::FillSynthetic(CharacterSlotEntryList* list) {
    list->count = kCapacity;
    for (int32_t i = 0; i < kCapacity; ++i)
        CharacterSlotEntry::FillSynthetic(&list->entries[i], static_cast<uint32_t>(i));
}

std::string ExportSlotArchiveText(CharacterSlotRegistry* registry) {
    auto list = std::make_unique<CharacterSlotEntryList>();
    list->count = 0;
    CharacterSlotRegistry::Export(registry, list.get(), false);
    VariantWriter writer;
    CharacterSlotEntryList::Write(list.get(), &writer);
    return WriteArchiveText(&writer);
}

bool ImportSlotArchiveText(CharacterSlotRegistry* registry, const std::string& text, const char* name) {
    VariantWriter document;
    std::string why;
    if (ReadArchiveText(text.data(), text.size(), &document, &why)) {
        // The shape is checked before Import is called, because Import begins by releasing all
        // slots. A text that fails here leaves the registry as it was.
        VariantCursor list = VariantCursor::At(&document.root, 0);
        VariantCursor array = VariantCursor::FindChild(list, kEntriesKey);
        VariantCursor count = VariantCursor::FindChild(list, kCountKey);
        if (VariantCursor::Current(&list).tag != kVariantObject)
            why = "it holds no list object";
        else if (VariantCursor::Current(&array).tag != kVariantArray)
            why = "its list has no entry array";
        else if (VariantCursor::Current(&count).tag != kVariantInt)
            why = "its list has no integer count";
        // why doubles as the verdict: ReadArchiveText has to leave it empty on success, or a good
        // archive would be refused here. Each failure ends in the one warning below.
        if (why.empty()) {
            auto entries = std::make_unique<CharacterSlotEntryList>();
            CharacterSlotEntryList::Read(entries.get(), list);
            CharacterSlotRegistry::Import(registry, entries.get());
            return true;
        }
    }
    LogWarning("character slot archive %s: nothing imported: %s", name != nullptr ? name : "(unnamed)",
               why.c_str());
    return false;
}
