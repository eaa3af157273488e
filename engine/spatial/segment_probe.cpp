/*
 * Traces a segment at once but holds the answer back until a later query batch. Submit traces,
 * then appends the result, the callback and a copy of the context to one queue shared by the whole
 * program, stamped with the current batch number. DeliverReady takes out the leading entries with
 * an older stamp and calls their callbacks. Init clears the whole probe, so SetSegment has to
 * follow it and come before Submit.
 */
#include "engine/spatial/segment_probe.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "engine/spatial/spatial.h"

namespace {

constexpr uint32_t kEveryShape = 0xffffffffu;

// Holds the context by value, since the probe it came from may be gone when the callback runs.
struct Pending {
    SegmentProbeResult result;
    SegmentProbeCallback callback;
    alignas(16) uint8_t context[SegmentProbe::kContextCapacity];
    Vec4 start;
    uint64_t batch;
};

struct PendingQueue {
    std::mutex mutex;
    std::vector<Pending> entries;
};

// Never destroyed, so a probe submitted during the program's exit still finds its queue.
PendingQueue& Queue() {
    static auto* queue = new PendingQueue;
    return *queue;
}

SegmentProbeResult Trace(const Vec4& from, const Vec4& to) {
    SegmentProbeResult result{};
    ProbeHit hit{};
    // A miss returns the zeroed record, so the point, values and normal mean something only while
    // hit is set.
    if (!SpatialScene::CastNearest(from, to, kEveryShape, nullptr, &hit)) return result;
    result.hit = 1;
    result.point = from + (to - from) * hit.fraction;
    result.values[0] = hit.fraction;
    result.values[1] = static_cast<float>(hit.surfaceKind);
    result.normal = hit.normal;
    return result;
}

}  // namespace

void SegmentProbe::Init(SegmentProbe* probe, const SegmentProbeSettings& settings, uint32_t type,
                        SegmentProbeCallback callback, const void* context, uint32_t contextSize) {
    *probe = SegmentProbe{};
    // The size is kept even when the context is too large to copy; Submit reads it to refuse the
    // probe.
    probe->settings = settings;
    probe->type = type;
    probe->callback = callback;
    probe->contextSize = contextSize;
    if (context != nullptr && contextSize <= kContextCapacity)
        std::memcpy(probe->context, context, contextSize);
}

void SegmentProbe::SetSegment(SegmentProbe* probe, const Vec4& from, const Vec4& to) {
    probe->from = from;
    probe->to = to;
}

bool SegmentProbe::Submit(SegmentProbe* probe, std::source_location /*loc*/) {
    if (probe->callback == nullptr || probe->contextSize > kContextCapacity) return false;
    Pending entry{};
    entry.result = Trace(probe->from, probe->to);
    entry.callback = probe->callback;
    // Copies the full buffer whatever the context's size; Init has zeroed the bytes past it.
    std::memcpy(entry.context, probe->context, kContextCapacity);
    entry.start = probe->from;
    entry.batch = SpatialScene::BatchNumber();
    PendingQueue& queue = Queue();
    const std::lock_guard guard(queue.mutex);
    queue.entries.push_back(entry);
    return true;
}

void SegmentProbe::Destroy(SegmentProbe* probe) {
    // With no callback, a later Submit returns false until Init is called again.
    probe->callback = nullptr;
    probe->contextSize = 0;
}

int32_t SegmentProbe::DeliverReady() {
    const uint64_t batch = SpatialScene::BatchNumber();
    std::vector<Pending> ready;
    {
        PendingQueue& queue = Queue();
        const std::lock_guard guard(queue.mutex);
        // The scan stops at the first entry that carries the current batch: with stamps 4, 4, 5
        // and batch 5, the first two are delivered and the third stays queued.
        auto split = queue.entries.begin();
        while (split != queue.entries.end() && split->batch < batch) ++split;
        ready.assign(queue.entries.begin(), split);
        queue.entries.erase(queue.entries.begin(), split);
    }
    // Outside the lock: a callback may submit the next probe.
    for (const Pending& entry : ready) entry.callback(&entry.result, entry.context, entry.start);
    // Probes submitted by the callbacks went into the queue, not into this list, so they are not
    // counted here.
    return static_cast<int32_t>(ready.size());
}

int32_t SegmentProbe::PendingCount() {
    PendingQueue& queue = Queue();
    const std::lock_guard guard(queue.mutex);
    return static_cast<int32_t>(queue.entries.size());
}

void SegmentProbe::DiscardPending() {
    PendingQueue& queue = Queue();
    const std::lock_guard guard(queue.mutex);
    queue.entries.clear();
}
