/*
 * Evaluates the camera boom from evenly spaced knots, joined linearly. Build picks the settings
 * part if it holds a curve and defaults otherwise, and the evaluators read whichever data was
 * picked. The curve stores pointers and copies nothing, so the settings must outlive it, or
 * Relocate must be called when their memory moves.
 */
#include "engine/camera/boom_curve.h"

#include <algorithm>
#include <cmath>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"

namespace {

constexpr float kLastT = 0.99999994f;  // the largest float below 1

const BoomCurveSettings kDefaults = {
    {1.6f, 2.2f, 3.0f, 3.6f, 4.2f, 4.8f, 5.4f, 6.0f},
    {-0.6f, -0.2f, 0.2f, 0.6f, 1.0f, 1.6f, 2.2f, 3.0f},
    {0.3f, 0.4f, 0.5f, 0.6f, 0.0f, 0.1f, 0.2f, 0.3f},
    0,
    1,
    {0, 0, 0},
};

float Knots(const float* knots, int32_t count, float t) {
    const float x = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(count - 1);
    // The cap at count - 2 keeps i + 1 inside the array when t is 1. With 8 knots, t = 0.5 gives x
    // = 3.5, i = 3 and f = 0.5, so the default distance is halfway between 3.6 and 4.2, which is
    // 3.9.
    const int32_t i = std::min(static_cast<int32_t>(x), count - 2);
    const float f = x - static_cast<float>(i);
    return knots[i] + (knots[i + 1] - knots[i]) * f;
}

// Only the distances decide: a part with heights but all distances 0 counts as having no curve.
bool HoldsCurve(const BoomCurveSettings* part) {
    if (part == nullptr || part->enabled == 0) return false;
    for (float d : part->distance) {
        if (d != 0.0f) return true;
    }
    return false;
}

void ReadList(const PropertyTree* source, const char* name, float* out, int32_t count) {
    const PropertyTree* list = source->GetTree(HashName64(std::string_view(name)));
    if (list == nullptr || !list->IsList()) return;
    // A short list leaves the remaining knots as they were, and extra elements are ignored. An
    // element that is neither float nor int is skipped but still uses up its position.
    for (int32_t i = 0; i < count && static_cast<size_t>(i) < list->Count(); ++i) {
        const PropertyValue* value = list->At(static_cast<size_t>(i));
        if (value->kind == PropertyKind::kFloat) out[i] = static_cast<float>(value->floatValue);
        if (value->kind == PropertyKind::kInt) out[i] = static_cast<float>(value->intValue);
    }
}

}  // namespace

void BoomCurveSettings::ReadSettings(BoomCurveSettings* part, const PropertyTree* source) {
    if (source == nullptr) return;
    ReadList(source, "BoomDistance", part->distance, kKnots);
    ReadList(source, "BoomHeight", part->height, kKnots);
    ReadList(source, "BoomReachLift", part->reachLift, kKnots);
}

const BoomCurveSettings* BoomCurve::DefaultData() {
    return &kDefaults;
}

void BoomCurve::Build(BoomCurve* curve, const BoomCurveSettings* part, const BoomCurveSettings* defaults) {
    curve->source = part;
    curve->data = HoldsCurve(part) ? part : (defaults != nullptr ? defaults : &kDefaults);
}

// Checks the source again, so a part that has since been switched on or off takes effect. Defaults
// passed to an earlier Build are not remembered; kDefaults replaces them.
void BoomCurve::Rebuild(BoomCurve* curve) {
    Build(curve, curve->source, &kDefaults);
}

void BoomCurve::Evaluate(const BoomCurve* curve, float t, float* distance, float* height) {
    const BoomCurveSettings* d = curve->data != nullptr ? curve->data : &kDefaults;
    *distance = Knots(d->distance, BoomCurveSettings::kKnots, t);
    *height = Knots(d->height, BoomCurveSettings::kKnots, t);
}

// Both channels share one array of eight, reach in the first four and lift in the last four. At
// 0.5 the defaults give a reach of 0.45 and a lift of 0.15.
void BoomCurve::EvaluateReach(const BoomCurve* curve, float t, float liftT, float* reach, float* lift) {
    const BoomCurveSettings* d = curve->data != nullptr ? curve->data : &kDefaults;
    *reach = Knots(d->reachLift, BoomCurveSettings::kReachKnots, t);
    *lift = Knots(d->reachLift + BoomCurveSettings::kReachKnots, BoomCurveSettings::kReachKnots, liftT);
}

Vec4 BoomCurve::PointAt(const BoomCurve* curve, const Vec4& pivot, const Vec4& /*direction*/, float t,
                        const Vec4& /*boomDirection*/) {
    float reach = 0.0f;
    float lift = 0.0f;
    EvaluateReach(curve, t, t, &reach, &lift);
    return pivot + Vec4{0.0f, lift, 0.0f, 0.0f};
}

float BoomCurve::Step(const BoomCurve* /*curve*/, float t, float step) {
    return std::clamp(t + step, 0.0f, kLastT);
}

// Each pointer is tested on its own: a curve running on kDefaults keeps its data pointer while its
// source moves with the block. Addresses are handled as unsigned integers, so a negative delta
// wraps round to the right result.
void BoomCurve::Relocate(BoomCurve* curve, ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(oldBegin);
    const uintptr_t end = reinterpret_cast<uintptr_t>(oldEnd);
    const auto moved = [&](const BoomCurveSettings* p) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        if (at < begin || at >= end) return p;
        return reinterpret_cast<const BoomCurveSettings*>(at + static_cast<uintptr_t>(delta));
    };
    curve->data = moved(curve->data);
    curve->source = moved(curve->source);
}
