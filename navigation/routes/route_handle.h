#pragma once

// A route named by its registry reference and travelled in one direction. A handle fraction
// runs in the handle's own direction: on a reversed handle the raw fraction is 1 minus it, a
// distance d is length minus d, point i is count - 1 - i and directions are negated. Every
// call resolves the reference anew; the accessors assume a usable handle (IsValid).

#include <cstdint>

#include "engine/navigation/route_polyline.h"

// The one record every route lookup passes.
RouteRegistryRecord* GetRouteRegistry();

struct RouteHandle {
    RouteRef ref;
    int32_t index = -1;  // the slot in its route graph, -1 for none
    uint8_t reversed = 0;
    uint8_t exit = 0;    // the route leaves the network
    uint8_t noGoal = 0;  // never the goal of a point search

    RouteHandle() = default;
    RouteHandle(const RouteRef& ref, uint8_t reversed, uint8_t noGoal, uint8_t exit, int32_t index);

    // The reference resolves to nothing; the bytes are left as they are.
    void Init();
    // By id when it is not 0, else by key.
    const RouteEntry* Resolve() const;
    bool IsValid() const;
    bool IsReversed() const { return reversed != 0; }
    // The same route data travelled the same way: a route and its twin are not the same.
    bool SameRoute(const RouteHandle& other) const;
    // 0 when the handle does not resolve or has no data.
    void GetRouteKey(uint64_t* out) const;

    float GetLength() const;
    int32_t GetPointCount() const;
    void GetPoint(Vec4* out, int32_t i) const;
    void PointAt(Vec4* out, float fraction) const;
    void DirectionAt(Vec4* out, float fraction) const;
    void PositionAtDistance(Vec4* out, float distance) const;
    void DirectionAtDistance(Vec4* out, float distance) const;
    // A reversed handle writes only the position.
    void FrameAtDistance(float distance, Vec4* position, Vec4* second, Vec4* direction) const;
    float FractionOf(const Vec4& point) const;
    float DistanceOf(const Vec4& point) const;
    float DistanceBetween(float a, const RouteHandle& other, float b) const;
    // A reversed handle's name is formatted into one buffer per thread, which the next call
    // on that thread overwrites.
    const char* GetName() const;
    // A reversed handle mirrors the fraction range of `params` in place and draws no arrows.
    void DebugDraw(RouteDrawParams* params) const;

    // The handle that resolves to nothing, with index -1.
    static const RouteHandle& Null();
};
