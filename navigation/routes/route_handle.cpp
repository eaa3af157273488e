/*
 * Reads registered routes through a reference and a direction of travel. The accessors resolve the
 * entry, mirror their argument when the handle is reversed, call the raw Route function and turn
 * the result round where that matters, so callers can treat both directions alike. Nothing is kept
 * between calls, and a caller checks IsValid before using the geometry.
 */
#include "navigation/routes/route_handle.h"

#include <cmath>
#include <cstdio>

#include "engine/render/debug_draw.h"

namespace {

RouteRegistryRecord g_routeRegistry{0, 0, kRouteRegistryTypeKey, kRouteRegistryValue};

constexpr const char* kReversedNameFormat = "%s (reversed)";
constexpr size_t kReversedNameCapacity = 64;
constexpr uint32_t kArrowColour = 0xff00ff00u;
constexpr float kArrowLength = 1.0f;

Vec4 Negated(const Vec4& v) {
    return {-v.x, -v.y, -v.z, -v.w};
}

// The negated test also sends a squared length that is not a number to the zero vector, before any
// division.
Vec4 Normalised(const Vec4& v) {
    const float squared = Dot3(v, v);
    if (!(squared > 0.0f)) return Vec4{};
    return v * (1.0f / std::sqrt(squared));
}

void DrawArrow(const Vec4& at, const Vec4& along) {
    DebugDraw::Line(at, at + Normalised(along) * kArrowLength, kArrowColour);
}

}  // namespace

RouteRegistryRecord* GetRouteRegistry() {
    return &g_routeRegistry;
}

// noGoal comes before exit here, the reverse of the field order. Both are bytes, so swapping them
// at a call compiles silently.
RouteHandle::RouteHandle(const RouteRef& ref_, uint8_t reversed_, uint8_t noGoal_, uint8_t exit_,
                         int32_t index_)
    : ref(ref_), index(index_), reversed(reversed_), exit(exit_), noGoal(noGoal_) {}

void RouteHandle::Init() {
    RouteRef::Init(&ref);
    index = -1;
}

const RouteEntry* RouteHandle::Resolve() const {
    if (ref.id != 0) return RouteRegistry::FindById(GetRouteRegistry(), ref.id);
    return RouteRegistry::FindByKey(GetRouteRegistry(), ref.keyPart, ref.key);
}

bool RouteHandle::IsValid() const {
    const RouteEntry* entry = Resolve();
    // A found entry whose data is null counts as unusable too.
    return entry != nullptr && entry->data != nullptr;
}

bool RouteHandle::SameRoute(const RouteHandle& other) const {
    const RouteEntry* mine = Resolve();
    // Only the other side needs the full test: if this entry has no data, its null pointer cannot
    // equal the other's non-null one below.
    if (mine == nullptr || !other.IsValid()) return false;
    return mine->data == other.Resolve()->data && reversed == other.reversed;
}

void RouteHandle::GetRouteKey(uint64_t* out) const {
    const RouteEntry* entry = Resolve();
    *out = entry != nullptr && entry->data != nullptr ? entry->data->routeKey : 0;
}

float RouteHandle::GetLength() const {
    return Route::GetLength(Resolve());
}

int32_t RouteHandle::GetPointCount() const {
    return Route::GetPointCount(Resolve());
}

// Of five points, a reversed handle's point 0 is raw point 4 and its point 1 is raw point 3.
void RouteHandle::GetPoint(Vec4* out, int32_t i) const {
    const RouteEntry* entry = Resolve();
    *out = Route::GetPoint(entry, IsReversed() ? Route::GetPointCount(entry) - 1 - i : i);
}

void RouteHandle::PointAt(Vec4* out, float fraction) const {
    const RouteEntry* entry = Resolve();
    RouteLocation location;
    // Fraction 0.2 on a reversed handle is looked up at raw 0.8. The position found there needs no
    // further change, unlike a direction.
    Route::LocateFraction(entry, &location, IsReversed() ? 1.0f - fraction : fraction);
    Route::PositionAt(entry, out, location.segment, location.t);
}

void RouteHandle::DirectionAt(Vec4* out, float fraction) const {
    const RouteEntry* entry = Resolve();
    RouteLocation location;
    Route::LocateFraction(entry, &location, IsReversed() ? 1.0f - fraction : fraction);
    Route::DirectionAt(entry, out, location.segment, location.t);
    // Mirroring the location does not turn the direction, which still points towards the raw end,
    // so it is negated separately.
    if (IsReversed()) *out = Negated(*out);
}

void RouteHandle::PositionAtDistance(Vec4* out, float distance) const {
    const RouteEntry* entry = Resolve();
    RouteLocation location;
    // On a reversed route of length 40, distance 10 is looked up at raw distance 30.
    Route::LocateDistance(entry, &location, IsReversed() ? Route::GetLength(entry) - distance : distance);
    Route::PositionAt(entry, out, location.segment, location.t);
}

void RouteHandle::DirectionAtDistance(Vec4* out, float distance) const {
    const RouteEntry* entry = Resolve();
    RouteLocation location;
    Route::LocateDistance(entry, &location, IsReversed() ? Route::GetLength(entry) - distance : distance);
    Route::DirectionAt(entry, out, location.segment, location.t);
    if (IsReversed()) *out = Negated(*out);
}

void RouteHandle::FrameAtDistance(float distance, Vec4* position, Vec4* second, Vec4* direction) const {
    const RouteEntry* entry = Resolve();
    if (!IsReversed()) {
        Route::FrameAtDistance(entry, distance, position, second, direction);
        return;
    }
    // second and direction keep whatever the caller put in them, so they need values beforehand if
    // they are read afterwards.
    PositionAtDistance(position, distance);
}

// Mirrors the result as PointAt mirrors its argument, so passing this fraction back to PointAt
// leads to the same spot in either direction.
float RouteHandle::FractionOf(const Vec4& point) const {
    const float raw = Route::NearestFraction(Resolve(), point);
    return IsReversed() ? 1.0f - raw : raw;
}

float RouteHandle::DistanceOf(const Vec4& point) const {
    const RouteEntry* entry = Resolve();
    // The two null outputs decline the nearest point and its fraction, as only the distance along
    // the route is wanted.
    const float raw = Route::NearestDistance(entry, point, nullptr, nullptr);
    return IsReversed() ? Route::GetLength(entry) - raw : raw;
}

// Measures the straight line between the two points, not the way along the routes. Each fraction
// runs in its own handle's direction.
float RouteHandle::DistanceBetween(float a, const RouteHandle& other, float b) const {
    Vec4 mine;
    Vec4 theirs;
    PointAt(&mine, a);
    other.PointAt(&theirs, b);
    return std::sqrt(DistanceSquared3(mine, theirs));
}

const char* RouteHandle::GetName() const {
    const char* name = Route::GetName(Resolve());
    if (!IsReversed()) return name;
    // One buffer per thread, not one for all callers: jobs on several threads may name routes.
    thread_local char buffer[kReversedNameCapacity];
    // The buffer holds 63 characters and the terminator. The suffix takes 11, so with a name of
    // more than 52 characters its end is cut off.
    std::snprintf(buffer, sizeof(buffer), kReversedNameFormat, name);
    return buffer;
}

void RouteHandle::DebugDraw(RouteDrawParams* params) const {
    const RouteEntry* entry = Resolve();
    if (IsReversed()) {
        // The old start is saved because the next line overwrites it. The ends trade places to
        // keep the range ascending: 0.2 to 0.5 becomes 0.5 to 0.8. A second draw with the same
        // params would mirror it back.
        const float from = params->from;
        params->from = 1.0f - params->to;
        params->to = 1.0f - from;
    } else if (const int32_t count = Route::GetPointCount(entry); count >= 2) {
        // Each arrow takes its direction from an end point and its neighbour, hence the minimum of
        // two points.
        const int32_t last = count - 1;
        const Vec4 first = Route::GetPoint(entry, 0);
        const Vec4 end = Route::GetPoint(entry, last);
        DrawArrow(first, Route::GetPoint(entry, 1) - first);
        DrawArrow(end, end - Route::GetPoint(entry, last - 1));
    }
    Route::DebugDraw(entry, *params);
}

const RouteHandle& RouteHandle::Null() {
    // Built once on first use and shared, so the returned reference stays valid after the call.
    static const RouteHandle null = [] {
        RouteHandle handle;
        handle.Init();
        return handle;
    }();
    return null;
}
