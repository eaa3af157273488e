#pragma once

// The global stimulus ring: gameplay posts stimulus records into it, the perception passes
// take snapshots of it and mark the records present at the first snapshot of the frame, and
// the late world pass drops the marked ones.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class Character;

// How a character perceives one stimulus type.
struct StimulusDescriptor {
    uint64_t type;
    float baseRange;
    float verticalLimit;
    int32_t distanceMode;  // 1: horizontal distance, with the vertical limit
    int32_t category;      // the dampening category
    int32_t kind;
    uint64_t copied[3];  // handed on to the knowledge record
    uint8_t fixedRange;
    int32_t fixedRangeClass;  // the highest visibility class that uses the fixed range
    int32_t classCap;         // classes at or above it fail; -1 for none
};

// A stimulus descriptor table, registered in the name registry under its profile id.
struct StimulusProfileTable {
    int32_t count;
    const StimulusDescriptor* descriptors;
};

// The default descriptor of each stimulus type, which a posted record takes.
namespace StimulusTypes {
void Register(const StimulusDescriptor* descriptor);
void Unregister(uint64_t type);
const StimulusDescriptor* Find(uint64_t type);
void Reset();
}  // namespace StimulusTypes

struct StimulusRecord {
    uint64_t type;
    EntityHandle source;
    EntityHandle instigator;
    float intensity;
    float extraFactor;
    uint8_t hasExtraFactor;
    uint8_t isSegment;  // the stimulus runs from point to segmentEnd
    Vec4 point;
    Vec4 segmentEnd;
    const StimulusDescriptor* descriptor;  // the type's default, or null

    // The stimulus point nearest the observer.
    static Vec4* ClosestPoint(const StimulusRecord* record, Vec4* out, const Vec4& observer);
    // The character's descriptor for the record's type (from the table of its stimulus profile
    // override), else the record's default; null when neither exists.
    static const StimulusDescriptor* ResolveSource(const StimulusRecord* record, const Character* character);
};

// A copy of the live records in ring order, and the ring's version when it was taken: two
// snapshots of one version hold the same records. The copy is shared by every snapshot of the
// same records until the frame memory is reset; read it, never write it.
struct StimulusSnapshot {
    int32_t count;
    const StimulusRecord* records;
    uint64_t version = 0;
};

// What service 11's first handler is handed: a stimulus to post at a position, with its
// extra factor when extra is set.
struct StimulusPostRequest {
    uint64_t type;
    Vec4 position;
    EntityHandle source;
    float value;
    const float* extra;
};

struct StimulusRing {
    static constexpr int32_t kCapacity = 1024;

    ::Mutex Mutex;
    int32_t ReadIndex = 0;
    int32_t WriteIndex = 0;
    int32_t Count = 0;
    int32_t Capacity = kCapacity;
    // The range marked for this frame's consumers; both -1 while nothing is marked.
    int32_t MarkIndex = -1;
    int32_t MarkCount = -1;
    StimulusRecord records[kCapacity] = {};
    // Renewed with every change of the live records (a post, a retirement, a clear), from a
    // sequence all rings share.
    uint64_t Version = 0;
    // The last copy taken in frame memory, which later snapshots of the same records share.
    struct SharedCopy {
        const StimulusRecord* records = nullptr;
        uint64_t version = 0;
        uint64_t frameGeneration = 0;
    } Shared;

    // Service 11's first handler: posts the StimulusPostRequest it is handed (nothing for null).
    static void PostAtPosition(void* context);
    // Adds a stimulus of `type` at the position with the value as its intensity and the extra
    // factor when given; false, and nothing added, when the ring is full.
    static bool PostAtPosition(uint64_t type, const Vec4& position, const EntityHandle& source, float value,
                               const float* extra);
    static bool Post(StimulusRing* ring, const StimulusRecord& record);
    // Answers a stimulus query (0: nothing known at the position).
    static uint8_t Query(uint64_t key, const float* position, void* out);
    // Stimuli the ring took since start-up (or the last reset of the count); a refused post
    // is not counted.
    static int32_t PostedCount();
    static void ResetPostedCount();

    // Under the mutex hands out the copy of the live records taken for an earlier snapshot of
    // the same records in this frame's memory, or takes one (in frame memory, else in the
    // caller's zone scope; count 0 when neither has room) and, unless already marked this
    // frame, marks them.
    static void Snapshot(StimulusRing* ring, StimulusSnapshot* out);
    // Under the mutex drops the requests consumed this frame from the head (the marked count,
    // clamped to [0, Count]) and leaves nothing marked.
    static void RetireConsumed(StimulusRing* ring);
    static void Clear(StimulusRing* ring);
};

StimulusRing* GetStimulusRing();
