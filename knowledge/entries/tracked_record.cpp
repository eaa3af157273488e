/*
 * Implements the records that carry a stamped piece of news about a subject, each kind with its
 * own fields behind one set of virtual getters. A record is filled in, stamped, and may then be
 * cloned into memory the caller provides; readers ask HasData and take the subject, source,
 * position and reported position from it. The base answers with empty handles and an initialised
 * position, and a kind overrides what it can really supply. Kinds differ in whether they keep the
 * time of the stamp and in what counts as data: kinds D and E also need a live entity. Getters
 * write through the caller's pointer and return that same pointer, so calls can be chained.
 */
#include "knowledge/entries/tracked_record.h"

#include <new>

#include "engine/spatial/surface_query.h"
#include "knowledge/entries/knowledge_time.h"

namespace {

// The surface query of an event's position: mode 1, radius 0, every group of the first seven.
constexpr int32_t kSurfaceQueryMode = 1;
constexpr uint32_t kSurfaceGroupMask = 127;

// Lets the getters below fill the caller's handle and hand its address back in one statement.
EntityHandle* Copy(EntityHandle* out, const EntityHandle& handle) {
    *out = handle;
    return out;
}

HandleAndTransform* Copy(HandleAndTransform* out, const HandleAndTransform& record) {
    out->handle = record.handle;
    Transform::CopyConstruct(&out->transform, &record.transform);
    return out;
}

}  // namespace

// ---- base ----

TrackedRecord::TrackedRecord(const char* file, int32_t line, const char* function)
    : StampTime(kInvalidTime), Stamped(0), SourceFile(file), SourceFunction(function), SourceLine(line) {}

// Overridden in kinds A to E with a value of their own, which lets a reader holding a base pointer
// tell them apart; the handle record keeps this one.
uint64_t* TrackedRecord::GetTypeHash(uint64_t* out) const {
    *out = kTrackedRecordTypeHash;
    return out;
}

// Clears the handle and does not leave it alone, so a caller that reuses a variable never sees the
// previous subject.
EntityHandle* TrackedRecord::GetSubjectHandle(EntityHandle* out) const {
    out->Clear();
    return out;
}

EntityHandle* TrackedRecord::GetSourceHandle(EntityHandle* out) const {
    out->Clear();
    return out;
}

// The first valid time wins: stamping with 5 and then 9 keeps 5. A stamp with kInvalidTime still
// marks the record as set, but leaves the time open for a later stamp to fill.
void TrackedRecord::ApplyStampRule(GameTime time) {
    if (StampTime == kInvalidTime) StampTime = time;
    Stamped = 1;
}

void TrackedRecord::Stamp(GameTime time) {
    ApplyStampRule(time);
}

// A record has data once it was stamped: every record the container queues is.
bool TrackedRecord::HasData() const {
    return IsSet();
}

HandleAndTransform* TrackedRecord::GetPosition(HandleAndTransform* out) const {
    HandleAndTransform::Init(out);
    return out;
}

EntityHandle* TrackedRecord::GetReferenceHandle(EntityHandle* out) const {
    out->Clear();
    return out;
}

// The position is written even when the result is false, so callers must go by the result. The
// time is not written and keeps what the caller put there.
bool TrackedRecord::GetReportedPosition(HandleAndTransform* out, GameTime* /*time*/) const {
    GetPosition(out);
    return HasData();
}

// The memory must be large enough and aligned for the actual kind, and whoever provides it must
// also run the destructor. Each kind overrides this with its own type, since this version would
// copy only the base part.
void TrackedRecord::CloneInto(void* memory) const {
    new (memory) TrackedRecord(*this);
}

// Goes through the virtual getter, so a kind that overrides only GetSubjectHandle would still
// resolve the right entity.
WorldEntity* TrackedRecord::GetSubjectEntity() const {
    EntityHandle handle;
    return GetSubjectHandle(&handle)->Resolve();
}

// ---- handle record ----

EntityHandle* TrackedHandleRecord::GetSubjectHandle(EntityHandle* out) const {
    return Copy(out, Handle);
}

// The time is dropped and StampTime stays invalid, unlike with the base rule.
void TrackedHandleRecord::Stamp(GameTime /*time*/) {
    Stamped = 1;
}

void TrackedHandleRecord::CloneInto(void* memory) const {
    new (memory) TrackedHandleRecord(*this);
}

WorldEntity* TrackedHandleRecord::GetSubjectEntity() const {
    return Handle.Resolve();
}

// ---- kind A ----

TrackedRecordA::TrackedRecordA(const char* file, int32_t line, const char* function)
    : TrackedRecord(file, line, function),
      eventPoint{},
      eventEntity{},
      secondHandle{},
      thirdHandle{},
      eventCode(0),
      eventName(0),
      eventArg(-1),
      value(0),
      secondValue(0),
      firstFloat(0.0f),
      secondFloat(1.0f) {}

uint64_t* TrackedRecordA::GetTypeHash(uint64_t* out) const {
    *out = kTrackedRecordATypeHash;
    return out;
}

// The subject of an event is its second handle; eventEntity is the source.
EntityHandle* TrackedRecordA::GetSubjectHandle(EntityHandle* out) const {
    return Copy(out, secondHandle);
}

EntityHandle* TrackedRecordA::GetSourceHandle(EntityHandle* out) const {
    return Copy(out, eventEntity);
}

EntityHandle* TrackedRecordA::GetAnchorHandle(EntityHandle* out) const {
    return Copy(out, thirdHandle);
}

// Builds the position in layers: an initialised record, then the subject's transform for its
// rotation, then the event's own point. If the subject no longer resolves, the initial rotation
// stays and the point is still right.
HandleAndTransform* TrackedRecordA::GetPosition(HandleAndTransform* out) const {
    HandleAndTransform::Init(out);
    if (const WorldEntity* subject = secondHandle.Resolve())
        Transform::CopyConstruct(&out->transform, &subject->transform);
    // Must follow the copy above, which brings the subject's position along: with the subject at x
    // 9 and the event at x 1, the result has to be 1.
    Transform::SetPosition(&out->transform, eventPoint);
    SurfaceQueryRecord query;
    SurfaceQuery::Init(&query, kSurfaceQueryMode, 0.0f, kSurfaceGroupMask);
    // Asks at the finished position, so the handle belongs to the surface at the event and not to
    // the one under the subject.
    SurfaceQuery::HandleAt(query, out->transform.position, &out->handle);
    return out;
}

void TrackedRecordA::CloneInto(void* memory) const {
    new (memory) TrackedRecordA(*this);
}

WorldEntity* TrackedRecordA::GetSubjectEntity() const {
    return secondHandle.Resolve();
}

// ---- kind B ----

TrackedRecordB::TrackedRecordB(const char* file, int32_t line, const char* function)
    : TrackedRecord(file, line, function),
      perception{},
      referenceHandle{},
      targetLevel(-1),
      kind(0),
      flags(0x81),
      flags2(0),
      reportedPosition{},
      levelSinceStamp(kInvalidTime) {
    perception.descriptorValue = 0;
    perception.extraValue = 0;
    PerceptionRecord::Init(&perception);
    // Turns the zeroed reported position into an identity transform, so a record that is read
    // before it is filled gives a usable rotation.
    HandleAndTransform::Init(&reportedPosition);
}

uint64_t* TrackedRecordB::GetTypeHash(uint64_t* out) const {
    *out = kTrackedRecordBTypeHash;
    return out;
}

EntityHandle* TrackedRecordB::GetSubjectHandle(EntityHandle* out) const {
    return Copy(out, perception.subjectHandle);
}

EntityHandle* TrackedRecordB::GetSourceHandle(EntityHandle* out) const {
    return Copy(out, perception.sourceHandle);
}

HandleAndTransform* TrackedRecordB::GetPosition(HandleAndTransform* out) const {
    return Copy(out, perception.lastPosition);
}

EntityHandle* TrackedRecordB::GetReferenceHandle(EntityHandle* out) const {
    return Copy(out, referenceHandle);
}

// Chooses between the record's own reported position and the last perceived one by a bit in
// flags2. As in the base, the output is filled even without data and the time is never written.
bool TrackedRecordB::GetReportedPosition(HandleAndTransform* out, GameTime* /*time*/) const {
    if ((flags2 & kOwnReportedPosition) != 0) {
        Copy(out, reportedPosition);
    } else {
        GetPosition(out);
    }
    return HasData();
}

// Either condition is enough: with flags at 0 a record still reports its position if its target
// level is 2.
bool TrackedRecordB::ReportsPosition() const {
    return (flags & kReports) != 0 || targetLevel == 2;
}

void TrackedRecordB::CloneInto(void* memory) const {
    new (memory) TrackedRecordB(*this);
}

WorldEntity* TrackedRecordB::GetSubjectEntity() const {
    return perception.subjectHandle.Resolve();
}

// ---- kind C ----

TrackedRecordC::TrackedRecordC(const char* file, int32_t line, const char* function)
    : TrackedRecord(file, line, function),
      perception{},
      referenceHandle{},
      targetLevel(0),
      kind(0),
      word(0),
      levelStamp(kInvalidTime) {
    perception.descriptorValue = 0;
    perception.extraValue = 0;
    PerceptionRecord::Init(&perception);
}

uint64_t* TrackedRecordC::GetTypeHash(uint64_t* out) const {
    *out = kTrackedRecordCTypeHash;
    return out;
}

EntityHandle* TrackedRecordC::GetSubjectHandle(EntityHandle* out) const {
    return Copy(out, perception.subjectHandle);
}

EntityHandle* TrackedRecordC::GetSourceHandle(EntityHandle* out) const {
    return Copy(out, perception.sourceHandle);
}

// The anchor is the handle stored with the last position, so it changes whenever that position is
// replaced.
EntityHandle* TrackedRecordC::GetAnchorHandle(EntityHandle* out) const {
    return Copy(out, perception.lastPosition.handle);
}

// Neither StampTime nor levelStamp is set here, so whoever needs a time has to take it from
// another field.
void TrackedRecordC::Stamp(GameTime /*time*/) {
    Stamped = 1;
}

HandleAndTransform* TrackedRecordC::GetPosition(HandleAndTransform* out) const {
    return Copy(out, perception.lastPosition);
}

EntityHandle* TrackedRecordC::GetReferenceHandle(EntityHandle* out) const {
    return Copy(out, referenceHandle);
}

// Differs from the base in two ways: without data it leaves both outputs untouched, and with data
// it also gives the time. No other kind here writes the time.
bool TrackedRecordC::GetReportedPosition(HandleAndTransform* out, GameTime* time) const {
    if (!HasData()) return false;
    Copy(out, perception.reportedPosition);
    // Position and stamp come from the same perception record and belong together; a caller that
    // does not want the time passes null.
    if (time != nullptr) *time = perception.reportedStamp;
    return true;
}

void TrackedRecordC::CloneInto(void* memory) const {
    new (memory) TrackedRecordC(*this);
}

WorldEntity* TrackedRecordC::GetSubjectEntity() const {
    return perception.subjectHandle.Resolve();
}

// ---- kind D ----

TrackedRecordD::TrackedRecordD(const char* file, int32_t line, const char* function)
    : TrackedRecord(file, line, function), target{}, secondTarget{}, eventStamp(0), flag(0) {
    // Only the target needs this step. The event time starts at 0 and not at the invalid time, so
    // it cannot show that no event was set.
    HandleAndTransform::Init(&target);
}

uint64_t* TrackedRecordD::GetTypeHash(uint64_t* out) const {
    *out = kTrackedRecordDTypeHash;
    return out;
}

EntityHandle* TrackedRecordD::GetSubjectHandle(EntityHandle* out) const {
    return Copy(out, secondTarget);
}

EntityHandle* TrackedRecordD::GetSourceHandle(EntityHandle* out) const {
    out->Clear();
    return out;
}

// Asked afresh on each call, so a stamped record loses its data once the entity is gone.
// GetReportedPosition, inherited from the base, then returns false but still writes the target.
bool TrackedRecordD::HasData() const {
    return Stamped != 0 && secondTarget.IsLive();
}

HandleAndTransform* TrackedRecordD::GetPosition(HandleAndTransform* out) const {
    return Copy(out, target);
}

void TrackedRecordD::CloneInto(void* memory) const {
    new (memory) TrackedRecordD(*this);
}

WorldEntity* TrackedRecordD::GetSubjectEntity() const {
    return secondTarget.Resolve();
}

// ---- kind E ----

TrackedRecordE::TrackedRecordE(const char* file, int32_t line, const char* function)
    : TrackedRecord(file, line, function),
      firstHandle{},
      position{},
      secondPosition{},
      sourceHandle{},
      modeBits(1),
      count(0),
      countCopy(0) {
    HandleAndTransform::Init(&position);
    // Both positions are initialised, because the flag for the second one may be set before
    // anything is stored in it.
    HandleAndTransform::Init(&secondPosition);
}

uint64_t* TrackedRecordE::GetTypeHash(uint64_t* out) const {
    *out = kTrackedRecordETypeHash;
    return out;
}

EntityHandle* TrackedRecordE::GetSubjectHandle(EntityHandle* out) const {
    return Copy(out, firstHandle);
}

EntityHandle* TrackedRecordE::GetSourceHandle(EntityHandle* out) const {
    return Copy(out, sourceHandle);
}

// The mode fixes how many observations the record counts: none for 0 and 1, one for 2, two for 3
// and 4. Stamping again resets the count in those modes, so a count of 1 under mode 3 goes back to
// 2, while the first stamp time is kept.
void TrackedRecordE::Stamp(GameTime time) {
    switch (Mode()) {
        case 0:
        case 1:
            count = 0;
            break;
        case 2:
            count = 1;
            break;
        case 3:
        case 4:
            count = 2;
            break;
        default:
            break;  // modes 5 to 7 keep the count
    }
    // Must come after the switch, as HasData reads the copy and not the count. A count changed
    // later does not reach the copy until the next stamp.
    countCopy = count;
    ApplyStampRule(time);
}

// All three must hold: a copied count above 0, a live subject and a stamp. In modes 0 and 1 the
// first can never be met by stamping.
bool TrackedRecordE::HasData() const {
    return countCopy > 0 && firstHandle.IsLive() && IsSet();
}

HandleAndTransform* TrackedRecordE::GetPosition(HandleAndTransform* out) const {
    return Copy(out, position);
}

bool TrackedRecordE::GetReportedPosition(HandleAndTransform* out, GameTime* /*time*/) const {
    // The count is tested besides its copy: if it was lowered to 0 after the stamp, HasData can
    // still be true but no position is reported. The output is then left untouched.
    if (!HasData() || count == 0) return false;
    if ((modeBits & kSecondPosition) != 0) {
        Copy(out, secondPosition);
    } else {
        GetPosition(out);
    }
    return true;
}

// Writes only through the two pointers, which must not be null, and touches no field of a record
// itself. Handle, transform and location are set together so that an observation never mixes two
// sightings.
void TrackedRecordE::SetObservation(HandleAndTransform* observation, LocationRef* location,
                                    const EntityHandle& subject, const Transform& transform,
                                    const LocationRef& where) {
    observation->handle = subject;
    observation->transform = transform;
    *location = where;
}

void TrackedRecordE::CloneInto(void* memory) const {
    new (memory) TrackedRecordE(*this);
}

// Can give null even for a stamped record, since the handle does not keep its entity alive.
WorldEntity* TrackedRecordE::GetSubjectEntity() const {
    return firstHandle.Resolve();
}
