#pragma once

// The render side's command lists, headless: a list is made in frame memory, recorded between
// its scope's begin and end, and submitted to one of five queues. The GPU stand-in runs a
// submission at once; it keeps the counts and the last submissions a caller could observe, the
// fence values, the query pool and the range lists, and finishes a frame's render work when
// the frame's fence in the ring of three is signalled (unless a test holds it).

#include <cstddef>
#include <cstdint>

struct FrameRecord;
struct JobCounter;

constexpr int32_t kRenderQueueCount = 5;  // queues 0 to 4
constexpr int32_t kListNameCapacity = 32;

struct RenderTransition {
    const void* resource;
    int32_t from;
    int32_t to;
};

struct RenderCommandList {
    static constexpr int32_t kEventCapacity = 8;

    char name[kListNameCapacity];
    FrameRecord* frame;
    int32_t heapId;
    uint32_t size;
    uint8_t flag;
    uint8_t open;
    uint8_t closed;
    uint8_t submitted;
    int32_t markers;
    int32_t eventCount;
    int32_t events[kEventCapacity];
    int32_t transitions;
    int32_t transitionBatches;
    RenderTransition lastTransition;  // of RecordTransition
    int32_t uploads;
    uint64_t uploadBytes;
    int32_t steps;  // engine steps recorded on the list
};

// A list from the heap under *heapId; null when that heap has no room. The name is copied.
RenderCommandList* CreateCommandList(size_t size, const char* name, FrameRecord* frame, const int32_t* heapId,
                                     uint8_t flag);
void BeginListScope(RenderCommandList* list);
void EndListScope(RenderCommandList* list);
void CloseCommandList(RenderCommandList* list);
void AddListMarker(RenderCommandList* list, const char* name);
void AddListEvent(RenderCommandList* list, int32_t event, int32_t value);
// One engine step recorded on the list (a device, UI, capture or pending step).
void RecordListStep(RenderCommandList* list);

void RecordTransition(RenderCommandList* list, const RenderTransition& transition);
void RecordTransitionBatch(RenderCommandList* list, const RenderTransition* transitions, int32_t count);
void RecordUpload(RenderCommandList* list, uint32_t start, uint32_t length, const void* data);

// Submits the list on `queue` (0 to 4; any other queue is refused and counted).
void SubmitCommandList(RenderCommandList* list, int32_t queue, uint64_t mask, int32_t zero);

// What the queues were given: counts by queue, and the last submissions in order.
struct SubmittedList {
    char name[kListNameCapacity];
    int32_t queue;
    int64_t frameIndex;  // -1 for a list without a frame
    int32_t markers;
    int32_t eventCount;
    int32_t events[RenderCommandList::kEventCapacity];
    int32_t transitions;
    int32_t transitionBatches;
    RenderTransition lastTransition;
    int32_t uploads;
    uint64_t uploadBytes;
    int32_t heapId;
    uint32_t size;
    uint8_t flag;
    int32_t steps;
};
struct RenderQueueLog {
    static constexpr int32_t kCapacity = 64;

    int64_t submitted[kRenderQueueCount];
    int64_t refused;
    int32_t count;  // entries kept, the oldest dropped first
    SubmittedList entries[kCapacity];
};
// A copy of the log, taken under its lock.
RenderQueueLog GetRenderQueueLog();

// ---- fences ----

// The fence slots: two for each fence index, and one per frame in a ring of three.
struct RenderFences {
    static constexpr int32_t kIndexCount = 2;
    static constexpr int32_t kFrameRing = 3;

    uint64_t slots[kIndexCount][2];
    uint64_t frameRing[kFrameRing];
    int32_t currentIndex;
    int64_t signals;
};
RenderFences* GetRenderFences();
// The signal handle of the frame's render work: signalling the frame's ring fence with it
// finishes that work.
struct FenceSignal {
    FrameRecord* frame;
};
FenceSignal* GetFenceSignal(FrameRecord* record);
// Adds `value` to the fence; a ring fence signalled with its frame's handle finishes the frame's
// render work.
void SignalFence(uint64_t* fence, uint64_t value, FenceSignal* signal, int32_t four, uint64_t mask);

// The frame's render work begins: its renderCounter is made (1 until the work finishes).
void BeginFrameRenderWork(FrameRecord* record);
// The render side's frame-complete step for a finished frame: the frame's fence has passed.
void CompleteFrameRenderWork(FrameRecord* record);
// The last frame whose render work has finished, -1 before any.
int64_t GetFinishedRenderWork();
// Tests: while held, a frame's render work does not finish when signalled; releasing finishes
// what was held, in order.
void HoldRenderWork(bool held);

// ---- the query pool and the range lists ----

struct RenderQueryPool {
    static constexpr int32_t kCapacity = 256;

    int32_t count;
    const void* resources[kCapacity];  // null: no resource for the index
};
RenderQueryPool* GetRenderQueryPool();

// A range list: its identity picks its bucket; a bucket whose owner is the list holds one flag
// byte per 8-byte element, and each run of non-zero flags is uploaded as one range.
struct RenderRangeList;
struct RangeBucket {
    static constexpr int32_t kFlagCapacity = 256;

    const RenderRangeList* owner;
    uint32_t limit;
    uint8_t flags[kFlagCapacity];
    const uint8_t* data;
};
struct RenderRangeList {
    uint64_t identity;
    int32_t bucketCount;
    RangeBucket* buckets;
    uint32_t limit;
};
struct RenderRangeLists {
    static constexpr int32_t kCapacity = 8;

    int32_t count;
    RenderRangeList* lists[kCapacity];
};
RenderRangeLists* GetRenderRangeLists();

// Lists, log, fences, pool and range lists back to their start values.
void ResetCommandListsForTests();
