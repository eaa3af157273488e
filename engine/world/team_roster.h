#pragma once

// The roster of teams: the live entities of each team, by their team byte.

#include <cstdint>

class WorldEntity;

struct TeamRoster {
    // Writes the live entities of `team` to out, in the engine's slot order, at most
    // `capacity`; returns how many. Allocates nothing.
    static uint32_t CollectMembers(const TeamRoster* roster, uint8_t team, WorldEntity** out,
                                   uint32_t capacity);
};

// The process's roster; it reads the engine's entities, so it has no state of its own.
const TeamRoster* GetTeamRoster();
