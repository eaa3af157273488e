/*
 * Holds the frame records in a ring of slots, beside the current-record pointer and the frame
 * counter that decides fences and the frame limit. The mutex covers claiming a slot, while the
 * pointer and counter are atomics read without it.
 */
#include "engine/frame.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/quit.h"
#include "engine/settings.h"

namespace {

std::mutex g_mutex;
FrameRecord g_records[kFrameRecordCount];
bool g_recordUsed[kFrameRecordCount];
std::atomic<FrameRecord*> g_current{nullptr};
std::atomic<int64_t> g_frameNumber{0};

}  // namespace

FrameRecord* GetFrameRecord(int64_t index) {
    if (index < 0) return nullptr;
    int32_t slot = static_cast<int32_t>(index % kFrameRecordCount);
    std::lock_guard lock(g_mutex);
    FrameRecord* record = &g_records[slot];
    // The used flag matters for frame 0: a zeroed slot already reads frameIndex 0 and would pass
    // as ready without its frameId of 1. Any other index takes the slot over: frame 11 maps to 11
    // % 8 = 3 and wipes frame 3, so a pointer kept from frame 3 then shows frame 11.
    if (!g_recordUsed[slot] || record->frameIndex != index) {
        std::memset(record, 0, sizeof(FrameRecord));
        record->frameIndex = index;
        record->frameId = static_cast<uint64_t>(index) + 1;
        g_recordUsed[slot] = true;
    }
    return record;
}

FrameRecord* GetCurrentFrameRecord() { return g_current.load(std::memory_order_acquire); }

void SetCurrentFrameRecord(FrameRecord* record) { g_current.store(record, std::memory_order_release); }

int64_t GetFrameNumber() { return g_frameNumber.load(std::memory_order_acquire); }

// Strictly less: while frame 4 is being made, frame 3 has passed and frame 4 has not.
bool IsFrameFencePassed(int64_t frameNumber) { return frameNumber < GetFrameNumber(); }

void EngineFrameEndStep() {
    // fetch_add returns the old number, hence the + 1; with a limit of 3 the third call asks to
    // quit. A limit of 0 or below means no limit.
    int64_t framesDone = g_frameNumber.fetch_add(1, std::memory_order_acq_rel) + 1;
    int64_t limit = EngineSettings::Current().frameLimit;
    if (limit > 0 && framesDone >= limit) RequestQuit();
}

void ResetFramesForTests() {
    std::lock_guard lock(g_mutex);
    std::memset(g_records, 0, sizeof(g_records));
    std::memset(g_recordUsed, 0, sizeof(g_recordUsed));
    g_current.store(nullptr);
    g_frameNumber.store(0);
}
