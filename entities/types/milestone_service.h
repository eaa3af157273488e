#pragma once

// Milestones of a networked session: a player's statistic values are counted against a table
// of milestone records; a reached milestone is recorded for the player, announced, perhaps
// rewarded with an item and posted as an event. Beside it the player state swapper, which
// applies a table of id swaps to target objects while one of three conditions holds, and the
// adapters that call a stored function with one entity argument.

#include <cstdint>

#include "engine/world/entity.h"

class SessionPlayer;
struct ScriptArgReader;

struct MilestoneRecord {
    static constexpr uint32_t kRepeating = 0x1;
    static constexpr uint32_t kInSessionModes = 0x2;  // enabled in session modes 0 to 6
    static constexpr uint32_t kOnceOnly = 0x10;
    static constexpr uint32_t kAtOrAbove = 0x20;

    uint64_t id;
    uint64_t statisticKey;
    int32_t threshold;  // 0: never applies
    uint32_t flags;
    int32_t statisticIndex;  // negative: none
    uint64_t reward;         // item id, 0 for none
};

struct MilestoneTable {
    int32_t count;
    const MilestoneRecord* records;
};

// What milestones ask of the character class, which lies above this folder; nothing registered
// answers as a character without items and without either swap state.
struct MilestoneHooks {
    // The number of items the entity carries; -1 when it keeps no valid count.
    int32_t (*inventoryCount)(const WorldEntity* entity) = nullptr;
    bool (*querySwapStateA)(const WorldEntity* character) = nullptr;
    bool (*querySwapStateB)(const WorldEntity* character) = nullptr;
};
MilestoneHooks& GetMilestoneHooks();
bool RegisterMilestoneHooks(const MilestoneHooks& hooks);

// The process-wide switches milestones read.
extern uint8_t MilestoneBlockFlag;
extern uint8_t MilestoneAnnounceFlag;
// The sender of the announcement.
EntityHandle* GetMilestoneAnnouncer();

class MilestoneService {
public:
    static constexpr uint64_t kTableKey = 0x49557ce0c1a68fcb;
    static constexpr uint64_t kAnnounceMessage = 0x612fba262191180a;
    static constexpr uint64_t kRewardMessage = 0xc49f6a3f5091adb6;
    static constexpr uint64_t kReachedEvent = 0x541658ec343825d6;
    // A player carrying this many items gets no reward.
    static constexpr int32_t kRewardItemLimit = 12;

    virtual ~MilestoneService() = default;

    virtual void OnStatistic(uint64_t key, int32_t value, const SessionPlayer* player, bool report);
    virtual int32_t TimesReached(uint64_t id, const SessionPlayer* player) const;
    virtual uint8_t FirstProgressByte(const SessionPlayer* player) const;
    virtual const MilestoneRecord* ReachedRecord(const SessionPlayer* player, int32_t n) const;
    virtual const MilestoneRecord* RecordAt(int32_t index) const;
    virtual const MilestoneRecord* RecordById(uint64_t id) const;
    virtual const MilestoneRecord* RecordByStatisticIndex(int32_t index) const;
    virtual int32_t IndexOf(uint64_t id) const;
    virtual int32_t Count() const;
    virtual const MilestoneTable* Table() const;
    // 0 without a statistic index; the session's player records are the engine's, and none is
    // in state 3 here.
    virtual uint16_t PlayerStatistic(const MilestoneRecord* record, int32_t playerIndex, int32_t extra) const;
    // The service's small operations.
    virtual bool AnswerFalse() const { return false; }
    virtual void DoNothing() {}
    virtual void CopyValue(void* out, const void* value) const;
    virtual void WriteZeroA(int32_t* out) const { *out = 0; }
    virtual void WriteZeroB(int32_t* out) const { *out = 0; }

    // Whether the record is reached by the value when the player reached it n times before.
    static bool IsReached(const MilestoneRecord& record, int32_t value, int32_t n);
};

MilestoneService* GetMilestoneService();

// Watches three conditions of the player's character and applies the swap table's groups of
// the one that changed: forward while it holds, back when it ends.
struct PlayerStateSwapper {
    static constexpr uint64_t kTableGroup = 0xe39e48869be6164a;
    static constexpr uint64_t kTableKey = 0xf50e366f4f174b90;
    static constexpr uint64_t kDefaultId = 0;

    uint8_t state[3];
    uint8_t pending[3];

    static void Init(PlayerStateSwapper* swapper);
    static void Update(PlayerStateSwapper* swapper);
    // The evaluation without applying: true when a condition changed or a swap is pending.
    static bool Poll(PlayerStateSwapper* swapper);
    static bool Set(PlayerStateSwapper* swapper, int32_t condition, bool value);
};

// The swap table: groups of {condition, targets}, a target {id, swaps}, a swap {A, B, C}.
struct SwapEntry {
    uint64_t a, b, c;
};
struct SwapTargetEntry {
    uint64_t targetId;
    int32_t swapCount;
    const SwapEntry* swaps;
};
struct SwapGroup {
    int32_t condition;
    int32_t targetCount;
    const SwapTargetEntry* targets;
};
struct SwapTable {
    int32_t groupCount;
    const SwapGroup* groups;
};

// The global override of condition 0.
extern uint8_t SwapOverride;
bool GetSwapOverride();

// An adapter calling a stored function with one entity read from an argument list.
struct EntityFloatBinding {
    float (*function)(WorldEntity* entity);
    const char* name;
};
struct EntityActionBinding {
    void (*function)(WorldEntity* entity);
    const char* name;
};
bool CallEntityBinding(const EntityFloatBinding* binding, const uint64_t* values, int32_t count,
                       uint64_t* out);
bool CallEntityBinding(const EntityActionBinding* binding, const uint64_t* values, int32_t count,
                       uint64_t* out);

struct MilestoneCounts {
    int32_t reached;
    int32_t rewards;
    int32_t announcements;
    int32_t swapsApplied;
};
MilestoneCounts GetMilestoneCounts();
void ResetMilestoneCounts();
