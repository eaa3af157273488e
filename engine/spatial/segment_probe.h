#pragma once

// A probe along one segment whose answer comes back through a callback: the segment is traced
// against the spatial scene as it stands at submission, and the callback is delivered once the
// query batches have flipped, the frame after (SegmentProbe::DeliverReady, run by the frame end).

#include <cstdint>
#include <source_location>

#include "engine/world/transform.h"

// Whether the segment met a surface, where, the probe's two values (the fraction along the
// segment and the surface kind met) and the surface's normal there.
struct SegmentProbeResult {
    uint8_t hit;
    Vec4 point;
    float values[2];
    Vec4 normal;
};

struct SegmentProbeSettings {
    uint8_t valid;
    uint8_t kind;
    uint8_t mode;
    int32_t words[3];
};

// (result, the context copied at Init, the segment's start)
using SegmentProbeCallback = void (*)(const SegmentProbeResult* result, const void* context,
                                      const Vec4& probeStart);

struct SegmentProbe {
    static constexpr uint32_t kContextCapacity = 32;

    Vec4 from;
    Vec4 to;
    SegmentProbeSettings settings;
    uint32_t type;
    SegmentProbeCallback callback;
    alignas(16) uint8_t context[kContextCapacity];
    uint32_t contextSize;

    // The context is copied; one larger than kContextCapacity leaves the probe unable to submit.
    static void Init(SegmentProbe* probe, const SegmentProbeSettings& settings, uint32_t type,
                     SegmentProbeCallback callback, const void* context, uint32_t contextSize);
    static void SetSegment(SegmentProbe* probe, const Vec4& from, const Vec4& to);
    // Traces now and queues the callback; false (nothing queued) without a callback or with a
    // context that did not fit.
    static bool Submit(SegmentProbe* probe, std::source_location loc = std::source_location::current());
    // The probe itself may go once submitted: the queue keeps what the callback needs.
    static void Destroy(SegmentProbe* probe);

    // Delivers every queued answer submitted before the last flip, in submission order;
    // returns how many.
    static int32_t DeliverReady();
    static int32_t PendingCount();
    // Drops every queued answer undelivered (tests, shut-down).
    static void DiscardPending();
};
