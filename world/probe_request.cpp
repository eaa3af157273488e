/*
 * Casts the record's segment through the spatial scene against every shape and reduces the outcome
 * to 1 or 0; the hit details are dropped.
 */
#include "world/probe_request.h"

#include "engine/spatial/spatial.h"

namespace {
constexpr uint32_t kEveryShape = 0xffffffffu;
}

void RequestRecord264::Init(RequestRecord264* record, const Vec4& from, const Vec4& to, uint32_t options) {
    record->from = from;
    record->to = to;
    record->options = options;
}

int32_t SubmitProbeRequest(const RequestRecord264* record) {
    ProbeHit hit{};
    return SpatialScene::CastNearest(record->from, record->to, kEveryShape, nullptr, &hit) ? 1 : 0;
}
