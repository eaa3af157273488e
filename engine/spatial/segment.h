#pragma once

// A segment between two points: what aim rays and line queries pass around.

#include "engine/world/transform.h"

struct Segment {
    Vec4 start;
    Vec4 end;

    static Segment* Make(Segment* out, const Vec4& start, const Vec4& end) {
        out->start = start;
        out->end = end;
        return out;
    }
};
