#pragma once

// Debug drawing, headless: lines, spheres and texts are recorded in memory for the frame so
// tests (and a developer overlay) can read what was drawn. Colours are 32-bit values with
// alpha in the top byte, then blue, green and red. Also the trace object the world draws
// for the player's character, and the engine's per-entity trace state.

#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

constexpr uint32_t kDebugColourRed = 0xff0000ffu;
constexpr uint32_t kDebugColourGreen = 0xff00ff00u;
constexpr uint32_t kDebugColourBlue = 0xffff0000u;
constexpr uint32_t kDebugColourWhite = 0xffffffffu;
constexpr uint32_t kDebugColourYellow = 0xff00ffffu;

struct DebugLine {
    Vec4 from;
    Vec4 to;
    uint32_t colour;
    float duration;  // seconds it stays drawn; 0 for this frame only
};

// A point is recorded as a sphere of radius 0.
struct DebugSphere {
    Vec4 centre;
    float radius;
    uint32_t colour;
    float duration;
};

// How DrawLine and DrawPoint draw: a colour and how long the item stays.
struct DebugDrawStyle {
    uint32_t colour;
    float duration;
};

// The option words a marker is drawn with: a style word, the debug layer, a flag word and how
// long it stays (32.32 time).
struct DebugDrawOptions {
    uint32_t style;
    uint32_t layer;
    uint32_t flags;
    int64_t lifetime;
};

struct DebugDrawnText {
    static constexpr size_t kCapacity = 128;

    Vec4 position;
    char text[kCapacity];  // cut to fit, always terminated
    uint32_t colour;
    int64_t lifetime = 0;  // 32.32 time it stays shown; 0 for this frame only
};

// A line of developer text as the screen-text or world-text operation draws it.
struct DebugTextDraw {
    static constexpr size_t kCapacity = 512;

    float x;
    float y;
    float scale;
    uint8_t colour[4];  // red, green, blue, alpha
    uint8_t style[4];
    uint64_t font;
    int32_t layer;
    Vec4 anchor;
    uint8_t outline;
    uint8_t emphasis;
    uint8_t world;         // drawn by the world-text operation
    char text[kCapacity];  // cut to fit, always terminated
};

// The debug layer the developer tools draw on now.
extern uint8_t g_debugLayer;

namespace DebugDraw {

// The default font id of developer text.
constexpr uint64_t kDefaultFont = 0x80000000;
// A text line is this many units high at scale 1; each character this many wide.
constexpr float kTextUnitHeight = 16.0f;
constexpr float kCharacterUnitWidth = 8.0f;

// Each list keeps at most this many items a frame; later ones are dropped and counted.
constexpr size_t kCapacity = 4096;

void Line(const Vec4& from, const Vec4& to, uint32_t colour);
void Sphere(const Vec4& centre, float radius, uint32_t colour);
void Text(const Vec4& position, const char* text, uint32_t colour);
// A developer text over the entity, kept shown for `lifetime` (32.32 time); nothing without one.
void ShowDebugText(const WorldEntity* entity, const char* text, int64_t lifetime);

// The screen-text and world-text operations of the debug renderer.
void ScreenText(const DebugTextDraw& line);
void WorldText(const DebugTextDraw& line);
// Text measuring: the height of a line and the width of `text` at `scale`.
float TextHeight(uint64_t font, float scale);
float TextWidth(uint64_t font, const char* text, float scale);
// Signals the end of a drawn line; the renderer counts them.
void TextEnd(uint64_t font, const char* text, float scale);
size_t TextLineCount();
DebugTextDraw TextLineAt(size_t index);
size_t TextEndCount();

// White, for this frame only.
void InitParams(DebugDrawStyle* params);
void DrawLine(const DebugDrawStyle& params, const Vec4& from, const Vec4& to);
void DrawPoint(const DebugDrawStyle& params, const Vec4& point);
// A point marker of the size, recorded as a sphere of that radius in the colour; the flag bits
// are the renderer's.
void DrawPointMarker(const DebugDrawStyle& params, const Vec4& position, uint32_t colour, float size,
                     uint32_t flags);
// A filled triangle in the winding given, recorded as its three edges in the colour.
void DrawTriangle(const DebugDrawStyle& params, const Vec4& a, const Vec4& b, const Vec4& c, uint32_t colour);

// A marker: a sphere of the radius at the position with its label beside it; both stay for
// the options' lifetime.
void DrawMarker(const DebugDrawOptions& options, const Vec4& position, uint32_t colour, float radius,
                const char* label);

size_t LineCount();
size_t SphereCount();
size_t TextCount();
size_t DroppedCount();
// Copies of the recorded items; an index at or beyond the count gives a zeroed item.
DebugLine LineAt(size_t index);
DebugSphere SphereAt(size_t index);
DebugDrawnText TextAt(size_t index);

// Empties the lists for a new frame; the per-entity trace state stays.
void Clear();

// Whether the engine draws an entity's trace, and whether its last trace frame drew a point.
void SetEntityTraceShown(const WorldEntity* entity, bool shown);
bool IsEntityTraceShown(const WorldEntity* entity);
void SetEntityTraceDrawn(const WorldEntity* entity, bool drawn);
bool WasEntityTraceDrawn(const WorldEntity* entity);

// Back to the start: empty lists, no trace state.
void Reset();

}  // namespace DebugDraw

// One moving point of a trace: where it was, where it is, and how far along the way it
// should be shown (0 to 1) when the trace keeps progress values.
struct TracePoint {
    Vec4 previous;
    Vec4 current;
    float progress;
};

// The engine's trace object: a small set of points a trace source fills, drawn and then
// finished once a frame. The default object is inactive, not ready and empty.
struct TraceObject {
    static constexpr uint32_t kCapacity = 64;

    uint8_t active;
    uint8_t ready;
    uint8_t holdsProgress;  // the points carry progress values
    uint32_t pointCount;
    uint32_t frameCount;  // frames finished by End
    TracePoint points[kCapacity];

    static bool IsActive(const TraceObject* trace) { return trace->active != 0; }
    static bool IsReady(const TraceObject* trace) { return trace->ready != 0; }
    // False when the object is full.
    static bool AddPoint(TraceObject* trace, const Vec4& previous, const Vec4& current, float progress);
    // The point as it is shown this frame: interpolated by its progress when the trace
    // keeps progress values, else its current position.
    static Vec4 ShownPosition(const TraceObject* trace, uint32_t index);
    // Finishes the frame: each point's current position becomes its previous one.
    static void End(TraceObject* trace);
};

// The developer switch that turns trace drawing on.
extern uint8_t g_developerTraceSwitch;
