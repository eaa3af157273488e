#pragma once

// The render job's submission steps: they turn a frame's snapshot into command lists on the
// engine's five queues, in a fixed order, with the frame's heaps registered.

#include <cstdint>

struct AsyncJobPair;
struct FrameRecord;
struct JobCounter;
struct PostProcessRecord;
struct RenderSettingsBlock;
struct ViewRecord;

// The fixed names of the command lists.
inline constexpr const char* kSceneListName = "scene";
inline constexpr const char* kCaptureListName = "capture";
inline constexpr const char* kPendingListName = "pending";
inline constexpr const char* kRebuildListName = "rebuild";
inline constexpr const char* kFirstTransitionListName = "transitions to read";
inline constexpr const char* kSecondTransitionListName = "transitions back";
inline constexpr int32_t kRebuildListSize = 9216;
// The engine's events the frame's first list carries: once after the engine sets its first-frame
// byte, and every frame.
constexpr int32_t kFirstFrameEvent = 10076;
constexpr int32_t kFrameEvent = 10145;
constexpr int32_t kEventValue = 69;
// The second transition list records at most this many pool entries.
constexpr int32_t kQueryPoolLimit = 128;

void RenderSceneSubmit(const ViewRecord* view, FrameRecord* record, const RenderSettingsBlock* settings,
                       const PostProcessRecord* post);
void RenderLightingSetup(FrameRecord* record);
void RenderCommandSubmit(FrameRecord* record, AsyncJobPair* pair);
void SubmitStateTransitions();
void SubmitFrameUploads();

// How many workers the render side sets up: b while the engine's adaptive choice holds it back,
// else a count from the processors and the job system's workers, never above b.
uint32_t ChooseRenderCount(const FrameRecord* record, uint32_t minimum, uint32_t maximumHint, uint32_t value);
// True when the engine's module list holds the key 0xa823deeb3a672718.
bool HasModuleKey();
constexpr uint64_t kRenderModuleKey = 0xa823deeb3a672718;
constexpr uint64_t kSceneKindId = 0x75d92e1358c33a2a;
// The async-job pair's control: with start set, kicks the frame driver's background job on
// queue 6 into the slot and returns its counter; otherwise waits for and releases the slot's
// counter (null then).
JobCounter* BackgroundJobControl(uint8_t start, JobCounter** slot);
