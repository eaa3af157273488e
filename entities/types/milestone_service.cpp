/*
 * Checks statistics against a table of milestones and applies table-driven swaps when conditions
 * on the player's character change. OnStatistic is the way in for the first part: it filters the
 * records, asks IsReached with the number of times already reached, and hands each hit to Reach,
 * which rewards, reports, marks and posts the event. The swapper splits its work in two, with
 * Evaluate recording a changed condition as pending and Apply carrying out the pending ones. Both
 * tables are fetched from the name registry at each use and may be absent. The entity bindings at
 * the end share one routine that reads their script argument.
 */
#include "entities/types/milestone_service.h"

#include <atomic>
#include <cstring>
#include <string>

#include "engine/core/assert.h"
#include "engine/core/log_channel.h"
#include "engine/core/run_summary.h"
#include "engine/platform/milestone_progress.h"
#include "engine/platform/session.h"
#include "engine/script/script_arg_reader.h"
#include "engine/world/keyed_holder.h"
#include "engine/world/messages.h"
#include "engine/world/swap_targets.h"
#include "engine/world/world.h"

// While non-zero, OnStatistic returns before it does anything.
uint8_t MilestoneBlockFlag = 0;
// While non-zero, a milestone reached by the local player also sends the announce message to
// g_announcer.
uint8_t MilestoneAnnounceFlag = 0;
// While non-zero, swap condition 0 holds even if its hook says no, provided there is a player
// character.
uint8_t SwapOverride = 0;

namespace {

constexpr int32_t kEntityIdTag = 10;
constexpr int32_t kMilestoneLogChannel = 24;

struct AtomicCounts {
    std::atomic<int32_t> reached, rewards, announcements, swapsApplied;
};
AtomicCounts g_counts;

// The receiver of the announce message. Other code sets it through the pointer that
// GetMilestoneAnnouncer returns.
EntityHandle g_announcer;
MilestoneService g_service;

std::string DescribeMilestones() {
    const MilestoneCounts c = GetMilestoneCounts();
    return std::to_string(c.reached) + " reached (" + std::to_string(c.rewards) + " rewarded, " +
           std::to_string(c.announcements) + " announced); " + std::to_string(c.swapsApplied) +
           " state swaps applied";
}

const RunSummary::Registration kMilestoneSummary{"milestones", &DescribeMilestones};

const MilestoneTable* TheTable() {
    return static_cast<const MilestoneTable*>(NameRegistry::Get(MilestoneService::kTableKey));
}

WorldEntity* PlayerEntity(const SessionPlayer* player) {
    return player != nullptr ? player->entity.ResolveAndTouch() : nullptr;
}

// The local player is the one who plays the player's character here.
bool IsLocalPlayer(const SessionPlayer* player) {
    const WorldEntity* entity = player != nullptr ? player->entity.Resolve() : nullptr;
    return entity != nullptr && entity == GetPlayerCharacter();
}

// Without a registered hook the count is 0.
int32_t InventoryCount(const WorldEntity* entity) {
    const auto count = GetMilestoneHooks().inventoryCount;
    return count != nullptr ? count(entity) : 0;
}

// Does nothing for a record without a reward key or a player without an entity. The counter tells
// how many reward messages were sent, not how many items arrived.
void Reward(const SessionPlayer* player, const MilestoneRecord& record) {
    WorldEntity* entity = PlayerEntity(player);
    if (record.reward == 0 || entity == nullptr) return;
    // The inventory's reference query fills no reference here: the item is never carried yet.
    if (InventoryCount(entity) >= MilestoneService::kRewardItemLimit) return;
    const WorldEntity* system = GetSystemEntity();
    TypedValue reply;
    SendNamedMessage(&reply, system != nullptr ? system->GetHandle() : EntityHandle{},
                     MilestoneService::kRewardMessage, entity->GetHandle(),
                     TypedValue::MakeKey(record.reward), TypedValue::MakeInt(2));
    g_counts.rewards.fetch_add(1, std::memory_order_relaxed);
}

// The player must not be null, as it is dereferenced for the event below; OnStatistic has checked
// it. Announcement and reward are for the local player only, while the mark, the event and the
// count happen for any player. Clearing report leaves out just the progress report.
void Reach(const SessionPlayer* player, const MilestoneRecord& record, uint64_t key, int32_t value,
           bool report) {
    const bool local = IsLocalPlayer(player);
    if (local) {
        if (MilestoneAnnounceFlag != 0) {
            TypedValue reply;
            SendNamedMessage(&reply, EntityHandle{}, MilestoneService::kAnnounceMessage, g_announcer);
            g_counts.announcements.fetch_add(1, std::memory_order_relaxed);
        }
        Reward(player, record);
    }
    if (report) MilestoneProgress::ReportProgress(player, record.id, key, value, local);
    MilestoneProgress::MarkReached(player, record.id, local);
    const WorldEntity* entity = player->entity.Resolve();
    EventQueue::PostNamed(GetGlobalMessageQueue(), MilestoneService::kReachedEvent,
                          TypedValue::MakeKey(WorldEntity::GetEventId(entity), kEntityIdTag),
                          TypedValue::MakeKey(record.id));
    g_counts.reached.fetch_add(1, std::memory_order_relaxed);
    LogChannel::Toggle(kMilestoneLogChannel, 1);
    LogChannel::Toggle(kMilestoneLogChannel, 0);
}

// ---- the swapper ----

bool Condition(int32_t index) {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return false;
    const MilestoneHooks& hooks = GetMilestoneHooks();
    if (index == 0)
        return (hooks.querySwapStateA != nullptr && hooks.querySwapStateA(player)) || GetSwapOverride();
    if (index == 1) return hooks.querySwapStateB != nullptr && hooks.querySwapStateB(player);
    return true;
}

// Going back exchanges a and b and uses the default id in place of c. The same swap goes down to
// all sub-objects, so these must form a tree: one that led back to its parent would never end the
// recursion.
void SwapOn(SwapTarget* target, const SwapEntry& swap, bool forward) {
    if (forward) {
        SwapTarget::Swap(target, swap.a, swap.b, swap.c, 0);
    } else {
        SwapTarget::Swap(target, swap.b, swap.a, PlayerStateSwapper::kDefaultId, 0);
    }
    for (SwapTarget* sub : target->subObjects) SwapOn(sub, swap, forward);
}

void Apply(PlayerStateSwapper* swapper) {
    const auto* table = static_cast<const SwapTable*>(
        NameRegistry::GetGroup(PlayerStateSwapper::kTableGroup, PlayerStateSwapper::kTableKey, 0));
    // Without its table the swaps wait: the pending flags stay for the next call.
    if (table == nullptr) return;
    for (int32_t g = 0; g < table->groupCount; ++g) {
        const SwapGroup& group = table->groups[g];
        // The range test must come first, because the condition from the table indexes both
        // pending and state.
        if (group.condition < 0 || group.condition > 2 || swapper->pending[group.condition] == 0) continue;
        // The direction is taken from the state at the time of applying, so a condition that
        // flipped again while pending is swapped by its latest value.
        const bool forward = swapper->state[group.condition] != 0;
        for (int32_t t = 0; t < group.targetCount; ++t) {
            SwapTarget* target = SwapTargets::Find(group.targets[t].targetId);
            if (target == nullptr) continue;
            for (int32_t s = 0; s < group.targets[t].swapCount; ++s)
                SwapOn(target, group.targets[t].swaps[s], forward);
        }
    }
    // Cleared only after all groups are done, since several groups may share one condition.
    for (uint8_t& flag : swapper->pending) flag = 0;
    g_counts.swapsApplied.fetch_add(1, std::memory_order_relaxed);
}

// Records the first condition that changed, or finds the first pending one; -1 for none.
int32_t Evaluate(PlayerStateSwapper* swapper) {
    for (int32_t i = 0; i < 3; ++i) {
        const bool now = Condition(i);
        if (now != (swapper->state[i] != 0)) {
            swapper->state[i] = now ? 1 : 0;
            swapper->pending[i] = 1;
            return i;
        }
        if (swapper->pending[i] != 0) return i;
    }
    return -1;
}

// Shared by both kinds of binding, which need only a name and a function. The reader is closed on
// each return path, so a new early return must close it too. With too few arguments out stays
// untouched, with no entity it is set to 0, and otherwise the call fills it.
template <typename Binding, typename Call>
bool CallWithEntity(const Binding* binding, const uint64_t* values, int32_t count, uint64_t* out, Call call) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, static_cast<uint64_t>(count), values, 0, 1);
    if (count < 1) {
        ScriptArgReader::ReportError(&reader, "%s expects 1 argument, got %d", binding->name, count);
        ScriptArgReader::Close(&reader);
        return false;
    }
    // Script arguments are numbered from 1 here, in line with the error texts.
    WorldEntity* entity = ScriptArgReader::ReadEntity(&reader, 1, ScriptArgAdvance);
    if (entity == nullptr) {
        ScriptArgReader::ReportError(&reader, "%s: argument 1 names no entity", binding->name);
        *out = 0;
        ScriptArgReader::Close(&reader);
        return false;
    }
    if (binding->function == nullptr) AssertFail("binding->function", "an entity binding without a function");
    call(entity);
    ScriptArgReader::Close(&reader);
    return true;
}

}  // namespace

// The static is built on first use, so hooks can be registered from other static initialisers
// whatever their order.
MilestoneHooks& GetMilestoneHooks() {
    static MilestoneHooks hooks;
    return hooks;
}

// Merges instead of replacing: a null hook leaves the current one in place, so parts of the
// program can each register their own. It follows that a hook cannot be removed by passing null.
bool RegisterMilestoneHooks(const MilestoneHooks& hooks) {
    MilestoneHooks& current = GetMilestoneHooks();
    if (hooks.inventoryCount != nullptr) current.inventoryCount = hooks.inventoryCount;
    if (hooks.querySwapStateA != nullptr) current.querySwapStateA = hooks.querySwapStateA;
    if (hooks.querySwapStateB != nullptr) current.querySwapStateB = hooks.querySwapStateB;
    return true;
}

EntityHandle* GetMilestoneAnnouncer() {
    return &g_announcer;
}

// Here n is the number of times already reached. With both flags the bar rises each time:
// threshold 10 and n = 2 need a value of 30. With only kAtOrAbove the record is reached once, at
// 10 or more. With only kRepeating it needs an exact multiple, so 20 counts and 21 does not. With
// neither, the value must equal the threshold, and kOnceOnly then limits it to the first time.
bool MilestoneService::IsReached(const MilestoneRecord& record, int32_t value, int32_t n) {
    const bool atOrAbove = (record.flags & MilestoneRecord::kAtOrAbove) != 0;
    const bool repeating = (record.flags & MilestoneRecord::kRepeating) != 0;
    const int64_t threshold = record.threshold;
    // Worked out in 64 bits, so a large count times a large threshold does not overflow.
    if (atOrAbove && repeating) return value >= (int64_t{n} + 1) * threshold;
    if (atOrAbove) return n == 0 && value >= threshold;
    // The threshold must not be 0 here; OnStatistic skips such records before it asks.
    if (repeating) return value % threshold == 0;
    return value == threshold && (n == 0 || (record.flags & MilestoneRecord::kOnceOnly) == 0);
}

void MilestoneService::OnStatistic(uint64_t key, int32_t value, const SessionPlayer* player, bool report) {
    if (value == 0 || player == nullptr || MilestoneBlockFlag != 0 || NetworkSessionFlag == 0) return;
    if (!Session::IsReady()) return;
    if (Session::IsLocal() && IsLocalPlayer(player))
        KeyedHolder::Refresh(Entity::GetKeyedHolder(player->entity.Resolve()));
    const MilestoneTable* table = TheTable();
    if (table == nullptr) return;
    const int32_t mode = Session::GetMode();
    // A mode outside 0 to 6 leaves the mask at 0, so the flag test below rejects all records.
    const uint32_t modeMask = mode >= 0 && mode <= 6 ? MilestoneRecord::kInSessionModes : 0;
    for (int32_t i = 0; i < table->count; ++i) {
        const MilestoneRecord& record = table->records[i];
        if (record.statisticKey != key || record.threshold == 0 || (record.flags & modeMask) == 0) continue;
        // A record is reached at most once per call, however far the value has jumped past its
        // threshold.
        if (IsReached(record, value, MilestoneProgress::TimesReached(player, record.id)))
            Reach(player, record, key, value, report);
    }
}

int32_t MilestoneService::TimesReached(uint64_t id, const SessionPlayer* player) const {
    return MilestoneProgress::TimesReached(player, id);
}

// The byte is the number of entries in the local list; players who are not local get 0.
uint8_t MilestoneService::FirstProgressByte(const SessionPlayer* player) const {
    const LocalMilestoneList* list = MilestoneProgress::ListForLocalPlayer();
    return IsLocalPlayer(player) ? list->count : 0;
}

// Here n is a place in the local player's list, not in the table. The entry's id is then looked
// up, so null also means that the table has no such record.
const MilestoneRecord* MilestoneService::ReachedRecord(const SessionPlayer* player, int32_t n) const {
    if (!IsLocalPlayer(player)) return nullptr;
    const LocalMilestoneList* list = MilestoneProgress::ListForLocalPlayer();
    return n >= 0 && n < list->count ? RecordById(list->entries[n].id) : nullptr;
}

const MilestoneRecord* MilestoneService::RecordAt(int32_t index) const {
    const MilestoneTable* table = TheTable();
    return table != nullptr && index >= 0 && index < table->count ? &table->records[index] : nullptr;
}

const MilestoneRecord* MilestoneService::RecordById(uint64_t id) const {
    const int32_t index = IndexOf(id);
    // An index of 0 or more proves that IndexOf found the table, so it is not tested for null
    // again.
    return index >= 0 ? &TheTable()->records[index] : nullptr;
}

const MilestoneRecord* MilestoneService::RecordByStatisticIndex(int32_t index) const {
    const MilestoneTable* table = TheTable();
    for (int32_t i = 0; table != nullptr && i < table->count; ++i)
        if (table->records[i].statisticIndex == index) return &table->records[i];
    return nullptr;
}

// A linear search in which the first record wins if an id occurs twice; -1 also stands for a
// missing table.
int32_t MilestoneService::IndexOf(uint64_t id) const {
    const MilestoneTable* table = TheTable();
    for (int32_t i = 0; table != nullptr && i < table->count; ++i)
        if (table->records[i].id == id) return i;
    return -1;
}

int32_t MilestoneService::Count() const {
    const MilestoneTable* table = TheTable();
    return table != nullptr ? table->count : 0;
}

const MilestoneTable* MilestoneService::Table() const {
    return TheTable();
}

// A result of 0 can mean a true zero, a record without a statistic, an index out of range or a
// player whose record is not ready; callers cannot tell these apart.
uint16_t MilestoneService::PlayerStatistic(const MilestoneRecord* record, int32_t playerIndex,
                                           int32_t extra) const {
    if (record == nullptr || record->statisticIndex < 0) return 0;
    const SessionPlayerTable* table = GetSessionPlayerTable();
    if (playerIndex < 0 || playerIndex >= table->count) return 0;
    const SessionPlayer* player = table->players[playerIndex];
    if (player == nullptr || player->recordState != SessionPlayer::kRecordReady) return 0;
    return SessionPlayer::GetStatistic(player, record->statisticIndex, playerIndex, extra);
}

// Copies 16 bytes whatever the value is, so both sides must have that much room and must not
// overlap.
void MilestoneService::CopyValue(void* out, const void* value) const {
    std::memcpy(out, value, 16);
}

MilestoneService* GetMilestoneService() {
    return &g_service;
}

bool GetSwapOverride() {
    return SwapOverride != 0;
}

void PlayerStateSwapper::Init(PlayerStateSwapper* swapper) {
    *swapper = PlayerStateSwapper{};
}

// Applies in the same call whatever Evaluate finds, including a swap left pending by Poll or Set.
void PlayerStateSwapper::Update(PlayerStateSwapper* swapper) {
    if (Evaluate(swapper) >= 0) Apply(swapper);
}

// Not a plain query: it records a changed condition and leaves it pending, so that a later Update
// carries out the swap.
bool PlayerStateSwapper::Poll(PlayerStateSwapper* swapper) {
    return Evaluate(swapper) >= 0;
}

// Returns whether the condition is pending after the call. Setting the value it already has
// changes nothing and so reports the flag as it stands; an index outside 0 to 2 gives false.
bool PlayerStateSwapper::Set(PlayerStateSwapper* swapper, int32_t condition, bool value) {
    if (condition < 0 || condition > 2) return false;
    if (value == (swapper->state[condition] != 0)) return swapper->pending[condition] != 0;
    swapper->state[condition] = value ? 1 : 0;
    swapper->pending[condition] = 1;
    return true;
}

bool CallEntityBinding(const EntityFloatBinding* binding, const uint64_t* values, int32_t count,
                       uint64_t* out) {
    return CallWithEntity(binding, values, count, out, [&](WorldEntity* entity) {
        const float result = binding->function(entity);
        uint32_t bits = 0;
        // The float's bits are copied, not converted to an integer, and the upper half of the
        // 64-bit result is 0: 1.0f comes out as 0x3F800000.
        std::memcpy(&bits, &result, sizeof bits);
        *out = bits;
    });
}

bool CallEntityBinding(const EntityActionBinding* binding, const uint64_t* values, int32_t count,
                       uint64_t* out) {
    return CallWithEntity(binding, values, count, out, [&](WorldEntity* entity) {
        binding->function(entity);
        *out = 0;
    });
}

// The counters are loaded one after another, so the four values need not belong to the same
// moment.
MilestoneCounts GetMilestoneCounts() {
    return {g_counts.reached.load(), g_counts.rewards.load(), g_counts.announcements.load(),
            g_counts.swapsApplied.load()};
}

void ResetMilestoneCounts() {
    g_counts.reached = 0;
    g_counts.rewards = 0;
    g_counts.announcements = 0;
    g_counts.swapsApplied = 0;
}
