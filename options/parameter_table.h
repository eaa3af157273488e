#pragma once

// Keyed parameter tables: a few named parameters whose values are keys chosen from each
// parameter's fixed list of choices, built from a definition the name registry holds under
// the table's key. A table keeps an effective and a requested value per parameter, a pair of
// companion integers for its first two parameters, a pending value and a changed flag, and
// gathers the data records that its current choices need. The game has two: ParameterTableA,
// whose first two parameters are the two side parameters, and ParameterTableB, set through
// presets.

#include <cstddef>
#include <cstdint>

#include "engine/data/data_ref.h"
#include "engine/data/named_ref.h"

class MenuGroup;
class MenuItem;

class ParameterTable;
class WorldEntity;

// ---- definition records (data, read only) ----

struct ChoiceDefinition {
    const char* name;
    uint64_t key;  // also the key of the choice's data object
    uint64_t third;
    uint64_t sideKey;  // the side parameter the choice belongs to
};

struct ChoiceDefinitionList {
    const ChoiceDefinition* const* choices;
    int32_t count;
};

struct ParameterDefinition {
    const char* name;
    uint64_t key;
    const ChoiceDefinitionList* choices;
    uint8_t modeByte;
};

struct TableDefinition {
    const ParameterDefinition* const* parameters;
    int32_t count;
};

// A preset: choosing its key on table B also sets the linked values.
struct PresetRecord {
    uint64_t key;
    uint64_t linkedValue1;
    uint64_t linkedValue2;
};

struct PresetList {
    const PresetRecord* const* presets;
    int32_t count;
};

// The registry lists the tables gather their table-wide records from.
struct RegistryKeyList {
    int32_t count;
    const uint64_t* keys;
};
struct RegistryRecordList {
    int32_t count;
    const ParameterRecord* entries;
};

constexpr uint64_t kParameterTableAKey = 0x3f5e9feef8bbb0dd;
constexpr uint64_t kParameterTableBKey = 0x1abb6fe4f994b89a;
constexpr uint64_t kSideParameter0 = 0xc7b0f9ad15cf8832;
constexpr uint64_t kSideParameter1 = 0xfc149e83ee04ed53;
constexpr uint64_t kPresetListName = 0xc66ff9986df6df71;
constexpr uint64_t kDefinitionGroup = 0x7e90d07b8ea670d4;
constexpr uint64_t kTableRecordKeysList = 0xdb0ff7e04025854d;
constexpr uint64_t kTableRecordEntriesList = 0x2fc772f88a05a7bb;
// A choice's record group: filed under the choice key in this registry group, of this type.
constexpr uint64_t kChoiceGroupNamespace = 0xbf24e1b6bade9dcc;
constexpr uint64_t kChoiceGroupType = 0xb99cb92447dfe0d0;
// What a missing parameter reads as.
constexpr uint64_t kEmptyKey = 0;
// The descriptors of the typed keys the value filters derive (by companion integer) and
// that presets derive their linked parameters and values with.
constexpr uint64_t kVariantDescriptor1 = 0x1a0c3e6b94d27f51;
constexpr uint64_t kVariantDescriptor2 = 0x2b1d4f7ca5e38062;
constexpr uint64_t kVariantDescriptor3 = 0x3c2e508db6f49173;
constexpr uint64_t kLinkDescriptor1 = 0x4d3f619ec705a284;
constexpr uint64_t kLinkDescriptor2 = 0x5e4072afd816b395;
constexpr uint64_t kLinkDescriptor3 = 0x6f5183b0e927c4a6;
constexpr uint64_t kLinkDescriptor4 = 0x706294c1fa38d5b7;

// ---- collected records ----

struct ParameterRecordBuffer {
    static constexpr int32_t kCapacity = 1500;

    ParameterRecord records[kCapacity];
    uint32_t count;

    // False when the buffer is full: collecting stops at 1500 records.
    static bool Append(ParameterRecordBuffer* buffer, const ParameterRecord& record);
};

struct ParameterRecordList {
    uint32_t count;
    uint32_t capacity;
    ParameterRecord* records;
};

struct ChoiceRecordEntry {
    uint64_t choiceKey;
    ParameterRecordList* list;
};

// Sorted ascending by choice key.
struct ChoiceRecordMap {
    ChoiceRecordEntry* entries;
    uint64_t capacity;
    uint64_t count;

    // Lower-bound insert; a key already there, or a full map, inserts nothing.
    static bool Insert(ChoiceRecordMap* map, uint64_t key, ParameterRecordList* list);
    static const ChoiceRecordEntry* Find(const ChoiceRecordMap* map, uint64_t key);
};

struct ParameterSlot {
    ParameterTable* owner;
    uint64_t reserved[2];
    ChoiceRecordMap choiceRecords;
    const ParameterDefinition* definition;
    uint64_t appliedValue;
    uint64_t appliedSecondary;
    uint64_t dataTypeId;
    uint8_t flag;
    uint8_t modeByte;
    int32_t menuIndex;

    // Builds the slot in zero-filled memory, taking its storage from the owner's block.
    static ParameterSlot* Construct(void* block, const ParameterDefinition* definition,
                                    ParameterTable* owner);
    static bool CollectRecords(const ParameterSlot* slot, ParameterRecordBuffer* buffer, uint64_t choiceKey);
    static const ChoiceDefinition* FindAppliedChoice(const ParameterSlot* slot);
    static const ChoiceDefinition* GetChoiceAt(const ParameterSlot* slot, int32_t index);
    static bool SetApplied(ParameterSlot* slot, uint64_t value, uint64_t secondary);
    static uint8_t GetFlag(const ParameterSlot* slot) { return slot->flag; }
    static void SetFlag(ParameterSlot* slot, uint8_t flag) { slot->flag = flag; }
    static bool IsInTableB(const ParameterSlot* slot);
    // Maps a requested value key to a key the slot can serve; false leaves it unchanged.
    static bool ResolveValue(const ParameterSlot* slot, uint64_t* value, bool isTableB);
};

template <typename T>
struct ParameterArray {
    uint32_t count;
    uint32_t capacity;
    T* items;
};

class ParameterTable {
public:
    // The one block a table's storage comes from; it lives as long as the table.
    static constexpr size_t kStorageBytes = 148480;

    ParameterTable() = default;
    virtual ~ParameterTable() = default;
    ParameterTable(const ParameterTable&) = delete;
    ParameterTable& operator=(const ParameterTable&) = delete;

    // Builds the table from the definition under `tableKey` and stores the table through
    // `instance`. A table built again first lets go of its old storage.
    static void Init(ParameterTable* table, uint64_t tableKey, ParameterTable** instance);
    static void Build(ParameterTable* table, uint64_t tableKey, ParameterTable** instance) {
        Init(table, tableKey, instance);
    }
    // Frees the storage and empties the table.
    static void Release(ParameterTable* table);

    // ---- operations the engine reaches through the table's operations ----
    virtual bool IsValueListedForPlayerSide(uint64_t value, bool side0) const;
    virtual void Notify() { notifications++; }
    virtual bool DeriveVariantA(uint64_t key, uint64_t* value, int32_t forcedIndex, uint64_t fallback) const;
    virtual bool DeriveVariantB(uint64_t key, uint64_t* value, int32_t forcedIndex) const;
    virtual bool IsParameterSet(uint64_t key, bool ignoreCompanions) const;
    // The key SetValue derives the effective value from again: the requested value.
    virtual uint64_t* GetKey(uint64_t* out, uint64_t key) const;
    // The side parameter's current value: its effective value.
    virtual uint64_t GetSideValue(uint64_t key) const;
    virtual int32_t GetCompanionInt1(uint64_t key) const;
    virtual int32_t GetCompanionInt2(uint64_t key) const;

    void SetValue(uint64_t key, uint64_t value, bool raw);
    void SetRequestedValue(uint64_t key, uint64_t value);
    void ClearValue(uint64_t key);
    void ClearAllValues();
    void SetPresetValue(uint64_t key, uint64_t value);
    void ClearPresetValue(uint64_t key);
    void SetCompanionInt1(uint64_t key, int32_t value);
    void SetCompanionInt2(uint64_t key, int32_t value);
    uint64_t* GetValue(uint64_t* out, uint64_t key) const;
    uint64_t* GetRequestedValue(uint64_t* out, uint64_t key) const;
    uint64_t GetValue(uint64_t key) const;
    uint64_t GetRequestedValue(uint64_t key) const;
    uint64_t GetAppliedValue(uint64_t key) const;
    uint64_t* GetAppliedSecondary(uint64_t* out, uint64_t key) const;
    uint64_t KeyOf(uint64_t key) const;
    uint64_t* GetParameterKeyAt(uint64_t* out, int32_t index) const;
    int32_t IndexOf(uint64_t key) const;
    int32_t GetChoiceCount(uint64_t key) const;
    const ChoiceDefinition* GetChoiceAt(uint64_t key, int32_t index) const;
    const ChoiceDefinition* FindChoice(uint64_t choiceKey) const;
    uint64_t* GetAppliedChoiceKey(uint64_t* out, uint64_t key) const;
    bool IsParameterApplied(uint64_t key, bool ignoreCompanions) const;
    void SetPendingValue(uint64_t key, uint64_t value);
    bool AnyCompanionSet() const;
    bool CollectRecordsFor(ParameterRecordBuffer* buffer, uint64_t key, uint64_t choiceKey) const;
    void CollectActiveRecords(ParameterRecordBuffer* buffer) const;
    void ApplyValues(bool notify);
    bool HasChanged() const;
    bool ResetChanged();
    bool IsChangeBlocked() const;

    // ---- side variants, resolution and developer views ----
    bool RemapSideValue(uint64_t* value) const;
    bool RemapSideVariant(uint64_t* value) const;
    bool ResolveAnySlot(uint64_t* value) const;
    void SendSideVariantSignals(WorldEntity* character) const;
    void SendSideVariantSignalsB(WorldEntity* character) const;
    // The table's developer page: a group titled `name` with one choice item per slot, reached
    // through a link of the same label appended to `parent`. Null when the menu's memory is out.
    static MenuGroup* BuildDebugMenu(const char* name, ParameterTable* table, MenuGroup* parent);
    // The slot's choice item, appended to `group`: an empty row (no choice), then one row per
    // choice; the slot remembers `index` as its menu index.
    static MenuItem* AddDebugChoiceItem(ParameterSlot* slot, MenuGroup* group, int32_t index);
    // The developer menu item of a slot: events 5 and 7 select the option; the option index
    // comes back unchanged.
    static int32_t OnDebugChoiceItem(ParameterSlot* slot, int32_t event, int32_t option);
    void SelectChoiceByMenuIndex(int32_t menuIndex, int32_t option);
    void DrawDebugPage() const;
    void DrawDebugLine(const ParameterSlot* slot, float* x, float* y) const;

    int32_t SlotCount() const { return static_cast<int32_t>(slots.count); }
    const ParameterSlot* SlotAt(int32_t index) const;

    // Takes `size` bytes of the table's block; null when it is used up.
    void* Allocate(size_t size);

    NamedRef definition = {};
    ParameterRecordList* tableRecords = nullptr;
    int32_t companionInt1[2] = {};
    int32_t companionInt2[2] = {};
    ParameterArray<ParameterSlot*> slots = {};
    ParameterArray<uint64_t> effective = {};
    ParameterArray<uint64_t> requested = {};
    uint64_t pendingValue = 0;
    int32_t pendingIndex = -1;
    uint8_t changed = 0;
    int32_t notifications = 0;  // times the notify operation ran

private:
    const ParameterDefinition* DefinitionAt(int32_t index) const;
    void Derive(uint64_t key, uint64_t* value) const;
    void SetLinked(uint64_t key, uint64_t value);
    void BuildTableRecords();
    // The companion pair index of the key: 0 or 1, else -1.
    int32_t CompanionIndex(uint64_t key) const;

    uint8_t* storage_ = nullptr;
    size_t storageUsed_ = 0;
};

extern ParameterTable ParameterTableA;
extern ParameterTable ParameterTableB;
// Set by Init; code that needs a table's instance reads these.
extern ParameterTable* ParameterTableAInstance;
extern ParameterTable* ParameterTableBInstance;
// Whether the last collect appended any record.
extern uint8_t ParameterRecordsCollected;

// The first preset whose key is `value`; null when none or the list is missing.
const PresetRecord* FindParameterPreset(uint64_t value);
NamedRef* GetParameterPresetListRef(NamedRef* out);

// ---- side variants, resolution and developer views ----

// Set by the developer menu: the frame draws the tables' debug page.
extern uint8_t DrawParameterTables;

// What the side operations ask of a character; the character class registers them (it sits
// above this folder). A character the questions are not registered for is on no side.
struct ParameterCharacterHooks {
    bool (*isSide0)(const WorldEntity* character);
    bool (*isSide1)(const WorldEntity* character);
    void (*sendSignal)(WorldEntity* character, uint64_t signal);
    void (*sendSignalB)(WorldEntity* character, uint64_t signal);
};
void SetParameterCharacterHooks(const ParameterCharacterHooks& hooks);
const ParameterCharacterHooks& GetParameterCharacterHooks();

bool DataObjectHasKind3Entry(const DataRef* ref);
bool QueryGlobalStateFlag();
bool IsParameterValueAllowed(const void* ignored, uint64_t key);
