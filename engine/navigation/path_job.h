#pragma once

// A path search run as a job: the query is copied when the job starts, the job fills the
// path object, and the owner reads the object only after it has waited for the counter.

#include <cstdint>

#include "engine/navigation/path_object.h"
#include "engine/navigation/path_service.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"

struct JobCounter;

struct PathQuery {
    static constexpr float kDefaultTolerance = 0.5f;

    int32_t agentId = -1;
    PathRequest request;
    NavLocation goal;
    uint32_t flags = 0;
    uint64_t modeHash = 0;
    uint64_t modeSecond = 0;
    float tolerances[2] = {};
    // How wide a way the search keeps clear on either side; 0: the agent's own width.
    float widths[2] = {};
    uint8_t usable = 0;  // set when the agent is registered and the goal lies on the surface
};

// What the owner of an agent adds to a query while the engine builds it: registered once by
// the game; without one the query keeps the engine's defaults.
using PathQueryFiller = void (*)(const EntityHandle& owner, PathQuery* query);
void SetPathQueryFiller(PathQueryFiller filler);

// The query from the agent to the goal, with what the agent's owner fills in.
PathQuery BuildPathQuery(int32_t agentId, const NavLocation& goal);
// Starts the search; the returned counter reaches zero once `path` is filled. Null when the
// job could not be started (the path object is left as it was).
JobCounter* StartPathJob(const PathQuery& query, PathObject* path, const EntityHandle& owner);
// Jobs started since the last reset.
int64_t PathJobsStarted();
void ResetPathJobs();
