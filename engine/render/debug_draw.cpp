/*
 * Keeps debug shapes and texts in memory lists, where callers can count them and read them back by
 * index. Drawing functions take the one mutex and append through Record, which counts an item as
 * dropped once its list is full. Lifetimes are stored as data and expire nothing; items stay until
 * Clear. Entity trace flags share the mutex but survive Clear and go only in Reset. TraceObject,
 * at the end, works on the caller's own points without a lock.
 */
#include "engine/render/debug_draw.h"
#include "engine/render/debug_rings.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "engine/world/entity.h"

uint8_t g_developerTraceSwitch = 0;
uint8_t g_debugLayer = 0;

namespace {

// A new map entry starts with both flags false, so setting one leaves the other off.
struct TraceState {
    bool shown;
    bool drawn;
};

// Drawing happens from the frame's job threads, so the lists are guarded.
struct State {
    std::mutex mutex;
    std::vector<DebugLine> lines;
    std::vector<DebugSphere> spheres;
    std::vector<DebugRing> rings;
    std::vector<DebugDrawnText> texts;
    std::vector<DebugTextDraw> textLines;
    size_t textEnds = 0;
    size_t dropped = 0;
    // Keyed by address, and the entity is not read through the key. Entries stay until Reset.
    std::map<const WorldEntity*, TraceState> traces;
};

// Made on first use and never deleted, so it can be used during static initialisation and shutdown
// alike.
State& S() {
    static State* state = new State();
    return *state;
}

using Guard = std::lock_guard<std::mutex>;

// The caller must hold the mutex, since this changes both the list and the drop count without
// locking. The limit applies to each list separately, while the drop count is shared.
template <typename T>
void Record(std::vector<T>& list, const T& item) {
    if (list.size() >= DebugDraw::kCapacity) {
        ++S().dropped;
        return;
    }
    list.push_back(item);
}

// Returns a copy, so the result stays valid after the lock is gone. An index past the end, perhaps
// because Clear ran after the caller's count, gives an empty item.
template <typename T>
T ItemAt(const std::vector<T>& list, size_t index) {
    Guard guard(S().mutex);
    return index < list.size() ? list[index] : T{};
}

template <typename T>
size_t CountOf(const std::vector<T>& list) {
    Guard guard(S().mutex);
    return list.size();
}

}  // namespace

namespace DebugDraw {

void Line(const Vec4& from, const Vec4& to, uint32_t colour) {
    Guard guard(S().mutex);
    Record(S().lines, DebugLine{from, to, colour, 0.0f});
}

void DrawMarker(const DebugDrawOptions& options, const Vec4& position, uint32_t colour, float radius,
                const char* label) {
    // The lifetime counts 1/4294967296ths of a second: 6442450944 gives 1.5. Dividing as double
    // avoids rounding the large integer to float first.
    const float seconds = static_cast<float>(static_cast<double>(options.lifetime) / 4294967296.0);
    // One guard covers both records, so no other thread's item or Clear falls between the sphere
    // and its label.
    Guard guard(S().mutex);
    Record(S().spheres, DebugSphere{position, radius, colour, seconds});
    DebugDrawnText text{position, {}, colour};
    // The text starts zeroed and the copy stops one short of its capacity, which leaves a
    // terminator. A null label is recorded as an empty text.
    std::strncpy(text.text, label != nullptr ? label : "", DebugDrawnText::kCapacity - 1);
    Record(S().texts, text);
}

void Sphere(const Vec4& centre, float radius, uint32_t colour) {
    Guard guard(S().mutex);
    Record(S().spheres, DebugSphere{centre, radius, colour, 0.0f});
}

void Ring(const Vec4& centre, float radius, uint32_t colour) {
    Guard guard(S().mutex);
    Record(S().rings, DebugRing{centre, radius, colour});
}

void Text(const Vec4& position, const char* text, uint32_t colour) {
    DebugDrawnText item = {};
    item.position = position;
    item.colour = colour;
    if (text != nullptr) std::strncpy(item.text, text, DebugDrawnText::kCapacity - 1);
    Guard guard(S().mutex);
    Record(S().texts, item);
}

void ShowDebugText(const WorldEntity* entity, const char* text, int64_t lifetime) {
    if (entity == nullptr) return;
    DebugDrawnText item = {};
    // The position is read now, so the text does not follow the entity afterwards.
    item.position = entity->transform.position;
    item.colour = kDebugColourWhite;
    item.lifetime = lifetime;
    if (text != nullptr) std::strncpy(item.text, text, DebugDrawnText::kCapacity - 1);
    Guard guard(S().mutex);
    Record(S().texts, item);
}

void ScreenText(const DebugTextDraw& line) {
    Guard guard(S().mutex);
    Record(S().textLines, line);
}

void WorldText(const DebugTextDraw& line) {
    // Works on a copy so that the caller's line keeps its own world flag.
    DebugTextDraw copy = line;
    copy.world = 1;
    Guard guard(S().mutex);
    Record(S().textLines, copy);
}

float TextHeight(uint64_t /*font*/, float scale) {
    return kTextUnitHeight * scale;
}

float TextWidth(uint64_t /*font*/, const char* text, float scale) {
    // Each byte counts as one character of equal width, whatever the font; null text has no width.
    return text != nullptr ? static_cast<float>(std::strlen(text)) * kCharacterUnitWidth * scale : 0.0f;
}

void TextEnd(uint64_t /*font*/, const char* /*text*/, float /*scale*/) {
    Guard guard(S().mutex);
    ++S().textEnds;
}

size_t TextLineCount() {
    return CountOf(S().textLines);
}

DebugTextDraw TextLineAt(size_t index) {
    return ItemAt(S().textLines, index);
}

size_t TextEndCount() {
    Guard guard(S().mutex);
    return S().textEnds;
}

void InitParams(DebugDrawStyle* params) {
    *params = {kDebugColourWhite, 0.0f};
}

void DrawLine(const DebugDrawStyle& params, const Vec4& from, const Vec4& to) {
    Guard guard(S().mutex);
    Record(S().lines, DebugLine{from, to, params.colour, params.duration});
}

void DrawPoint(const DebugDrawStyle& params, const Vec4& point) {
    // A point is a sphere of radius 0, so it shows up in SphereCount and SphereAt.
    Guard guard(S().mutex);
    Record(S().spheres, DebugSphere{point, 0.0f, params.colour, params.duration});
}

void DrawPointMarker(const DebugDrawStyle& params, const Vec4& position, uint32_t colour, float size,
                     uint32_t /*flags*/) {
    Guard guard(S().mutex);
    // The colour argument is used here and the one in params is ignored; only the duration comes
    // from params.
    Record(S().spheres, DebugSphere{position, size, colour, params.duration});
}

void DrawTriangle(const DebugDrawStyle& params, const Vec4& a, const Vec4& b, const Vec4& c,
                  uint32_t colour) {
    // Held across the three edges so that they stay next to each other in the line list. Each edge
    // counts against the capacity by itself.
    Guard guard(S().mutex);
    Record(S().lines, DebugLine{a, b, colour, params.duration});
    Record(S().lines, DebugLine{b, c, colour, params.duration});
    Record(S().lines, DebugLine{c, a, colour, params.duration});
}

size_t LineCount() {
    return CountOf(S().lines);
}
size_t SphereCount() {
    return CountOf(S().spheres);
}
size_t RingCount() {
    return CountOf(S().rings);
}
size_t TextCount() {
    return CountOf(S().texts);
}
size_t DroppedCount() {
    Guard guard(S().mutex);
    return S().dropped;
}

DebugLine LineAt(size_t index) {
    return ItemAt(S().lines, index);
}
DebugSphere SphereAt(size_t index) {
    return ItemAt(S().spheres, index);
}
DebugRing RingAt(size_t index) {
    return ItemAt(S().rings, index);
}
DebugDrawnText TextAt(size_t index) {
    return ItemAt(S().texts, index);
}

void Clear() {
    Guard guard(S().mutex);
    S().lines.clear();
    S().spheres.clear();
    S().rings.clear();
    S().texts.clear();
    S().textLines.clear();
    S().textEnds = 0;
    S().dropped = 0;
}

void SetEntityTraceShown(const WorldEntity* entity, bool shown) {
    Guard guard(S().mutex);
    S().traces[entity].shown = shown;
}

bool IsEntityTraceShown(const WorldEntity* entity) {
    Guard guard(S().mutex);
    // Looks up with find, because operator[] would add an entry for every entity asked about.
    auto found = S().traces.find(entity);
    return found != S().traces.end() && found->second.shown;
}

void SetEntityTraceDrawn(const WorldEntity* entity, bool drawn) {
    Guard guard(S().mutex);
    S().traces[entity].drawn = drawn;
}

bool WasEntityTraceDrawn(const WorldEntity* entity) {
    Guard guard(S().mutex);
    auto found = S().traces.find(entity);
    return found != S().traces.end() && found->second.drawn;
}

void Reset() {
    // Has to run before the guard below: Clear locks the same mutex, and a std::mutex cannot be
    // locked twice by one thread.
    Clear();
    Guard guard(S().mutex);
    S().traces.clear();
}

}  // namespace DebugDraw

bool TraceObject::AddPoint(TraceObject* trace, const Vec4& previous, const Vec4& current, float progress) {
    // A full trace is left unchanged and the caller learns it from the result.
    if (trace->pointCount >= kCapacity) return false;
    trace->points[trace->pointCount++] = {previous, current, progress};
    return true;
}

Vec4 TraceObject::ShownPosition(const TraceObject* trace, uint32_t index) {
    // The index must be below pointCount; it is not checked here.
    const TracePoint& point = trace->points[index];
    if (trace->holdsProgress == 0) return point.current;
    // Blends between the two positions: from x = 2 to x = 6 with a progress of 0.25 gives 3.
    return point.previous + (point.current - point.previous) * point.progress;
}

void TraceObject::End(TraceObject* trace) {
    // The points stay in place, and with both ends equal ShownPosition gives the current position
    // at any progress until one of them is changed.
    for (uint32_t i = 0; i < trace->pointCount; ++i) trace->points[i].previous = trace->points[i].current;
    ++trace->frameCount;
}
