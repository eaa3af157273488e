#pragma once

// Whether a character perceives a stimulus of the ring, and at what range; and the two passes
// that run the decision every frame: the probe pass classifies every stimulus of a snapshot
// and submits two visibility probes for each that could be perceived, the consume pass reads
// the probes and hands each perceived stimulus to the character's knowledge.

#include <cstdint>

#include "engine/world/entity.h"
#include "navigation/perception/perception_state.h"

class FixedString;
struct Curve;
struct ProbeQueue;
struct StimulusRecord;

namespace Perception {

// Stimulus types the decision and the passes treat apart.
constexpr uint64_t kSuspicionType = 0x6ede8c785187a590;
constexpr uint64_t kPresenceType = 0x986bb0737527818d;
constexpr uint64_t kSightTypeA = 0x4d10eb8e8c64d17c;
constexpr uint64_t kSightTypeB = 0x7f3462abed5bcfbd;
constexpr uint64_t kCallType = 0x984d5c7541f1216b;
constexpr uint64_t kSignalType = 0x9a46777ffcbf5cb0;
constexpr uint64_t kAlarmType = 0xce96777174ffe08a;
// The events raised when a character perceives an alarm or a call from another character.
constexpr uint64_t kAlarmEvent = 0xd7206e0142be15b3;
constexpr uint64_t kCallEvent = 0xbf4cd05cb6adfbac;
constexpr uint64_t kSourceNameKey = 0x8f01cb73ae66853c;
constexpr uint64_t kSourceDistanceKey = 0xdd6fbd38986b7842;
constexpr uint64_t kSourceIdKey = 0x16f3e46051eee3e8;
// Posted to the debug event queue for each perceived stimulus of a character whose
// definition asks for it, with the stimulus type.
constexpr uint64_t kPerceivedDebugEvent = 0x15b0af775cdefb1c;

// Stimuli of these dampening categories are never probed.
constexpr int32_t kUnprobedCategories[] = {1, 7, 13};
// Closer stimuli are taken as in the clear, without probes.
constexpr float kMinProbeDistance = 0.5f;

// Irrelevant: the owner is gone, or it has no descriptor for the stimulus, or the stimulus
// comes from an ally and is of a type allies do not heed.
bool IsIrrelevant(const PerceptionState* state, const StimulusRecord* stimulus);
// Every failure appends its reason to `text` when given; every value used along the way too.
bool CanPerceive(const PerceptionState* state, const StimulusRecord* stimulus, int32_t visibilityClass,
                 FixedString* text, float* outRange);
// Twice the number of stimuli of a fresh snapshot that are not irrelevant.
uint32_t CountProbeRequests(const PerceptionState* state);
int32_t KindGroup(int32_t kind);

// What a distance falloff reads: the entity the distance is measured to, the two curves and
// the divisor that turns the distance into the curves' argument.
struct FalloffRecord {
    EntityHandle entity;
    const Curve* first;
    const Curve* second;
    int32_t divisor;
};
// What CurveFalloff answers when the record's entity does not resolve.
constexpr float kFalloffNoEntity = -1.0f;
// The chosen curve at |entity - point| / divisor, at least 0, scaled by the tier's class-P
// scale for a class-P entity; 0 without that curve. A divisor of 0 or less reads the curve at 0.
float CurveFalloff(const Vec4& point, const FalloffRecord* record, bool useSecond);
inline float CurveFalloffFirst(const Vec4& point, const FalloffRecord* record) {
    return CurveFalloff(point, record, false);
}
inline float CurveFalloffSecond(const Vec4& point, const FalloffRecord* record) {
    return CurveFalloff(point, record, true);
}

// The number of probes submitted.
int32_t ProbePass(PerceptionState* state, ProbeQueue* queue);
// Under the world lock; reads the entries of this frame's probe pass and clears them.
void ConsumePass(PerceptionState* state, ProbeQueue* results);

// A switch for developers: no stimulus is probed while it is set.
extern uint8_t ProbesOff;

}  // namespace Perception
