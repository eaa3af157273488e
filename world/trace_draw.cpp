#include "world/trace_draw.h"

#include "character/class/character.h"
#include "engine/world/world.h"
#include "world/world_entity_manager.h"

void WorldEntityManager::DrawTrace(TraceObject* trace, Character* character) {
    if (character == nullptr) return;
    if (g_developerTraceSwitch == 0 || character->traceFlag == 0) {
        DebugDraw::SetEntityTraceShown(character, false);
        return;
    }
    DebugDraw::SetEntityTraceShown(character, true);
    if (!TraceObject::IsActive(trace) || !TraceObject::IsReady(trace)) return;
    for (uint32_t i = 0; i < trace->pointCount; ++i) {
        DebugDraw::Line(trace->points[i].previous, TraceObject::ShownPosition(trace, i), kTraceLineColour);
    }
    const bool drawn = trace->pointCount > 0;
    if (drawn) DebugDraw::Sphere(character->transform.position, kTraceReferenceRadius, kTraceReferenceColour);
    TraceObject::End(trace);
    DebugDraw::SetEntityTraceDrawn(character, drawn);
}

void WorldEntityManager::DrawPlayerTrace(WorldEntityManager* manager) {
    Character* player = Character::Cast(GetPlayerCharacter());
    if (player == nullptr) return;
    DrawTrace(&manager->traceObject, player);
}

void WorldEntityManager::StepPointSampler(WorldEntityManager* manager) {
    NamedPointSampler::Step(&manager->pointSampler);
}
