/*
 * Fills a tuning record from a spawn description and answers the look-ups that depend on it.
 * Construct comes first, because loading uses one of its presets as a fallback; Load then reads
 * the bag and lays a source record's values over it. The record holds keys rather than pointers,
 * and the Find functions resolve them on demand. Team and movement-mode names are matched by hash
 * alone.
 */
#include "navigation/tuning_record.h"

#include <cstdio>
#include <cstring>

#include "character/class/character_type_ref.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/world/world.h"
#include "navigation/tick_profiles.h"

namespace {

// The six movement-mode names, in mode order.
constexpr uint64_t kMovementModeNames[6] = {0x1c592b47e4bd162b, 0x43af4f5f15a73c4,  0xeaa561a76e141969,
                                            0x8935793dda14500b, 0x913ef19ec3da93c0, 0x220bcce27242e1e9};

uint64_t U64(const SpawnParameterSet* description, uint64_t key) {
    return SpawnParameterSet::GetU64(description, key, 0);
}

uint8_t Flag(const SpawnParameterSet* description, uint64_t key) {
    return SpawnParameterSet::GetBool(description, key, false) ? 1 : 0;
}

// snprintf returns the length without the terminator, which is the part to hash: team 3 gives
// "team.3" and 6. Sixteen bytes are enough for any non-negative team: five characters, up to ten
// digits and the terminator.
uint64_t TeamNameHash(int32_t team) {
    char name[16];
    const int written = std::snprintf(name, sizeof(name), "team.%d", team);
    return HashName64(name, static_cast<size_t>(written));
}

}  // namespace

TuningRecord* TuningRecord::Construct(TuningRecord* record) {
    // This also zeroes the fields the loader has no key for, such as tuningId, dataId and
    // dropCount. The two presets must come after it.
    std::memset(record, 0, sizeof(*record));
    record->pairWord = 0xffff0000u;
    record->startLevelOverride = -1;
    return record;
}

void TuningRecord::LoadFromPropertyBag(TuningRecord* record, const SpawnParameterSet* d) {
    using namespace TuningKeys;
    record->typeDefinitionKey = U64(d, kTypeDefinition);
    record->movementModeName = U64(d, kMovementModeName);
    record->variantKey = U64(d, kVariant);
    record->tickProfileKey = U64(d, kTickProfile);
    record->behaviourTargetObject = U64(d, kBehaviourTargetObject);
    record->behaviourTargetValue = U64(d, kBehaviourTargetValue);
    record->referencePointSource = U64(d, kReferencePointSource);
    record->referencePointRecordKey = U64(d, kReferencePointRecord);
    record->referencePointValue = SpawnParameterSet::GetFloat(d, kReferencePointValue, 0.0f);
    record->definitionHolderValue = U64(d, kDefinitionHolderValue);
    record->guardValue = U64(d, kGuardValue);
    record->anchorEntityId = U64(d, kAnchorEntityId);
    record->startKey = U64(d, kStartKey);
    // The fallback is the value already in the record, so an absent key leaves the -1 from
    // Construct standing.
    record->startLevelOverride =
        SpawnParameterSet::GetInt(d, kStartLevelOverride, record->startLevelOverride);
    record->keptInt = SpawnParameterSet::GetInt(d, kKeptInt, 0);
    record->definitionReferenceKey = U64(d, kDefinitionReference);
    record->linkedEntityId = U64(d, kLinkedEntityId);
    record->behaviourFlagA = Flag(d, kBehaviourFlagA);
    record->behaviourFlagB = Flag(d, kBehaviourFlagB);
    record->startAnnouncement = Flag(d, kStartAnnouncement);
    record->reducedModeRequested = Flag(d, kReducedMode);
    // Reset first, so that loading the same record again starts at slot 0 and cannot run past the
    // four slots.
    record->defaultFlagCount = 0;
    // Names are packed without gaps: with only the first and third keys given, they land in slots
    // 0 and 1 and the count is 2. Slots from the count onwards are not cleared here, so readers
    // must stop at the count.
    for (uint64_t key : kDefaultFlags)
        if (const uint64_t flag = U64(d, key); flag != 0)
            record->defaultFlags[record->defaultFlagCount++] = flag;
    record->startClip = U64(d, kStartClip);
    record->startHook = U64(d, kStartHook);
    // The cast keeps the low eight bits, so 257 is stored as 1.
    record->enterFlags = static_cast<uint8_t>(SpawnParameterSet::GetInt(d, kEnterFlags, 0));
    record->enterFlagsB = static_cast<uint8_t>(SpawnParameterSet::GetInt(d, kEnterFlagsB, 0));
    record->identityName = U64(d, kIdentityName);
    record->identitySecondName = U64(d, kIdentitySecondName);
    record->identityScriptId = U64(d, kIdentityScriptId);
    // The session slot has no key: it is the slot the description was placed for.
    record->sessionSlot = d != nullptr ? d->sessionSlot : 0;
}

void TuningRecord::Load(TuningRecord* record, const TuningRecord* source, const SpawnParameterSet* bag) {
    // The bag goes first so that the source wins where both set a field. With both pointers null
    // the record is unchanged.
    if (bag != nullptr) LoadFromPropertyBag(record, bag);
    if (source == nullptr) return;
    // What the entity is and how it starts come from the source; the bag's placement values stay.
    record->typeDefinitionKey = source->typeDefinitionKey;
    // Copied without a test for 0: a source variantKey of 0 replaces a 7 from the bag, and a
    // source level override of -1 replaces a level from the bag.
    record->movementModeName = source->movementModeName;
    record->variantKey = source->variantKey;
    record->tickProfileKey = source->tickProfileKey;
    record->startKey = source->startKey;
    record->startLevelOverride = source->startLevelOverride;
    record->definitionReferenceKey = source->definitionReferenceKey;
    record->linkedEntityId = source->linkedEntityId;
    record->behaviourFlagA = source->behaviourFlagA;
    record->behaviourFlagB = source->behaviourFlagB;
    record->startAnnouncement = source->startAnnouncement;
    record->reducedModeRequested = source->reducedModeRequested;
}

const CharacterTypeRecord* TuningRecord::FindTypeDefinition(const TuningRecord* record) {
    return static_cast<const CharacterTypeRecord*>(LookupDataRecord3(record->typeDefinitionKey));
}

const EventFlagDefinition* TuningRecord::FindTickProfile(const TuningRecord* record) {
    // Only key 0 falls back to the default, as no profile can be stored under 0. A non-zero key
    // without a profile gives null, so callers must check the result.
    const uint64_t key = record->tickProfileKey != 0 ? record->tickProfileKey : kDefaultTickProfileKey;
    return TickProfiles::Find(key);
}

uint8_t ReadTeamFromPropertyBag(const TuningRecord* /*record*/, uint8_t* out,
                                const SpawnParameterSet* description) {
    *out = kNoTeam;
    const uint64_t name = SpawnParameterSet::GetU64(description, TuningKeys::kTeamName, 0);
    // A description without a team name is an ordinary case and returns quietly; the warning is
    // kept for a name that matches no team.
    if (name == 0) return *out;
    for (int32_t team = 0; team < kTeamCount; ++team) {
        // A hash cannot be turned back into a number, so each candidate name is built, hashed and
        // compared in turn.
        if (TeamNameHash(team) != name) continue;
        *out = static_cast<uint8_t>(team);
        return *out;
    }
    LogWarning("spawn description names an unknown team 0x%016llx; the team is left to the type",
               static_cast<unsigned long long>(name));
    return *out;
}

// 0 is not among the six names, so NameHashToEnum refuses the result for a mode out of range,
// while modes 0 to 5 survive the round trip.
uint64_t EnumToNameHash(int32_t mode) {
    return mode >= 0 && mode < 6 ? kMovementModeNames[mode] : 0;
}

// On failure `*out` is left as it was, so read it only after true.
bool NameHashToEnum(int32_t* out, uint64_t name) {
    for (int32_t mode = 0; mode < 6; ++mode) {
        if (kMovementModeNames[mode] != name) continue;
        *out = mode;
        return true;
    }
    return false;
}
