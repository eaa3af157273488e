#pragma once

// Descriptor records: what a character perceived (an event, another character, a status
// change, a sighting), built on the perceiving code's stack with its source location and
// copied by whoever keeps it. Knowledge code reads them through the operations of the base
// and tests the kind only through the type hash.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <source_location>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "knowledge/entries/perception_record.h"
#include "world/handle_and_transform.h"

class WorldEntity;

// Type hashes of the record kinds.
constexpr uint64_t kTrackedRecordTypeHash = 0x73e690c61d299a7d;   // the base and the handle record
constexpr uint64_t kTrackedRecordATypeHash = 0x7e1cc644f59e5421;  // event
constexpr uint64_t kTrackedRecordBTypeHash = 0x6db4aaed0f394c64;
constexpr uint64_t kTrackedRecordCTypeHash = 0x6616e4cadc0d7c52;
constexpr uint64_t kTrackedRecordDTypeHash = 0x51aac3f46d5eb5ee;  // status
constexpr uint64_t kTrackedRecordETypeHash = 0x642a4b6d1215121f;  // sight

class TrackedRecord {
public:
    TrackedRecord(const char* file, int32_t line, const char* function);
    explicit TrackedRecord(std::source_location loc = std::source_location::current())
        : TrackedRecord(loc.file_name(), static_cast<int32_t>(loc.line()), loc.function_name()) {}
    TrackedRecord(const TrackedRecord&) = default;
    TrackedRecord& operator=(const TrackedRecord&) = default;
    virtual ~TrackedRecord() = default;

    virtual uint64_t* GetTypeHash(uint64_t* out) const;
    // Run before the event accept test reads the record's fields.
    virtual void Prepare() {}
    virtual EntityHandle* GetSubjectHandle(EntityHandle* out) const;
    virtual EntityHandle* GetSourceHandle(EntityHandle* out) const;
    // By default the subject handle.
    virtual EntityHandle* GetAnchorHandle(EntityHandle* out) const { return GetSubjectHandle(out); }
    // Keeps the first time: only an unstamped record takes `time`.
    virtual void Stamp(GameTime time);
    virtual bool HasData() const;
    virtual bool IsSet() const { return Stamped != 0; }
    virtual HandleAndTransform* GetPosition(HandleAndTransform* out) const;
    virtual EntityHandle* GetReferenceHandle(EntityHandle* out) const;
    // Fills out with GetPosition and answers HasData.
    virtual bool GetReportedPosition(HandleAndTransform* out, GameTime* time) const;
    virtual bool ReportsPosition() const { return false; }
    // Copy-constructs the record into `memory` (at least SizeOf() bytes).
    virtual void CloneInto(void* memory) const;
    virtual size_t SizeOf() const { return sizeof(TrackedRecord); }
    // The subject, resolved; null when stale.
    virtual WorldEntity* GetSubjectEntity() const;

    uint64_t TypeHash() const {
        uint64_t hash = 0;
        return *GetTypeHash(&hash);
    }

    GameTime StampTime;  // the record's Stamp: invalid until stamped
    uint8_t Stamped;
    const char* SourceFile;
    const char* SourceFunction;
    int32_t SourceLine;

protected:
    // The stamp rule: an invalid stamp takes the time; the stamped byte is set.
    void ApplyStampRule(GameTime time);
};

// A record that carries only an entity handle.
class TrackedHandleRecord : public TrackedRecord {
public:
    using TrackedRecord::TrackedRecord;
    // Its own default, so that the source is the maker's line and not this class's.
    explicit TrackedHandleRecord(std::source_location loc = std::source_location::current())
        : TrackedRecord(loc) {}

    EntityHandle* GetSubjectHandle(EntityHandle* out) const override;
    // Only marks the record stamped.
    void Stamp(GameTime time) override;
    void CloneInto(void* memory) const override;
    size_t SizeOf() const override { return sizeof(TrackedHandleRecord); }
    WorldEntity* GetSubjectEntity() const override;

    EntityHandle Handle;
};

// Kind A: an event.
class TrackedRecordA : public TrackedRecord {
public:
    TrackedRecordA(const char* file, int32_t line, const char* function);
    explicit TrackedRecordA(std::source_location loc = std::source_location::current())
        : TrackedRecordA(loc.file_name(), static_cast<int32_t>(loc.line()), loc.function_name()) {}

    uint64_t* GetTypeHash(uint64_t* out) const override;
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override;
    EntityHandle* GetSourceHandle(EntityHandle* out) const override;
    EntityHandle* GetAnchorHandle(EntityHandle* out) const override;
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override;
    void CloneInto(void* memory) const override;
    size_t SizeOf() const override { return sizeof(TrackedRecordA); }
    WorldEntity* GetSubjectEntity() const override;

    Vec4 eventPoint;
    EntityHandle eventEntity;
    EntityHandle secondHandle;  // the subject
    EntityHandle thirdHandle;
    int32_t eventCode;  // the event type 0..14
    uint64_t eventName;
    int32_t eventArg;
    uint64_t value;
    uint64_t secondValue;
    float firstFloat;   // the event's range
    float secondFloat;  // the event's fall time in seconds
};

// Kind B: a character perceived by the container itself, or handed over by another.
class TrackedRecordB : public TrackedRecord {
public:
    // Bits of `flags`.
    static constexpr uint8_t kAllowFromLevel2 = 1u << 0;
    static constexpr uint8_t kDistanceGated = 1u << 2;
    static constexpr uint8_t kHeard = 1u << 3;
    static constexpr uint8_t kSeen = 1u << 4;
    static constexpr uint8_t kForget = 1u << 5;
    static constexpr uint8_t kResync = 1u << 6;
    static constexpr uint8_t kReports = 1u << 7;
    // Bits of `flags2` (low four used).
    static constexpr uint8_t kOwnReportedPosition = 1u << 0;
    static constexpr uint8_t kMatchesNothing = 1u << 1;
    static constexpr uint8_t kLevelChanged = 1u << 2;
    static constexpr uint8_t kHandedOver = 1u << 3;  // another character handed the record on

    TrackedRecordB(const char* file, int32_t line, const char* function);
    explicit TrackedRecordB(std::source_location loc = std::source_location::current())
        : TrackedRecordB(loc.file_name(), static_cast<int32_t>(loc.line()), loc.function_name()) {}

    uint64_t* GetTypeHash(uint64_t* out) const override;
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override;
    EntityHandle* GetSourceHandle(EntityHandle* out) const override;
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override;
    EntityHandle* GetReferenceHandle(EntityHandle* out) const override;
    bool GetReportedPosition(HandleAndTransform* out, GameTime* time) const override;
    bool ReportsPosition() const override;
    void CloneInto(void* memory) const override;
    size_t SizeOf() const override { return sizeof(TrackedRecordB); }
    WorldEntity* GetSubjectEntity() const override;

    PerceptionRecord perception;
    EntityHandle referenceHandle;
    int32_t targetLevel;
    int32_t kind;
    uint8_t flags;
    uint8_t flags2;
    HandleAndTransform reportedPosition;
    GameTime levelSinceStamp;
    // What a character's submission about a target adds.
    uint8_t tagByte = 0;
    int32_t valueC = 0;
    uint64_t extraWord = 0;
};

// Kind C: another container's view of the subject, with the level it reached.
class TrackedRecordC : public TrackedRecord {
public:
    TrackedRecordC(const char* file, int32_t line, const char* function);
    explicit TrackedRecordC(std::source_location loc = std::source_location::current())
        : TrackedRecordC(loc.file_name(), static_cast<int32_t>(loc.line()), loc.function_name()) {}

    uint64_t* GetTypeHash(uint64_t* out) const override;
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override;
    EntityHandle* GetSourceHandle(EntityHandle* out) const override;
    EntityHandle* GetAnchorHandle(EntityHandle* out) const override;
    // Only marks the record stamped.
    void Stamp(GameTime time) override;
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override;
    EntityHandle* GetReferenceHandle(EntityHandle* out) const override;
    bool GetReportedPosition(HandleAndTransform* out, GameTime* time) const override;
    void CloneInto(void* memory) const override;
    size_t SizeOf() const override { return sizeof(TrackedRecordC); }
    WorldEntity* GetSubjectEntity() const override;

    PerceptionRecord perception;
    EntityHandle referenceHandle;
    int32_t targetLevel;
    int32_t kind;
    uint64_t word;
    GameTime levelStamp;
};

// Kind D: a status change.
class TrackedRecordD : public TrackedRecord {
public:
    TrackedRecordD(const char* file, int32_t line, const char* function);
    explicit TrackedRecordD(std::source_location loc = std::source_location::current())
        : TrackedRecordD(loc.file_name(), static_cast<int32_t>(loc.line()), loc.function_name()) {}

    uint64_t* GetTypeHash(uint64_t* out) const override;
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override;
    // The empty handle.
    EntityHandle* GetSourceHandle(EntityHandle* out) const override;
    bool HasData() const override;
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override;
    void CloneInto(void* memory) const override;
    size_t SizeOf() const override { return sizeof(TrackedRecordD); }
    WorldEntity* GetSubjectEntity() const override;

    HandleAndTransform target;
    EntityHandle secondTarget;
    GameTime eventStamp;
    uint8_t flag;  // bit 0
};

// Kind E: a sighting.
class TrackedRecordE : public TrackedRecord {
public:
    // Bits of `modeBits` above the three mode bits.
    static constexpr uint8_t kModeMask = 0x07;
    static constexpr uint8_t kPartial = 1u << 3;
    static constexpr uint8_t kSecondPosition = 1u << 4;

    TrackedRecordE(const char* file, int32_t line, const char* function);
    explicit TrackedRecordE(std::source_location loc = std::source_location::current())
        : TrackedRecordE(loc.file_name(), static_cast<int32_t>(loc.line()), loc.function_name()) {}

    uint64_t* GetTypeHash(uint64_t* out) const override;
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override;
    EntityHandle* GetSourceHandle(EntityHandle* out) const override;
    // The mode rule sets the count, then the stamp rule.
    void Stamp(GameTime time) override;
    bool HasData() const override;
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override;
    bool GetReportedPosition(HandleAndTransform* out, GameTime* time) const override;
    void CloneInto(void* memory) const override;
    size_t SizeOf() const override { return sizeof(TrackedRecordE); }
    WorldEntity* GetSubjectEntity() const override;

    uint8_t Mode() const { return modeBits & kModeMask; }
    // The sight level 0 to 2 the mode rule gave the count; a count outside 0..2 reads as 0.
    int32_t SightLevel() const { return count >= 0 && count <= 2 ? count : 0; }

    // An observation of the subject: the transform it was seen at and that place on the
    // navigation surface.
    static void SetObservation(HandleAndTransform* observation, LocationRef* location,
                               const EntityHandle& subject, const Transform& transform,
                               const LocationRef& where);

    EntityHandle firstHandle;
    HandleAndTransform position;
    HandleAndTransform secondPosition;
    EntityHandle sourceHandle;
    uint8_t modeBits;
    int32_t count;
    int32_t countCopy;
    LocationRef location;        // of the main observation
    LocationRef secondLocation;  // of the device observation
    Vec4 motionVector;           // the subject's motion when it was seen
};

// The largest record: a slot that holds any descriptor.
constexpr size_t kLargestTrackedRecord =
    std::max({sizeof(TrackedRecordB), sizeof(TrackedRecordC), sizeof(TrackedRecordE)});
