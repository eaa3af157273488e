#pragma once

// The records a character's items and cues come from, filed by key in the game's data-record
// registry from the start-up data: item definitions, the loadouts that name three of them,
// the item record a type names (its value, definition and curve) and cue records.

#include <cstdint>

class PropertyTree;
struct ActionRecord;

// An item definition begins with the item's 64-bit id. An extended one asks for the larger
// validator; the interval is how long a tracked subject may stay still.
struct ItemDefinitionRecord {
    uint64_t itemId;
    uint8_t extended;
    float interval;
    // A restricted item is kept only by a holder with an action record, or when asked.
    uint8_t restricted = 0;
    // The attach preset the item is requested with; 0: the default preset.
    uint64_t attachPreset = 0;
    // Which of its type's move-sequence sets a character holding the item moves by.
    int32_t sequenceSetIndex = 0;
    // An item used for an action: the seconds between two uses, and the definition its hits
    // name (0: none).
    float useCooldown = 0.0f;
    uint64_t hitDefinition = 0;
    // The definition's 64 flag bits, which the item's holder and its tasks read (bit 56: the
    // item asks for its action while it is drawn).
    uint64_t flagWord = 0;
    // The item's type code (1, 2, 3, 6 and 7 have a preset of their own), the preset it is
    // holstered by (0: its type's), whether its animation follows the item modes' keys, and
    // its two name texts (empty: none).
    int32_t typeCode = 0;
    uint64_t presetKey = 0;
    uint8_t usesModeKey = 0;
    static constexpr int32_t kNameLength = 32;
    char names[2][kNameLength] = {};
};

// A curve of item values; the first value starts the character's item value.
struct ItemCurve {
    int32_t count;
    const float* values;
};

struct ItemRecord {
    float value;
    const ItemDefinitionRecord* definition;  // null: the record is unusable
    const ItemCurve* curve;                  // may be null
    int32_t count;
};

// Three item-definition pointers, each may be null.
struct LoadoutRecord {
    const ItemDefinitionRecord* entries[3];
};

// A cue record: the cue id the character's cue reference names.
struct CueRecord {
    uint64_t cueId;
};

// Cue records and cue sets are named in this group.
constexpr uint64_t kCueRecordGroup = 0x68fd12194ecb345e;

namespace ItemRecords {
// Records of the start-up data's lists: "items" {"itemId", "extended", "interval", and
// optionally "sequenceSet", the index of the move-sequence set, and "action", the record of
// the action the item is used for: {"value", "amount", "curveA" and "curveB" (lists of [x, y]
// points, x ascending), "fixedTime", "cooldown", "source" (a key)}, filed by the item's id,
// with data for the item's type; "type" (its type code), "preset" (a key), "modeKey" and its
// "name" and "secondName" texts (up to 31 characters)};
// "loadouts" {"items": up to three item keys}; "itemRecords" {"value", "definition" (an item
// key), "curve" (numbers), "count"}; "cues" {"cueId"}. Keys are key texts. False, with the
// reason, for a record not of that form or naming an item that is not filed.
bool AddDefinitionFromData(uint64_t key, const PropertyTree* data, const char** whyRefused);
bool AddLoadoutFromData(uint64_t key, const PropertyTree* data, const char** whyRefused);
bool AddItemRecordFromData(uint64_t key, const PropertyTree* data, const char** whyRefused);
bool AddCueFromData(uint64_t key, const PropertyTree* data, const char** whyRefused);
// A record filed under the key, or null.
const ItemDefinitionRecord* FindDefinition(uint64_t key);
// The definition of the item whose id is `itemId`, or null.
const ItemDefinitionRecord* FindDefinitionOfItem(uint64_t itemId);
// The action record filed for the item whose id is `itemId`, or null.
const ActionRecord* FindActionOfItem(uint64_t itemId);
const LoadoutRecord* FindLoadout(uint64_t key);
const ItemRecord* FindItemRecord(uint64_t key);
const CueRecord* FindCue(uint64_t key);
int32_t Count();
void Reset();
}  // namespace ItemRecords

// An item's definition by the item's key (its id), or by the key it is filed under; null
// when neither names one.
namespace ItemDefinition {
inline const ItemDefinitionRecord* FindByKey(uint64_t key) {
    const ItemDefinitionRecord* byItem = ItemRecords::FindDefinitionOfItem(key);
    return byItem != nullptr ? byItem : ItemRecords::FindDefinition(key);
}
}  // namespace ItemDefinition
