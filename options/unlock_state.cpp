/*
 * Keeps what the player has unlocked, seen and selected, and decides what is affordable, unlocked
 * or available. Points are not stored as a balance: a budget is summed afresh from goals,
 * statistics and levels, and the stored spent total is taken off it. An unlock looks up an entry,
 * checks its cost against the remainder, sets the entry's bit in a mask and charges the cost,
 * which also marks the profile dirty. Separate tests combine those masks with free costs, granted
 * flags, completion and progress rank. Seen masks follow the same bit numbers, and group rows are
 * exported in list order so that their leading open run can drive counts and rewards.
 */
#include "options/unlock_state.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/data/profile_registry.h"
#include "engine/data/profile_store.h"
#include "engine/data/record_registry.h"
#include "engine/data/unlock_event_sink.h"
#include "engine/memory/zone_scope.h"
#include "engine/platform/stats_service.h"
#include "engine/platform/store.h"
#include "engine/world/world.h"
#include "options/frame_state.h"
#include "options/game_options.h"
#include "options/options_services.h"
#include "options/parameter_table.h"

UnlockState GlobalUnlockState;

namespace {

constexpr int32_t kStatsServiceId = 9;
constexpr int32_t kBudgetLogLevel = 4;
// Running totals by level, not steps: level 3 is worth 250 altogether. ComputeBudget prints the
// same amounts split into kLevelParts, so a change to one table needs the matching change in the
// other.
constexpr int32_t kLevelTerms[6] = {50, 100, 150, 250, 400, 600};
constexpr uint64_t kFirstBudgetStat = 0x7bfbe0b25c448b4b;
constexpr uint64_t kTenBudgetStats[10] = {
    0x5eeae5d2f3c55199, 0xbedbb0951e04ffe2, 0x79174ba58f63f62b, 0xe83ea900623c4a0b, 0x80e05ca5938d314a,
    0x0b9b23bee6e9628a, 0xf03f89838fbee9de, 0xf6382c694aa8bce2, 0xcc281a5759e2d2f1, 0x38d8375d7ed86182};
// Cleared in parameter table B together with kSideParameter0 of table A; kSideBClearKeys1 goes
// with kSideParameter1 in the same way.
constexpr uint64_t kSideBClearKeys[4] = {0x226cdcf298320a8c, 0xe2894bc89a31fefb, 0xd5faf4a8f770dab0,
                                         0xedb78c8290e58d29};
constexpr uint64_t kSideBClearKeys1[4] = {0x70ba08b56a9b22dd, 0x6f9e0b5e4629587b, 0xde27bcb4523cc830,
                                          0x7bc878d925393ea9};
constexpr uint64_t kSeenBCountRecord = 0xbbd81db147088163;
constexpr int32_t kSeenBDefaultCount = 3;
constexpr int32_t kStoreServiceIdForPlatform = 31;

// Bits outside a mask are never written nor read: negative bits, and 128 and above in the
// 128-bit masks; the narrower masks take the bit modulo their width.
void Set32(uint32_t* mask, int32_t bit) {
    // The modulo means two entries whose bits differ by 32 share one flag: bit 33 lands on bit 1.
    // Bit numbers within one list must therefore stay below the mask's width to remain distinct.
    if (bit >= 0) *mask |= uint32_t{1} << (bit % 32);
}
bool Has32(uint32_t mask, int32_t bit) {
    return bit >= 0 && (mask >> (bit % 32) & 1u) != 0;
}
void Set64(uint64_t* mask, int32_t bit) {
    if (bit >= 0) *mask |= uint64_t{1} << (bit % 64);
}
bool Has64(uint64_t mask, int32_t bit) {
    return bit >= 0 && (mask >> (bit % 64) & 1u) != 0;
}
void Set128(uint64_t mask[2], int32_t bit) {
    // The upper bound protects the two-word array from an index past its end. Bit 70 goes to
    // mask[1], bit 6.
    if (bit >= 0 && bit < 128) mask[bit / 64] |= uint64_t{1} << (bit % 64);
}
void Clear128(uint64_t mask[2], int32_t bit) {
    if (bit >= 0 && bit < 128) mask[bit / 64] &= ~(uint64_t{1} << (bit % 64));
}
bool Has128(const uint64_t mask[2], int32_t bit) {
    return bit >= 0 && bit < 128 && (mask[bit / 64] >> (bit % 64) & 1u) != 0;
}

const StatsService* Stats() {
    return ServiceLocator::GetAs<StatsService>(kStatsServiceId);
}

// The stat's value, 0 when the service or the stat is missing.
int32_t ReadStat(uint64_t key) {
    const StatsService* stats = Stats();
    int32_t value = 0;
    if (stats != nullptr) StatsService::ReadInt(stats, key, &value);
    return value;
}

void PrintTerm(const char* name, int32_t points) {
    Log::Begin(kBudgetLogLevel);
    Log::Printf("  %-28s %5d", name, points);
}

void PrintSeparator() {
    Log::Begin(kBudgetLogLevel);
    Log::Printf("  ----------------------------------");
}

// Takes two steps: the key finds the choice definition in table A or B, and that definition's own
// key then finds the record that holds cost and bit. Null when either step finds nothing, which
// callers treat as locked and not purchasable.
const ChoiceRecord* ChoiceRecordFor(uint64_t choiceKey, bool tableB) {
    const ChoiceDefinition* choice = FindParameterChoice(choiceKey, tableB);
    if (choice == nullptr) return nullptr;
    return static_cast<const ChoiceRecord*>(RecordRegistry::FindById(kChoiceRecordType, choice->key));
}

// The value travels as 16 lower-case hex digits padded with zeros, so 255 becomes
// 00000000000000ff. With the terminator that takes 17 of the 32 bytes.
void PostValueEvent(uint64_t name, int32_t bit, uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
    UnlockEventSink::Post(name, bit, text);
}

void PostRecordEvent(const UnlockableRecord* record) {
    char text[256];
    std::snprintf(text, sizeof(text), "{\"record\":\"%016llx\"}",
                  static_cast<unsigned long long>(record->id));
    UnlockEventSink::Post(kRecordUnlockEvent, 0, text);
}

// The shared rule for entries that carry granted flags. A free entry counts as unlocked without
// its bit ever being set, so a mask alone does not tell what is unlocked. A negative cost is not
// free.
bool Unlocked(int32_t cost, bool bitSet, bool grantedA, bool grantedB) {
    return cost == 0 || bitSet || grantedA || grantedB;
}

}  // namespace

// ---- budget ----

int32_t UnlockState::ComputeBudget(bool print) const {
    // Each term is worked out before the print test, so the printed page and the returned total
    // come from the same values. For the goals, three done in category 2, four in category 3 and
    // two in category 4 give 150 + 40 + 10 = 200 points.
    const int32_t firstGoal = OptionsAsk::IsFirstGoalDone() ? 200 : 0;
    const int32_t goals2 = 50 * OptionsAsk::CountDoneGoals(2);
    const int32_t goals3 = 10 * OptionsAsk::CountDoneGoals(3);
    const int32_t goals4 = 5 * OptionsAsk::CountDoneGoals(4);
    int32_t doubled[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        const StatsService* stats = Stats();
        int32_t value = 0;
        // Only a successful read contributes, so a missing service or statistic leaves the slot at
        // 0. A statistic of 35 adds 70 points.
        if (stats != nullptr && StatsService::ReadInt(stats, OptionsAsk::ProgressStatKey(i), &value))
            doubled[i] = 2 * value;
    }
    const int32_t bonusByte = OptionsAsk::BudgetBonusByte() ? 100 : 0;
    // The better of the two players decides, so the levels are not added together. Levels 1 and 4
    // give the term for 4, which is 400.
    const int32_t level =
        std::max(OptionsAsk::ItemPriorityBit(PlayerIndexA), OptionsAsk::ItemPriorityBit(PlayerIndexB));
    // The range test guards the table index; a level below 0 or above 5 earns nothing.
    const int32_t levelTerm = level >= 0 && level <= 5 ? kLevelTerms[level] : 0;
    const int32_t countTerm = 20 * QueryBudgetCount();
    int32_t firstStat = 0;
    int32_t tenStats = 0;
    if (Stats() != nullptr) {
        if (ReadStat(kFirstBudgetStat) > 0) firstStat = 50;
        // Each statistic counts once as soon as it is positive, however large it is, so the ten
        // add at most 200 points.
        for (uint64_t key : kTenBudgetStats) tenStats += ReadStat(key) > 0 ? 20 : 0;
    }
    const int32_t bonusWord = OptionsAsk::BonusWord() != 0 ? 50 : 0;
    const int32_t total = firstGoal + goals2 + goals3 + goals4 + doubled[0] + doubled[1] + doubled[2] +
                          bonusByte + levelTerm + countTerm + firstStat + tenStats + bonusWord;
    if (!print) return total;
    Log::Begin(kBudgetLogLevel);
    Log::Printf("unlock budget");
    PrintSeparator();
    PrintTerm("first goal", firstGoal);
    PrintTerm("goals of category 2", goals2);
    PrintTerm("goals of category 3", goals3);
    PrintTerm("goals of category 4", goals4);
    PrintSeparator();
    for (int32_t i = 0; i < 3; ++i) PrintTerm("progress statistic", doubled[i]);
    PrintTerm("bonus byte", bonusByte);
    PrintSeparator();
    // The steps between the entries of kLevelTerms. A line is non-zero for each part up to the
    // level reached, so level 3 prints 100, 50, 50 and 50, which add up to the 250 in the total.
    constexpr int32_t kLevelParts[6] = {50, 50, 50, 100, 150, 200};
    for (int32_t part = 5; part >= 0; --part) PrintTerm("level part", level >= part ? kLevelParts[part] : 0);
    PrintTerm("bonus word", bonusWord);
    PrintSeparator();
    PrintTerm("first statistic", firstStat);
    PrintTerm("ten statistics", tenStats);
    PrintTerm("budget count", countTerm);
    PrintSeparator();
    PrintTerm("total", total);
    return total;
}

int32_t UnlockState::GetRemainingPoints() const {
    // The sum is made in 64 bits so that adding the allowance cannot overflow. Spending is then
    // capped at the capacity: the budget is recomputed on each call and may be lower than when the
    // points were spent, and with a capacity of 500 and 620 spent the result is 0, not -120.
    const int64_t capacity = static_cast<int64_t>(ComputeBudget(false)) + kUnlockAllowance;
    const int64_t spent = std::min<int64_t>(spentPoints, capacity);
    return static_cast<int32_t>(capacity - spent);
}

bool UnlockState::Affordable(int32_t cost) const {
    // Compared unsigned: a negative cost is never affordable.
    return static_cast<uint32_t>(cost) <= static_cast<uint32_t>(std::max(GetRemainingPoints(), 0));
}

// Called after the entry's bit is set, and it does not check the cost itself, so Affordable has to
// pass first. Setting changed also stops ResetIfUnchanged from wiping the purchase later.
void UnlockState::Charge(int32_t cost) {
    changed = 1;
    spentPoints += static_cast<uint32_t>(cost);
    ProfileStore::MarkDirty();
}

// ---- unlocking ----

bool UnlockState::UnlockVisual(uint64_t key) {
    const VisualUnlockEntry* entry = FindVisualUnlockEntry(key);
    // The pattern of the unlock methods: an unknown entry or too high a cost returns false before
    // anything is modified, so a failed call leaves mask, points and profile as they were. This
    // one posts no event, unlike the record, group, fixed and threshold unlocks.
    if (entry == nullptr || !Affordable(entry->cost)) return false;
    Set64(&visualUnlockMask, entry->bit);
    Charge(entry->cost);
    return true;
}

bool UnlockState::UnlockRecord(const UnlockableRecord* record) {
    if (record == nullptr || !Affordable(record->cost)) return false;
    Set128(recordUnlockMask, record->bit);
    Charge(record->cost);
    PostRecordEvent(record);
    return true;
}

bool UnlockState::UnlockGroup(uint64_t key) {
    const GroupUnlockEntry* entry = FindGroupUnlockEntry(key);
    if (entry == nullptr || !Affordable(entry->cost)) return false;
    Set64(&groupUnlockMask, entry->bit);
    Charge(entry->cost);
    PostValueEvent(kGroupUnlockEvent, entry->bit, entry->name.key);
    return true;
}

bool UnlockState::UnlockOption(uint64_t key) {
    const OptionUnlockEntry* entry = FindOptionUnlockEntry(key);
    if (entry == nullptr || !Affordable(entry->cost)) return false;
    Set32(&optionUnlockMask, entry->bit);
    Charge(entry->cost);
    return true;
}

bool UnlockState::UnlockFixedEntry(const FixedUnlockEntry* entry) {
    if (entry == nullptr || !Affordable(entry->cost)) return false;
    Set32(&fixedUnlockMask, entry->bit);
    Charge(entry->cost);
    // The event carries the object's address as its value, since the object pointer is what
    // identifies the entry here.
    PostValueEvent(kFixedUnlockEvent, entry->bit, reinterpret_cast<uintptr_t>(entry->object));
    return true;
}

bool UnlockState::UnlockFixedByObject(const void* object) {
    return UnlockFixedEntry(FindFixedEntryByObject(object));
}

bool UnlockState::UnlockThresholdRow(const ThresholdUnlockRow* row) {
    if (row == nullptr || !Affordable(row->cost)) return false;
    Set32(&thresholdUnlockMask, row->bit);
    Charge(row->cost);
    PostValueEvent(kThresholdUnlockEvent, row->bit, row->key);
    return true;
}

// Reaches the same mask as UnlockChoiceRecord but starts from a choice key and posts no event. Use
// the record version when the event is wanted.
bool UnlockState::UnlockChoice(uint64_t choiceKey, bool tableB) {
    const ChoiceRecord* record = ChoiceRecordFor(choiceKey, tableB);
    if (record == nullptr || !Affordable(record->cost)) return false;
    Set128(choiceUnlockMask, record->bit);
    Charge(record->cost);
    return true;
}

bool UnlockState::UnlockChoiceRecord(const ChoiceRecord* record) {
    if (record == nullptr || !Affordable(record->cost)) return false;
    Set128(choiceUnlockMask, record->bit);
    Charge(record->cost);
    PostValueEvent(kChoiceUnlockEvent, record->bit, record->id);
    return true;
}

bool UnlockState::UnlockPreset(uint64_t key) {
    const PresetUnlockEntry* entry = FindPresetUnlockEntry(key);
    if (entry == nullptr || !Affordable(entry->cost)) return false;
    Set32(&presetUnlockMask, entry->bit);
    Charge(entry->cost);
    return true;
}

// Undoes a record unlock and gives its points back. With markDirty false the change stays in
// memory until something else marks the profile dirty, which lets a caller relock several records
// and mark once.
bool UnlockState::RelockRecord(const UnlockableRecord* record, bool markDirty) {
    if (record == nullptr || !IsRecordUnlocked(record)) return false;
    Clear128(recordUnlockMask, record->bit);
    // A negative cost refunds nothing, and the subtraction stops at zero because the spent total
    // is unsigned here: 30 spent with a cost of 50 leaves 0 instead of wrapping to a huge number.
    const uint32_t cost = record->cost > 0 ? static_cast<uint32_t>(record->cost) : 0;
    spentPoints = spentPoints > cost ? spentPoints - cost : 0;
    if (markDirty) ProfileStore::MarkDirty();
    return true;
}

// ---- masks ----

namespace {

struct MaskContext {
    uint64_t mask[2];
};

// Callback for ForEachRecordOfType; context must point to a MaskContext. Records of another kind
// and records without a bit are passed over.
void CollectRecordBit(uint64_t kindKey, const void* record, void* context) {
    const auto* r = static_cast<const UnlockableRecord*>(record);
    if (kindKey != kRegistryRecordKind || r->bit < 0) return;
    Set128(static_cast<MaskContext*>(context)->mask, r->bit);
}

// Maps the platform kind to the mask bits that admit it: kind 0 needs bit 0, kind 1 needs bit 2,
// and kind 2 accepts bit 0 or bit 1. A mask of 2 therefore passes on kind 2 only, and an unlisted
// kind admits nothing.
bool PlatformAllows(uint8_t platformMask) {
    switch (StorePlatform::GetKind(ServiceLocator::GetAs<StorePlatform>(kStoreServiceIdForPlatform))) {
        case 0:
            return (platformMask & 0x1) != 0;
        case 1:
            return (platformMask & 0x4) != 0;
        case 2:
            return (platformMask & 0x3) != 0;
        default:
            return false;
    }
}

}  // namespace

void GetAllUnlockableRecordsMask(uint64_t out[2]) {
    MaskContext context{{0, 0}};
    ForEachRecordOfType(kUnlockableRecordType, &CollectRecordBit, &context);
    out[0] = context.mask[0];
    out[1] = context.mask[1];
}

// Sets the bit without applying the filter's conditions. It can stand in for MatchAvailableRecord
// because both take a RecordFilter as context and collect into its mask.
void MatchAnyRecord(uint64_t kindKey, const void* record, void* filter) {
    const auto* r = static_cast<const UnlockableRecord*>(record);
    if (kindKey != kRegistryRecordKind || r->bit < 0) return;
    Set128(static_cast<RecordFilter*>(filter)->mask, r->bit);
}

// Adds a record to the filter's mask when it may be offered now; cost and purchases play no part.
// The context must be a RecordFilter. It is also run over choice records, so those must agree with
// UnlockableRecord on the fields read here.
void MatchAvailableRecord(uint64_t kindKey, const void* record, void* context) {
    const auto* r = static_cast<const UnlockableRecord*>(record);
    auto* filter = static_cast<RecordFilter*>(context);
    if (kindKey != kRegistryRecordKind || r->bit < 0) return;
    // Kind 6 and subkind 4 in the filter are wildcards that match any record; other values must
    // match exactly.
    if (filter->kind != 6 && filter->kind != r->kind) return;
    if (filter->subkind != 4 && filter->subkind != r->subkind) return;
    const int32_t index = r->secondSide != 0 ? PlayerIndexA : PlayerIndexB;
    // A record for PlayerIndexB is satisfied by either player's completion slot, while one for
    // PlayerIndexA needs that player's own slot.
    const bool reached =
        index == PlayerIndexB ? IsAnyCompletionSlotSet() : OptionsAsk::CompletionSlotSet(index);
    const bool levelOk =
        r->requiredLevel == kAnyRequiredLevel || OptionsAsk::ItemPriorityBit(index) >= r->requiredLevel;
    const bool statOk = r->statKey == 0 || IsRecordStatPositive(r);
    bool progressOk = r->progressRequirement == 0;
    if (!progressOk) {
        const int32_t rank = ProgressList::RankOf(ProgressList::ForIndex(index), r->progressRequirement);
        const int32_t limit = r->secondSide != 0 ? filter->rankSecond : filter->rankFirst;
        // Both ranks must be known, because -1 stands for none and would otherwise compare as
        // lower than each real rank. With a limit of 3, a requirement of rank 3 passes and rank 4
        // fails.
        progressOk = rank != -1 && limit != -1 && rank <= limit;
    }
    // Completion replaces the progress requirement but not the level or the statistic. A record
    // without a requirement has progressOk true from the start, so it needs no completion either.
    bool open = (reached || progressOk) && levelOk && statOk;
    // Grants can open a record that failed the tests above, but only if the filter asks for them.
    // They do not override the exclusion and platform checks that follow.
    if (!open && filter->includeGranted != 0)
        open = r->grantedA != 0 || r->grantedB != 0 || (r->needsBonus != 0 && OptionsAsk::BonusWord() != 0);
    const bool allowed = !(OptionsAsk::ExcludesMarkedRecords() && r->excludable != 0);
    if (open && allowed && PlatformAllows(r->platformMask)) Set128(filter->mask, r->bit);
}

void UnlockState::GetUnlockedRecordMask(uint64_t out[2]) const {
    // Starting from the bits of existing records drops purchased bits that no current record uses.
    // Free or granted records appear only if their own bit was set, so this is narrower than
    // IsRecordUnlocked.
    GetAllUnlockableRecordsMask(out);
    out[0] &= recordUnlockMask[0];
    out[1] &= recordUnlockMask[1];
}

void UnlockState::GetAvailableRecordMask(uint64_t out[2]) const {
    RecordFilter filter = kDefaultRecordFilter;
    // The stored progress rank replaces only the limit for records of PlayerIndexB, whose list it
    // is measured in; the limit for the other side keeps its default.
    if (progressId != 0) filter.rankFirst = GetProgressRank();
    filter.includeGranted = 0;
    ForEachRecordOfType(kUnlockableRecordType, &MatchAvailableRecord, &filter);
    out[0] = filter.mask[0];
    out[1] = filter.mask[1];
}

void UnlockState::GetAvailableChoiceMask(uint64_t out[2], int32_t kind, int32_t subkind) const {
    RecordFilter filter = kDefaultRecordFilter;
    // Both limits start at -1, so a choice with a progress requirement cannot open through
    // progress unless an id is stored, and then only on the first side. Completion still opens it.
    filter.rankFirst = filter.rankSecond = -1;
    if (progressId != 0) filter.rankFirst = GetProgressRank();
    filter.kind = kind;
    filter.subkind = subkind;
    ForEachRecordOfType(kChoiceRecordType, &MatchAvailableRecord, &filter);
    out[0] = filter.mask[0];
    out[1] = filter.mask[1];
}

bool UnlockState::AnyNewRecord() const {
    uint64_t available[2];
    GetAvailableRecordMask(available);
    // New means available and not yet seen: available 0b110 with seen 0b010 leaves 0b100. Both
    // words have to be checked, as bits 64 and up live in the second.
    return (available[0] & ~recordSeen[0]) != 0 || (available[1] & ~recordSeen[1]) != 0;
}

bool UnlockState::AnyNewChoice() const {
    uint64_t available[2];
    GetAvailableChoiceMask(available, 6, 4);
    return (available[0] & ~choiceSeen[0]) != 0 || (available[1] & ~choiceSeen[1]) != 0;
}

// ---- resets and progress ----

void UnlockState::ClearVisualSelection() {
    appliedVisual = nullptr;
    selectedVisual = nullptr;
    previousEffect = 0;
    effectLoading = 0;
}

void UnlockState::ResetIfUnchanged() {
    // Runs at most once until changed is cleared again, because it sets the flag itself at the
    // end. Any purchase sets the flag too, so a profile with purchases is left alone.
    if (changed != 0) return;
    spentPoints = 0;
    presetUnlockMask = 0;
    recordUnlockMask[0] = recordUnlockMask[1] = 0;
    groupUnlockMask = 0;
    choiceUnlockMask[0] = choiceUnlockMask[1] = 0;
    recordSeen[0] = recordSeen[1] = 0;
    groupSeen = visualSeen = optionSeen = 0;
    choiceSeen[0] = choiceSeen[1] = 0;
    seenBitsA = seenBitsB = 0;
    ParameterTableA.ClearValue(kSideParameter0);
    ParameterTableA.SetCompanionInt1(kSideParameter0, 0);
    ParameterTableA.SetCompanionInt2(kSideParameter0, 0);
    for (uint64_t key : kSideBClearKeys) ParameterTableB.ClearValue(key);
    ParameterTableA.ClearValue(kSideParameter1);
    ParameterTableA.SetCompanionInt1(kSideParameter1, 0);
    ParameterTableA.SetCompanionInt2(kSideParameter1, 0);
    for (uint64_t key : kSideBClearKeys1) ParameterTableB.ClearValue(key);
    ClearVisualSelection();
    ResetAllOptions();
    changed = 1;
    // Only asks for the save; the next Update marks the profile dirty and clears the request.
    saveRequested = 1;
}

void UnlockState::ClearUnlockMasks() {
    choiceUnlockMask[0] = choiceUnlockMask[1] = 0;
    presetUnlockMask = thresholdUnlockMask = optionUnlockMask = fixedUnlockMask = 0;
    visualUnlockMask = groupUnlockMask = 0;
    recordUnlockMask[0] = recordUnlockMask[1] = 0;
    progressId = 0;
    spentPoints = 0;
    visitedFlag = 0;
    // Clearing the flag lets the next ResetIfUnchanged do its full reset. The seen words are not
    // touched here.
    changed = 0;
    ProfileStore::MarkDirty();
}

// Returns the parameter values, options and visual selection to their cleared state. Purchases,
// spent points and seen bits survive.
void UnlockState::ResetAll() {
    ParameterTableA.ClearAllValues();
    ParameterTableB.ClearAllValues();
    ResetAllOptions();
    ClearVisualSelection();
}

int32_t UnlockState::GetProgressRank() const {
    if (progressId == 0) return -1;
    return ProgressList::RankOf(ProgressList::ForIndex(PlayerIndexB), progressId);
}

// Measures in the current player's list, whereas GetProgressRank uses the list of PlayerIndexB.
// The two agree on an id only while PlayerIndexB is playing or both lists place it alike.
int32_t GetProgressRankOf(uint64_t id) {
    return ProgressList::RankOf(ProgressList::ForIndex(GetCurrentPlayerIndex()), id);
}

void UnlockState::AdvanceProgressId() {
    // The stored id belongs to the list of PlayerIndexB, so progress made as the other player must
    // not move it.
    if (GetCurrentPlayerIndex() != PlayerIndexB) return;
    const ProgressList* list = ProgressList::ForIndex(PlayerIndexB);
    if (list == nullptr) return;
    const int32_t rank = progressId != 0 ? ProgressList::RankOf(list, progressId) : -1;
    // Walks from the end, so the first entry that qualifies is the furthest one reached. With rank
    // 2 stored, five entries and progress words up to index 3, index 4 is skipped and the id moves
    // to ids[3].
    for (int32_t i = list->count - 1; i >= 0; --i) {
        const PlayerProfileRecord* record = list->records != nullptr ? list->records[i] : nullptr;
        const PlayerProfileEntry* entry = PlayerProfileRecord::FindEntry(record, ProfileProgressKey);
        // An entry without a progress word was never reached.
        const int16_t word = entry != nullptr ? entry->progressWord : int16_t{-1};
        if (word < 0) continue;
        // Entries at or below the stored rank cannot replace it, so the id never moves backwards.
        if (rank >= i) continue;  // -1 without a progress id
        progressId = list->ids[i];
        ProfileStore::NotifyProgressChanged();
        return;
    }
}

void UnlockState::MarkVisited() {
    visitedFlag = 1;
    ProfileStore::MarkDirty();
}

void UnlockState::GetUnlockedOptionBits(uint64_t* out) const {
    out[0] = 0;
    const OptionUnlockList* list = GetOptionUnlockList();
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        const OptionUnlockEntry* e = list->entries[i];
        // Free entries are reported along with purchased ones. The granted flags are not
        // consulted, so an option can pass IsOptionUnlocked through a grant and still be absent
        // here.
        if (e == nullptr || e->bit < 0) continue;
        if (e->cost == 0 || Has32(optionUnlockMask, e->bit)) Set64(out, e->bit);
    }
}

void UnlockState::UpdatePresentation() {}

void UnlockState::Update() {
    UpdatePresentation();
    UpdateOptionSuspension();
    if (debugPrintBudget != 0) ComputeBudget(true);
    // Several requests between two updates end in a single MarkDirty, and the flag is cleared so
    // that the next update does not repeat it.
    if (saveRequested != 0) {
        ProfileStore::MarkDirty();
        saveRequested = 0;
    }
    if (DrawParameterTables != 0) {
        ParameterTableA.DrawDebugPage();
        ParameterTableB.DrawDebugPage();
    }
}

// ---- requirement and unlock tests ----

bool UnlockState::IsOptionUnlocked(uint64_t key) const {
    const OptionUnlockEntry* e = FindOptionUnlockEntry(key);
    return e != nullptr &&
           Unlocked(e->cost, Has32(optionUnlockMask, e->bit), e->grantedA != 0, e->grantedB != 0);
}

bool UnlockState::IsVisualUnlocked(uint64_t key) const {
    const VisualUnlockEntry* e = FindVisualUnlockEntry(key);
    return e != nullptr &&
           Unlocked(e->cost, Has64(visualUnlockMask, e->bit), e->grantedA != 0, e->grantedB != 0);
}

bool UnlockState::IsRecordUnlocked(const UnlockableRecord* r) const {
    if (r == nullptr) return false;
    // The bonus condition comes before everything else: without the bonus word, even a free,
    // purchased or granted record counts as locked.
    if (r->needsBonus != 0 && OptionsAsk::BonusWord() == 0) return false;
    return Unlocked(r->cost, Has128(recordUnlockMask, r->bit), r->grantedA != 0, r->grantedB != 0);
}

bool UnlockState::IsRecordUnlockedByKey(uint64_t key) const {
    return IsRecordUnlocked(
        static_cast<const UnlockableRecord*>(RecordRegistry::FindById(kUnlockableRecordType, key)));
}

bool UnlockState::IsGroupUnlocked(uint64_t key) const {
    const GroupUnlockEntry* e = FindGroupUnlockEntry(key);
    return e != nullptr && (e->cost == 0 || Has64(groupUnlockMask, e->bit));
}

bool UnlockState::IsPresetUnlocked(uint64_t key) const {
    const PresetUnlockEntry* e = FindPresetUnlockEntry(key);
    return e != nullptr && (e->cost == 0 || Has32(presetUnlockMask, e->bit));
}

bool UnlockState::IsChoiceUnlocked(uint64_t key, bool tableB) const {
    const ChoiceRecord* record = ChoiceRecordFor(key, tableB);
    if (record == nullptr) return false;
    return record->cost == 0 || Has128(choiceUnlockMask, record->bit);
}

bool UnlockState::IsFixedEntryUnlocked(const FixedUnlockEntry* entry) const {
    return entry != nullptr && (entry->cost == 0 || Has32(fixedUnlockMask, entry->bit));
}

bool UnlockState::IsFixedObjectUnlocked(const void* object) const {
    return IsFixedEntryUnlocked(FindFixedEntryByObject(object));
}

bool UnlockState::IsThresholdRowUnlocked(const ThresholdUnlockRow* row) const {
    return row != nullptr && (row->cost == 0 || Has32(thresholdUnlockMask, row->bit));
}

bool UnlockState::IsThresholdKeyUnlocked(uint64_t key) const {
    const ThresholdUnlockList* list = GetThresholdUnlockList();
    if (key == 0 || list == nullptr) return false;
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->rows[i].key == key) return IsThresholdRowUnlocked(&list->rows[i]);
    }
    return false;
}

bool UnlockState::IsSelectedVisualEffect(uint64_t effect) const {
    return selectedVisual != nullptr && selectedVisual->effectResource != 0 &&
           selectedVisual->effectResource == effect;
}

bool UnlockState::HasSelectedVisualEffect() const {
    return selectedVisual != nullptr && selectedVisual->effectResource != 0;
}

// Writes 0 when nothing is selected, and also when the selected entry has neither a presentation
// nor an effect.
uint64_t* UnlockState::GetSelectedVisualKey(uint64_t* out) const {
    const VisualUnlockEntry* e = selectedVisual;
    *out = e != nullptr && (e->presentationId != 0 || e->effectResource != 0) ? e->key : 0;
    return out;
}

bool IsRecordStatPositive(const UnlockableRecord* record) {
    return record != nullptr && record->statKey != 0 && Stats() != nullptr && ReadStat(record->statKey) > 0;
}

bool IsAnyCompletionSlotSet() {
    return OptionsAsk::CompletionSlotSet(PlayerIndexB) || OptionsAsk::CompletionSlotSet(PlayerIndexA);
}

bool UnlockState::IsChoiceRecordAvailable(const ChoiceRecord* r) const {
    if (r == nullptr) return false;
    // For a record that needs the bonus, the bonus word alone decides and completion is ignored.
    // Other records need either their own open flag or one completed slot.
    const bool gate = r->needsBonus != 0 ? OptionsAsk::BonusWord() != 0
                                         : r->openWithoutCompletion != 0 || IsAnyCompletionSlotSet();
    if (!gate) return false;
    // A free choice is available at once only if it names no statistic. With a statistic it waits
    // until that is positive, unless its bit is set or it is granted.
    return (r->cost == 0 && r->statKey == 0) || Has128(choiceUnlockMask, r->bit) || r->grantedA != 0 ||
           r->grantedB != 0 || IsRecordStatPositive(r);
}

bool IsCurrentEntryThresholdListed() {
    const PlayerProfileRecord* current = ProfileRegistry::GetCurrent();
    const ThresholdUnlockList* list = GetThresholdUnlockList();
    if (current == nullptr || list == nullptr) return false;
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->rows[i].linkedId == current->id) return true;
    }
    return false;
}

// Routes a requirement kind to the matching test. Kinds 0 and 9 are the same choice test on table
// A and table B, and kind 6 is met whatever the id. The state must not be null.
bool IsRequirementMet(const UnlockState* state, int32_t kind, uint64_t id) {
    switch (kind) {
        case 0:
            return state->IsChoiceUnlocked(id, false);
        case 1:
            return state->IsPresetUnlocked(id);
        case 2:
            return state->IsOptionUnlocked(id);
        case 3:
            return state->IsVisualUnlocked(id);
        case 4:
            return state->IsGroupUnlocked(id);
        case 5:
            for (int32_t i = 0; i < RecordRegistry::Count(kUnlockableRecordType); ++i) {
                const auto* r =
                    static_cast<const UnlockableRecord*>(RecordRegistry::GetAt(kUnlockableRecordType, i));
                if (r->id == id) return state->IsRecordUnlocked(r);
            }
            return false;
        case 6:
            return true;
        case 7:
            return id != 0 && state->IsThresholdKeyUnlocked(id);
        case 9:
            return state->IsChoiceUnlocked(id, true);
        default:
            return false;  // kind 8 and kinds above 9 name no test
    }
}

// ---- seen bits ----

bool UnlockState::MaySetSeenBit() const {
    // While suppression is on, seen bits are held back until more than kSeenSuppressionSeconds
    // have passed since seenStamp. The time units are converted to seconds before the comparison,
    // so the limit stays in seconds.
    if (seenSuppressed == 0) return true;
    const auto elapsed = static_cast<float>(GetFrameTime() - static_cast<GameTime>(seenStamp));
    return elapsed * static_cast<float>(1.0 / static_cast<double>(kTimeUnitsPerSecond)) >
           static_cast<float>(kSeenSuppressionSeconds);
}

bool UnlockState::MarkVisualSeen(const VisualUnlockEntry* entry) {
    if (entry == nullptr) return false;
    if (MaySetSeenBit()) Set64(&visualSeen, entry->bit);
    ProfileStore::MarkDirty();
    return true;
}

bool UnlockState::IsVisualSeen(const VisualUnlockEntry* entry) const {
    return entry != nullptr && Has64(visualSeen, entry->bit);
}

bool UnlockState::IsVisualKeySeen(uint64_t key) const {
    return IsVisualSeen(FindVisualUnlockEntry(key));
}

bool UnlockState::AnyVisualUnseen() const {
    const VisualUnlockList* list = GetVisualUnlockList();
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        if (list->entries[i] != nullptr && !Has64(visualSeen, list->entries[i]->bit)) return true;
    }
    return false;
}

// True means that a record was given, not that its bit was stored: during suppression the call
// still returns true but changes nothing.
bool UnlockState::MarkRecordSeen(const UnlockableRecord* record) {
    if (record == nullptr) return false;
    if (MaySetSeenBit()) {
        Set128(recordSeen, record->bit);
        ProfileStore::MarkDirty();
    }
    return true;
}

bool UnlockState::IsRecordSeen(const UnlockableRecord* record) const {
    return record != nullptr && Has128(recordSeen, record->bit);
}

bool UnlockState::IsRecordKeySeen(uint64_t key) const {
    return IsRecordSeen(
        static_cast<const UnlockableRecord*>(RecordRegistry::FindById(kUnlockableRecordType, key)));
}

bool UnlockState::MarkGroupSeen(const GroupRow* row) {
    if (row == nullptr) return false;
    if (MaySetSeenBit()) {
        Set64(&groupSeen, row->bit);
        ProfileStore::MarkDirty();
    }
    return true;
}

bool UnlockState::IsGroupBitSeen(int32_t bit) const {
    return Has64(groupSeen, bit);
}

bool UnlockState::IsGroupRowSeen(const GroupRow* row) const {
    return row != nullptr && IsGroupBitSeen(row->bit);
}

bool UnlockState::IsGroupKeySeen(uint64_t key) const {
    const GroupUnlockEntry* e = FindGroupUnlockEntry(key);
    return e != nullptr && IsGroupBitSeen(e->bit);
}

void UnlockState::MarkOptionSeen(uint64_t key) {
    // An unlisted key gives bit -1, which the mask helpers ignore, so such an option never becomes
    // seen.
    const int32_t bit = GetOptionUnlockBit(key);
    if (Has64(optionSeen, bit)) return;
    if (MaySetSeenBit()) Set64(&optionSeen, bit);
    ProfileStore::MarkDirty();
}

bool UnlockState::IsOptionKeySeen(uint64_t key) const {
    return Has64(optionSeen, GetOptionUnlockBit(key));
}

bool UnlockState::AnyOptionUnseen() const {
    const OptionUnlockList* list = GetOptionUnlockList();
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        const OptionUnlockEntry* e = list->entries[i];
        // A negative bit can never be marked, so counting such an entry would keep the answer true
        // for good.
        if (e != nullptr && e->bit >= 0 && !Has64(optionSeen, e->bit)) return true;
    }
    return false;
}

void UnlockState::MarkThresholdSeen(const ThresholdUnlockRow* row) {
    if (row != nullptr && MaySetSeenBit()) Set64(&thresholdSeen, row->bit);
    ProfileStore::MarkDirty();
}

bool UnlockState::IsThresholdRowSeen(const ThresholdUnlockRow* row) const {
    return row != nullptr && Has64(thresholdSeen, row->bit);
}

bool UnlockState::AnyThresholdUnseen() const {
    const ThresholdUnlockList* list = GetThresholdUnlockList();
    const int32_t progress = OptionsAsk::ProgressValue();
    for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
        const ThresholdUnlockRow& row = list->rows[i];
        // Only rows already reached count, and a threshold equal to the progress value is reached:
        // 10 passes at progress 10. The never marker is tested on its own because a progress value
        // of 0x7fffffff would otherwise satisfy it.
        if (row.threshold != kThresholdNever && row.threshold <= progress && !Has64(thresholdSeen, row.bit))
            return true;
    }
    return false;
}

bool UnlockState::MarkChoiceSeen(const ChoiceRecord* record) {
    if (record == nullptr) return false;
    if (MaySetSeenBit()) {
        Set128(choiceSeen, record->bit);
        ProfileStore::MarkDirty();
    }
    return true;
}

void UnlockState::ClearChoiceSeen() {
    choiceSeen[0] = choiceSeen[1] = 0;
    ProfileStore::MarkDirty();
}

bool UnlockState::IsChoiceRecordSeen(const ChoiceRecord* record) const {
    return record != nullptr && Has128(choiceSeen, record->bit);
}

// Unlike the marks for listed entries, MarkSeenA and MarkSeenB ignore suppression and take effect
// at once.
void UnlockState::MarkSeenA(int32_t bit) {
    Set64(&seenBitsA, bit);
    ProfileStore::MarkDirty();
}

bool UnlockState::IsSeenA(int32_t bit) const {
    return Has64(seenBitsA, bit);
}

void UnlockState::MarkSeenB(int32_t bit) {
    Set64(&seenBitsB, bit);
    ProfileStore::MarkDirty();
}

bool UnlockState::IsSeenB(int32_t bit) const {
    return Has64(seenBitsB, bit);
}

bool UnlockState::AnySeenBUnseen() const {
    const auto* record = static_cast<const int32_t*>(NameRegistry::Get(kSeenBCountRecord));
    // The data may set how many bits are in use; without the record, bits 0 to 2 are checked.
    const int32_t n = record != nullptr ? *record : kSeenBDefaultCount;
    for (int32_t bit = 0; bit < n; ++bit) {
        if (!Has64(seenBitsB, bit)) return true;
    }
    return false;
}

// ---- group rows and rewards ----

int32_t UnlockState::ExportGroupRows(GroupRow* out, int32_t max, uint64_t groupKey) const {
    const GroupUnlockList* list = GetGroupUnlockList();
    if (list == nullptr) return 0;
    // The limit applies to the entries examined, not to the rows written. With max 10 and a group
    // key that first appears at entry 12, no row is written. The out array never needs more than
    // max rows.
    const int32_t n = std::min(max, static_cast<int32_t>(list->count));
    int32_t rows = 0;
    for (int32_t i = 0; i < n; ++i) {
        const GroupUnlockEntry* e = list->entries[i];
        if (e == nullptr || (groupKey != 0 && e->groupKey != groupKey)) continue;
        GroupRow& row = out[rows++];
        row.bit = e->bit;
        row.key = e->name.key;
        row.requiredProgressId = e->requiredProgressId;
        row.groupKey = e->groupKey;
        row.cost = e->cost;
        row.openByProgress = 0;
        row.name = e->name.text;
        FormatCostText(row.costText, e->cost);
        // Members beyond the 128 a row can hold are left out. The row copies the pointers only, so
        // name and members still refer to the list data.
        row.memberCount = std::min<uint32_t>(e->members.count, kGroupRowMembers);
        for (uint32_t m = 0; m < row.memberCount; ++m) row.members[m] = e->members.members[m];
    }
    // One completed slot for either player opens each exported row, whatever progress it requires.
    if (OptionsAsk::CompletionSlotSet(PlayerIndexB) || OptionsAsk::CompletionSlotSet(PlayerIndexA)) {
        for (int32_t i = 0; i < rows; ++i) out[i].openByProgress = 1;
        return rows;
    }
    const int32_t reached = GetProgressRank();
    if (progressId == 0 || reached < 0) return rows;
    const ProgressList* progress = ProgressList::ForIndex(PlayerIndexB);
    for (int32_t i = 0; i < rows; ++i) {
        // Opening stops at the first row that is out of reach, so open rows form an unbroken run
        // at the front. Required ranks 0, 2, 1 with rank 1 reached open only the first row.
        // LeadingOpen relies on this.
        if (ProgressList::RankOf(progress, out[i].requiredProgressId) > reached) break;
        out[i].openByProgress = 1;
    }
    return rows;
}

namespace {

int32_t LeadingOpen(const GroupRow* rows, int32_t count) {
    int32_t open = 0;
    while (open < count && rows[open].openByProgress != 0) ++open;
    return open;
}

// Rows exported into a temporary block for a count; `visit` sees the leading open rows.
template <typename Visit>
int32_t WithLeadingOpenRows(const UnlockState* state, uint64_t groupKey, Visit visit) {
    ZoneRecord zone{"group rows", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    // The rows live in a temporary block inside the zone, so a visitor must copy what it needs and
    // not keep the pointer. If the allocation fails, the visitor is not called and the count is 0.
    auto* rows = static_cast<GroupRow*>(TempAlloc(sizeof(GroupRow) * kGroupRowMembers));
    int32_t open = 0;
    if (rows != nullptr) {
        open = LeadingOpen(rows, state->ExportGroupRows(rows, kGroupRowMembers, groupKey));
        visit(rows, open);
    }
    ZoneScope::End(&scope);
    return open;
}

}  // namespace

int32_t UnlockState::CountLeadingOpenGroups() const {
    if (GetGroupUnlockList() == nullptr) return 0;
    return WithLeadingOpenRows(this, 0, [](const GroupRow*, int32_t) {});
}

int32_t UnlockState::CountLeadingOpenGroupsFor(GroupRow* out, int32_t max, uint64_t groupKey) const {
    // The export runs first, as an argument, and fills out before LeadingOpen reads it. The rows
    // after the open run are filled in as well.
    return LeadingOpen(out, ExportGroupRows(out, max, groupKey));
}

bool UnlockState::AnyNewGroupRow() const {
    return AnyNewGroupRowFor(0);
}

bool UnlockState::AnyNewGroupRowFor(uint64_t groupKey) const {
    bool any = false;
    WithLeadingOpenRows(this, groupKey, [&](const GroupRow* rows, int32_t open) {
        // Only open rows are looked at, so a group that progress has not reached is not announced
        // as new.
        for (int32_t i = 0; i < open; ++i) any |= !Has64(groupSeen, rows[i].bit);
    });
    return any;
}

int32_t UnlockState::CollectGroupRewards(RewardTriple* out) const {
    // One bit per reward tier. A tier is a run of neighbouring open rows with the same group key,
    // and its first open row is enough to earn it.
    uint32_t tiers = 0;
    WithLeadingOpenRows(this, 0, [&](const GroupRow* rows, int32_t open) {
        int32_t run = -1;
        for (int32_t i = 0; i < open; ++i) {
            // Group keys A, A, B give runs 0, 0, 1 and tiers 0b11. Rows of one group must be
            // adjacent in the list, since a key that returns later starts another run and shifts
            // the tiers after it.
            if (i == 0 || rows[i].groupKey != rows[i - 1].groupKey) ++run;
            if (run < 32) tiers |= uint32_t{1} << run;
        }
    });
    const RewardList* rewards = RewardList::ForIndex(PlayerIndexB);
    if (rewards == nullptr) return 0;
    int32_t written = 0;
    // Tier i earns reward i, and 32 is the width of the tier mask. The caller's array needs room
    // for the matching rewards plus the extra one, at most 33 entries.
    for (int32_t i = 0; i < rewards->count && i < 32; ++i) {
        if ((tiers >> i & 1u) != 0) out[written++] = rewards->rewards[i];
    }
    // The tier just past the end of the reward list earns the extra reward. With three rewards and
    // four open runs, bits 0 to 3 are set, so the three listed rewards are followed by this one.
    if ((tiers >> (rewards->count % 32) & 1u) != 0 || debugExtraReward != 0)
        out[written++] = RewardTriple{0xbfe344f2b94be45c, 0x71971f150b00bfef, "extra reward"};
    return written;
}
