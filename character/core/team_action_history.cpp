/*
 * Keeps a short, newest-first list of item actions for each team in one shared table and tells how
 * many recent ones were not held back. Insert shifts a team's column and writes row 0; FlagNewest
 * marks whatever stands in row 0, so it has to follow its Insert before the team inserts again.
 * The counting relies on times that do not rise from row 0 downwards. Cells are read and written
 * under the table's lock, and the world lock is taken and released before it.
 */
#include "character/core/team_action_history.h"

#include "engine/core/log.h"
#include "engine/data/named_records.h"
#include "engine/sync/sync.h"
#include "engine/world/world.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

constexpr TeamActionCell kResetCell{kNeverTime, 0, 0, -1};
constexpr int32_t kLogLevel = 4;

struct HistoryTable {
    Mutex lock;
    TeamActionCell cells[TeamActionHistory::kRowCount][TeamActionHistory::kTeamCount];

    HistoryTable() {
        for (auto& row : cells)
            for (TeamActionCell& cell : row) cell = kResetCell;
    }
};

// Built on the first call, which C++ guards against concurrent first callers, so whoever locks it
// first finds the cells already reset.
HistoryTable& Table() {
    static HistoryTable table;
    return table;
}

bool KeepsHistory(uint8_t team) {
    return team < TeamActionHistory::kTeamCount;
}

// Both callers hold the table's lock.
int32_t CountRecentLocked(const HistoryTable& table, uint8_t team, GameTime now, GameTime window) {
    int32_t count = 0;
    for (const auto& row : table.cells) {
        const TeamActionCell& cell = row[team];
        // The first row older than the window ends the walk, as the rows below it are older still.
        // With a window of 2 s and ages 0.5, 2.0 and 3.0 s the count is 2: exactly the window
        // still counts. A flagged row is passed over without ending the walk.
        if (now - cell.time > window) break;
        if (cell.flag == 0) ++count;
    }
    return count;
}

}  // namespace

namespace {

// Two seconds and six actions, and no action goes ahead past the limit.
constexpr TeamHistoryLimits kBuiltInLimits{2.0f, 6, Curve{nullptr, 0}};

}  // namespace

namespace TeamActionHistory {

// Key 0 skips the registry. The result is never null, so callers may read it untested.
const TeamHistoryLimits* GetLimits(uint64_t key) {
    const void* filed = key != 0 ? NameRegistry::GetGroup(kNamedRecordNamespace, key, 0) : nullptr;
    return filed != nullptr ? static_cast<const TeamHistoryLimits*>(filed) : &kBuiltInLimits;
}

void Reset() {
    HistoryTable& table = Table();
    table.lock.Lock();
    for (auto& row : table.cells)
        for (TeamActionCell& cell : row) cell = kResetCell;
    table.lock.Unlock();
}

void Insert(GameTime time, uint64_t scriptId, int32_t value, uint8_t team) {
    if (!KeepsHistory(team)) return;
    HistoryTable& table = Table();
    table.lock.Lock();
    // Copying from the bottom up moves each cell before it is overwritten; going down from row 0
    // would spread the newest cell over the whole column.
    for (int32_t row = kRowCount - 1; row > 0; --row) table.cells[row][team] = table.cells[row - 1][team];
    table.cells[0][team] = TeamActionCell{time, scriptId, 0, value};
    table.lock.Unlock();
}

void FlagNewest(uint8_t team) {
    if (!KeepsHistory(team)) return;
    HistoryTable& table = Table();
    table.lock.Lock();
    table.cells[0][team].flag = 1;
    table.lock.Unlock();
}

int32_t CountRecent(uint8_t team, GameTime now, GameTime window) {
    if (!KeepsHistory(team)) return 0;
    HistoryTable& table = Table();
    table.lock.Lock();
    const int32_t count = CountRecentLocked(table, team, now, window);
    table.lock.Unlock();
    return count;
}

TeamActionCell GetCell(int32_t row, uint8_t team) {
    if (!KeepsHistory(team) || row < 0 || row >= kRowCount) return kResetCell;
    HistoryTable& table = Table();
    table.lock.Lock();
    const TeamActionCell cell = table.cells[row][team];
    table.lock.Unlock();
    return cell;
}

bool IsTeamPresent(uint8_t team) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return false;
    const ScopedSharedLock hold(&manager->worldLock);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
    for (; !it.AtEnd(); EntityPoolIterator::Advance(&it)) {
        const WorldEntity* entity = EntityPoolIterator::Deref(&it)->Resolve();
        if (entity != nullptr && entity->team == team) return true;
    }
    return false;
}

void Log(bool listRows, uint8_t team, GameTime now, GameTime window, int32_t maxCount) {
    // The presence test takes the world lock, so it comes before the table's lock and the two are
    // never held together here.
    if (!KeepsHistory(team) || !IsTeamPresent(team)) return;
    HistoryTable& table = Table();
    table.lock.Lock();
    const int32_t count = CountRecentLocked(table, team, now, window);
    TeamActionCell column[kRowCount];
    // Copied under the same lock as the count, so both show one moment and the printing needs no
    // lock.
    for (int32_t row = 0; row < kRowCount; ++row) column[row] = table.cells[row][team];
    table.lock.Unlock();
    Log::Begin(kLogLevel);
    Log::Printf("team action history: team %d, %d recent in %.2f s, limit %d%s", team, count,
                TimeToSeconds(window), maxCount, count >= maxCount ? ", limit reached" : "");
    if (!listRows) return;
    for (const TeamActionCell& cell : column) {
        if (cell.actorId == 0) continue;
        Log::Begin(kLogLevel);
        Log::Printf("  flag %d, %.2f s, value %d", cell.flag, TimeToSeconds(cell.time), cell.value);
    }
}

}  // namespace TeamActionHistory
