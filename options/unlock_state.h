#pragma once

// The game's one unlock state: which unlock-list entries and registry records the player has
// unlocked, the points spent on them, which entries were already seen, the selected visual
// entry, and the game options suspended during a restricted state. Points are not stored:
// the budget is recomputed from progress whenever it is needed, and an unlock succeeds only
// when its cost fits what is left of the budget plus an allowance of 5. Every change marks
// the player's stored data dirty.

#include <cstdint>

#include "engine/core/game_time.h"
#include "options/unlock_lists.h"

constexpr uint64_t kUnlockableRecordType = 0x9f58407091602ebf;
constexpr uint64_t kChoiceRecordType = 0x20ff01b9047e789e;
constexpr int32_t kUnlockAllowance = 5;
constexpr int32_t kAnyRequiredLevel = 7;

// A registry record the player can unlock; choice records share the layout.
struct UnlockableRecord {
    uint64_t id;
    int32_t cost;
    uint64_t statKey;  // 0: none
    int32_t bit;       // 0..127; negative: not unlockable
    uint64_t progressRequirement;
    uint8_t secondSide;
    int32_t requiredLevel;  // kAnyRequiredLevel: any
    uint8_t grantedA;
    uint8_t grantedB;
    uint8_t needsBonus;
    uint8_t excludable;
    int32_t kind;
    int32_t subkind;
    uint8_t openWithoutCompletion;
    uint8_t platformMask;  // bit 0: store kind 0; bit 2: kind 1; bit 0 or 1: kind 2
};
using ChoiceRecord = UnlockableRecord;

struct RecordFilter {
    uint64_t mask[2];
    int32_t rankFirst;
    int32_t rankSecond;
    int32_t kind;     // 6: any
    int32_t subkind;  // 4: any
    uint8_t includeGranted;
};
// The filter every available-mask query starts from.
constexpr RecordFilter kDefaultRecordFilter = {{0, 0}, -1, -1, 6, 4, 0};

struct OptionRecord;

class UnlockState {
public:
    // ---- budget ----
    int32_t ComputeBudget(bool print) const;
    uint32_t GetSpentPoints() const { return spentPoints; }
    int32_t GetRemainingPoints() const;

    // ---- unlocking (each refuses what the remaining points cannot pay) ----
    bool UnlockVisual(uint64_t key);
    bool UnlockRecord(const UnlockableRecord* record);
    bool UnlockGroup(uint64_t key);
    bool UnlockOption(uint64_t key);
    bool UnlockFixedEntry(const FixedUnlockEntry* entry);
    bool UnlockFixedByObject(const void* object);
    bool UnlockThresholdRow(const ThresholdUnlockRow* row);
    bool UnlockChoice(uint64_t choiceKey, bool tableB);
    bool UnlockChoiceRecord(const ChoiceRecord* record);
    bool UnlockPreset(uint64_t key);
    bool RelockRecord(const UnlockableRecord* record, bool markDirty);

    // ---- masks, progress and resets ----
    void GetUnlockedRecordMask(uint64_t out[2]) const;
    void GetAvailableRecordMask(uint64_t out[2]) const;
    void GetAvailableChoiceMask(uint64_t out[2], int32_t kind, int32_t subkind) const;
    bool AnyNewRecord() const;
    bool AnyNewChoice() const;
    void ResetIfUnchanged();
    void ClearUnlockMasks();
    void ResetAll();
    int32_t GetProgressRank() const;
    void AdvanceProgressId();
    void MarkVisited();
    bool WasVisited() const { return visitedFlag != 0; }
    void GetUnlockedOptionBits(uint64_t* out) const;
    void ClearVisualSelection();

    // ---- requirement and unlock tests ----
    bool IsOptionUnlocked(uint64_t key) const;
    bool IsVisualUnlocked(uint64_t key) const;
    bool IsRecordUnlocked(const UnlockableRecord* record) const;
    bool IsRecordUnlockedByKey(uint64_t key) const;
    bool IsGroupUnlocked(uint64_t key) const;
    bool IsPresetUnlocked(uint64_t key) const;
    bool IsChoiceUnlocked(uint64_t key, bool tableB) const;
    bool IsFixedEntryUnlocked(const FixedUnlockEntry* entry) const;
    bool IsFixedObjectUnlocked(const void* object) const;
    bool IsThresholdRowUnlocked(const ThresholdUnlockRow* row) const;
    bool IsThresholdKeyUnlocked(uint64_t key) const;
    bool IsSelectedVisualEffect(uint64_t effect) const;
    bool HasSelectedVisualEffect() const;
    // out := the selected entry's key when it has a presentation or an effect resource, else 0.
    uint64_t* GetSelectedVisualKey(uint64_t* out) const;
    bool IsChoiceRecordAvailable(const ChoiceRecord* record) const;

    // ---- seen bits ----
    bool MarkVisualSeen(const VisualUnlockEntry* entry);
    bool IsVisualSeen(const VisualUnlockEntry* entry) const;
    bool IsVisualKeySeen(uint64_t key) const;
    bool AnyVisualUnseen() const;
    bool MarkRecordSeen(const UnlockableRecord* record);
    bool IsRecordSeen(const UnlockableRecord* record) const;
    bool IsRecordKeySeen(uint64_t key) const;
    bool MarkGroupSeen(const GroupRow* row);
    bool IsGroupBitSeen(int32_t bit) const;
    bool IsGroupRowSeen(const GroupRow* row) const;
    bool IsGroupKeySeen(uint64_t key) const;
    void MarkOptionSeen(uint64_t key);
    bool IsOptionKeySeen(uint64_t key) const;
    bool AnyOptionUnseen() const;
    void MarkThresholdSeen(const ThresholdUnlockRow* row);
    bool IsThresholdRowSeen(const ThresholdUnlockRow* row) const;
    bool AnyThresholdUnseen() const;
    bool MarkChoiceSeen(const ChoiceRecord* record);
    void ClearChoiceSeen();
    bool IsChoiceRecordSeen(const ChoiceRecord* record) const;
    void MarkSeenA(int32_t bit);
    bool IsSeenA(int32_t bit) const;
    void MarkSeenB(int32_t bit);
    bool IsSeenB(int32_t bit) const;
    bool AnySeenBUnseen() const;

    // ---- group rows and rewards ----
    int32_t ExportGroupRows(GroupRow* out, int32_t max, uint64_t groupKey) const;
    int32_t CountLeadingOpenGroups() const;
    int32_t CountLeadingOpenGroupsFor(GroupRow* out, int32_t max, uint64_t groupKey) const;
    bool AnyNewGroupRow() const;
    bool AnyNewGroupRowFor(uint64_t groupKey) const;
    int32_t CollectGroupRewards(RewardTriple* out) const;

    // ---- game options ----
    bool SetOption(uint64_t id, uint8_t value);
    bool IsOptionPlayAllowed() const;
    void UpdateOptionSuspension();
    void SnapshotActiveOptions();
    void RestoreSuspendedOptions();
    void ApplyOptionRecord(const OptionRecord* record);
    bool SetParameterChoice(uint64_t parameterKey, uint64_t value, bool tableB);
    bool ApplyPreset(uint64_t key);

    // The per-frame step of phase 4; it starts with the presentation step.
    void Update();
    // The selected entry's presentation and effect step; empty until presentations are built.
    void UpdatePresentation();

    // Fields in order; all zero at start.
    const VisualUnlockEntry* appliedVisual;
    const VisualUnlockEntry* selectedVisual;
    uint64_t previousEffect;
    uint8_t effectLoading;
    uint64_t choiceUnlockMask[2];
    uint32_t presetUnlockMask;
    uint32_t thresholdUnlockMask;
    uint32_t optionUnlockMask;
    uint64_t visualUnlockMask;
    uint64_t recordUnlockMask[2];
    uint64_t groupUnlockMask;
    uint32_t fixedUnlockMask;
    uint64_t progressId;
    uint32_t spentPoints;
    uint32_t visitedFlag;
    uint32_t changed;
    uint64_t recordSeen[2];
    uint64_t groupSeen;
    uint64_t visualSeen;
    uint64_t thresholdSeen;
    uint64_t optionSeen;
    uint64_t optionSnapshot;
    uint64_t choiceSeen[2];
    uint64_t seenBitsA;
    uint64_t seenBitsB;
    uint8_t saveRequested;
    uint8_t visualCameraSuppress;
    uint8_t debugPrintBudget;
    uint8_t debugFlagA;
    uint8_t debugExtraReward;
    uint64_t seenStamp;
    uint8_t seenSuppressed;
    uint32_t updates;  // frames Update ran (the frame's own count of the step)

private:
    bool Affordable(int32_t cost) const;
    void Charge(int32_t cost);
    bool MaySetSeenBit() const;
};

extern UnlockState GlobalUnlockState;

// The requirement kinds 0 to 9 of other subsystems (8 and above 9: never met).
bool IsRequirementMet(const UnlockState* state, int32_t kind, uint64_t id);
bool IsRecordStatPositive(const UnlockableRecord* record);
bool IsAnyCompletionSlotSet();
bool IsCurrentEntryThresholdListed();
// The 128-bit mask of every registered unlockable record with a bit.
void GetAllUnlockableRecordsMask(uint64_t out[2]);
int32_t GetProgressRankOf(uint64_t id);
// The record visitors of the available masks.
void MatchAvailableRecord(uint64_t kindKey, const void* record, void* filter);
void MatchAnyRecord(uint64_t kindKey, const void* record, void* filter);

// The event names the unlock operations post under.
constexpr uint64_t kRecordUnlockEvent = 0x6a4d1c2e8b3f5071;
constexpr uint64_t kGroupUnlockEvent = 0x7b5e2d3f9c406182;
constexpr uint64_t kFixedUnlockEvent = 0x8c6f3e40ad517293;
constexpr uint64_t kThresholdUnlockEvent = 0x9d704f51be6283a4;
constexpr uint64_t kChoiceUnlockEvent = 0xae816062cf7394b5;
// The seen bits are not recorded for this long after seenStamp while seenSuppressed is set.
constexpr double kSeenSuppressionSeconds = 2.0;
