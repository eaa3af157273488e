// The small per-frame operations the frame steps run: the blocked flag, the navigation flags,
// the three signals, the external value, the request target and the tracked stillness.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/use_candidates.h"
#include "engine/actors/signal_board.h"
#include "engine/core/random.h"
#include "engine/core/run_summary.h"
#include "engine/data/curve.h"
#include "engine/navigation/movement_body.h"
#include "engine/navigation/point_list.h"
#include "engine/platform/session.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/nav_agent.h"
#include "tasks/controller_slots.h"
#include "world/handle_and_transform.h"

namespace {

// Signals.
constexpr uint64_t kFallbackSignalSettings = 0x192254b8f50983bd;
// This key is also the first entry of kRandomPoints, so a random pick can land on the point
// EmitPointSignal uses.
constexpr uint64_t kMarkedPoint = 0x48372f989dc9d75a;
constexpr float kSignalBase = 1.0f;
constexpr float kDefaultPulseRate = 1.0f;
constexpr int32_t kPulseKind = 5;
constexpr uint64_t kPulseType = 0xc88dc7d7a4aefc87;
constexpr int32_t kPointKind = 1;
constexpr uint64_t kPointType = 0x2e339fcc7412253f;
// The picked index is added to this, so the random signals use seven consecutive types.
constexpr uint64_t kRandomTypeBase = 0xede351d5075d0d9f;
constexpr int32_t kRandomPointCount = 7;
constexpr uint64_t kRandomPoints[kRandomPointCount] = {
    0x48372f989dc9d75a, 0x6f90ea24cba33952, 0x248a136f41cc0c60, 0x52055f4aafe4ebbc,
    0xd41ed9b92cd54446, 0xf405cba8ad93246a, 0xc0ad9fa5eb7b4b0c};
constexpr int32_t kExcludedControlMode = 3;
// The external value's smoothing.
constexpr float kRiseFactor = 0.1f;
// Sums to one with kRiseFactor, so a steady level is approached gradually and never overshot.
constexpr float kKeepFactor = 0.9f;
constexpr float kExternalThreshold = 0.5f;
constexpr float kExternalFloor = 0.25f;
// Tracked stillness: a motion no longer than this is standing still.
constexpr float kStillThreshold = 0.05f;
// The request target.
constexpr uint64_t kRequestTargetControllerType = 0xca8b41b00d755f6;
constexpr int32_t kRequestTargetEntry = 11;
constexpr uint8_t kEntryFlag = 0x04;
constexpr uint8_t kEntryMoveFlag = 0x08;
// Below these the entry is not moved, and a direction is too short to normalise.
constexpr float kMinimumMoveDistance = 0.01f;
constexpr float kShortestDirection = 1e-6f;
constexpr GameTime kModeOneWindow = GameTime{300} << 32;
// The navigation's tolerance for a knowledge record's position.
constexpr int32_t kRecordNavTolerance = 1;

// The division runs in double because a large 64-bit time would lose its low digits in a float;
// only the quotient is narrowed.
float TimeToSeconds(GameTime time) {
    return static_cast<float>(static_cast<double>(time) / static_cast<double>(kTimeUnitsPerSecond));
}

// A key that is unset or finds no record falls back to the shared settings. Those may be missing
// too, so each emitter checks the result for null.
const SignalSettingsRecord* FindSignalSettings(const Character* c) {
    if (c->signalSettingsKey != 0) {
        if (const void* record = NameRegistry::Get(c->signalSettingsKey))
            return static_cast<const SignalSettingsRecord*>(record);
    }
    return static_cast<const SignalSettingsRecord*>(NameRegistry::Get(kFallbackSignalSettings));
}

// The scale the character emits with, or false when it does not emit at all.
bool EmitScale(const Character* c, float* scale) {
    *scale = kSignalBase;
    return c->GetSignalScale(scale, 1);
}

// The record starts zeroed, so fields without a parameter here, such as second, third and fourth,
// stay zero unless the emitter fills them in afterwards.
WorldSignalRecord MakeSignal(const Vec4& position, int32_t kind, uint64_t type, float range, float strength) {
    WorldSignalRecord record{};
    record.position = position;
    record.kind = kind;
    record.type = type;
    record.range = range;
    record.strength = strength;
    NamedRef::InitEmpty(&record.refs[0]);
    NamedRef::InitEmpty(&record.refs[1]);
    return record;
}

// Session modes 0 to 2 share the first rate, 3 and 4 have their own, and a mode outside that
// range, negative ones included, gets the default of one pulse a second.
float PulseRate(const SignalSettingsRecord* settings) {
    const int32_t mode = GetSessionMode();
    if (mode >= 0 && mode <= 2) return settings->pulseRates[0];
    if (mode == 3) return settings->pulseRates[1];
    if (mode == 4) return settings->pulseRates[2];
    return kDefaultPulseRate;
}

// The phase of the pulse cycle; a phase past the base value starts a new cycle.
float PulsePhase(Character* c, const SignalSettingsRecord* settings, GameTime now) {
    // The period is the reciprocal of the rate: at rate 2 a cycle lasts 0.5 seconds, so 0.2
    // seconds after the stamp the phase is 0.4.
    const float period = kSignalBase / PulseRate(settings);
    const float phase = TimeToSeconds(now - c->pulseSignalStamp) / period;
    // The new cycle starts at the current time, not where the old one ended, so the overshoot is
    // dropped: a phase of 1.3 becomes 0, not 0.3. A phase of exactly 1 still belongs to the old
    // cycle.
    if (phase > kSignalBase) {
        c->pulseSignalStamp = now;
        return 0.0f;
    }
    return phase;
}

}  // namespace

// The answer is stored as well as returned; WorldStep calls this on each step for the stored value
// and ignores the result.
bool Character::RefreshBlockedFlag(Character* character) {
    const bool blocked = character->IsActionBlocked() || character->GetSelectedRecord() != nullptr;
    character->blockedOrSelected = blocked ? 1 : 0;
    return blocked;
}

namespace {

// These totals feed only the summary line; no decision about a character depends on them.
std::atomic<uint64_t> g_navigationRefreshes{0};
std::atomic<uint64_t> g_targetsReachable{0};
std::atomic<uint64_t> g_targetsAtBodyExtent{0};

// "N navigation refreshes (M with the target reachable, B asking the target at the body's
// extent); G use gatherings wrote P point and O object candidates"
std::string DescribeReferencePoints() {
    const UseCandidateCounts uses = ReadUseCandidateCounts();
    return std::to_string(g_navigationRefreshes.load()) + " navigation refreshes (" +
           std::to_string(g_targetsReachable.load()) + " with the target reachable, " +
           std::to_string(g_targetsAtBodyExtent.load()) + " asking the target at the body's extent); " +
           std::to_string(uses.gathers) + " use gatherings wrote " + std::to_string(uses.pointEntries) +
           " point and " + std::to_string(uses.objectEntries) + " object candidates";
}

const RunSummary::Registration kReferencePointsSummary{"reference points", &DescribeReferencePoints};

// Every lane the largest of the movement body's three extents; zero without a body.
Vec4 BodyExtentOf(const Character* character) {
    const auto* body = static_cast<const MovementBody*>(character->movementBody);
    // The zero extent also tells UpdateTargetNavFlag that its query did not use a body size.
    if (body == nullptr) return Vec4{};
    const float largest = std::max({body->extents.x, body->extents.y, body->extents.z});
    return Vec4{largest, largest, largest, largest};
}

}  // namespace

// Tests one point near the character against the navigation. With a target the offset is asked of
// that target, using the body's extent; without one the stored referenceOffset is used. The offset
// is in the character's own frame, so it is rotated before being added to the position.
void Character::UpdateTargetNavFlag(Character* character) {
    Vec4 offset = character->referenceOffset;
    if (const auto* target = static_cast<const WorldEntity*>(character->GetCurrentTarget())) {
        const Vec4 extent = BodyExtentOf(character);
        target->GetOffsetVector(&offset, extent);
        if (extent.x > 0.0f) g_targetsAtBodyExtent.fetch_add(1, std::memory_order_relaxed);
    }
    const Vec4 point = character->transform.position + Transform::Rotate(&character->transform, offset);
    const bool onNav = NavTestPoint(character, point, 0);
    // Clearing the bit before setting it replaces the last answer and leaves the other flags in
    // the byte alone. The cast is needed because the bit operations promote to int.
    character->updateFlagsB =
        static_cast<uint8_t>((character->updateFlagsB & ~kNavProbeOk) | (onNav ? kNavProbeOk : 0));
    g_navigationRefreshes.fetch_add(1, std::memory_order_relaxed);
    if (onNav) g_targetsReachable.fetch_add(1, std::memory_order_relaxed);
}

void Character::UpdatePrimaryRecordNavFlag(Character* character) {
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    // Starts false so that a character without a primary record clears the flag instead of keeping
    // the answer for an earlier record.
    bool onNav = false;
    if (record != nullptr) {
        HandleAndTransform position;
        record->GetPosition(&position);
        onNav = NavTestPoint(character, position.transform.position, kRecordNavTolerance);
    }
    character->updateFlagsC = static_cast<uint8_t>((character->updateFlagsC & ~kPrimaryRecordOnNav) |
                                                   (onNav ? kPrimaryRecordOnNav : 0));
}

// Posts at the settings' named point, and only while the player is within the distance limit.
// Every test that can end the call comes before the phase is read.
void Character::EmitPulseSignal(Character* character) {
    float scale = 0.0f;
    if (!EmitScale(character, &scale)) return;
    const SignalSettingsRecord* settings = FindSignalSettings(character);
    if (settings == nullptr) return;
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return;
    const float limit = settings->distanceLimit;
    // Both sides are squared to avoid a root; a player exactly at the limit still gets the signal.
    if (DistanceSquared3(player->transform.position, character->transform.position) > limit * limit) return;
    Vec4 point;
    if (!character->GetNamedPoint(settings->pointKey, &point)) return;
    // Left until here because PulsePhase may restart the cycle: a character that is out of range
    // or lacks the point keeps its old stamp.
    const float phase = PulsePhase(character, settings, NowOf(character));
    // While the action gate holds, the pulse is still posted, at zero strength, and its cycle
    // keeps running; the other two emitters post nothing then.
    const float strength =
        character->ActionGate() ? 0.0f : Curve::Evaluate(phase, settings->pulseCurve) * scale;
    SignalBoard::Post(MakeSignal(point, kPulseKind, kPulseType, settings->range, strength),
                      character->GetHandle());
}

// Unlike the pulse, this signal has no cycle and no distance test: it is posted on each call that
// passes the checks.
void Character::EmitPointSignal(Character* character) {
    float scale = 0.0f;
    if (!EmitScale(character, &scale)) return;
    const SignalSettingsRecord* settings = FindSignalSettings(character);
    if (settings == nullptr || character->ActionGate()) return;
    Vec4 point;
    if (!character->GetNamedPoint(kMarkedPoint, &point)) return;
    WorldSignalRecord record =
        MakeSignal(point, kPointKind, kPointType, settings->pointRange, settings->pointStrength * scale);
    // Holds the strength before scaling, next to the scaled strength already in the record.
    record.fourth = settings->pointStrength;
    record.flagWord = 1;
    SignalBoard::Post(record, character->GetHandle());
}

// Posts from one randomly chosen named point, then sets the time before which no further signal is
// sent.
void Character::EmitRandomPointSignal(Character* character) {
    float scale = 0.0f;
    if (!EmitScale(character, &scale)) return;
    const SignalSettingsRecord* settings = FindSignalSettings(character);
    if (settings == nullptr || character->ActionGate() || character->GetControlMode() == kExcludedControlMode)
        return;
    const GameTime now = NowOf(character);
    // Without an interval no next due time could be worked out, so nothing is sent at all.
    if (now < character->randomSignalDue || settings->randomInterval == nullptr) return;
    // The remainder lies between 0 and 6, so it always indexes the table.
    const int32_t index = static_cast<int32_t>(RandomUInt() % kRandomPointCount);
    Vec4 point;
    // A point the character lacks skips this signal; the next call picks again.
    if (!character->GetNamedPoint(kRandomPoints[index], &point)) return;
    const WorldEntity* player = GetPlayerCharacter();
    // Without a player the distance counts as zero, and the signal is still sent.
    const float distance =
        player != nullptr
            ? std::sqrt(DistanceSquared3(player->transform.position, character->transform.position))
            : 0.0f;
    // The index goes into both kind and type: pick 3 gives kind -3 and the base type plus 3.
    WorldSignalRecord record =
        MakeSignal(point, -index, kRandomTypeBase + static_cast<uint64_t>(index), settings->randomRanges[0],
                   Curve::Evaluate(distance, settings->randomRangeCurve) * scale);
    record.second = settings->randomRanges[1];
    record.third = settings->randomRanges[2];
    SignalBoard::Post(record, character->GetHandle());
    const float minimum = settings->randomInterval[0];
    const float maximum = settings->randomInterval[1];
    // The due time moves only after a post, so a call that returned early leaves the next one free
    // to try. With a minimum of 2, a maximum of 6 and a random value of 0.25, the wait is 3
    // seconds.
    character->randomSignalDue = now + SecondsToTime(minimum + (maximum - minimum) * RandomFloat01());
}

// Blends a tenth of the new level with nine tenths of the old smoothed value. The blend is per
// call and not scaled by elapsed time, so its speed follows how often this runs.
void Character::SmoothExternalValue(Character* character) {
    const float level = GetExternalLevel(character);
    character->externalValueSmoothed = level * kRiseFactor + character->externalValueSmoothed * kKeepFactor;
    character->externalValue = level;
    // A strong level takes effect at once instead of building up: from 0, a level of 0.6 blends to
    // only 0.06 and is lifted to 0.25.
    if (level > kExternalThreshold && character->externalValueSmoothed < kExternalFloor)
        character->externalValueSmoothed = kExternalFloor;
    // Below the floor the point and stamp keep their last values, so they tell where and when the
    // value was last high enough.
    if (character->externalValueSmoothed < kExternalFloor) return;
    // Rewritten on every call at or above the floor, so this is the latest such position, not that
    // of the highest value.
    character->externalPeakPoint = character->transform.position;
    character->externalPeakStamp = NowOf(character);
}

namespace {

// From the entry's start toward its end by its distance; at the start when the two meet.
Vec4 MoveShortOfEnd(const ProbePoint& entry) {
    const Vec4 along = entry.end - entry.start;
    const float length = Length3(along);
    // When start and end nearly coincide the direction stays zero, which avoids dividing by a tiny
    // length and returns the start.
    const Vec4 direction = length > kShortestDirection ? along * (1.0f / length) : Vec4{};
    // From (0, 0, 0) toward (0, 0, 10) with distance 4, the result is (0, 0, 4).
    return entry.start + direction * entry.distance;
}

}  // namespace

// Works out a point and a flag, then writes both to the driver and back to the character so the
// two agree. While no action blocks the character, the stored pair is simply handed to the driver
// again.
void Character::UpdateRequestTarget(Character* character) {
    RequestDriver* driver = character->GetRequestDriver();
    if (driver == nullptr) {
        // Without a driver only the flag is dropped; requestTarget keeps its last point.
        character->awarenessFlags &= static_cast<uint8_t>(~kRequestTargetFlag);
        return;
    }
    Vec4 point = character->requestTarget;
    bool flag = (character->awarenessFlags & kRequestTargetFlag) != 0;
    if (character->IsActionBlocked()) {
        // A blocked character starts from a zero point and a clear flag, so any condition that
        // fails below discards the earlier target.
        point = Vec4{};
        flag = false;
        // Zero differs from the expected controller type, so a character without controller slots
        // cannot match it.
        uint64_t type = 0;
        if (character->controllerSlots != nullptr)
            ControllerSlots::GetCurrentType(character->controllerSlots, &type);
        const BehaviourStateRecord* state = character->behaviourState;
        // Mode 0 allows the target at any time, mode 1 only until the window after its stamp has
        // passed; other modes, or no state record, refuse it.
        const bool modeAllows =
            state != nullptr &&
            (state->mode == 0 || (state->mode == 1 && NowOf(character) - state->modeStamp < kModeOneWindow));
        // The result may be null, so it is tested below before it is read.
        const ProbePoint* entry = PointList::GetPoint(character->lookAheadPoints, kRequestTargetEntry);
        if (type == kRequestTargetControllerType && modeAllows &&
            PointList::GetEntryCount(character->lookAheadPoints) > 1 && entry != nullptr) {
            point = entry->end;
            flag = (entry->flags & kEntryFlag) != 0;
            // With both bits set the point moves from the end to the entry's distance along the
            // segment, unless that distance is under 0.01, when the end is kept. The flag is
            // cleared either way.
            if (flag && (entry->flags & kEntryMoveFlag) != 0) {
                if (entry->distance >= kMinimumMoveDistance) point = MoveShortOfEnd(*entry);
                flag = false;
            }
        }
    }
    driver->targetPoint = point;
    driver->targetFlag = flag ? 1 : 0;
    character->requestTarget = point;
    // Only this bit of the shared byte changes; the next call reads it back when the character is
    // not blocked.
    character->awarenessFlags = static_cast<uint8_t>((character->awarenessFlags & ~kRequestTargetFlag) |
                                                     (flag ? kRequestTargetFlag : 0));
}

void Character::UpdateTrackedStillStamp(Character* character) {
    const Character* tracked = Cast(character->GetFallbackTrackedEntity());
    // With no tracked character, or one whose control gate holds, the stamp is left as it was.
    if (tracked == nullptr || tracked->ControlGate()) return;
    Vec4 motion;
    tracked->GetMotionPosition(&motion);
    // Compares squared lengths, so the limit is 0.0025: a motion of (0.03, 0, 0) gives 0.0009 and
    // refreshes the stamp. During movement the stamp stays at the last still moment.
    if (Dot3(motion, motion) <= kStillThreshold * kStillThreshold)
        character->trackedStillStamp = NowOf(character);
}
