#pragma once

// The unlockable entries: six named lists of the definition data, found through named
// references in the definition group; their layouts, finders, cost and bit getters with
// defaults, the rows exported to the user interface, and the group progress and rewards.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/data/named_ref.h"
#include "engine/data/progress_lists.h"

class UnlockState;
struct ChoiceDefinition;

constexpr uint64_t kUnlockListGroup = 0x7e90d07b8ea670d4;
constexpr uint64_t kOptionUnlockListKey = 0x0244c54071d6bdc2;
constexpr uint64_t kVisualUnlockListKey = 0xd043a02230db6384;
constexpr uint64_t kGroupUnlockListKey = 0xee2717975deba0f8;
constexpr uint64_t kPresetUnlockListKey = 0x1abb6fe4f994b89a;
constexpr uint64_t kFixedUnlockListKey = 0x6b7dac4ec7ad0d08;
constexpr uint64_t kThresholdUnlockListKey = 0x94a26e0814432bf1;
constexpr int32_t kThresholdNever = 0x7fffffff;

struct OptionUnlockEntry {
    int32_t bit;
    uint64_t key;  // an option id
    const char* name;
    uint8_t flagByte;
    int32_t cost;
    uint64_t extra;
    int32_t kind;  // 1: a listed flag
    uint8_t grantedA;
    uint8_t grantedB;
    uint8_t flagByte2;
};

struct VisualUnlockEntry {
    int32_t bit;
    uint64_t key;
    const char* name;
    int32_t cost;
    uint64_t extra;
    uint64_t presentationId;
    uint64_t effectResource;
    uint8_t grantedA;
    uint8_t grantedB;
};

struct UnlockName {
    const char* text;
    uint64_t key;
};

struct GroupMemberList {
    void* const* members;
    uint32_t count;
};

struct GroupUnlockEntry {
    UnlockName name;
    int32_t bit;
    int32_t cost;
    uint64_t requiredProgressId;
    uint64_t groupKey;
    GroupMemberList members;
};

struct PresetUnlockEntry {
    uint64_t key;
    int32_t bit;
    int32_t cost;
};

struct FixedUnlockEntry {
    int32_t bit;
    int32_t key1;
    int32_t key2;
    const void* object;
    int32_t cost;
};

struct ThresholdUnlockRow {
    uint64_t key;
    uint64_t linkedId;
    int32_t cost;
    int32_t bit;
    int32_t threshold;  // kThresholdNever: never
    uint8_t rest[84];
};
static_assert(sizeof(ThresholdUnlockRow) == 112, "the threshold list is an array of 112-byte rows");

// Every list but the threshold list: entry pointers and a count.
template <typename Entry>
struct UnlockList {
    const Entry* const* entries;
    uint32_t count;
};
using OptionUnlockList = UnlockList<OptionUnlockEntry>;
using VisualUnlockList = UnlockList<VisualUnlockEntry>;
using GroupUnlockList = UnlockList<GroupUnlockEntry>;
using PresetUnlockList = UnlockList<PresetUnlockEntry>;
using FixedUnlockList = UnlockList<FixedUnlockEntry>;
struct ThresholdUnlockList {
    const ThresholdUnlockRow* rows;
    int32_t count;
};

// ---- export rows ----
constexpr int32_t kCostTextBytes = 16;
constexpr int32_t kGroupRowMembers = 128;

struct OptionRow {
    int32_t bit;
    uint64_t key;
    const char* name;
    uint8_t flagByte;
    int32_t cost;
    uint64_t extra;
    int32_t kind;
    uint8_t flagByte2;
    char costText[kCostTextBytes];
};
struct VisualRow {
    int32_t bit;
    uint64_t key;
    const char* name;
    int32_t cost;
    uint64_t extra;
    char costText[kCostTextBytes];
};
struct GroupRow {
    int32_t bit;
    uint64_t key;
    uint64_t requiredProgressId;
    uint64_t groupKey;
    int32_t cost;
    uint8_t openByProgress;
    const char* name;
    char costText[kCostTextBytes];
    uint32_t memberCount;
    void* members[kGroupRowMembers];
};
struct PresetRow {
    int32_t bit;
    const char* name;
    char costText[kCostTextBytes];
    int32_t cost;
    uint64_t recordValue;
    uint64_t recordValueAgain;
    uint64_t key;
};
struct ChoiceRow {
    int32_t bit;
    uint64_t recordValue;
    uint64_t zero;
    char text[kCostTextBytes];
    int32_t cost;
    uint64_t parameterKey;
    uint64_t choiceKey;
};

// The two global player indices, and the one playing now.
extern int32_t PlayerIndexA;
extern int32_t PlayerIndexB;
int32_t GetCurrentPlayerIndex();
void SetCurrentPlayerIndex(int32_t index);

// List getters: each builds its reference once; null while the data has no such list.
const OptionUnlockList* GetOptionUnlockList();
const VisualUnlockList* GetVisualUnlockList();
const GroupUnlockList* GetGroupUnlockList();
const PresetUnlockList* GetPresetUnlockList();
const FixedUnlockList* GetFixedConfigRecord();
NamedRef* GetThresholdUnlockListRef(NamedRef* out);
const ThresholdUnlockList* GetThresholdUnlockList();

const OptionUnlockEntry* FindOptionUnlockEntry(uint64_t key);
const VisualUnlockEntry* FindVisualUnlockEntry(uint64_t key);
const VisualUnlockEntry* FindVisualUnlockEntryByEffect(uint64_t effectResource);
const GroupUnlockEntry* FindGroupUnlockEntry(uint64_t key);
const PresetUnlockEntry* FindPresetUnlockEntry(uint64_t key);
const FixedUnlockEntry* FindFixedEntryByKeys(int32_t key1, int32_t key2);
const FixedUnlockEntry* FindFixedEntryByObject(const void* object);
int32_t CountFixedEntriesWithKey(int32_t key2);
// Index of the option's entry in the option list, or -1.
int32_t FindOptionUnlockPosition(uint64_t key);

int32_t GetOptionUnlockCost(uint64_t key);  // 2 when not listed
int32_t GetOptionUnlockBit(uint64_t key);   // -1 when not listed
int32_t GetVisualUnlockCost(uint64_t key);  // 1 when not listed
int32_t GetGroupUnlockCost(uint64_t key);   // 1 when not listed
int32_t GetPresetUnlockCost(uint64_t key);  // 1 when not listed
uint8_t GetOptionFlagByte(uint64_t key);    // 0 when not listed
// The cost of the choice record of the choice the key names (0 when it has none).
int32_t GetChoiceCost(uint64_t key, bool tableB);
const ChoiceDefinition* FindParameterChoice(uint64_t key, bool tableB);
int32_t GetUnlockCostByKind(int32_t kind, uint64_t key);

int32_t ExportOptionRows(OptionRow* out);
int32_t ExportVisualRows(VisualRow* out, int32_t max);
int32_t ExportPresetRows(PresetRow* out, int32_t max);
int32_t ExportChoiceRows(ChoiceRow* out, int32_t max, uint64_t parameterKey);
int32_t ExportParameterTableAKeys(uint64_t* out);
int32_t CountGrantedVisualEntries();
int32_t CountGrantedOptionEntries();
bool IsListedFlagEntry(const OptionUnlockEntry* entry);

GameTime* GetCurrentTimeStamp(GameTime* out);
// Writes the cost into a 16-byte text with the localised number format.
void FormatCostText(char* out, int32_t cost);
