#pragma once

// A swing door's two frame ticks: the main tick keeps the model's link mode, senses, counts
// the door's two frame counters down, starts, steers and ends swings and keeps the links; the
// follow tick plays the door along with a bound character's animation.

#include <cstdint>

class LogicComponent;
class SwingDoorEntity;
class DoorFollowTicker;

// The named record a door's follow table names: keys in ascending order and, for each, the
// door clip to play while the bound character's animation is in that state.
struct DoorFollowEntry {
    uint64_t clip;
};
struct DoorFollowTable {
    int32_t count;
    const uint64_t* keys;
    const DoorFollowEntry* entries;
};

namespace DoorTicks {

void MainTick(SwingDoorEntity* door, LogicComponent* component);
void FollowTick(SwingDoorEntity* door, DoorFollowTicker* component);
// The entry for the key, or null; an empty table (count 0) has none.
const DoorFollowEntry* FindFollowEntry(const DoorFollowTable* table, uint64_t key);

}  // namespace DoorTicks
