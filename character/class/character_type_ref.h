#pragma once

// A character's binding to its type record: the record that says what kind of character it
// is (type code, behaviour-module list, default profile, tuning values), with per-character
// copies of five of the record's keys and an override of the profile.

#include <cstdint>

#include "engine/core/range_value.h"
#include "engine/data/named_ref.h"

class Module37;
struct Curve;
struct NameKeyList;

// One module kind the type lists. The other words belong to the definition loader.
struct TypeModuleEntry {
    int32_t slot;  // 0..62, the kind's index in the module table
    uint32_t words[3];
    int32_t optIn;  // 1: a candidate only while it has an activation request; else only without
    uint32_t tail;
};
static_assert(sizeof(TypeModuleEntry) == 24);

// The order of the entries is the priority order of module selection; a slot may stand twice.
struct TypeModuleList {
    const TypeModuleEntry* entries;
    uint32_t count;
};

// The loader owns the layout; the game reads these words of it.
struct CharacterProfileRecord {
    uint16_t flags;
    uint8_t flagA;
    uint8_t flagB;
    float values[4];
    uint8_t flagC;
};

// An item action a type lists: its definition names the clip it plays.
struct ItemActionDefinition {
    uint64_t clip = 0;
};
struct ItemActionEntry {
    const ItemActionDefinition* definition = nullptr;
};
constexpr int32_t kItemActionEntries = 8;

// The fixed record that field 64 of every type record points at by default.
extern const uint64_t kTypeRecordSharedConstant;

// How characters of a type follow the player onto its carrier and engage from it: the
// ranges (engage a subject, notice the carrier, board it), whether they follow at all (0:
// never), and the seconds drawn for staying aboard before engaging and for one engagement.
struct CarrierSettings {
    float engageRange = 0.0f;
    float carrierRange = 0.0f;
    float boardRange = 0.0f;
    int32_t carrierEnabled = 0;
    RangeValue aboardTime{};
    RangeValue engageTime{};
};

// Shared and read-only for the game; owned by the data-record registry. The fields keep the
// definition's order; the comment after a field says who reads it.
struct CharacterTypeRecord {
    CharacterTypeRecord() = default;

    int32_t typeCode = 0;       // 0..26
    uint64_t accessorKey = 0;   // copy 2
    uint64_t spawnCopyKey = 0;  // copy 4
    uint64_t component4Key = 0;
    uint8_t accessorByte = 0;
    uint8_t statisticsFlag = 0;  // the records of characters of this type count in the statistics
    const void* characterRecord = nullptr;
    bool coreFlag = false;
    bool component3Flag = true;
    uint64_t accessorHash = 0x11b8e9ee5fafffd1;
    uint64_t coreKey = 0;
    uint64_t navigationKey = 0;
    uint64_t lookupName = 0x40a43c6bd90d8598;
    const TypeModuleList* modules = nullptr;
    uint64_t characterKey = 0;
    uint64_t unreadKey15 = 0;
    bool unreadFlag16 = true;
    uint64_t characterKey17 = 0;
    int32_t level = 100;  // handed to a component; module 34 scales it
    int32_t unreadValue19 = -1;
    int32_t hitValueA = 0;  // taken when a hit difference is positive
    int32_t hitValueB = 0;
    float restoreFraction = 0.0f;  // the share of the maximum points a restore gives back
    bool flags[11] = {};           // flag N is flags[N - 1]
    float componentValueA = 0.0f;
    float componentValueB = 0.0f;
    int32_t unreadValue25 = 35;
    int32_t unreadValue26 = -1;
    uint64_t unreadKeys27[4] = {};
    uint64_t secondaryKey = 0;  // names the secondary definition
    const void* vectorRecord = nullptr;
    float poseScale = 1.0f;
    uint8_t coreBytes[2] = {};
    float messageScale = 1.0f;
    // How fast the type moves: its base speed, the caps of move types 1 and 2, and whether
    // the tier's rate scales its play rate.
    float baseSpeed = 1.0f;
    float speedCaps[2] = {1.0f, 1.0f};
    bool tierRateFlag = false;
    uint64_t categoryKey = 0;  // the category key when the definition record names none
    uint64_t interactionKey = 0;
    float coreScale = 1.0f;
    float unreadValue35 = 0.6f;
    float coreFactor = 1.0f;
    float coreValueA = 0.7f;
    float coreValueB = 0.4f;
    uint64_t stimulusTableKey = 0;
    uint64_t postUpdateRecordKey = 0x192254b8f50983bd;
    float accessorValueA = 1.0f;
    float accessorValueB = 1.0f;
    float failedTestValue = 1.0f;
    float passedTestValue = 1.0f;
    uint64_t keys45[4] = {};
    float scoreBonus = 0.0f;
    bool stampFlag = true;
    float unreadValue48 = 1.0f;
    bool coreFlag49 = false;
    const uint64_t* component5Value = nullptr;
    const CharacterProfileRecord* defaultProfile = nullptr;
    uint64_t appliedKey = 0xc5e6d7607a14fb6b;     // copy 5
    uint64_t recordName = 0;                      // copy 1
    uint64_t referenceName = 0x9689ac9ace676d3f;  // the named reference's name
    uint64_t variantValue = 0;                    // copy 3
    const void* variantDClasses = nullptr;
    float unreadValue57 = 8.0f;
    float unreadValue58 = 25.0f;
    uint32_t unreadValue59 = 0;
    float unreadValue60 = 1.0f;
    uint64_t spawnKeyA = 0;
    uint64_t spawnKeyB = 0;
    uint64_t unreadKey63 = 0;
    const void* sharedConstant = &kTypeRecordSharedConstant;
    uint64_t spawnKeyC = 0;
    uint64_t variantSpawnKey = 0;
    float moduleCopyValue = 0.5f;
    float unreadValue68 = 0.75f;
    bool accessorFlag = false;
    // Characters of the type get the step-aside component.
    bool stepAside = false;
    // A busy character of the type makes no combat moves.
    bool stopWhenBusy = false;
    // Read by the spawn: the item record, loadout and cue record the type names (0 for none), the
    // cue set its cue binding is bound to with the cue value, and the start values its scalar
    // source is set up with.
    // The characterDefinitions record the type's characters take (0: none of their own).
    uint64_t definitionKey = 0;
    uint64_t itemRecordKey = 0;
    uint64_t loadoutKey = 0;  // the loadout a character without a data id of its own starts with
    uint64_t cueRecordKey = 0;
    uint64_t cueSetKey = 0;
    uint64_t cueValue = 0;
    uint64_t eventClipKey = 0;  // the clip whose named events the character raises
    uint64_t skeletonKey = 0;   // the skeleton set-up its characters are posed with; 0: none
    // Its posed characters get a surface contact and a side reach controller on their limbs.
    bool limbControllers = false;
    float scalarStartFloats[2] = {};
    int32_t scalarStartInts[3] = {};
    float scalarStartExtras[2] = {};
    // Non-zero: the type's navigation mode decides its mode hash whatever overrides hold.
    uint8_t navModeByte = 0;
    uint32_t flagWord = 0;  // bit 0x1000: no lateral approach offset
    // The type's eight item actions, hand 0's in entries 0 to 3 and hand 1's in 4 to 7; an
    // entry without a definition has no action.
    ItemActionEntry itemActions[kItemActionEntries] = {};
    // The unobserved approach of variant-E characters: the watch's three response curves
    // (by view angle in degrees) and the cap of their value beyond the far distance, the delay
    // after activation and the range within which exposure opens the timed window, and how
    // near the tracked subject a retreat point must come to open it.
    const Curve* watchCurves[3] = {};
    float watchFarDistance = 0.0f;
    float watchCurveCap = 0.0f;
    float exposureDelaySeconds = 0.0f;
    float exposureRange = 0.0f;
    float retreatCloseDistance = 0.0f;
    // Group engagement: how near its target a variant-E character must be to look for an
    // engaged member of its group, and how near the target that member must stand.
    float engageRadius = 0.0f;
    float joinRadius = 0.0f;
    // Engaging the tracked target: the alert level its response must reach by view angle and
    // by time since the notice, and whether an engage test passing ends its approach at once.
    const Curve* engageViewCurve = nullptr;
    const Curve* engageTimeCurve = nullptr;
    uint8_t engageByte = 0;
    // Leader followers: a type that never joins another follower, and one that always follows
    // at full pace.
    uint8_t noJoinByte = 0;
    uint8_t fullPaceByte = 0;
    // What the character interface reads of its type: two values and a key, four scales (the
    // third and fourth are the active scale in and out of the secondary state), the resource
    // names its characters load, the list the character's mask is built over when no override
    // list is named.
    int32_t interfaceValues[2] = {};
    uint64_t interfaceKey = 0;
    float interfaceScales[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const NameKeyList* resourceNames = nullptr;
    const NameKeyList* maskList = nullptr;
    uint64_t activityKey = 0;  // the activity a character of the type takes as it enters the world
    // What a type change hands the character's vitals: the maximum points and the two scales.
    int32_t maxHitPoints = 100;
    float hitScales[2] = {1.0f, 1.0f};
    CarrierSettings carrierSettings{};
    // The type's profile entry: a behaviour level some final classes start at (null: none).
    const int8_t* profileEntry = nullptr;
    // What a variant-E character takes from its allies' reports: how long (seconds) it waits
    // after a contact before another report alerts it, and how near the shared target or the
    // ally must be.
    float contactWait = 0.0f;
    float allyTargetRadius = 0.0f;
    float allyRadius = 0.0f;
    // The sight grid its characters see by when their tuning names none (0: none).
    uint64_t sightKey = 0;
};

// A value the character holds as a member; copying it copies every field.
struct CharacterTypeRef {
    static constexpr uint64_t kDefaultKey = 0xebada5168620c5fe;
    static constexpr uint64_t kNamedRefGroup = 0x89c3b07b545891f;

    CharacterTypeRef() { NamedRef::InitEmpty(&namedRef); }
    CharacterTypeRef(const CharacterTypeRef& from) { Assign(this, from); }
    CharacterTypeRef& operator=(const CharacterTypeRef& from) {
        Assign(this, from);
        return *this;
    }

    const char* nameText = nullptr;
    uint64_t key = 0;
    const CharacterTypeRecord* typeRecord = nullptr;
    const void* secondaryDefinition = nullptr;
    const CharacterProfileRecord* profile = nullptr;
    NamedRef namedRef;
    uint64_t copy1 = 0;
    uint64_t copy2 = 0;
    uint64_t copy3 = 0;
    uint64_t copy4 = 0;
    uint64_t copy5 = 0;
    uint64_t overrideKey = 0;
    Module37* drivenModule = nullptr;  // the type's module object the character steps; not owned

    static void Assign(CharacterTypeRef* ref, const CharacterTypeRef& from);
    // Key = the text's name hash (0 for null).
    static void FromName(CharacterTypeRef* ref, const char* name, const CharacterTypeRecord* record);
    static void FromKey(CharacterTypeRef* ref, uint64_t key, const CharacterTypeRecord* record);
    // The process-wide default record, built on first use, under kDefaultKey.
    static void MakeDefault(CharacterTypeRef* ref);
    static void Bind(CharacterTypeRef* ref, const CharacterTypeRecord* record);
    // Binds again to the record the key names; a key that names none keeps the record bound
    // now (bound afresh), so a default reference survives a rebind.
    static void Rebind(CharacterTypeRef* ref);
    static void SetOverride(CharacterTypeRef* ref, uint64_t key);
    static const CharacterProfileRecord* GetRecord(const CharacterTypeRef* ref) { return ref->profile; }
    // The name text of the type code; one shared text for codes outside 0..26.
    static const char* GetStaticDescriptor(const CharacterTypeRef* ref);
};

// The default record itself, built once.
const CharacterTypeRecord* GetDefaultCharacterTypeRecord();

// The records the data-record registry files in its first, second and third tables under a
// key; null for key 0, an unknown key or without a registry. Placed objects' records are in the
// first, type and profile records in the third.
const void* LookupDataRecord(uint64_t key);
const void* LookupDataRecord2(uint64_t key);
const void* LookupDataRecord3(uint64_t key);
