#pragma once

// The recent item actions of each team: 20 rows per team, row 0 the newest. A character's
// action may be held back when its team acted too often within a window. Character updates
// run on several jobs, so every read and write of the table takes its one lock; a team byte
// outside the table's 15 teams (255 is "no team") keeps no history.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/data/curve.h"

struct TeamActionCell {
    GameTime time;
    uint64_t actorId;  // the acting character's script id
    uint8_t flag;      // set on a row whose action was held back
    int32_t value;
};

// How often a team may act: at most maxCount unflagged actions within the window before a
// further one may be held back, with the curve (by the coordinator's member count) giving
// the chance it goes ahead all the same.
struct TeamHistoryLimits {
    float windowSeconds;
    int32_t maxCount;
    Curve curve;
};

namespace TeamActionHistory {

constexpr int32_t kRowCount = 20;
constexpr int32_t kTeamCount = 15;

// Every time unset, ids 0, flags 0, values -1.
void Reset();
// Shifts the team's rows down by one (row 19 is dropped) and writes row 0 with flag 0.
void Insert(GameTime time, uint64_t scriptId, int32_t value, uint8_t team);
// Sets the flag of the team's row 0.
void FlagNewest(uint8_t team);
// The unflagged rows of the team, from row 0, whose time lies within `window` of now; the count
// stops at the first older row, so 20 recent rows count 20.
int32_t CountRecent(uint8_t team, GameTime now, GameTime window);
// A copy of the cell; the reset cell for a row or team outside the table.
TeamActionCell GetCell(int32_t row, uint8_t team);
// Logs the team's recent count against the window and limit when a live entity belongs to
// the team; with listRows, one line per row that names an actor.
void Log(bool listRows, uint8_t team, GameTime now, GameTime window, int32_t maxCount);
// The limits the named records file under the key; the built-in limits when none is filed.
const TeamHistoryLimits* GetLimits(uint64_t key);
// Whether some live entity of the world belongs to the team (under the world lock, shared).
bool IsTeamPresent(uint8_t team);

}  // namespace TeamActionHistory
