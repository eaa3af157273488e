// The small questions other code asks a character before it lets it act: its ids, its type,
// its coordinator's limits, its named state, and the guarded records it sets up at spawn.

#include <algorithm>
#include <limits>

#include "character/class/character.h"
#include "character/class/character_debug_variables.h"
#include "character/class/character_run_counts.h"
#include "character/class/guarded_records.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "engine/core/phase_result.h"
#include "engine/memory/memory.h"
#include "engine/render/view_prediction.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/game_clock.h"
#include "options/team_index.h"

namespace {

constexpr uint8_t kLifeBit5 = 0x20;
constexpr uint64_t kStateNameB = 0x11a28374d735adbd;
constexpr uint64_t kStateNameC = 0xd6e2aa9035768c37;
// RankBelow and HasNoCoordinatorRank both count under this key, so they speak of the same rank.
constexpr uint64_t kRankKey = 0xe565abbd5321b467;
// The class whose subjects leave a character free of its coordinator's limits.
constexpr uint64_t kLimitedSubjectType = 0xb850664a71845585;
// Goes into the result's code when MemAlloc returns null; the other ways out of
// AllocateGuardedRecords leave the result cleared.
constexpr int32_t kAllocationFailed = 0xcf10004;
constexpr uint8_t kAlwaysPassesByte = 3;
constexpr uint8_t kRuleTeam9 = 9;

// Returns -1 without a type record, which matches none of the codes compared against it here, so
// the type predicates answer false for such a character with no null test of their own.
int32_t TypeCodeOf(const Character* character) {
    const CharacterTypeRecord* record = character->typeRef.typeRecord;
    return record != nullptr ? record->typeCode : -1;
}

bool Contains(const uint64_t* ids, int32_t count, uint64_t id) {
    return std::find(ids, ids + count, id) != ids + count;
}

// True when a limit applies: a coordinator, and a primary subject of the limited class (or none).
bool RankBelow(const Character* character, uint32_t limit) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    // Without a coordinator there is no rank to hold against the limit, so the answer is true even
    // for a limit of 0.
    if (coordinator == nullptr) return true;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    if (const WorldEntity* subject = record != nullptr ? record->GetSubjectEntity() : nullptr) {
        // Only a subject of another class skips the limit. With no primary record, or a record
        // without a subject, the rank below still decides.
        if (!IsOfClass(subject->typeRecord, TypeRegistry::Find(kLimitedSubjectType))) return true;
    }
    const int32_t rank = ActorCoordinator::CountKeyFor(coordinator, character, kRankKey);
    // A rank of -1 means none was found; as unsigned it becomes 0xffffffff and is below no limit.
    // With a limit of 3, ranks 0 to 2 pass, while 3 and -1 fail.
    return static_cast<uint32_t>(rank) < limit;
}

}  // namespace

// Holds on the stamped frame and the one after it: a stamp of 100 is recent at frames 100 and 101,
// but not at 99 or 102.
bool Character::IsServiceClockStampRecent(const Character* character) {
    const int64_t frame = static_cast<int64_t>(GetFrameCounter());
    return frame == character->serviceClockStamp || frame == character->serviceClockStamp + 1;
}

// A non-zero exclusive record overrides both lists, so only that id passes. Otherwise exclusion
// beats selection: an id in both lists is refused, and an id in neither is not selected.
bool Character::IsIdSelected(const Character* character, uint64_t id) {
    if (character->exclusiveRecord != 0) return id == character->exclusiveRecord;
    if (Contains(character->excludedRecords, character->excludedRecordCount, id)) return false;
    return Contains(character->overrideIdList, character->overrideIdCount, id);
}

bool Character::IsNotVariantAAndLifeBit5(const Character* character) {
    // The const is cast away for CastAny's parameter; only whether its result is null matters
    // here.
    auto* entity = const_cast<Character*>(character);
    return CharacterVariantA::CastAny(entity) == nullptr && (character->lifeFlags & kLifeBit5) != 0;
}

bool Character::IsNotTeam9(const Character* character) {
    return character->team != kRuleTeam9;
}

bool Character::IsTypeCode7Or8(const Character* character) {
    const int32_t code = TypeCodeOf(character);
    return code == 7 || code == 8;
}

bool Character::IsTypeCode8(const Character* character) {
    return TypeCodeOf(character) == 8;
}

bool Character::IsTypeCode5(const Character* character) {
    return TypeCodeOf(character) == 5;
}

bool Character::IsStateNameInSetB(const Character* character) {
    return character->stateNameHash == kStateNameB || character->stateNameHash == kStateNameC;
}

bool Character::HasStateNameC(const Character* character) {
    return character->stateNameHash == kStateNameC;
}

// Rank 0 is a rank; only -1, or having no coordinator at all, counts as none.
bool Character::HasNoCoordinatorRank(const Character* character) {
    const ActorCoordinator* coordinator = GetCoordinator(character);
    return coordinator == nullptr || ActorCoordinator::CountKeyFor(coordinator, character, kRankKey) == -1;
}

bool Character::IsBelowCoordinatorLimitA(const Character* character) {
    return RankBelow(character, GetSharedSettingsRecord()->coordinatorLimitA);
}

bool Character::IsBelowCoordinatorLimitB(const Character* character) {
    return RankBelow(character, GetSharedSettingsRecord()->coordinatorLimitB);
}

// A value equal to the limit is not low. No primary record also gives false, so false does not
// prove a high value.
bool Character::IsPrimaryRecordValueLow(const Character* character) {
    KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    return record != nullptr && record->GetValueA(0.0f) < GetSharedSettingsRecord()->lowValueLimit;
}

// The time is set to the largest float before any test, so a caller that gets false from the early
// return still reads "no change in sight" and not an old value.
bool Character::PredictMarkedPointVisibility(const Character* character, float* time) {
    *time = std::numeric_limits<float>::max();
    if (GetPlayerCharacter() == nullptr || !HasDistinguishedLookupEntry(character)) return false;
    return ViewPrediction::PredictVisibilityChange(GetMarkedPoint(character), time);
}

uint64_t Character::SyncAnimationKey(Character* character) {
    character->appliedAnimationKey = character->animationKey;
    return character->appliedAnimationKey;
}

namespace {

// The order decides between rules that disagree: type code 16 is refused even if its definition
// has the always-passes byte set. Characters that no rule settles take the debug variable's
// default.
uint8_t TeamRuleAnswer(const Character* character) {
    if (Character::IsTypeCode16(character)) return 0;
    if (Character::GetDefinitionRecord(character)->flagBytes[kAlwaysPassesByte] != 0) return 1;
    uint8_t team4 = 0;
    if (character->team == *GetFixedTeam4(&team4)) return 1;
    return GetCharacterDebugVariables()->teamRuleDefault;
}

}  // namespace

// Returns the byte as TeamRuleAnswer gave it, so a default other than 0 or 1 reaches the caller
// unchanged; the run count sees only zero or non-zero.
uint8_t Character::PassesTeamRule() const {
    const uint8_t answer = TeamRuleAnswer(this);
    CharacterRunCounts::NoteTeamRule(answer != 0);
    return answer;
}

// Replaces the character's block only once a new one is ready. A count of 0 returns a cleared
// result, a failed allocation returns its code, and in both cases the records already held stay in
// place.
PhaseResult* Character::AllocateGuardedRecords(Character* character, PhaseResult* out, int32_t a, int32_t b) {
    *out = PhaseResult{};
    const uint64_t n = character->GetGuardedRecordCount(a, b);
    if (n == 0) return out;
    // A count whose total size overflows asks for the largest size, which no heap grants.
    const size_t size = n > std::numeric_limits<size_t>::max() / sizeof(GuardedRecord)
                            ? std::numeric_limits<size_t>::max()
                            : static_cast<size_t>(n) * sizeof(GuardedRecord);
    auto* records = static_cast<GuardedRecord*>(MemAlloc(size));
    if (records == nullptr) {
        out->code = kAllocationFailed;
        return out;
    }
    for (uint64_t i = 0; i < n; ++i) records[i] = GuardedRecord{0, 0, 0, 0};
    // Must come before the three assignments below, because it resets those same fields; called
    // after them, it would free the new block.
    ReleaseGuardedRecords(character);
    character->guardedObject = records;
    // The capacity has to match the allocation, since the release works out the size it frees from
    // it. The count starts at 0: the records are zeroed but none is in use yet.
    character->guardedCapacity = n;
    character->guardedCount = 0;
    return out;
}

// Clears the pointer after freeing, so a second call returns at once and a later allocation does
// not free the same block again.
void Character::ReleaseGuardedRecords(Character* character) {
    if (character->guardedObject == nullptr) return;
    MemFree(character->guardedObject,
            static_cast<size_t>(character->guardedCapacity) * sizeof(GuardedRecord));
    character->guardedObject = nullptr;
    character->guardedCapacity = 0;
    character->guardedCount = 0;
}
