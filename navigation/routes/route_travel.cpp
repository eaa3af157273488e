/*
 * Wraps the graph's searches for callers that have a position, or a distance along a route.
 */
#include "navigation/routes/route_graph.h"

bool RouteGraph::FindPathTo(const Vec4& from, const Vec4& target, uint64_t agent, RoutePath* plan,
                            RouteHandle* first) const {
    *first = RouteHandle::Null();
    if (!FindBestPath(from, target, agent, plan, RouteHandle::Null()) || plan->count < 1) return false;
    *first = plan->steps[0];
    return true;
}

bool RouteGraph::FindPathAlong(float start, uint64_t agent, RoutePath* plan, const RouteHandle& point) const {
    plan->Clear();
    if (!point.IsValid()) return false;
    const float length = point.GetLength();
    const float raw = length > 0.0f ? start / length : 0.0f;
    // Handle fractions grow in the direction of travel: 3 along a route of 10 is 0.3, but 0.7 on
    // its reversed handle.
    const float fraction = point.IsReversed() ? 1.0f - raw : raw;
    return FindPathToExit(fraction, agent, plan, point);
}
