#pragma once

// The stored characters as a list of entries: exported from the slot registry, imported to
// replace its content, and written to and read from a keyed archive.

#include <cstdint>
#include <string>

#include "engine/data/variant_cursor.h"
#include "engine/data/variant_writer.h"
#include "options/target_eval_record.h"

struct CharacterSlotRegistry;
struct CharacterSlot;

struct CharacterSlotEntry {
    TargetEvalRecord record;
    uint64_t definitionId;
    uint64_t nameHash;
    uint64_t nameKey;
    uint64_t scriptId;
    uint8_t priority;
    uint8_t inMarkedSet;

    static void Write(const CharacterSlotEntry* entry, VariantWriter* writer);
    // Reads the entry object at the cursor: missing or wrong-kinded integers read 0, a missing
    // boolean reads inMarkedSet 1; a record member that is no object leaves the record as it was.
    static void Read(CharacterSlotEntry* entry, const VariantCursor& cursor);
    // Compares what identifies and describes the character; inMarkedSet, the record's type value
    // and its filled byte are not compared.
    static bool Equals(const CharacterSlotEntry& a, const CharacterSlotEntry& b);
    // A deterministic entry from an index 0..31.
    static void FillSynthetic(CharacterSlotEntry* entry, uint32_t index);
};

struct CharacterSlotEntryList {
    static constexpr int32_t kCapacity = 32;

    CharacterSlotEntry entries[kCapacity];
    int32_t count;  // entries 0..count-1 are meaningful

    // Writes all 32 entries, whatever the count, and the count.
    static void Write(const CharacterSlotEntryList* list, VariantWriter* writer);
    // Reads the list object at the cursor; a list without its entry array reads empty, and the
    // count is kept within 0..32.
    static void Read(CharacterSlotEntryList* list, const VariantCursor& cursor);
    static bool Equals(const CharacterSlotEntryList& a, const CharacterSlotEntryList& b);
    static void FillSynthetic(CharacterSlotEntryList* list);
};

struct CharacterSlotEntries {
    static void WriteArray(VariantWriter* writer, const CharacterSlotEntry* entries, uint32_t count);
    // The array, then the member key = value after it.
    static void WriteArray(VariantWriter* writer, const CharacterSlotEntry* entries, uint32_t count,
                           uint64_t key, int32_t value);
    // Reads the object elements of the array at the cursor into entries, at most max; other
    // elements are skipped but use up their index. False when the cursor is on no array.
    static bool ReadArray(CharacterSlotEntry* entries, int32_t* count, int32_t max,
                          const VariantCursor& cursor);
    // The array under arrayKey of the object at the cursor, its count the object's integer
    // under countKey (kept within 0..max).
    static bool ReadArrayUnder(CharacterSlotEntry* entries, int32_t* count, int32_t max,
                               const VariantCursor& cursor, uint64_t arrayKey, uint64_t countKey);
};

// While non-zero, an export gives an empty list without touching the registry.
extern int32_t SlotExportDisabled;

// The registry's list in the text form of a keyed archive.
std::string ExportSlotArchiveText(CharacterSlotRegistry* registry);
// Replaces the registry's content with the list of the archive text. An archive that does not
// parse, or whose list object, entry array or count is missing or of another kind, imports
// nothing: one warning naming it, and the registry is left as it was.
bool ImportSlotArchiveText(CharacterSlotRegistry* registry, const std::string& text, const char* name);
