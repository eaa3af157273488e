// Variant E's decisions: the reaction response it asks for, its candidate re-pick, its
// may-act reason and action permission, its presence record and entering the world, and the
// small answers behaviour modules read.

#include <atomic>
#include <string>

#include "behaviour/behaviour_module.h"
#include "character/class/character_records.h"
#include "character/core/candidate_choice.h"
#include "character/variants/character_variants.h"
#include "engine/actors/presence_pool.h"
#include "engine/actors/selected_record.h"
#include "engine/actors/signal_board.h"
#include "engine/core/run_summary.h"
#include "engine/data/curve.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/kind_counts.h"
#include "engine/world/world.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/level_settings.h"
#include "options/tier_record4.h"

namespace {

// The responses, by what they answer.
constexpr uint64_t kModuleResponseQuery = 0x64bbedfd07357aea;
constexpr uint64_t kModuleResponse = 0x3d5dd56be3296048;
constexpr uint64_t kHeldResponse = 0x26c6cf03380bb6b1;
// Shared by three paths: restrained characters of most kinds, kind 6 with a primary record but no
// yes to kDQuery, and other kinds that are active or asked with kind 3.
constexpr uint64_t kEngagedResponse = 0xa72f7b764c09639d;
constexpr uint8_t kHeldSubRecordKind = 20;
constexpr uint64_t kHeldDefinitionKind7 = 0x57efdfcea64c04af;
constexpr uint64_t kHeldDefinitionsKind5[2] = {0x4e2b50daef0372d9, 0xe2f9bdb73254ffbe};
constexpr int32_t kHeldModuleKind7 = 2;
constexpr uint64_t kHeldEngineState = 0xd11937a57a005b15;

// Kind 6: the module's own answer, then by the secondary record, then by the module's two
// questions.
constexpr uint64_t kKind6Query = 0x4f77b3fd6a2aebbd;
constexpr uint64_t kKind6Response = 0xd5e5f2790881ba81;
constexpr uint64_t kSecondarySeen = 0x8d23c796753da027;
constexpr uint64_t kSecondaryUnseen = 0x0cb7b44dd45273a6;
constexpr uint64_t kDQuery = 0x065c987f035e9991;
constexpr uint64_t kNotEQuery = 0x5e7c25796e79284f;
constexpr uint64_t kDEActive = 0x900f8687dd9e43fe;
constexpr uint64_t kDESeen = 0xca97d16c44f58e66;
constexpr uint64_t kDEUnseen = 0x6cf38af2211a75fb;
constexpr uint64_t kDActive = 0xb6a118f150e8d9b9;
constexpr uint64_t kSeenResponse = 0x23d7afc3d48a14d1;
constexpr uint64_t kUnseenResponse = 0xb16175a39c69d292;

// The other kinds.
constexpr uint64_t kAlertSecondary = 0x0a1033c5e8cc2860;
constexpr uint64_t kAlertAlone = 0xffd458fe07e92abe;
constexpr uint64_t kCalmSecondary = 0x7e67a9a37fd2bfef;
constexpr uint64_t kCalmAlone = 0x11c81ee5f97fb973;

constexpr uint64_t kPermissionQuery = 0x593d57fc7676d468;
constexpr uint8_t kPairedBits = 0x06;  // bits 1 and 2 of variantFlagsB
constexpr int32_t kRecordSourceKind = 2;

// Without a type record the answer is -1, which matches no kind tested here and so falls to the
// default branches.
int32_t TypeKindOf(const Character* character) {
    return character->typeRef.typeRecord != nullptr ? character->typeRef.typeRecord->typeCode : -1;
}

const SelectedRecordDefinition* DefinitionOf(const SelectedRecord* record) {
    return record != nullptr ? record->definition : nullptr;
}

// A selected record, a kind, a module or a definition that keeps the character where it is.
bool IsHeldInPlace(const CharacterVariantE* character, int32_t kind) {
    const SelectedRecordDefinition* definition = DefinitionOf(character->GetSelectedRecord());
    if (definition != nullptr && definition->subRecord != nullptr &&
        definition->subRecord[0] == kHeldSubRecordKind)
        return true;
    // Tested for every kind and without needing a selected record, unlike the definition checks
    // around it.
    const EngineStateRecord* engineState = Entity::GetEngineStateRecord(character);
    if (engineState != nullptr && engineState->stateId == kHeldEngineState) return true;
    const uint64_t id = definition != nullptr ? definition->id : 0;
    if (kind == 7 &&
        (Character::GetActiveModuleIndex(character) == kHeldModuleKind7 || id == kHeldDefinitionKind7))
        return true;
    return kind == 5 && definition != nullptr &&
           (id == kHeldDefinitionsKind5[0] || id == kHeldDefinitionsKind5[1]);
}

// Whether the character knows of the player character and has noticed it.
bool SeesPlayer(const CharacterVariantE* character) {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr || character->knowledge == nullptr) return false;
    const KnowledgeEntryBase* about =
        ActorKnowledge::FindNewestByHandle(character->knowledge, player->GetHandle());
    // The newest record about the player decides; with no player, no knowledge or no such record
    // the answer is false.
    return about != nullptr && about->StateTestE();
}

// Asks the module in a fixed order, and an earlier answer ends the search. For example, if the
// module declines kKind6Query and there is a secondary record, seen alone picks the result and the
// D and E questions are never sent.
uint64_t ChooseKind6(CharacterVariantE* character, bool seen, bool active, bool primary, bool secondary) {
    if (Character::SendToActiveModule(character, kKind6Query)) return kKind6Response;
    if (secondary) return seen ? kSecondarySeen : kSecondaryUnseen;
    const bool d = Character::SendToActiveModule(character, kDQuery);
    // Without D, a primary record outranks seen; once D holds, it is active that matters and
    // primary is no longer looked at.
    if (!d) return primary ? kEngagedResponse : (seen ? kSeenResponse : kUnseenResponse);
    // The question is put in the negative, so a module that does not answer yes makes e true.
    const bool e = !Character::SendToActiveModule(character, kNotEQuery);
    if (e) return active ? kDEActive : (seen ? kDESeen : kDEUnseen);
    return active ? kDActive : (seen ? kSeenResponse : kUnseenResponse);
}

// What entering the world did, for the run's summary.
std::atomic<uint64_t> g_presenceRecords{0};
std::atomic<uint64_t> g_rebinds{0};

// "variant-E presence: 1 records taken, 0 re-binds"
std::string DescribePresence() {
    return std::to_string(g_presenceRecords.load(std::memory_order_relaxed)) + " records taken, " +
           std::to_string(g_rebinds.load(std::memory_order_relaxed)) + " re-binds";
}

// Hands over the function and not a text, so the counts are read when the summary calls it.
const RunSummary::Registration kPresenceSummary{"variant-E presence", &DescribePresence};

// The session's effective level setting is 3, 4 or 5.
bool TakesHighRanges() {
    const int32_t level = ResolveLevelSetting(LevelSettings::GetLevelSetting());
    return level >= 3 && level <= 5;
}

// All three fields must agree; a handle with the same pointer and index but another generation is
// a different key.
bool SameKey(const IndexedHandle& a, const IndexedHandle& b) {
    return a.pointer == b.pointer && a.index == b.index && a.generation == b.generation;
}

}  // namespace

void CharacterVariantE::ResetPresenceCounts() {
    g_presenceRecords.store(0, std::memory_order_relaxed);
    g_rebinds.store(0, std::memory_order_relaxed);
}

// Picks one key by falling through tests in order of priority: the module's answer, being held in
// place, restraint, and then what the character knows. Moving a test changes the result wherever
// two of them apply.
OutcomeKey* CharacterVariantE::SelectOutcomeKey(OutcomeKey* out, int32_t kind, int32_t /*b*/) {
    *out = OutcomeKey{};
    const bool held = GetSelectedRecord() != nullptr || Entity::IsHeldByEngine(this);
    // Only the low byte carries the held state, and it is set before the early returns so that
    // every result has it.
    out->flags = static_cast<uint16_t>((out->flags & 0xff00) | (held ? 1 : 0));
    if (SendToActiveModule(this, kModuleResponseQuery)) {
        out->key = kModuleResponse;
        return out;
    }
    const int32_t k = TypeKindOf(this);
    if (IsHeldInPlace(this, k)) {
        out->key = kHeldResponse;
        return out;
    }
    // Kinds 7 and 8 go on to the knowledge tests even when restrained. Kind 4 gets the held
    // response and the rest the engaged one.
    if (IsRestrained() && k != 7 && k != 8) {
        out->key = k == 4 ? kHeldResponse : kEngagedResponse;
        return out;
    }
    const bool seen = SeesPlayer(this);
    const KnowledgeEntryBase* primary = GetPrimaryKnowledgeRecord(this);
    const bool secondary = GetSecondaryKnowledgeRecord(this) != nullptr;
    // A primary record alone is not enough; one of its two state tests has to pass.
    const bool active = primary != nullptr && (primary->StateTestD() || primary->StateTestA());
    // Kind 6 ignores the kind argument. For the others it can raise the answer: kind 4 with
    // nothing seen, no active record and no secondary gives kAlertAlone, while an active record
    // gives kEngagedResponse first.
    if (k == 6) {
        out->key = ChooseKind6(this, seen, active, primary != nullptr, secondary);
    } else if (active || kind == 3) {
        out->key = kEngagedResponse;
    } else if (seen || kind == 4) {
        out->key = secondary ? kAlertSecondary : kAlertAlone;
    } else {
        out->key = secondary ? kCalmSecondary : kCalmAlone;
    }
    return out;
}

bool CharacterVariantE::SelectCandidate(int32_t kind, const CandidateRecord* candidates, const float* costs,
                                        int32_t count, int32_t* outIndex) {
    // The base choice comes first and is then weighed against the candidate that stands for the
    // primary knowledge record.
    Character::SelectCandidate(kind, candidates, costs, count, outIndex);
    const int32_t chosen = *outIndex;
    const KnowledgeEntryBase* primary = GetPrimaryKnowledgeRecord(this);
    // Only a choice the base made can be compared; without one the base's answer stands.
    if (primary == nullptr || chosen < 0 || chosen >= count) return *outIndex != -1;
    const IndexedHandle key = primary->GetIndexKey();
    if (SameKey(key, candidates[chosen].handle)) return true;
    for (int32_t i = 0; i < count; ++i) {
        if (CandidateRecord::Resolve(candidates[i]) == nullptr || !SameKey(key, candidates[i].handle))
            continue;
        // The switch needs a strictly lower cost: a choice at 5 gives way to a match at 3 but
        // stays against another 5.
        if (costs[chosen] > costs[i]) *outIndex = i;
        // The search ends at the first live match, whether or not it was cheaper, so later
        // duplicates of the key are not weighed.
        break;
    }
    return *outIndex != -1;
}

uint64_t CharacterVariantE::FillStateKey(StateKeyRecord* record, int32_t a, int32_t b) {
    Character::FillStateKey(record, a, b);
    // Has to follow the base call, which would otherwise overwrite the reason. With the gate open
    // the base's key stands.
    if (!ActionGate()) record->key = kMayNotActReason;
    return record->key;
}

// Can widen what the base permits but never narrow it.
bool CharacterVariantE::IsActionPermitted(bool basePermits) {
    if (basePermits) return true;
    // A missing entry is treated as mode 0, which permits.
    const int32_t mode = requiredEntry != nullptr ? requiredEntry->controlMode : 0;
    if (mode == 0) return true;
    // Mode 1 refuses when bits 1 and 2 are both set: 0x06 is refused, while 0x02 or 0x04 alone is
    // permitted.
    if (mode == 1) return (variantFlagsB & kPairedBits) != kPairedBits;
    // Any mode other than 0 and 1 leaves the answer to the active module.
    return SendToActiveModule(this, kPermissionQuery);
}

void CharacterVariantE::FillRecordSource(RecordSource* record, uint64_t a, uint64_t b) {
    Character::FillRecordSource(record, a, b);
    // Written after the base has filled the record, so this kind replaces whatever the base put
    // there.
    if (record != nullptr) record->kind = kRecordSourceKind;
}

float CharacterVariantE::GetEntryRate() const {
    // The negated comparison also catches a period that is not a number, so the division below
    // always has a positive divisor. A count of 6 over a period of 1.5 gives 4.
    if (requiredEntry == nullptr || requiredEntry->rateCount == 0 || !(requiredEntry->ratePeriod > 0.0f))
        return 0.0f;
    return static_cast<float>(requiredEntry->rateCount) / requiredEntry->ratePeriod;
}

float CharacterVariantE::GetLevelRangeA() const {
    if (requiredEntry == nullptr) return 0.0f;
    // Levels 3, 4 and 5 read the high range and any other level the low one. The level is resolved
    // on each call, so a changed setting takes effect at once.
    return TakesHighRanges() ? requiredEntry->rangeHighA : requiredEntry->rangeLowA;
}

float CharacterVariantE::GetLevelRangeB() const {
    if (requiredEntry == nullptr) return 0.0f;
    return TakesHighRanges() ? requiredEntry->rangeHighB : requiredEntry->rangeLowB;
}

float CharacterVariantE::GetKindScalar() const {
    switch (TypeKindOf(this)) {
        case 3:
        case 5:
        case 6:
            return 1.5f;
        case 7:
            return 2.0f;
        case 8:
            return 0.75f;
        default:
            return 1.0f;
    }
}

bool CharacterVariantE::IsSelectedOrMode4() const {
    return selectedEntry == 1 || movementMode == 4;
}

void CharacterVariantE::SetSpawnOptionA(bool on) {
    variantFlagsA = static_cast<uint8_t>(on ? variantFlagsA | kOptionA : variantFlagsA & ~kOptionA);
}

void CharacterVariantE::SetSpawnOptionB(bool on) {
    variantFlagsA = static_cast<uint8_t>(on ? variantFlagsA | kOptionB : variantFlagsA & ~kOptionB);
}

void CharacterVariantE::SetFlagB0(bool on) {
    variantFlagsB = static_cast<uint8_t>(on ? variantFlagsB | 0x01 : variantFlagsB & ~0x01);
}

// Takes at most one record per character: a second call returns early. If the pool has none,
// ownPresence stays null, the result is still the cleared one, and a later call tries again.
void CharacterVariantE::AcquirePresenceRecord(SpawnResult* out) {
    *out = SpawnResult{};
    if (ownPresence != nullptr) return;
    ownPresence = PresencePool::Take();
    if (ownPresence == nullptr) return;
    // Or-ed in, so other bits already in the word are kept, while the fields below are
    // overwritten.
    ownPresence->words[0] |= kPresenceFlag;
    ownPresence->words[1] = scriptId;
    ownPresence->team = team;
    ownPresence->level = kPresenceLevel;
    // Set once the words, team and level are filled, so presenceRecord is not pointed at a
    // half-written record.
    presenceRecord = ownPresence->words;
    g_presenceRecords.fetch_add(1, std::memory_order_relaxed);
}

PhaseResult* CharacterVariantE::OnEnterWorld(PhaseResult* out, const void* placement, const void* unused) {
    Character::OnEnterWorld(out, placement, unused);
    // A positive code from the base stops the entry before any re-binding and goes back to the
    // caller. Other codes are replaced by a cleared result at the end.
    if (out->code > 0) return out;
    // Having nothing registered under scriptId is normal: the re-bind is skipped and entry still
    // succeeds.
    if (void* named = NameRegistry::Get(scriptId)) {
        RebindFromName(named);
        g_rebinds.fetch_add(1, std::memory_order_relaxed);
    }
    *out = PhaseResult{};
    return out;
}

const TypeRecord* CharacterVariantE::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

int32_t CharacterVariantE::GetBlockSize() const {
    uint32_t count = 0;
    // The table's count wins when this kind is listed, at four bytes a count: 15 gives 60. The
    // sizes below are used when it is not, and 68 there equals a count of 17.
    if (EntityKindCounts::Find(kindId, &count)) return static_cast<int32_t>(4 * count);
    switch (TypeKindOf(this)) {
        case 4:
        case 6:
        case 8:
            return 68;
        case 7:
            return 64;
        default:
            return 52;
    }
}

// For kind 6 the base's value is replaced by a curve read at the distance to the player. A false
// return means there is no value to use.
bool CharacterVariantE::EvaluateDistanceValue(float* out, bool useModule) {
    // The base is always given true; useModule affects only the module question asked below.
    if (!Character::EvaluateDistanceValue(out, true)) return false;
    if (TypeKindOf(this) != 6) return true;
    if (useModule && SendToActiveModule(this, kNoDistanceValueQuery)) {
        *out = 0.0f;
        return false;
    }
    const void* named = signalSettingsKey != 0 ? NameRegistry::Get(signalSettingsKey) : nullptr;
    // Reached both when the character has no key and when its key is not registered, so one
    // fallback serves the two cases.
    if (named == nullptr) named = NameRegistry::Get(kFallbackSignalSettings);
    const auto* settings = static_cast<const SignalSettingsRecord*>(named);
    // Without settings or a curve the value the base wrote stays in out and still counts as valid.
    if (settings == nullptr || settings->randomRangeCurve == nullptr) return true;
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) {
        *out = 0.0f;
        return false;
    }
    *out = Curve::Evaluate(Distance3(player->transform.position, transform.position),
                           settings->randomRangeCurve);
    return true;
}

const uint64_t CharacterVariantE::kFourTagIds[4] = {0xdd9e15f5d4c84b4c, 0x64ca56ac5268c6ab,
                                                    0x124ca5e2733ec461, 0x37c198f8547b6d75};

// Returns the new total, not the number added. With a capacity of 10 and 8 ids from the base, two
// of the four are written and 10 is returned.
int32_t CharacterVariantE::AppendTagIds(uint64_t* ids, int32_t count, int32_t capacity) const {
    count = Character::AppendTagIds(ids, count, capacity);
    if (QueryTagSet() != kFourTagSet) return count;
    for (uint64_t id : kFourTagIds) {
        // Checked before each write, so a full buffer drops the remaining ids silently.
        if (count >= capacity) break;
        ids[count++] = id;
    }
    return count;
}

float CharacterVariantE::GetScaledRange(float a, float b) const {
    // The scale comes from the current tier record: a base range of 20 with a reachScale of 1.5
    // gives 30.
    return Character::QueryRange(a, 0, b) * GetTierRecord4()->reachScale;
}

// A module listed in kBlindModules answers false before the knowledge is queried, however many
// records it would return.
bool CharacterVariantE::HasVisibleEntities(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) const {
    uint64_t module = 0;
    Character::GetActiveModuleId(this, &module);
    for (uint64_t blind : kBlindModules)
        if (module == blind) return false;
    if (knowledge == nullptr) return false;
    PointerList64 records;
    knowledge->QueryRecords(&records);
    return PointerList64::Count(&records) > 0;
}
