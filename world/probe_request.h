#pragma once

// A spatial probe request: a segment traced against the spatial scene, answered at once.
// Callers that choose among candidates in one pass need the answer before they go on.

#include <cstdint>

#include "engine/world/transform.h"

struct RequestRecord264 {
    Vec4 from;
    Vec4 to;
    uint32_t options;

    static void Init(RequestRecord264* record, const Vec4& from, const Vec4& to, uint32_t options);
};

// 0 when the segment meets no shape of the scene, 1 when it is blocked.
int32_t SubmitProbeRequest(const RequestRecord264* record);
