/*
 * Carries a variant-E character from creation through spawn to destruction, and keeps the counts
 * printed in the run's summary. The spawn runs the base first, refuses a character without its
 * registry entry, then fills timers, flags and engine settings and submits them; a refusal at any
 * of these stages ends it early. Only a spawn that gets past them fills the named points, which
 * the point update later hands to the engine. The destructor gives back what the character holds,
 * while relocation adjusts pointers into a moved block. The counters are shared by all variant-E
 * characters and changed atomically.
 */
#include "character/variants/character_variant_e.h"

#include <cinttypes>
#include <cstdio>
#include <new>
#include <string>

#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "engine/actors/presence_pool.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/run_summary.h"
#include "engine/data/asset_lookup.h"
#include "engine/data/asset_resolve_record.h"
#include "engine/events/named_event_params.h"
#include "engine/memory/memory.h"
#include "engine/motion/drive_setups.h"
#include "engine/world/engine_markers.h"
#include "engine/world/entity_now.h"
#include "engine/world/named_value_target.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"
#include "navigation/navigation_helper.h"
#include "tasks/controller_slots.h"
#include "tasks/task_controller.h"

namespace {

// Its members have constant initialisers, so the counters are ready before any dynamic static
// initialisation runs.
CharacterVariantE::Counts g_counts;

// Relaxed order is enough because the counters only have to add up; no other data is published
// through them.
void Count(std::atomic<uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

constexpr uint8_t kMovementBodyFlag = 0x02;
constexpr uint8_t kUpdateFlagBit1 = 0x02;
constexpr uint32_t kStateClearedBit = 0x04;
constexpr uint32_t kStateSetBit = 0x08;
constexpr uint8_t kSpawnFlagBit1 = 0x02;
constexpr uint8_t kFlagsBBits = 0x41;  // bits 0 and 6
constexpr int32_t kEngineCharacterMode = 2;
constexpr uint32_t kSensorBindFlag = 1;
constexpr int32_t kReducedFlagBit7 = 0x80;

// The spawn report's texts, one per type kind from 0 to 26, and the rest's.
constexpr int32_t kReportedKinds = 27;
const char* const kSpawnReportTexts[kReportedKinds] = {
    "variant E spawned: kind 0",  "variant E spawned: kind 1",  "variant E spawned: kind 2",
    "variant E spawned: kind 3",  "variant E spawned: kind 4",  "variant E spawned: kind 5",
    "variant E spawned: kind 6",  "variant E spawned: kind 7",  "variant E spawned: kind 8",
    "variant E spawned: kind 9",  "variant E spawned: kind 10", "variant E spawned: kind 11",
    "variant E spawned: kind 12", "variant E spawned: kind 13", "variant E spawned: kind 14",
    "variant E spawned: kind 15", "variant E spawned: kind 16", "variant E spawned: kind 17",
    "variant E spawned: kind 18", "variant E spawned: kind 19", "variant E spawned: kind 20",
    "variant E spawned: kind 21", "variant E spawned: kind 22", "variant E spawned: kind 23",
    "variant E spawned: kind 24", "variant E spawned: kind 25", "variant E spawned: kind 26"};
constexpr const char* kSpawnReportDefault = "variant E spawned";

// The asset a reduced variant E takes in place of another.
struct AssetSubstitution {
    uint64_t asset;
    uint64_t replacement;
};
// Both assets lead to the same replacement. ResolveAssetRecord stops at the first match, so a
// second row for the same asset would never be reached.
constexpr AssetSubstitution kAssetSubstitutions[] = {{0x8099e645fc838013, 0x554547d41647a0b5},
                                                     {0x39912e38d3376c58, 0x554547d41647a0b5}};

// The -1 for a missing type record lies outside the report table, so the spawn report falls back
// to its default text.
int32_t TypeKindOf(const Character* character) {
    return character->typeRef.typeRecord != nullptr ? character->typeRef.typeRecord->typeCode : -1;
}

// Only the low eight bits are kept, so 300 becomes 44. The fallback of 255 is the value
// byteParameters uses for a byte that was not given.
uint8_t ByteOf(const TypedValue& value) {
    return static_cast<uint8_t>(EventArg::GetInt32(value, 255));
}

// A stamp the given seconds after now, the fraction of a clock unit dropped.
GameTime SecondsFrom(GameTime now, float seconds) {
    return now + SecondsToClockTicks(seconds);
}

}  // namespace

// Positions matter as well as names: FillNamedPoints treats indices 14 and 16 specially. The name
// at index 11 appears again at 16, so a name alone does not identify a record.
const uint64_t CharacterVariantE::kPointNames[kPointCount] = {
    0x6f90ea24cba33952, 0x52055f4aafe4ebbc, 0xb76290b3456cf6e3, 0x8c46982f53f909f2, 0xe0a58303a5847ea3,
    0x248a136f41cc0c60, 0xd41ed9b92cd54446, 0x6a33b3a74fb9abbd, 0xeb3be360b1d19c4c, 0xaeb046fcf6f8d769,
    0xbe6ac5ccc444e6cc, 0xde75e557e1bbbaee, 0xf405cba8ad93246a, 0xc0ad9fa5eb7b4b0c, 0xe5986422566daccf,
    0x48372f989dc9d75a, 0xde75e557e1bbbaee};
const uint8_t CharacterVariantE::kPointConstant[16] = {0, 0, 0x80, 0x3f, 0, 0, 0x80, 0x3f,
                                                       0, 0, 0x80, 0x3f, 0, 0, 0,    0};

ClassDescriptor* CharacterVariantE::Descriptor() {
    return FiledDescriptor<CharacterVariantE>(
        {kTypeHash, kParentHash, &CharacterVariantE::Create, kRegistrationWord});
}

CharacterVariantE::CharacterVariantE() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

CharacterVariantE::~CharacterVariantE() {
    // A task's exit may cast its character to its variant: the tasks end while it is whole.
    if (taskController != nullptr) TaskControllerBase::Clear(taskController);
    // The spawn submitted a pointer to this member, so it is withdrawn while the member still
    // exists.
    SettingsValidation::Withdraw(&engineSettings);
    DriveSetups::Release(this);
    delete navHelper;
    navHelper = nullptr;
    // The pointer is cleared only when it refers to this character's own pool record, and before
    // that record goes back; a pointer to any other record is left as it is.
    if (ownPresence != nullptr && presenceRecord == ownPresence->words) presenceRecord = nullptr;
    PresencePool::Give(ownPresence);
}

void* CharacterVariantE::Create(void* /*context*/, void* memory) {
    return FactoryCreate<CharacterVariantE>(memory);
}

CharacterVariantE* CharacterVariantE::CastAny(WorldEntity* object) {
    return CastByClass<CharacterVariantE>(object, Descriptor());
}

// Refuses both a zero key and a key the registry does not know. A refusal is logged, stored as the
// character's spawn error, written to the result and counted, so the caller only has to return.
bool CharacterVariantE::CheckRequiredEntry(CharacterVariantE* character, SpawnResult* out) {
    if (character->variantEntryKey != 0 && NameRegistry::Get(character->variantEntryKey) != nullptr)
        return true;
    // Every operation of the class relies on the entry: a character without it is refused
    // here rather than run on without it.
    char text[128];
    // The buffer holds 127 characters and the terminator. The display name comes first, so a very
    // long one cuts off the key at the end.
    std::snprintf(text, sizeof(text), "%s: no variant-E entry under key 0x%" PRIx64,
                  character->GetDisplayName(), character->variantEntryKey);
    LogError("%s", text);
    Entity::SetSpawnError(character, text);
    *out = SpawnResult{};
    // The result was reset just above, so nothing the base spawn left in it is mixed with this
    // code.
    out->code = kMissingEntry;
    Count(g_counts.missingEntries);
    return false;
}

// The order matters: the key must be known before the entry check, the entry before any value
// drawn from it, and the settings must be complete before they are submitted.
void CharacterVariantE::InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) {
    SetTeam(kTeam);
    // A key that is already set wins over the spawn parameter, which is read only while the key is
    // 0.
    if (variantEntryKey == 0) variantEntryKey = SpawnParameterSet::GetU64(params, kEntryKeyParameter, 0);
    Character::InitialiseFromSpawn(out, params);
    // Codes of 1 and above end the spawn here, before any state of this class is set up. Such a
    // refusal by the base is in none of this class's counters.
    if (out->code >= 1) return;
    if (!CheckRequiredEntry(this, out)) return;
    // The cast checks nothing, so whatever is filed under this key has to be a VariantEEntry.
    requiredEntry = static_cast<VariantEEntry*>(NameRegistry::Get(variantEntryKey));
    const VariantEEntry* entry = requiredEntry;
    engineSettings.flagWord = 1;

    conditionHoldStamp = kNeverTime;
    // The non-throwing form gives null when memory runs out. The spawn then goes on without a
    // helper, and the count covers only helpers that were made.
    navHelper = new (std::nothrow) NavigationHelper(this);
    if (navHelper != nullptr) Count(g_counts.navHelpers);
    pendingActionId = 0;
    pendingActionRecord = 0;
    queuedActionId = 0;
    queuedActionRecord = 0;
    // A linear draw between the two bounds: with 2 and 6 and a random value of 0.25 the countdown
    // starts at 2 + 0.25 * 4 = 3.
    readinessCountdown = entry->readinessMin + RandomFloat01() * (entry->readinessMax - entry->readinessMin);

    const GameTime now = NowOf(this);
    lastAlertStamp = lastEntryObjectStamp = spareStamp = lastEventSourceStamp = proximityHoldStamp =
        fixedDelayDeadline = randomDelayDeadline = kNeverTime;
    // Replaces the kNeverTime just stored, while the fixed delay keeps it. With bounds of 4 and 10
    // seconds and a draw of 0.5 the deadline lies 7 seconds after now.
    randomDelayDeadline = SecondsFrom(
        now, entry->randomDelayMin + RandomFloat01() * (entry->randomDelayMax - entry->randomDelayMin));

    channelLevel = 0.0f;
    channelStep = 0.1f;
    channelRate = 0.5f;
    channelDelay = 1.0f;
    channelElapsed = 0.0f;

    timedWindowEnd = lastContactStamp = reportStamp = kNeverTime;
    // All four bytes are cleared before any bit is set, since the lines below only add bits. This
    // also wipes the approach bit from the member initialiser, which is why it is set again
    // further down.
    variantFlagsA = variantFlagsB = variantFlagsC = variantFlagsD = 0;
    if (SpawnParameterSet::GetBool(params, kOptionAParameter, false)) variantFlagsA |= kOptionA;
    if (SpawnParameterSet::GetBool(params, kOptionBParameter, false)) variantFlagsA |= kOptionB;
    // Either source is enough: a false or absent parameter does not turn off a drive the entry
    // asks for.
    if (SpawnParameterSet::GetBool(params, kChannelDriveParameter, false) || entry->channelDriveOnSpawn != 0)
        variantFlagsA |= kChannelDriveOn;
    variantFlagsB |= kFlagsBBits;
    variantFlagsC |= kApproachAllowed;
    // Unlike the other options this one defaults to true, so only an explicit false keeps it off.
    if (SpawnParameterSet::GetBool(params, kReactionOptionParameter, true)) variantFlagsA |= kReactionOption;
    reactionAccumulator = 0.0f;

    const uint64_t reference =
        SpawnParameterSet::GetU64(params, kBehaviourReferenceParameter, kBehaviourReferenceDefault);
    Character::SetBehaviourReference(this, nullptr, reference, -1);
    // Comes after the channel values and flags above, because it depends on the drive bit. The
    // destructor releases the drive set-up.
    if ((variantFlagsA & kChannelDriveOn) != 0) {
        SetUpChannelDrive(params);
        DriveSetups::SetUp(this, params);
    }
    if (controllerSlots != nullptr) ControllerSlots::SetApplyFlag(controllerSlots, true);
    updateFlagsA |= kUpdateFlagBit1;
    if (behaviourState != nullptr)
        behaviourState->flags = (behaviourState->flags & ~kStateClearedBit) | kStateSetBit;
    // Without a movement body, movementClassWord keeps the value it had and no navigation mode is
    // set.
    if (GetMovementBody() != nullptr) {
        movementBodyFlags |= kMovementBodyFlag;
        ComputeMovementMode(&movementClassWord);
        Character::SetNavAgentMode(this, 0);
    }
    engineSettings.steering[1] = kSteeringValue;
    if (SpawnParameterSet::GetBool(params, kMotionModeParameter, false)) {
        engineSettings.mode = 3;
    } else {
        engineSettings.channels[0] = {1, 7};
        engineSettings.channels[1] = {0, 0};
    }
    // Everything written to engineSettings above has to come before this call. A refusal returns
    // at once, so the points, sensors, markers and spawn reaction below are not set up; the
    // navigation helper made earlier stays with the character until its destructor.
    if (!SettingsValidation::Submit(&engineSettings)) {
        LogWarning("%s (name 0x%" PRIx64 "): the engine refused its settings", GetDisplayName(), nameHash);
        Count(g_counts.settingsRefused);
        *out = SpawnResult{};
        out->code = kSettingsRefused;
        return;
    }

    if (ownedBlockA != nullptr) ownedBlockA->reduced = 0;
    if (LogicComponent* second = ComponentTable::Get(componentTable, 2)) second->Restart(0, 0, 0);
    if (LogicComponent* first = ComponentTable::Get(componentTable, 0)) first->Enable(false);
    engineCharacterMode = kEngineCharacterMode;

    moduleScalar = -1.0f;
    // Without a reaction record the pool keeps its present value.
    if (entry->reactionRecord != nullptr) reactionPool = entry->reactionRecord->pool;
    // These resets stand before the spawn reaction, so whatever that reaction writes to the same
    // fields is kept.
    reactionStamp = suppressUntil = kFarFuture;
    if (SpawnParameterSet::GetBool(params, kSpawnReactionParameter, false)) {
        const bool a = SpawnParameterSet::GetBool(params, kSpawnReactionA, false);
        const bool b = SpawnParameterSet::GetBool(params, kSpawnReactionB, false);
        TriggerEvaluatedReaction(this, a, b, true, true, true, false, nullptr);
        const int32_t kind = TypeKindOf(this);
        // Kind 26 is the last with a text of its own; 27 and above, and the -1 of a missing type
        // record, take the default. The range test must come before the index.
        EventLog::Record(kind >= 0 && kind < kReportedKinds ? kSpawnReportTexts[kind] : kSpawnReportDefault,
                         scriptId);
    }
    SensorSet::Reset(&sensorSet);
    SensorSet::Bind(&sensorSet, this, kSensorBindFlag);
    // When the parameter is absent the byte is left alone, so it stays 255 on a fresh character.
    if (const TypedValue* pointByte = SpawnParameterSet::Find(params, kPointByteParameter))
        byteParameters[0] = ByteOf(*pointByte);
    FillNamedPoints(points);
    if (tuningRecord != nullptr && tuningRecord->typeDefinitionKey == kMarkedDefinition) {
        const EntityHandle self = GetHandle();
        // The same handle is registered twice with equal colour and flags; only the last argument
        // differs, first 0 and then the tag.
        MarkerList::Register(self, kMarkerColour, kMarkerFlags, 0);
        MarkerList::Register(self, kMarkerColour, kMarkerFlags, kMarkerTag);
    }
    // Reached only when nothing was refused, so one spawn call never adds to both this count and a
    // refusal count.
    Count(g_counts.spawned);
}

// Restarts the level and elapsed time but leaves step, rate and delay alone, so the caller has to
// set those first.
void CharacterVariantE::SetUpChannelDrive(const SpawnParameterSet* /*params*/) {
    channelLevel = 0.0f;
    channelElapsed = 0.0f;
    channelDriveSetUp = 1;
}

void CharacterVariantE::RegisterNamedValues(NamedValueTarget* target) {
    Character::RegisterNamedValues(target);
    if (target == nullptr) return;
    // UnregisterNamedValues makes the same test. The bit must therefore not change in between, or
    // the first two values would be left registered or removed without having been added.
    if ((baseFlags & kSpawnFlagBit1) != 0) {
        NamedValueTarget::Register(target, kNamedValueA, 1, 27, 2);
        NamedValueTarget::Register(target, kNamedValueB, 2, 18, 2);
    }
    NamedValueTarget::Register(target, kNamedValueC, 2, 15, 2);
}

void CharacterVariantE::UnregisterNamedValues(NamedValueTarget* target) {
    // The base is called even for a null target; only this class's own values are skipped then.
    Character::UnregisterNamedValues(target);
    if (target == nullptr) return;
    if ((baseFlags & kSpawnFlagBit1) != 0) {
        NamedValueTarget::Unregister(target, kNamedValueA);
        NamedValueTarget::Unregister(target, kNamedValueB);
    }
    NamedValueTarget::Unregister(target, kNamedValueC);
}

// The base fills the record first. Its asset field is never changed here: a reduced character gets
// the replacement in the separate substitute field.
void CharacterVariantE::ResolveAssetRecord(AssetResolveRecord* out, uint64_t request) {
    Character::ResolveAssetRecord(out, request);
    if ((flags & kReducedFlagBit7) == 0 || out->asset == 0) return;
    for (const AssetSubstitution& substitution : kAssetSubstitutions) {
        if (substitution.asset != out->asset) continue;
        // Find writes the kind before it is compared, so the order of the tests below has to stay
        // as it is.
        uint64_t kind = 0;
        // Only a known asset of the same kind may stand in, and never the asset itself.
        if (substitution.replacement != out->asset && AssetLookup::Find(substitution.replacement, &kind) &&
            kind == out->kind) {
            out->substitute = substitution.replacement;
            out->retained = 1;
        }
        // Ends at the first matching row whether or not its replacement was accepted.
        return;
    }
}

// The record is built in a block from MemAlloc, so whoever receives it has that allocator's memory
// to give back. Its fields are value-initialised before the name is set.
NamedEventParams* CharacterVariantE::CreateParamsRecord() {
    void* block = MemAlloc(sizeof(NamedEventParams));
    if (block == nullptr) return nullptr;
    auto* record = new (block) NamedEventParams{};
    record->name = kParameterRecordType;
    return record;
}

// Writes kPointCount records, so the array passed in must hold at least that many.
void CharacterVariantE::FillNamedPoints(NamedPointRecord* points, bool keepFirstRecord) {
    for (int32_t i = 0; i < kPointCount; ++i) {
        NamedPointRecord& point = points[i];
        // Keeping the first record spares it only the reset and the naming; its constant, values
        // and slot are still written below.
        if (i > 0 || !keepFirstRecord) {
            point = NamedPointRecord{};
            point.name = kPointNames[i];
        }
        for (int32_t b = 0; b < 16; ++b) point.constant[b] = kPointConstant[b];
        point.values[0] = point.values[1] = point.values[2] = 0.0f;
        point.slot = 0;
    }
    // These exceptions must follow the loop, which would otherwise overwrite them. Record 14 ends
    // with values 0, 0.5 and 0.5.
    points[14].flag = 1;
    points[14].values[1] = points[14].values[2] = kPointValue15;
    points[16].flag = 1;
    // Every other record has slot 0, so -1 sets this one apart from record 11, which has the same
    // name.
    points[16].slot = -1;
}

void CharacterVariantE::UpdateNamedPoints() {
    Character::UpdateNamedPoints();
    // Passes the character's own array and header rather than temporaries; their contents come
    // from the spawn's call to FillNamedPoints.
    NamedPointTable::Update(NamedPointTable::GetRegistry(), this, 0, kPointCount, points, 0, 0, 0, 0,
                            kPointMode, nullptr, 0, 0, &pointSetHeader, true, true, true, true, false);
    Count(g_counts.pointUpdates);
}

void CharacterVariantE::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    Character::Relocate(delta, oldBegin, oldEnd);
    if (navHelper == nullptr) return;
    // The helper is told of the move through the address held so far; the pointer to it is shifted
    // only afterwards.
    navHelper->Relocate(delta, oldBegin, oldEnd);
    const auto* at = reinterpret_cast<const char*>(navHelper);
    if (at >= static_cast<const char*>(oldBegin) && at < static_cast<const char*>(oldEnd))
        navHelper = reinterpret_cast<NavigationHelper*>(reinterpret_cast<char*>(navHelper) + delta);
    // The point header names the records inside the block.
    const auto* records = reinterpret_cast<const char*>(pointSetHeader.records);
    // The range includes its start and excludes its end. For a block from 0x1000 to 0x2000 moved
    // by 0x500, records at 0x1800 become 0x1d00, while an address of 0x2000 stays.
    if (records >= static_cast<const char*>(oldBegin) && records < static_cast<const char*>(oldEnd))
        pointSetHeader.records = reinterpret_cast<const NamedPointRecord*>(records + delta);
}

CharacterVariantE::Counts& CharacterVariantE::GetCounts() {
    return g_counts;
}

void CharacterVariantE::ResetCounts() {
    // The list is written by hand, so a counter added to Counts must be added here too, or it
    // survives a reset.
    for (std::atomic<uint64_t>* count :
         {&g_counts.spawned, &g_counts.missingEntries, &g_counts.settingsRefused, &g_counts.navHelpers,
          &g_counts.pointUpdates})
        count->store(0, std::memory_order_relaxed);
}

// ---- the run's summary ----

namespace {

uint64_t Read(const std::atomic<uint64_t>& count) {
    return count.load(std::memory_order_relaxed);
}

// "variant-E characters: 1 spawned (0 without their entry, 0 settings refused), 1 navigation
// helpers; 600 point-table updates"
std::string DescribeVariantE() {
    // Each counter is read on its own, so a line built while characters spawn may combine values
    // from slightly different moments.
    const CharacterVariantE::Counts& c = g_counts;
    return std::to_string(Read(c.spawned)) + " spawned (" + std::to_string(Read(c.missingEntries)) +
           " without their entry, " + std::to_string(Read(c.settingsRefused)) + " settings refused), " +
           std::to_string(Read(c.navHelpers)) + " navigation helpers; " +
           std::to_string(Read(c.pointUpdates)) + " point-table updates";
}

// Constructed during static initialisation with only the function's address; the text itself is
// built when that function is called.
const RunSummary::Registration kVariantESummary{"variant-E characters", &DescribeVariantE};

}  // namespace
