/*
 * Keeps one ray query going across calls, in a single global probe. DebugDraw first polls the
 * earlier ray and, once it is answered, draws it and releases the query; it then casts a new ray
 * if the query is free. While an answer is pending, nothing is drawn or cast.
 */
#include "gameplay/camera_ray_probe.h"

#include <cstdio>

#include "engine/render/debug_draw.h"
#include "engine/render/view.h"
#include "options/frame_state.h"

namespace {

CameraRayProbe g_probe = {};

Vec4 Along(const Vec4& from, const Vec4& to, float fraction) {
    return from + (to - from) * fraction;
}

// The answer of the ray in flight, once it is ready: a line to the nearest hit (red) or the
// whole ray (green), and its time and fraction as text.
void DrawAnswer(CameraRayProbe* probe, const Vec4& textPosition) {
    ProbeQuery::Poll(&probe->query);
    if (!ProbeQuery::IsReady(&probe->query)) return;
    const ProbeHit* hit = ProbeQuery::Hit(&probe->query, 0, 0);
    // No hit counts as fraction 1, which draws the whole ray; a hit at 0.25 ends the line a
    // quarter of the way along.
    const float fraction = hit != nullptr ? hit->fraction : 1.0f;
    probe->drawnFrom = probe->query.starts[0];
    probe->drawnTo = Along(probe->query.starts[0], probe->query.ends[0], fraction);
    probe->drawnHit = hit != nullptr;
    DebugDraw::Line(probe->drawnFrom, probe->drawnTo, probe->drawnHit ? kDebugColourRed : kDebugColourGreen);
    char text[64];
    std::snprintf(text, sizeof(text), "camera ray %.3f s: %s %.2f", TimeToSeconds(probe->castTime),
                  probe->drawnHit ? "hit" : "clear", fraction);
    DebugDraw::Text(textPosition, text, kDebugColourWhite);
    // Released last, after the hit and the ray's ends are read, so that DebugDraw can cast again
    // in the same call.
    ProbeQuery::Release(&probe->query);
}

void CastFromView(CameraRayProbe* probe) {
    const ViewRecord* view = GetViewRecord(0);
    const FrameState* clock = GetFrameState();
    if (!ProbeQuery::Prepare(&probe->query, 1, CameraRayProbe::kFilter)) return;
    ProbeQuery::SetRay(&probe->query, 0, view->position,
                       view->position + view->forward * CameraRayProbe::kLength);
    // Kept with the probe because the text showing it is drawn by a later call.
    probe->castTime = clock != nullptr ? clock->time : 0;
    ProbeQuery::Submit(&probe->query);
}

}  // namespace

void CameraRayProbe::DebugDraw(const Vec4* textPosition) {
    DrawAnswer(&g_probe, *textPosition);
    if (g_probe.query.state == ProbeQuery::State::Free) CastFromView(&g_probe);
}

CameraRayProbe* GetCameraRayProbe() {
    return &g_probe;
}

void ResetCameraRayProbe() {
    // Release comes before the overwrite, which would otherwise wipe the query's state while it
    // may still hold a ray.
    ProbeQuery::Release(&g_probe.query);
    g_probe = {};
}
