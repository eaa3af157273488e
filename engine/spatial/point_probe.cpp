#include "engine/spatial/point_probe.h"

#include "engine/spatial/static_level.h"

namespace {

// The cast is a thin line: only what lies on the vertical through the point counts.
constexpr float kCastRadius = 0.01f;

}  // namespace

void PointProbe::Init(PointProbe* probe, float reach) {
    probe->halves[0] = Half{};
    probe->halves[1] = Half{};
    probe->selector = 0;
    probe->reach = reach;
}

void PointProbe::Submit(PointProbe* probe, const Vec4& point, float reach, uint32_t mask,
                        std::source_location /*loc*/) {
    // The half the previous submit filled becomes current; the new answer goes in the other.
    probe->selector = static_cast<uint8_t>(probe->selector ^ 1);
    const Vec4 above{point.x, point.y + reach, point.z, 1.0f};
    const Vec4 below{point.x, point.y - reach, point.z, 1.0f};
    StaticLevelHit hit{};
    const bool touches = StaticLevel::CastSphere(above, below, kCastRadius, mask, &hit);
    probe->halves[probe->selector ^ 1] = Half{1, static_cast<uint8_t>(touches ? 1 : 0)};
    probe->lastPoint = point;
    ++probe->submits;
}
