/*
 * Draws a character's trace as debug lines and tells DebugDraw, per entity, whether the trace is
 * shown and whether it was drawn.
 */
#include "world/trace_draw.h"

#include "character/character_fwd.h"
#include "engine/world/world.h"
#include "world/character_reads.h"
#include "world/world_entity_manager.h"

void WorldEntityManager::DrawTrace(TraceObject* trace, Character* character) {
    if (character == nullptr) return;
    if (g_developerTraceSwitch == 0 || !IsTraceFlagged(character)) {
        DebugDraw::SetEntityTraceShown(EntityOf(character), false);
        return;
    }
    DebugDraw::SetEntityTraceShown(EntityOf(character), true);
    // The entity is already marked as shown here, so an inactive or unready trace changes that
    // mark but leaves the drawn mark as it was.
    if (!TraceObject::IsActive(trace) || !TraceObject::IsReady(trace)) return;
    for (uint32_t i = 0; i < trace->pointCount; ++i) {
        DebugDraw::Line(trace->points[i].previous, TraceObject::ShownPosition(trace, i), kTraceLineColour);
    }
    // A ready trace without points still reaches End and reports false, with no sphere.
    const bool drawn = trace->pointCount > 0;
    if (drawn)
        DebugDraw::Sphere(EntityOf(character)->transform.position, kTraceReferenceRadius,
                          kTraceReferenceColour);
    TraceObject::End(trace);
    DebugDraw::SetEntityTraceDrawn(EntityOf(character), drawn);
}

void WorldEntityManager::DrawPlayerTrace(WorldEntityManager* manager) {
    Character* player = CastToCharacter(GetPlayerCharacter());
    if (player == nullptr) return;
    DrawTrace(&manager->traceObject, player);
}

void WorldEntityManager::StepPointSampler(WorldEntityManager* manager) {
    NamedPointSampler::Step(&manager->pointSampler);
}
