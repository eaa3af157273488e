#pragma once

// The link query and the link service: where and how a character enters, uses and leaves a
// world object. A query result names a clip, where the clip puts the character and what it
// costs; the service runs entries the engine keeps and finds exit entries. Both answer what a
// test or the level scripted for them, truthfully: results are copied out, never invented.

#include <cstdint>

#include "engine/animation/anim_clip.h"
#include "engine/animation/presentation_record.h"
#include "engine/animation/target_params.h"
#include "engine/world/transform.h"

// The definition record a query result points at: its flag bits (0: align and fit, 4: side,
// 5: moving), its kind hash, resource and byte, an engine link record, optional explicit
// timing, a motion record, the interrupt limit and the clips the object's owner plays.
struct LinkDefinition {
    static constexpr int32_t kMaxOwnerClips = 2;
    uint32_t flags = 0;
    uint64_t kindHash = 0;
    uint64_t resource = 0;
    uint8_t byte = 0;
    const void* linkRecord = nullptr;
    uint8_t hasTiming = 0;
    float timing[2] = {};  // blend-in and blend-out, or start time and longest duration
    const void* motionRecord = nullptr;
    float interruptLimit = -1.0f;  // negative: always interruptible
    uint64_t key = 0;
    uint64_t ownerClips[kMaxOwnerClips] = {};
    int32_t ownerClipCount = 0;
    float distanceWindow[2] = {-1.0f, -1.0f};  // minimum and maximum; negative: open
};

struct LinkQueryResult {
    ClipHandle clip;
    Transform transform;
    Transform secondTransform;
    Vec4 localPoint;
    Quat localRotation;
    uint64_t resourceKey = 0;
    Vec4 referenceVelocity;
    float times[2] = {};
    float startTime = 0.0f;
    float duration = -1.0f;  // unset
    uint8_t byte = 0;
    const LinkDefinition* definition = nullptr;
    uint32_t flags = 0;  // 0: usable
};

// An exit entry the service found: its key and direct key, the resource and flags it carries,
// its exit threshold, end transform and timing, and a motion record.
struct LinkExitEntry {
    uint64_t key = 0;
    uint64_t directKey = 0;
    uint8_t direct = 0;
    uint64_t resource = 0;
    uint8_t carriedFlag = 0;
    uint8_t exitFlag = 0;
    float threshold = -1.0f;
    Transform end;
    uint8_t hasTiming = 0;
    float timing[2] = {};
    const void* motionRecord = nullptr;
    uint64_t ownerClip = 0;  // what the used object's owner plays with the exit, 0 for none
};

// What the query and the service answer until a test or the level says otherwise: nothing.
struct LinkScript {
    static constexpr int32_t kMaxResults = 8;
    bool evaluates = false;
    LinkQueryResult evaluated;
    uint32_t applyFailFlags = 0;  // flags Apply sets on every result it is handed
    bool fits = false;
    LinkFitBlock fit;
    LinkQueryResult results[kMaxResults];
    int32_t resultCount = 0;
    int32_t best = 0;
    float duration = -1.0f;
    bool acceptsEntry = false;
    int32_t entries = 0;  // entries handed to the service
    bool hasExitEntry = false;
    LinkExitEntry exitEntry;
    bool findsPath = false;
    LinkExitEntry pathEntry;
    int32_t pathRequests = 0;
};

namespace LinkQuery {
LinkScript* Script();
void Reset();

bool Evaluate(const PresentationRecord* query, const LinkDefinition* definition, const Transform& transform,
              LinkQueryResult* out);
void Apply(const PresentationRecord* query, bool flag, const Transform& transform, LinkQueryResult* results,
           int32_t count);
bool Fit(const PresentationRecord* query, const Vec4& anchor, const LinkQueryResult* result,
         LinkFitBlock* out);
int32_t Collect(const PresentationRecord* query, const void* entries, const Transform& transform,
                LinkQueryResult* out, int32_t capacity);
int32_t CollectB(const PresentationRecord* query, const void* entries, const Transform& transform,
                 LinkQueryResult* out, int32_t capacity);
int32_t CollectAll(const PresentationRecord* query, const void* entries, int32_t one,
                   const Transform& transform, LinkQueryResult* out, int32_t capacity);
// The scripted choice, held inside [0, count); 0 for no results.
int32_t PickBest(const LinkQueryResult* results, int32_t count, const Transform& transform);
// The usable results (flags 0) move to the front in their order; answers how many.
int32_t CountUsable(LinkQueryResult* results, int32_t count);
// The result whose transform lies nearest the point; the first among equals.
int32_t PickNearest(const LinkQueryResult* results, int32_t count, const Vec4& point);
float EvaluateDuration(const PresentationRecord* query, uint64_t resource, float distance,
                       const LinkDefinition* definition, const float* times);
}  // namespace LinkQuery

namespace LinkService {
bool BeginEntry(const void* component, uint64_t resource, const TargetParamsPair* request,
                const Transform& transform, float startTime, float rate, const void* linkRecord);
const LinkExitEntry* GetExitEntry(const void* component);
bool RequestPath(const void* component, const PresentationRecord* query, const Transform& transform,
                 const void* entries, LinkExitEntry* out, uint32_t extra);
}  // namespace LinkService
