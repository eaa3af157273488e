#pragma once

// An entry's awareness meter: three sight channels, a hearing value and a status value that
// rise and fall over game time from what the owner perceives of the subject, the last sight,
// event and status descriptors, the stamps of what was perceived, and the level they add up
// to with the reason that produced it.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/data/curve.h"
#include "engine/world/entity.h"
#include "knowledge/entries/tracked_record.h"

class Character;
class KnowledgeEntry;

// The settings of the detection feedback, registered under a name hash: a curve, a span and a
// duration for the calm and for the direct case, and one extra value.
struct DetectionFeedbackSettings {
    const Curve* calmCurve;
    float calmSpan;
    float calmDuration;
    const Curve* directCurve;
    float directSpan;
    float directDuration;
    float extra;
};

struct AwarenessMeter {
    // The top of every channel and value.
    static constexpr float kFullLevel = 1.0f;
    // What rate queries answer when no time applies: negative, so a step with it is instant.
    static constexpr float kNoTime = -1.0f;
    // A rise time at or above this never rises.
    static constexpr float kNeverTime = 1.0e30f;
    static constexpr float kNearEventTime = 0.25f;
    static constexpr float kFlaggedSubjectFloor = 0.5f;
    static constexpr float kMinFeedbackDuration = 0.05f;
    static constexpr float kFeedbackLevelThreshold = 0.05f;
    static constexpr float kFeedbackSpanCeiling = 0.5f;
    static constexpr float kFeedbackFirstValue = 1.0f;
    // The feedback request type, and the settings used when the owner names none.
    static constexpr uint64_t kFeedbackType = 0xcd8cac7e35864ca4;
    static constexpr uint64_t kDefaultFeedbackSettings = 0x192254b8f50983bd;
    // Values of Level's reason.
    static constexpr int32_t kReasonNone = 0;
    static constexpr int32_t kReasonStatus = 1;
    static constexpr int32_t kReasonHearing = 2;
    static constexpr int32_t kReasonSight = 3;

    // The three stored descriptors carry `file` and `function` with lines 22 to 24.
    AwarenessMeter(const char* file, const char* function);

    uint8_t Direct;
    uint8_t HeardNear;
    float ChannelTime;
    float FastestEventTime;
    float HearingValue;
    float StatusValue;
    float Sight[3];
    float ForcedLevel;
    float SavedSight;
    float SavedHearing;
    float SavedStatus;
    int32_t Direction[3];
    int32_t MaxSightLevel;
    int32_t MaxHearingClass;
    int32_t LastSightLevel;
    TrackedRecordE LastSight;
    int32_t Stage;
    TrackedRecordA LastEvent;
    TrackedRecordD LastStatusEvent;
    GameTime Stamps[9];  // 0..2 sight levels, 3..8 hearing classes 0..5
    uint8_t WasFull;

    void Reset(bool direct, bool clearStamps);
    void TakeDescriptor(Character* owner, const KnowledgeEntry* entry, const TrackedRecord* descriptor);
    // Once a frame; `cap` (may be null) bounds every value.
    void Update(Character* owner, const KnowledgeEntry* entry, const float* cap, const EntityHandle& subject,
                bool holdDecay);
    void StepChannel(const Character* owner, int32_t channel, float seconds, const float* cap,
                     bool holdDecay);
    float Level(int32_t* reason) const;
    float SavedLevel(int32_t* reason) const;
    float SightMaximum() const;
    // Three labelled bars at `p`: the sight maximum, the hearing value and the status value.
    void DrawBars(const float colour[4], const Vec4& p) const;
    bool IsFull() const;
    void SetForcedLevel(float level, const KnowledgeEntry* entry);
    GameTime SightStamp(int32_t index) const;
    GameTime HearingStamp(int32_t hearingClass) const;
    bool HeardRecently(GameTime now) const;
    void DeriveDirections(const Character* owner);

private:
    void StepStatus(Character* owner, GameTime now, float seconds, bool holdDecay);
    void StepHearing(GameTime now, float seconds, bool holdDecay);
    void StepSight(const Character* owner, float seconds, const float* cap, bool holdDecay);
    void SendFeedback(Character* owner, const EntityHandle& subject, float seconds, float before);
    float SightChannelTime(const Character* owner, int32_t direction, bool direct) const;
};

// One step of an awareness value over `seconds`.
float StepValue(float value, bool rising, float riseTime, float fallTime, float seconds);
