// The end-of-run line of the character class's geometric helpers: what the view and
// proximity queries answered, the aim points and keyed choices made, and what the developer
// drawing drew.

#include <string>

#include "character/class/aim_point.h"
#include "character/class/keyed_aim_point.h"
#include "character/class/visibility_queries.h"
#include "engine/core/run_summary.h"
#include "engine/render/debug_draw_interface.h"

namespace {

std::string DescribeCharacterGeometry() {
    const VisibilityQueryCounts q = ReadVisibilityQueryCounts();
    const DebugDrawInterface::Counts drawn = DebugDrawInterface::Get()->Read();
    return std::to_string(q.trackedAsked) + " tracked-entity questions (" + std::to_string(q.trackedFound) +
           " near), " + std::to_string(q.visibleCollects) + " visible-entity walks (" +
           std::to_string(q.visibleEntities) + " seen), " + std::to_string(q.nearestAsked) +
           " nearest-object searches (" + std::to_string(q.nearestFound) + " found); " +
           std::to_string(AimPointCount()) + " aim points (" + std::to_string(CandidateAimPointCount()) +
           " from candidates), " + std::to_string(KeyedAimChoiceCount()) + " keyed aim choices; drawn " +
           std::to_string(drawn.lines) + " lines, " + std::to_string(drawn.texts) + " labels, " +
           std::to_string(drawn.circles) + " circles";
}

const RunSummary::Registration kGeometrySummary{"character geometry", &DescribeCharacterGeometry};

}  // namespace
