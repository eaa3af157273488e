#pragma once

// The threat feedback job: phase 7 starts it once per frame and the next frame's phases 5 and
// 7 wait for it through its record's job counter. It keeps a threat-level controller entity
// while a hostile character's awareness of the player passes the threshold, tells it the
// level every frame, and pulses a parameter on the player's character with the awareness.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct JobCounter;

struct ThreatFeedbackRecord {
    EntityHandle controller;  // the threat-level controller entity, or empty
    uint8_t mode;             // the engine's world mode byte as last seen
    float pulsePhase;
    JobCounter* jobCounter;  // the running threat job, or null
};

// Tuning: the awareness a character must pass, the pulse's constants and the switch that
// turns the pulse on.
struct ThreatFeedbackTuning {
    float threshold;
    float k1;
    float k2;
    float k3;
    uint8_t feedbackSwitch;
};
extern ThreatFeedbackTuning ThreatTuning;

// The name of the level parameter the level message carries the hash of.
inline constexpr const char* kThreatLevelName = "threat.level";
// The player's parameter the pulse sets.
constexpr uint64_t kThreatPulseParameter = 0x508f56677206df35;

namespace ThreatFeedback {
ThreatFeedbackRecord* GetRecord();
// Starts RunJob into the record's job counter (queue 3, all workers).
void KickJob(ThreatFeedbackRecord* record);
// Waits for, releases and clears the record's job counter when it is set.
void WaitJob(ThreatFeedbackRecord* record);
// The job body: the controller, then the pulse. The argument is unused.
void RunJob(uint64_t argument);
void UpdateController(ThreatFeedbackRecord* record);
void UpdatePulse(ThreatFeedbackRecord* record);
// Jobs that ran to their end since the process started.
uint64_t RunsCompleted();
// The 32-bit FNV-1a hash of the level parameter's name.
uint32_t LevelNameHash();
// Draws up to three stacked bars and their back panel at a world position, sized by the
// distance to the camera; a bar is drawn when its switch is on, filled to `fill` of its width.
void DrawBars(const Vec4& position, const bool switches[3], float fill, const uint32_t colours[3]);
}  // namespace ThreatFeedback
