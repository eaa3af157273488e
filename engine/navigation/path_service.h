#pragma once

// The navigation layer's path service: it searches the walkable surface from an agent's
// place to a goal location and fills a path object with the way, a point per turn. Every
// step of the search is priced by the cost callback registered under kPathSearchCostKey
// (its length when none is), with the cost context kept for the agent.

#include <cstdint>

#include "engine/navigation/path_object.h"
#include "engine/world/location_ref.h"

// The name hash under which the search finds its step cost callback.
constexpr uint64_t kPathSearchCostKey = 0xf7ce14c7deef337b;

// The engine's class of path requests (and of the debug draws tagged with it).
uint8_t GetPathRequestClass();

// How far a search may go: a cost beyond which it stops (0: no limit).
struct PathSearchParameters {
    float searchLength = 0.0f;
};

struct PathRequest {
    int32_t mode = 2;
    // Set: a search that stops at its limit keeps the way to the place it reached nearest to
    // the goal (flag bit 1 of the path); clear: it finds no path then.
    uint8_t extend = 0;
    PathSearchParameters search;
    int32_t index = -1;
    uint8_t set = 1;
    uint8_t requestClass = 0;
    uint16_t word = 0x100;
};

class PathService {
public:
    static constexpr int32_t kNoPath = 1;
    // Flag bits of a filled path (the low three of PathObject::flags).
    static constexpr uint8_t kProduced = PathObject::kProducedFlag;
    static constexpr uint8_t kShortOfGoal = 0x02;  // the way ends before the goal

    // The one path service.
    static PathService* Get();
    // Fills `path` with the way from where the agent (a registry index in the low 16 bits)
    // stands to `goal`: the start, a point per turn, the goal; its length and the engine clock
    // of the search as its time; flag bit 0 when a way was found and bit 1 when it ends short
    // of the goal (a search cut at its limit, or more turns than the path holds). 0 with a path, kNoPath
    // without one (no points, flags clear): an agent that is not registered or stands off the surface, a goal
    // off it or out of reach.
    static int32_t FindPath(PathService* service, int32_t agentId, const PathRequest* request,
                            const NavLocation& goal, PathObject* path);
    // The context the agent's searches hand their cost callback (null: none).
    static void SetCostContext(PathService* service, int32_t agentId, const void* context);

    // What the service keeps of its searches.
    struct Stats {
        uint64_t searches = 0;
        uint64_t found = 0;
        int32_t lastAgentId = -1;
        PathRequest lastRequest;
    };
    static Stats GetStats(const PathService* service);
    // Forgets the contexts and the stats.
    static void Reset(PathService* service);
};
