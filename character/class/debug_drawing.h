#pragma once

// The character's developer drawing through the program-wide debug-draw interface: links and
// point markers for entities and objects near the camera, camera-distance markers, and the
// small tables of debug colours, slot texts and preset vectors.

#include <cstdint>

#include "engine/core/fixed_string.h"
#include "engine/render/debug_draw_interface.h"
#include "engine/world/transform.h"

class WorldEntity;

// Colours are four floats (red, green, blue, alpha); each channel is clamped to [0, 1] and
// scaled into its byte, the fraction dropped.
struct DebugColour {
    float r;
    float g;
    float b;
    float a;
};
void SetDrawColour(DebugDrawParams* params, const DebugColour& colour);

constexpr float kDefaultMarkerRadius = 0.25f;
// While set, a character's attachment query draws its candidate points and the winner.
extern uint8_t g_attachmentCandidateDraw;
// Names and texts are drawn only within this distance of the main camera (squared).
constexpr float kDebugNearDistanceSquared = 30.0f * 30.0f;

// A line from the entity to the object's anchor (its position less its forward axis scaled by
// a fixed vector) and a circle of the radius there; near the camera also the entity's name and
// the text above it. Nothing without an object.
void DrawEntityLinkDebug(const WorldEntity* entity, const WorldEntity* object, const DebugColour& colour,
                         float radius, const char* text, const DebugDrawParams& params);
void DrawEntityLinkDebugDefault(const WorldEntity* entity, const WorldEntity* object,
                                const DebugColour& colour, const char* text, const DebugDrawParams& params);
// The same with the point as the anchor.
void DrawEntityPointDebug(const WorldEntity* entity, const Vec4& point, const DebugColour& colour,
                          float radius, const char* text, const DebugDrawParams& params);
void DrawEntityPointDebugDefault(const WorldEntity* entity, const Vec4& point, const DebugColour& colour,
                                 const char* text, const DebugDrawParams& params);

// Four strokes around the point, measured against the main camera's position on the ground.
void DebugDrawIfNearCamera(const Vec4& point, const DebugColour& colour, float size);
void DrawCameraDistanceMarker(const Vec4& point, const Vec4& cameraPoint, const DebugColour& colour,
                              float size);

// The colour word of debug colour `index` (alpha in the top byte); white from 8 on.
uint32_t* GetDebugColour(uint32_t* out, uint32_t index);
// Slot entry 0..7; the default entry for any other index.
const char* GetDebugSlotValue(int32_t index);
// Preset row by type (2 row 0, 1 row 1, -1 row 3, else row 2) and column by the index byte.
Vec4* GetPresetVector(Vec4* out, int32_t type, uint8_t index);

// The developer drawing of a selected character: its name and the way to each entity it
// knows, drawn every frame while it stays selected.
class Character;
void DrawSelectedCharacter(const Character* character);
