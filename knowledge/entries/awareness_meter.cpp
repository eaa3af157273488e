/*
 * Measures how aware an owner is of a subject through separate sight, hearing and status levels,
 * and answers with the strongest of them or with a forced level. TakeDescriptor sorts perceived
 * records by type and refreshes the stamps, times and directions; Update later moves the levels by
 * the time elapsed on the entry's clock and may send feedback about the player character. The
 * stamps share one array: slots 0 to 2 belong to the sight levels, and slot 3 + c to hearing class
 * c. Reset sets the current levels aside before clearing them, so that SavedLevel can still report
 * them.
 */
#include "knowledge/entries/awareness_meter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <source_location>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/character_flags.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/nav_query.h"
#include "engine/platform/feedback_service.h"
#include "engine/world/world.h"
#include "knowledge/character_reads.h"
#include "knowledge/entries/entity_classes.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"
#include "navigation/event_hearing.h"
#include "navigation/perception_profile.h"
#include "navigation/timed_status.h"

namespace {

constexpr float kFull = AwarenessMeter::kFullLevel;
constexpr GameTime kRecentStatusWindow = Units(750);
constexpr GameTime kRecentHearingWindow = Units(30);

float Clamp01(float value) {
    return value > kFull ? kFull : std::max(value, 0.0f);
}

bool IsCharacter(const EntityHandle& handle) {
    return CastToCharacter(handle.Resolve()) != nullptr;
}

bool IsMarkedForContact(const EntityHandle& handle) {
    const WorldEntity* entity = handle.Resolve();
    return entity != nullptr && (entity->flags2 & kMarkedForContactFlag) != 0;
}

bool IsSuppressed(const Character* owner) {
    return owner != nullptr && (KnowledgeFlagWordOf(owner) & kSuppressFlag) != 0;
}

GameTime NowOf(const KnowledgeEntry* entry) {
    return entry->GetClock()->now;
}

// The owner's own settings win. A zero key, or a key with nothing registered, falls back to the
// default settings, which may also be absent, so the caller checks for null.
const DetectionFeedbackSettings* FeedbackSettingsOf(const Character* owner) {
    if (const uint64_t key = FeedbackSettingsKeyOf(owner); key != 0)
        if (void* record = NameRegistry::Get(key))
            return static_cast<const DetectionFeedbackSettings*>(record);
    return static_cast<const DetectionFeedbackSettings*>(
        NameRegistry::Get(AwarenessMeter::kDefaultFeedbackSettings));
}

}  // namespace

// Moves a level linearly for one step and keeps it between zero and full. A rise time below
// kNeverTime, say 4 seconds, adds an eighth of the full level in a step of 0.5 seconds. A rise
// time of zero or less fills the level at once.
float StepValue(float value, bool rising, float riseTime, float fallTime, float seconds) {
    if (rising) {
        if (riseTime <= 0.0f) return kFull;
        // From kNeverTime upwards the rate is zero, so a rising level stands still.
        const float rate = riseTime < AwarenessMeter::kNeverTime ? kFull / riseTime : 0.0f;
        return Clamp01(value + rate * seconds);
    }
    if (fallTime <= 0.0f || riseTime >= AwarenessMeter::kNeverTime) return 0.0f;
    return Clamp01(value + (AwarenessMeter::kNoTime / fallTime) * seconds);
}

// FastestEventTime starts at FLT_MAX so that the first event with a usable rise time counts as
// faster and becomes LastEvent.
AwarenessMeter::AwarenessMeter(const char* file, const char* function)
    : Direct(0),
      HeardNear(0),
      ChannelTime(-1.0f),
      FastestEventTime(FLT_MAX),
      HearingValue(0.0f),
      StatusValue(0.0f),
      Sight{},
      ForcedLevel(0.0f),
      SavedSight(0.0f),
      SavedHearing(0.0f),
      SavedStatus(0.0f),
      Direction{},
      MaxSightLevel(0),
      MaxHearingClass(0),
      LastSightLevel(0),
      LastSight(file, 22, function),
      Stage(0),
      LastEvent(file, 23, function),
      LastStatusEvent(file, 24, function),
      WasFull(0) {
    std::fill(std::begin(Stamps), std::end(Stamps), kInvalidTime);
}

// Without a stored sight record the channels count as zero, whatever values they hold.
float AwarenessMeter::SightMaximum() const {
    if (!LastSight.IsSet()) return 0.0f;
    return std::max({0.0f, Sight[0], Sight[1], Sight[2]});
}

float AwarenessMeter::Level(int32_t* reason) const {
    int32_t why = kReasonNone;
    float m = 0.0f;
    if (ForcedLevel != 0.0f) {
        m = ForcedLevel;
    } else {
        m = SightMaximum();
        if (m > 0.0f) why = kReasonSight;
        if (HearingValue > m) {
            m = HearingValue;
            why = kReasonHearing;
        }
        if (StatusValue > m) {
            m = StatusValue;
            why = kReasonStatus;
        }
    }
    if (reason != nullptr) *reason = why;
    return m;
}

// Ranks the levels Reset set aside in the same order as Level. A forced level is not among them,
// since Reset drops it without saving it.
float AwarenessMeter::SavedLevel(int32_t* reason) const {
    int32_t why = kReasonNone;
    float m = std::max(0.0f, SavedSight);
    if (m > 0.0f) why = kReasonSight;
    if (SavedHearing > m) {
        m = SavedHearing;
        why = kReasonHearing;
    }
    if (SavedStatus > m) {
        m = SavedStatus;
        why = kReasonStatus;
    }
    if (reason != nullptr) *reason = why;
    return m;
}

// A full level is not enough by itself. It must be forced, or come from sight whose channel time
// is zero or less, or from hearing with an event of class 1 or higher and a near event heard. A
// level that is full through status alone answers false.
bool AwarenessMeter::IsFull() const {
    if (Level(nullptr) < kFull) return false;
    if (ForcedLevel >= kFull) return true;
    if (LastSight.IsSet() && SightMaximum() >= kFull && ChannelTime <= 0.0f) return true;
    return HearingValue >= kFull && MaxHearingClass >= 1 && HeardNear != 0;
}

void AwarenessMeter::Reset(bool direct, bool clearStamps) {
    Direct = direct ? 1 : 0;
    // This and the saved levels must be taken before anything is cleared: SightMaximum reads both
    // the channels and LastSight, which are overwritten below.
    WasFull = direct && LastSight.IsSet() && SightMaximum() >= kFull ? 1 : 0;
    ChannelTime = -1.0f;
    FastestEventTime = FLT_MAX;
    SavedSight = SightMaximum();
    SavedHearing = HearingValue;
    SavedStatus = StatusValue;
    HearingValue = StatusValue = ForcedLevel = 0.0f;
    std::fill(std::begin(Sight), std::end(Sight), 0.0f);
    std::fill(std::begin(Direction), std::end(Direction), 0);
    MaxSightLevel = MaxHearingClass = 0;
    // Unless the caller asks for it, the stamps outlive the reset, so SightStamp and HearingStamp
    // keep answering with the earlier times.
    if (clearStamps) {
        std::fill(std::begin(Stamps), std::end(Stamps), kInvalidTime);
        LastSightLevel = 0;
    }
    const std::source_location here = std::source_location::current();
    LastSight = TrackedRecordE(here);
    LastEvent = TrackedRecordA(here);
    LastStatusEvent = TrackedRecordD(here);
    Stage = 0;
}

// Works on LastSight, so the record must be stored first. A character without the contact mark
// gets kNoTime and skips the profile; a marked subject takes the profile's time but never less
// than kFlaggedSubjectFloor. A null owner is passed on as a null profile.
float AwarenessMeter::SightChannelTime(const Character* owner, int32_t direction, bool direct) const {
    const bool marked = IsMarkedForContact(LastSight.sourceHandle);
    if (IsCharacter(LastSight.firstHandle) && !marked) return kNoTime;
    const float time = PerceptionProfile::ChannelTime(owner != nullptr ? PerceptionProfileOf(owner) : nullptr,
                                                      &LastSight, direction, direct);
    return marked ? std::max(time, kFlaggedSubjectFloor) : time;
}

void AwarenessMeter::TakeDescriptor(Character* owner, const KnowledgeEntry* entry, const TrackedRecord* d) {
    const GameTime now = NowOf(entry);
    switch (d->TypeHash()) {
        case kTrackedRecordETypeHash: {
            LastSight = *static_cast<const TrackedRecordE*>(d);
            const int32_t i = LastSight.SightLevel();
            Stamps[i] = now;
            // Sight rises at level 2 alone, and then just for an owner without the suppress flag;
            // otherwise both channels fall. Direction[0] is left alone, so level 0 asks for the
            // channel time with the neutral direction.
            const int32_t direction = !IsSuppressed(owner) && i == 2 ? 1 : -1;
            Direction[1] = Direction[2] = direction;
            ChannelTime = -1.0f;
            ChannelTime = SightChannelTime(owner, Direction[i], true);
            LastSightLevel = i;
            MaxSightLevel = std::max(MaxSightLevel, i);
            break;
        }
        case kTrackedRecordATypeHash: {
            const auto* event = static_cast<const TrackedRecordA*>(d);
            // Events with this code leave no trace: neither a stamp nor a change to LastEvent.
            if (event->eventCode == 8) return;
            const int32_t c = EventTypeClass(event->eventCode);
            Stamps[3 + c] = now;
            const Vec4 p = owner != nullptr ? EntityOf(owner)->transform.position : Vec4{};
            const bool aware = Level(nullptr) >= kFull || Direct != 0;
            const float t = EventRiseTimeAt(p, event, aware);
            // Compared with the old FastestEventTime and MaxHearingClass, so this must come before
            // both are updated. A higher class replaces the stored event even when its rise time
            // is slower. The stored event also supplies the fall time in StepHearing.
            if ((t >= 0.0f && t < FastestEventTime) || c > MaxHearingClass) LastEvent = *event;
            MaxHearingClass = std::max(MaxHearingClass, c);
            FastestEventTime = std::min(t, FastestEventTime);
            // Nearness is judged with the rise time of an aware owner whatever the present level,
            // so the result does not depend on how aware the owner already is.
            if (EventRiseTimeAt(p, event, true) <= kNearEventTime) HeardNear = 1;
            break;
        }
        case kTrackedRecordDTypeHash: {
            if (owner == nullptr || TimedStatusOf(owner) == nullptr) return;
            const auto* status = static_cast<const TrackedRecordD*>(d);
            GameTime threshold;
            // Status events stamped at or before the owner's threshold are dropped.
            if (*TimedStatus::GetThreshold(TimedStatusOf(owner), &threshold) < status->eventStamp)
                LastStatusEvent = *status;
            break;
        }
        case kTrackedRecordBTypeHash: {
            const auto* record = static_cast<const TrackedRecordB*>(d);
            // This record moves no level itself. Its heard flag writes slot 8, which StepHearing
            // counts as recent hearing.
            if ((record->flags & TrackedRecordB::kSeen) != 0) Stamps[2] = now;
            if ((record->flags & TrackedRecordB::kHeard) != 0) Stamps[8] = now;
            break;
        }
        default:
            break;
    }
}

// While Direct is zero, the status level climbs and falls over time. Once Direct is set, it is
// read anew from a distance curve at each step, so the elapsed seconds and holdDecay no longer
// matter.
void AwarenessMeter::StepStatus(Character* owner, GameTime now, float seconds, bool holdDecay) {
    const TimedStatus* status = owner != nullptr ? TimedStatusOf(owner) : nullptr;
    if (status == nullptr || status->settings == nullptr) return;
    const TimedStatusSettings& settings = *status->settings;
    if (Direct == 0) {
        const bool recent = LastStatusEvent.IsSet() && now - LastStatusEvent.StampTime < kRecentStatusWindow;
        // holdDecay stops the fall but not the rise.
        if (recent || !holdDecay)
            StatusValue = StepValue(StatusValue, recent, settings.riseTime, settings.fallTime, seconds);
        return;
    }
    const KnowledgeEntryBase* secondary = owner != nullptr ? SecondaryKnowledgeRecordOf(owner) : nullptr;
    const Curve* curve = secondary != nullptr && IsEntityClassS(secondary->GetSubjectEntity())
                             ? settings.classSCurve
                             : settings.normalCurve;
    // If the source no longer resolves, the curve is read at this value as the distance.
    float distance = kNeverTime;
    bool blocked = false;
    if (const WorldEntity* source = LastStatusEvent.GetSubjectEntity();
        source != nullptr && owner != nullptr) {
        static ProfileRecord profile{"status distance"};
        const uint64_t profileStart = ProfileScope::Begin(&profile);
        Vec4 probe = source->transform.position;
        if (const Character* character = CastToCharacter(source)) ProbePositionOf(character, &probe);
        // No answer from the navigation falls back to the straight distance; a path that
        // reaches nowhere is blocked, and nothing is felt through it.
        distance = NavDistanceOf(owner, probe);
        // Tested on the navigation's raw answer, before the fallback can overwrite the distance.
        blocked = distance == kUnreachablePathDistance;
        if (distance < 0.0f)
            distance =
                std::sqrt(DistanceSquared3(EntityOf(owner)->transform.position, source->transform.position));
        ProfileScope::End(&profile, profileStart);
    }
    const GameTime memory = static_cast<GameTime>(settings.memorySeconds * kSecondsToClock);
    const bool remembered = LastStatusEvent.IsSet() && now - LastStatusEvent.StampTime < memory;
    // A forgotten event, a missing curve or a blocked path drops the level to zero at once,
    // without a fade.
    StatusValue = remembered && curve != nullptr && !blocked ? Curve::Evaluate(distance, curve) : 0.0f;
}

void AwarenessMeter::StepHearing(GameTime now, float seconds, bool holdDecay) {
    if (!LastEvent.IsSet()) return;
    GameTime newest = kInvalidTime;
    // Slots 4 to 8 are hearing classes 1 to 5. Class 0 in slot 3 is left out, so such an event
    // does not keep the level rising.
    for (int32_t i = 4; i <= 8; ++i) newest = Later(newest, Stamps[i]);
    const bool recent = now - newest < kRecentHearingWindow;
    if (recent || !holdDecay)
        HearingValue = StepValue(HearingValue, recent, FastestEventTime, LastEvent.secondFloat, seconds);
}

// A channel that is neutral, already at its end, or held from falling returns early, before the
// cap is applied. The cap therefore limits just the channels that move in this step.
void AwarenessMeter::StepChannel(const Character* owner, int32_t i, float seconds, const float* cap,
                                 bool holdDecay) {
    const bool rises = Direction[i] > 0 && Sight[i] < kFull;
    const bool falls = Direction[i] < 0 && Sight[i] > 0.0f && !holdDecay;
    if (!rises && !falls) return;
    const float t = SightChannelTime(owner, Direction[i], Direct != 0);
    // One time serves both ways, and a value of zero or less fills or empties the channel within
    // this step.
    Sight[i] = StepValue(Sight[i], Direction[i] > 0, t, t, seconds);
    if (cap == nullptr) return;
    ChannelTime = std::max(ChannelTime, 0.0f);
    Sight[i] = std::min(Sight[i], *cap);
}

void AwarenessMeter::StepSight(const Character* owner, float seconds, const float* cap, bool holdDecay) {
    if (!LastSight.IsSet()) return;
    StepChannel(owner, 1, seconds, cap, holdDecay);
    StepChannel(owner, 2, seconds, cap, holdDecay);
    // Stage 2 is held until channel 2 is empty: a drop from full to 0.4 keeps it, and at zero it
    // becomes 1 if channel 1 is still full, else 0. The exact comparisons work because StepValue
    // clamps to these very values.
    if (Stage == 2) {
        if (Sight[2] == 0.0f) Stage = Sight[1] == kFull ? 1 : 0;
        return;
    }
    Stage = Sight[2] == kFull ? 2 : (Sight[1] == kFull ? 1 : 0);
}

void AwarenessMeter::Update(Character* owner, const KnowledgeEntry* entry, const float* cap,
                            const EntityHandle& subject, bool holdDecay) {
    const EntityClock* clock = entry->GetClock();
    const float seconds = static_cast<float>(static_cast<double>(clock->elapsed) * kClockToSeconds);
    // Taken before the steps, so that SendFeedback can tell a rising level from a steady or
    // falling one.
    const float before = Level(nullptr);
    StepStatus(owner, clock->now, seconds, holdDecay);
    if (cap != nullptr) StatusValue = std::min(StatusValue, *cap);
    StepHearing(clock->now, seconds, holdDecay);
    if (cap != nullptr) {
        // Applied after the hearing step, so it slows the rise from the next update on. The raised
        // time stays in place even when later calls pass no cap.
        FastestEventTime = std::max(FastestEventTime, kNearEventTime);
        HearingValue = std::min(HearingValue, *cap);
    }
    StepSight(owner, seconds, cap, holdDecay);
    if (owner == nullptr || !FeedbackService::IsEnabled()) return;
    if (const WorldEntity* seen = subject.Resolve(); seen != nullptr && seen == GetPlayerCharacter())
        SendFeedback(owner, subject, seconds, before);
}

void AwarenessMeter::SendFeedback(Character* owner, const EntityHandle& /*subject*/, float seconds,
                                  float before) {
    const float existing = FeedbackService::ActiveValue(kFeedbackType, EntityOf(owner));
    const DetectionFeedbackSettings* settings = FeedbackSettingsOf(owner);
    if (settings == nullptr) return;
    const float level = Level(nullptr);
    const Curve* curve = Direct != 0 ? settings->directCurve : settings->calmCurve;
    float span = Direct != 0 ? settings->directSpan : settings->calmSpan;
    const float duration = Direct != 0 ? settings->directDuration : settings->calmDuration;
    if (curve == nullptr) return;
    const float target = Curve::Evaluate(level, curve);
    const float u = std::max(kMinFeedbackDuration, duration);
    const float step = seconds / u;
    float ramp = 0.0f;
    float value = target;
    if (level > kFeedbackLevelThreshold && target > existing) {
        // With u = 2 and 0.1 seconds elapsed, step is 0.05. Going from 0.2 to 0.6 is a larger gap,
        // so the ramp is 0.4 * 2 = 0.8 seconds; a gap within one step needs no ramp.
        ramp = target - existing > step ? (target - existing) * u : 0.0f;
    } else {
        if (existing <= target) return;
        // The active feedback is already above the target, yet the level still climbs, so the
        // value moves on from the active one instead of dropping back.
        if (level > before) {
            const float top = Curve::Evaluate(kFull, curve) - existing;
            // At the full level no rise time is left: the rest of the way is taken at once.
            const float a = level < kFull && seconds > 0.0f
                                ? top * seconds / ((kFull - level) * seconds / (level - before))
                                : top;
            ramp = a > step ? a * u : 0.0f;
            value = existing + std::min(step, a);
        } else {
            // With a steady or falling level the lower target is posted without a ramp, for a
            // limited span.
            span = std::min(span, kFeedbackSpanCeiling);
        }
    }
    if (value <= kFeedbackLevelThreshold) return;
    FeedbackRequest request{};
    request.type = kFeedbackType;
    request.entity = EntityOf(owner)->GetHandle();
    FeedbackPointOf(owner, &request.point);
    request.kind = 3;
    request.first = kFeedbackFirstValue;
    request.span = span;
    request.ramp = ramp;
    request.value = value;
    request.extra = settings->extra;
    request.enabled = 1;
    FeedbackService::Post(request);
}

// A nonzero level is stamped as if the subject had been seen at level 2 and heard at class 3, so
// HeardRecently holds right afterwards. Zero lifts the force and stamps the lowest level and
// class, but the maxima already raised stay until Reset.
void AwarenessMeter::SetForcedLevel(float level, const KnowledgeEntry* entry) {
    const GameTime now = NowOf(entry);
    ForcedLevel = level;
    if (level != 0.0f) {
        Stamps[6] = now;
        Stamps[2] = now;
        MaxHearingClass = std::max(MaxHearingClass, 3);
        MaxSightLevel = std::max(MaxSightLevel, 2);
        return;
    }
    Stamps[3] = now;
    Stamps[0] = now;
    MaxHearingClass = std::max(MaxHearingClass, 0);
    MaxSightLevel = std::max(MaxSightLevel, 0);
}

// A negative index asks for the newest stamp of levels 1 and 2, leaving out level 0. Other indexes
// are not checked and should stay within 0 to 2, because the hearing stamps follow directly.
GameTime AwarenessMeter::SightStamp(int32_t index) const {
    if (index >= 0) return Stamps[index];
    return Later(Later(Stamps[1], Stamps[2]), kInvalidTime);
}

// Class 2 reads slot 5. A negative class asks for the newest of classes 1 to 5, the same slots
// StepHearing looks at.
GameTime AwarenessMeter::HearingStamp(int32_t hearingClass) const {
    if (hearingClass >= 0) return Stamps[3 + hearingClass];
    GameTime newest = kInvalidTime;
    for (int32_t i = 4; i <= 8; ++i) newest = Later(newest, Stamps[i]);
    return newest;
}

// Uses the window of StepHearing but needs no stored event, so a heard flag from a TrackedRecordB
// is enough.
bool AwarenessMeter::HeardRecently(GameTime now) const {
    return now - HearingStamp(-1) < kRecentHearingWindow;
}

// Applies TakeDescriptor's direction rule again to the stored sight record, for instance after the
// owner's suppress flag has changed. Stamps, ChannelTime and the channel values stay as they are.
// The two copies of the rule must agree.
void AwarenessMeter::DeriveDirections(const Character* owner) {
    const int32_t direction = !IsSuppressed(owner) && LastSight.SightLevel() == 2 ? 1 : -1;
    Direction[1] = Direction[2] = direction;
}
