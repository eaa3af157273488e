#pragma once

// The tuning record a spawn fills from its spawn description by key: the values the entity
// families copy at spawn (the tuning id first), and what a character's spawn needs of its
// description: its type definition, tick profile, movement mode, behaviour target, reference
// point, anchor, start key and flags. Also the description's team and the movement-mode names.

#include <cstdint>
#include <string_view>

#include "engine/core/name_hash.h"
#include "options/team_index.h"

struct SpawnParameterSet;
struct CharacterTypeRecord;
struct EventFlagDefinition;

// Description keys of the character spawn's tuning values.
namespace TuningKeys {
constexpr uint64_t kTypeDefinition = 0x5920d140d70abeec;  // a text; the record keeps its name hash
constexpr uint64_t kMovementModeName = 0x7a19e5d8bbadc9c7;
constexpr uint64_t kVariant = 0x5a2042ecbba53e04;
constexpr uint64_t kTickProfile = 0x2e694a0cf36a5d7b;
constexpr uint64_t kBehaviourTargetObject = 0x478d8d0f7a8ad043;
constexpr uint64_t kBehaviourTargetValue = 0xbe1c302dcee3822b;
constexpr uint64_t kReferencePointSource = 0xe91af8a45d511aaa;
constexpr uint64_t kReferencePointRecord = 0xa10da1b0bc6e4cce;
constexpr uint64_t kReferencePointValue = 0xc67d1e527661be4c;
constexpr uint64_t kDefinitionHolderValue = 0xa8e032b1af38b25c;
constexpr uint64_t kGuardValue = 0x1da22f10b1e1ef4b;
constexpr uint64_t kAnchorEntityId = 0x7ca05ffe938c5293;
constexpr uint64_t kStartKey = 0xa540fc2a49b86188;
constexpr uint64_t kStartLevelOverride = 0x7f69d4b5288ba9cf;
constexpr uint64_t kKeptInt = 0xc35343d811712669;
constexpr uint64_t kDefinitionReference = 0xac96e680bc848553;
constexpr uint64_t kBehaviourFlagA = 0x6f826bae0526ee76;
constexpr uint64_t kBehaviourFlagB = 0xf955539ae4b414d6;
constexpr uint64_t kStartAnnouncement = 0x200e94be4fcc7473;
constexpr uint64_t kReducedMode = 0x8305ce76371fb040;
constexpr uint64_t kLinkedEntityId = 0xfd730befed701e60;
constexpr uint64_t kTeamName = 0xd75736026043571b;
constexpr uint64_t kStartClip = 0xb48944c34af507a7;
constexpr uint64_t kStartHook = HashName64(std::string_view("startHook"));
constexpr uint64_t kEnterFlags = HashName64(std::string_view("enterFlags"));
constexpr uint64_t kEnterFlagsB = HashName64(std::string_view("enterFlagsB"));
constexpr uint64_t kIdentityName = HashName64(std::string_view("identity.name"));
constexpr uint64_t kIdentitySecondName = HashName64(std::string_view("identity.secondName"));
constexpr uint64_t kIdentityScriptId = HashName64(std::string_view("identity.scriptId"));
// The animation flags a class's set-up turns on: "defaultFlag.0" to "defaultFlag.3", each a name.
constexpr uint64_t kDefaultFlags[4] = {
    HashName64(std::string_view("defaultFlag.0")), HashName64(std::string_view("defaultFlag.1")),
    HashName64(std::string_view("defaultFlag.2")), HashName64(std::string_view("defaultFlag.3"))};
}  // namespace TuningKeys

// The tick profile of a description that names none.
constexpr uint64_t kDefaultTickProfileKey = 0xebada5168620c5fe;

struct TuningRecord {
    uint64_t tuningId;
    uint64_t secondWord;
    uint64_t defaultItemKey;
    uint64_t fourthWord;
    uint32_t pairWord;           // preset to 0xffff0000 before loading
    int32_t startLevelOverride;  // -1: the type record's level

    uint64_t typeDefinitionKey;
    uint64_t movementModeName;
    uint64_t variantKey;
    uint64_t tickProfileKey;
    uint64_t behaviourTargetObject;
    uint64_t behaviourTargetValue;
    uint64_t referencePointSource;
    uint64_t referencePointRecordKey;
    float referencePointValue;
    uint64_t definitionHolderValue;
    uint64_t guardValue;
    uint64_t anchorEntityId;
    uint64_t startKey;
    int32_t keptInt;
    uint64_t definitionReferenceKey;
    uint64_t linkedEntityId;
    uint8_t behaviourFlagA;
    uint8_t behaviourFlagB;
    uint8_t startAnnouncement;
    uint8_t reducedModeRequested;
    uint8_t dataIdFlag;  // with dataId: the entity takes the record's data id
    uint64_t dataId;
    int32_t sessionSlot;
    uint8_t forceNoNotice;  // forces the character's lifecycle notice byte to 0
    // What a defeated character drops: how many pickups it scatters, and the item number its
    // dropped primary item keeps.
    uint8_t dropCount;
    int32_t dropItemNumber;
    // Bit 5: the character's event records feed no statistics.
    uint8_t statisticsFlags;
    // Bit 2: an instance the world refuses is made again (Character::CreateInstanceWithRetries).
    uint8_t instanceFlags;
    // The kind of move the character has pending (a movement mode's name, or a route kind).
    uint64_t pendingNavKind;
    // The animation flags the class's set-up turns on, in the description's order.
    static constexpr int32_t kMaxDefaultFlags = 4;
    uint64_t defaultFlags[kMaxDefaultFlags];
    int32_t defaultFlagCount;
    // What the character does as it enters the world: the clip it starts on and the script hook
    // fired with its script id (0: none), and two flag bytes (the first's bit 1: it takes the
    // nearest interaction point; the second's bit 0: it announces itself).
    uint64_t startClip;
    uint64_t startHook;
    uint8_t enterFlags;
    uint8_t enterFlagsB;
    // An identity the description gives in place of the spawn's (all three 0: none): the name,
    // the second name and the script id.
    uint64_t identityName;
    uint64_t identitySecondName;
    uint64_t identityScriptId;
    static bool HasAlternateIdentity(const TuningRecord* record) {
        return (record->identityName | record->identitySecondName | record->identityScriptId) != 0;
    }

    // Every field 0, the pair word 0xffff0000, the start level override -1.
    static TuningRecord* Construct(TuningRecord* record);
    static void LoadFromPropertyBag(TuningRecord* record, const SpawnParameterSet* description);
    // Loads from the bag when given, then takes the source's eight identity fields and flags.
    static void Load(TuningRecord* record, const TuningRecord* source, const SpawnParameterSet* bag);
    // The type record registered for the type-definition key, or null.
    static const CharacterTypeRecord* FindTypeDefinition(const TuningRecord* record);
    // The tick profile of the tick-profile key (the default profile's when that is 0), or null.
    static const EventFlagDefinition* FindTickProfile(const TuningRecord* record);
    // The behaviour target (object and value) and the pending move kind of the source.
    static void CopyTargetSettings(TuningRecord* record, const TuningRecord* source);
};

// The team index the description's team name stands for, or kNoTeam when it names none; an
// unknown name is logged as a warning. Team names are "team.0" to "team.14".
uint8_t ReadTeamFromPropertyBag(const TuningRecord* record, uint8_t* out,
                                const SpawnParameterSet* description);
// True with the movement mode of one of the six movement-mode names; false for any other name.
bool NameHashToEnum(int32_t* out, uint64_t name);
// The name of movement mode 0..5; 0 for any other value.
uint64_t EnumToNameHash(int32_t mode);
