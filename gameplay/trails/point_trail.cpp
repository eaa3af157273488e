/*
 * Records where an owner has been in a ring of points and offers followers the points they can
 * use. Update runs under the exclusive lock: it voids excluded points, then samples when the
 * interval has passed or the owner has moved far enough. CollectFollowPoints holds the lock shared
 * and makes two passes, one from the oldest point to measure the path and one from the newest to
 * choose points. In the ring, start is the oldest point and write the slot to be filled next, and
 * other code reaches points through RecentIndex, where 0 is the newest. A break flag on a point
 * says that the path from the older point before it is not continuous.
 */
#include "gameplay/trails/point_trail.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "character/character_fwd.h"
#include "engine/core/log.h"
#include "engine/memory/profile_scope.h"
#include "engine/points/point_exclusion.h"
#include "engine/render/debug_draw.h"
#include "engine/world/developer_selection.h"
#include "navigation/timed_status.h"
#include "options/frame_state.h"
#include "world/attached_state.h"

uint8_t TrailDebugDraw = 0;
uint8_t TrailCollectDebugDraw = 0;
uint8_t TrailDebugDrawAges = 0;

namespace {

constexpr double kTimeToSeconds = 1.0 / static_cast<double>(kTimeUnitsPerSecond);
constexpr uint32_t kTrailBreakColour = kDebugColourYellow;
constexpr uint32_t kTrailBeyondColour = kDebugColourRed;
constexpr uint32_t kTrailWithinColour = kDebugColourGreen;
constexpr float kTrailPointRadius = 0.1f;
// The log channel of the follow search's diagnostic rows.
constexpr int32_t kTrailLogChannel = 23;

ProfileRecord g_dropExcludedProfile{"PointTrail::DropExcludedPoints"};

// The distance from p to the segment a-b, the segment parameter held to 0..1; a segment of no
// length is its end point.
float DistanceToSegment(const Vec4& p, const Vec4& a, const Vec4& b) {
    const Vec4 ab = b - a;
    const float lengthSq = Dot3(ab, ab);
    if (lengthSq <= 0.0f) return Distance3(p, b);
    // Without the clamp, a point past an end would be measured to the endless line. For a at x 0,
    // b at x 4 and p at x 6, t is 24 / 16 = 1.5, held to 1, and the distance is 2.
    const float t = std::clamp(Dot3(p - a, ab) / lengthSq, 0.0f, 1.0f);
    return Distance3(p, a + ab * t);
}

void Append(PointTrail* trail, const TrailPoint& point) {
    // In a full ring write equals start, so the oldest point is given up before its slot is
    // overwritten. With capacity 4 and both at 0, start moves to 1, the new point goes into slot
    // 0, and count ends at 4 again.
    if (trail->count == trail->capacity && trail->count >= 1) {
        --trail->count;
        trail->start = trail->start + 1 == trail->capacity ? 0 : trail->start + 1;
    }
    ++trail->count;
    trail->points[trail->write] = point;
    trail->write = trail->write + 1 == trail->capacity ? 0 : trail->write + 1;
}

Vec4 RotationVector(const Quat& q) {
    return Vec4{q.x, q.y, q.z, q.w};
}

// Blocked while the owner's controller holds it in place.
bool IsHeld(const AttachedStateB* state) {
    return (state->stateFlags & AttachedStateB::kHeldStateMask) != 0;
}

uint32_t AgeColour(float ratio) {
    // The ratio must lie in 0 to 1, or the subtraction below would wrap. Red is the low byte: 0
    // gives 0xff00ff00, pure green, and 1 gives 0xff0000ff, pure red.
    const auto red = static_cast<uint32_t>(255.0f * ratio);
    const uint32_t green = 255u - red;
    return 0xff000000u | (green << 8) | red;
}

bool DrawsCollectPassFor(const Character* follower) {
    if (TrailDebugDraw == 0 || TrailCollectDebugDraw == 0) return false;
    const DebugContext* context = GetDebugContext();
    // With nothing selected every follower's pass is drawn; otherwise only that of a selected
    // follower.
    return context->selectionCount == 0 || DebugContext::IsSelected(context, EntityOf(follower)->scriptId);
}

void FillEntry(TrailPointEntry* entry, int8_t kind, GameTime time, const Vec4& position,
               const Character* follower, const EntityHandle& owner) {
    // valueA and valueB are left to the caller. The threshold entry in Collect does not set them,
    // so it keeps what the slot held, which OwnerTable has filled with defaults beforehand.
    entry->kind = kind;
    entry->time = time;
    Navigation::ProjectPointForCharacter(EntityOf(follower), &entry->projected, position,
                                         Navigation::kProjectOntoSurface);
    entry->owner = owner;
}

// The follow search of one trail; the caller holds the trail's lock shared, so the flag bits
// it sets are written atomically beside other readers.
int32_t Collect(PointTrail* trail, Character* follower, TrailPointEntry* out, int32_t max,
                const GameTime* threshold) {
    const AttachedStateB* state = GetAttachedStateB(trail->owner);
    // The test on max also covers the first write below, which puts an entry into out without
    // checking for room.
    if (state == nullptr || follower == nullptr || TimedStatusOf(follower) == nullptr || max <= 0) return 0;
    const TimedStatus* status = TimedStatusOf(follower);
    std::atomic_ref<uint8_t> flags(trail->flags);

    const GameTime now = GetFrameTime();
    Vec4 probe;
    ProbePositionOf(follower, &probe);
    const Vec4 ownerAt = state->locationTransform.position;
    const float reach = TimedStatus::GetTrailReach(status);
    const float ownerDistance = Distance3(probe, ownerAt);

    // Path pass, oldest to newest: how far along the path each point lies.
    bool beyond[PointTrail::kCapacity] = {};
    float length = kTrailDefaultLength;
    // Starting at the oldest point makes the first step add no distance.
    Vec4 last = trail->count > 0 ? trail->points[trail->start].position : ownerAt;
    const bool drawPass = DrawsCollectPassFor(follower);
    for (int32_t n = trail->count - 1; n >= 0; --n) {
        const TrailPoint& point = trail->points[PointTrail::RecentIndex(trail, n)];
        // A break restarts the measure at its own point, so the jump across the gap is not counted
        // as path. When reach is not positive, breaks do not restart it.
        if (point.breakFlag != 0 && reach > 0.0f) {
            length = 0.0f;
            last = point.position;
        } else if (length <= reach) {
            length += Distance3(last, point.position);
            last = point.position;
        }
        // Once length has passed reach it stops growing, so all newer points up to the next break
        // are beyond as well. After a break, with reach 5 and points 3 apart, length runs 0, 3, 6
        // and stays at 6: the third point and those after it are beyond.
        beyond[n] = reach < length;
        if (drawPass)
            DebugDraw::Sphere(point.position + TrailDrawOffset(), kTrailPointRadius,
                              beyond[n] ? kTrailBeyondColour : kTrailWithinColour);
    }

    int32_t written = 0;
    if ((state->flags & AttachedStateB::kDetachedLocation) == 0) {
        // The owner's present position serves as the end of the path after the newest point. If
        // length is already past reach, the extra distance cannot change the outcome.
        if (length <= reach) length += Distance3(last, ownerAt);
        if (reach < length && ownerDistance < TimedStatus::GetScale(status, true)) {
            TrailPointEntry* entry = &out[written++];
            FillEntry(entry, -1, now, ownerAt, follower, trail->owner);
            entry->valueA = Vec4{};
            entry->valueB = kTrailDefaultVector;
        }
    }

    // Recent pass, newest to oldest.
    const float nearDistance = TimedStatus::GetScale(status, false);
    GameTime maxAge;
    TimedStatus::GetMaxAge(status, &maxAge);
    const GameTime newestTime =
        trail->count > 0 ? trail->points[PointTrail::RecentIndex(trail, 0)].time : kNeverTime;
    // A threshold later than the newest point has nothing recorded after it, so it is not looked
    // for.
    bool seekingThreshold =
        threshold != nullptr && kTrailEarliestValidTime <= *threshold && *threshold <= newestTime;
    GameTime tooOldTime = kNeverTime;
    Vec4 tooOldAt{};
    for (int32_t n = 0; n < trail->count && written < max; ++n) {
        const TrailPoint& point = trail->points[PointTrail::RecentIndex(trail, n)];
        // An invalid time ends the pass instead of skipping one point, so nothing older is
        // offered.
        if (point.time < kTrailEarliestValidTime) break;
        const TrailPoint* newer = n > 0 ? &trail->points[PointTrail::RecentIndex(trail, n - 1)] : nullptr;
        // Measuring to the stretch between this point and the newer one lets a follower standing
        // between two samples count as near. Across a break there is no such stretch, and only the
        // point itself counts.
        const float distance = newer == nullptr || newer->breakFlag != 0
                                   ? Distance3(probe, point.position)
                                   : DistanceToSegment(probe, newer->position, point.position);
        const bool near = distance < nearDistance;
        // Finds the first point at or before the threshold and hands out the one sampled just
        // after it. With times 30, 20, 10 and threshold 25, the point at 20 stops the search and
        // the one at 30 is handed out with kind 0. The search ends here even when the follower is
        // not near.
        if (seekingThreshold && point.time <= *threshold) {
            seekingThreshold = false;
            if (near) {
                const TrailPoint& handed = newer != nullptr ? *newer : point;
                TrailPointEntry* entry = &out[written++];
                FillEntry(entry, static_cast<int8_t>(n - 1), handed.time, handed.position, follower,
                          trail->owner);
                // The same round can go on to write a second entry for this point, which would run
                // past out if it is already full.
                if (written == max) break;
            }
        }
        if (!near || !beyond[n]) continue;
        // Going back in time, older points would fail this test too, so the pass stops and
        // remembers this one for the log.
        if (now - point.time > maxAge) {
            tooOldTime = point.time;
            tooOldAt = point.position;
            break;
        }
        TrailPointEntry* entry = &out[written++];
        FillEntry(entry, static_cast<int8_t>(n), point.time, point.position, follower, trail->owner);
        entry->valueA = newer != nullptr ? newer->position : Vec4{};
        entry->valueB = newer != nullptr ? newer->rotation : kTrailDefaultVector;
        // Notes that the trail has offered a recorded point, which arms the log message below.
        flags.fetch_or(PointTrail::kHandedOut);
    }

    GameTime statusThreshold;
    if ((flags.load() & PointTrail::kHandedOut) != 0 && written == 0 &&
        *TimedStatus::GetThreshold(status, &statusThreshold) < tooOldTime) {
        uint64_t ownerId = 0;
        GetSecondId(trail->owner, &ownerId);
        LogToChannel(kTrailLogChannel, "trail of %llu: newest usable point %.1f s old at (%.2f, %.2f, %.2f)",
                     static_cast<unsigned long long>(ownerId),
                     static_cast<double>(now - tooOldTime) * kTimeToSeconds, tooOldAt.x, tooOldAt.y,
                     tooOldAt.z);
        // Disarms the message, so it is not repeated on each search until another recorded point
        // has been handed out.
        flags.fetch_and(static_cast<uint8_t>(~PointTrail::kHandedOut));
    }
    return written;
}

}  // namespace

void TrailPoint::Construct(TrailPoint* point) {
    point->position = Vec4{};
    point->rotation = kTrailDefaultVector;
    point->time = 0;
    point->breakFlag = 0;
}

void TrailPointEntry::Init(TrailPointEntry* entry) {
    entry->kind = 0;
    entry->time = kNeverTime;
    entry->valueA = Vec4{};
    entry->valueB = kTrailDefaultVector;
    entry->projected = ProjectedPoint{};
    entry->owner.Clear();
}

Vec4 TrailDrawOffset() {
    return Vec4{kTrailUpAxis.x * kTrailLift.x, kTrailUpAxis.y * kTrailLift.y, kTrailUpAxis.z * kTrailLift.z,
                kTrailUpAxis.w * kTrailLift.w};
}

void PointTrail::Construct(PointTrail* trail) {
    trail->owner.Clear();
    trail->interval = 0;
    trail->lastSampleStamp = 0;
    trail->secondStamp = 0;
    trail->lastTransform.position = Vec4{};
    trail->lastTransform.rotation = Quat{};
    trail->start = 0;
    trail->write = 0;
    trail->count = 0;
    // points refers to the record's own ring, so a record must stay where it was constructed; a
    // plain copy would still point into the original.
    trail->points = trail->ring;
    trail->capacity = kCapacity;
    for (TrailPoint& point : trail->ring) TrailPoint::Construct(&point);
    trail->validCounter = 0;
    trail->flags = 0;
}

void PointTrail::Init(PointTrail* trail, const EntityHandle& owner, GameTime interval) {
    trail->lock.LockExclusive();
    trail->owner = owner;
    trail->interval = interval;
    // The never time makes Update take a sample as soon as the owner's location allows, without
    // waiting for the interval. The old points stay in the ring, but a count of 0 puts them out of
    // reach.
    trail->lastSampleStamp = kNeverTime;
    trail->secondStamp = kNeverTime;
    trail->validCounter = 0;
    trail->flags &= static_cast<uint8_t>(~(kSeenValid | kBreakMark));
    trail->start = 0;
    trail->write = 0;
    trail->count = 0;
    trail->lock.UnlockExclusive();
}

void PointTrail::Clear(PointTrail* trail) {
    // Owner, interval and flags are kept, so the trail continues for the same owner with an empty
    // ring.
    trail->lock.LockExclusive();
    trail->lastSampleStamp = kNeverTime;
    trail->start = 0;
    trail->write = 0;
    trail->count = 0;
    trail->lock.UnlockExclusive();
}

void PointTrail::Push(PointTrail* trail, const Transform& transform, GameTime time) {
    // Takes no lock, so the caller must hold it exclusively. The sample stamp and last transform
    // are not changed, so a pushed point does not delay the next regular sample.
    Append(trail, TrailPoint{transform.position, RotationVector(transform.rotation), time, 0});
}

void PointTrail::Sample(PointTrail* trail) {
    const AttachedStateB* state = GetAttachedStateB(trail->owner);
    if (state == nullptr) return;
    const GameTime now = GetFrameTime();
    const Transform& at = state->locationTransform;
    const uint8_t breakFlag = (trail->flags & kBreakMark) != 0 ? 1 : 0;
    Append(trail, TrailPoint{at.position, RotationVector(at.rotation), now, breakFlag});
    // Update measures both the interval and the distance moved from the values stored here.
    trail->lastSampleStamp = now;
    trail->lastTransform = at;
}

void PointTrail::DropExcludedPoints(PointTrail* trail) {
    PointExclusionSet* set = PointExclusion::GetSet();
    if (PointExclusion::Count(set) <= 0) return;
    for (int32_t n = 0; n < trail->count; ++n) {
        TrailPoint& point = trail->points[RecentIndex(trail, n)];
        // Only the time is voided. The point keeps its slot and position, so the ring order holds
        // and the path pass in Collect still measures through it.
        if (PointExclusion::Contains(set, point.position, 0, 0.0f)) point.time = kNeverTime;
    }
}

int32_t PointTrail::RecentIndex(const PointTrail* trail, int32_t n) {
    // Valid for n from 0 to count - 1, as a single wrap is added. With capacity 4, write 1 and n 2
    // the index is -2, which becomes 2.
    const int32_t index = trail->write - 1 - n;
    return index < 0 ? index + trail->capacity : index;
}

float PointTrail::AgeOfRecentPoint(PointTrail* trail, int32_t n) {
    trail->lock.LockShared();
    float age = kTrailDefaultAge;
    if (n >= 0 && n < trail->count) {
        const GameTime time = trail->points[RecentIndex(trail, n)].time;
        // The difference is turned into seconds as a double and narrowed only at the end, so a
        // large tick count does not lose precision first.
        age = static_cast<float>(static_cast<double>(GetFrameTime() - time) * kTimeToSeconds);
    }
    trail->lock.UnlockShared();
    return age;
}

Vec4* PointTrail::GetRecentPoint(PointTrail* trail, Vec4* out, int32_t n) {
    trail->lock.LockShared();
    *out = Vec4{};
    // The zero vector stands for both a lost owner and an n outside the trail; otherwise the
    // result is the lifted drawing position, not the stored one.
    if (trail->owner.Resolve() != nullptr && n >= 0 && n < trail->count)
        *out = trail->points[RecentIndex(trail, n)].position + TrailDrawOffset();
    trail->lock.UnlockShared();
    return out;
}

void PointTrail::Update() {
    lock.LockExclusive();
    const AttachedStateB* state = GetAttachedStateB(owner);
    if (state != nullptr) {
        const uint64_t dropExcludedProfileStart = ProfileScope::Begin(&g_dropExcludedProfile);
        DropExcludedPoints(this);
        ProfileScope::End(&g_dropExcludedProfile, dropExcludedProfileStart);
        if (LocationRef::IsValid(state->location) && !IsHeld(state)) {
            // Bad frames raise the counter to at most 2 and good frames lower it, and kSeenValid
            // is set only at 0. After two or more bad frames, two good ones in a row are needed
            // before the flag returns.
            validCounter = static_cast<int8_t>(std::max(validCounter - 1, 0));
            if (validCounter == 0) flags |= kSeenValid;
            const GameTime now = GetFrameTime();
            const Vec4& at = state->locationTransform.position;
            if (lastSampleStamp == kNeverTime || now - lastSampleStamp >= interval ||
                Distance3(at, lastTransform.position) >= kTrailMinMoveDistance) {
                Sample(this);
                // Cleared only after the sample has carried the mark into its break flag, so
                // exactly one regular sample takes it.
                flags &= static_cast<uint8_t>(~kBreakMark);
            }
        } else {
            // The first bad frame after a good spell records one closing point where the owner was
            // lost. Clearing the flag first means that the bad frames after it add no more.
            if ((flags & kSeenValid) != 0) {
                flags &= static_cast<uint8_t>(~kSeenValid);
                Sample(this);
            }
            validCounter = static_cast<int8_t>(std::min(validCounter + 1, 2));
        }
    }
    lock.UnlockExclusive();
}

int32_t PointTrail::CollectFollowPoints(PointTrail* trail, Character* follower, TrailPointEntry* out,
                                        int32_t max, const GameTime* threshold) {
    // Shared, so several followers can search one trail at once while Update and Clear wait.
    trail->lock.LockShared();
    const int32_t written = Collect(trail, follower, out, max, threshold);
    trail->lock.UnlockShared();
    return written;
}

void PointTrail::DebugDraw(PointTrail* trail) {
    trail->lock.LockShared();
    const GameTime now = GetFrameTime();
    const Vec4 offset = TrailDrawOffset();
    for (int32_t n = 0; n < trail->count; ++n) {
        const TrailPoint& point = trail->points[RecentIndex(trail, n)];
        // Colour follows the place in the ring, not the real age: newest is green, oldest red. A
        // lone point would divide by 0 and takes ratio 0 instead.
        const float ratio =
            trail->count > 1
                ? std::clamp(static_cast<float>(n) / static_cast<float>(trail->count - 1), 0.0f, 1.0f)
                : 0.0f;
        const uint32_t colour = point.breakFlag != 0 ? kTrailBreakColour : AgeColour(ratio);
        const Vec4 at = point.position + offset;
        ::DebugDraw::Sphere(at, kTrailPointRadius, colour);
        const GameTime shown = TrailDebugDrawAges != 0 ? now - point.time : point.time;
        char label[48];
        std::snprintf(label, sizeof(label), "%d %.2f", n, static_cast<double>(shown) * kTimeToSeconds);
        ::DebugDraw::Text(at, label, colour);
        // Joins the point to the next newer one in the older point's colour; point 0 has no newer
        // neighbour.
        if (n >= 1) ::DebugDraw::Line(at, trail->points[RecentIndex(trail, n - 1)].position + offset, colour);
    }
    trail->lock.UnlockShared();
}
