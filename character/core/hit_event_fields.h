#pragma once

// The event record's fields under the roles the character's hit code gives them. The record
// (entities/events/event_message.h) names its fields for how it is built; the hit code reads
// the cause, its detail, the flag bytes and the impact and area values through these.

#include <cstdint>

#include "entities/events/event_message.h"

namespace HitEvent {

// Event kinds the hit code tells apart.
constexpr int32_t kDirect = 0;
constexpr int32_t kImpact = 1;
constexpr int32_t kArea = 2;
constexpr int32_t kStateExposure = 4;
constexpr int32_t kResetsReaction = 8;

// Bits of the event flag bytes.
constexpr uint8_t kSkipHook = 0x01;          // eventFlags
constexpr uint8_t kPreferEntry = 0x02;       // eventFlags
constexpr uint8_t kCopiedFlag = 0x80;        // eventFlags
constexpr uint8_t kNoSubTypeCall = 0x01;     // eventFlags2
constexpr uint8_t kNeverLethal = 0x04;       // eventFlags2
constexpr uint8_t kReactOnAuthority = 0x04;  // impactFlags
constexpr uint8_t kNoFeedback = 0x01;        // feedbackFlags
constexpr uint8_t kReplicate = 0x01;         // eventReactionFlags
constexpr uint8_t kReactionA = 0x40;         // eventReactionFlags
constexpr uint8_t kReactionB = 0x80;         // eventReactionFlags
constexpr uint8_t kEvaluateTargets = 0x04;   // evaluationFlags
constexpr uint8_t kReport = 0x10;            // evaluationFlags

inline uint64_t Cause(const EventMessage* e) {
    return e->typeHash;
}
inline uint64_t CauseDetail(const EventMessage* e) {
    return e->definitionId;
}
inline uint64_t AreaDefinition(const EventMessage* e) {
    return e->definitionId;
}
inline uint64_t ExtraValue(const EventMessage* e) {
    return e->responseData;
}
inline const Vec4& AreaVector(const EventMessage* e) {
    return e->originPoint;
}
inline int32_t AreaCount(const EventMessage* e) {
    return e->subKind;
}
inline float AreaValueA(const EventMessage* e) {
    return e->strengthFactor;
}
inline float AreaValueB(const EventMessage* e) {
    return e->baseRange;
}
inline uint64_t ImpactEffectId(const EventMessage* e) {
    return e->impact.nameHash;
}
inline float FeedbackStrength(const EventMessage* e) {
    return e->strength;
}
inline int32_t SubType(const EventMessage* e) {
    return e->hitCategory;
}
inline uint8_t EventFlags(const EventMessage* e) {
    return e->flagsA;
}
inline uint8_t EventFlags2(const EventMessage* e) {
    return e->flagsB;
}
inline uint8_t ImpactFlags(const EventMessage* e) {
    return e->flagsC;
}
inline uint8_t FeedbackFlags(const EventMessage* e) {
    return e->flagsD;
}
inline uint8_t EventReactionFlags(const EventMessage* e) {
    return e->flags;
}
inline uint8_t EvaluationFlags(const EventMessage* e) {
    return e->flags2;
}
inline float ReactionStrength(const EventMessage* e) {
    return static_cast<float>(e->hit.tailValue);
}
inline uint32_t LocationCount(const EventMessage* e) {
    return e->hit.pointCount < kMaxHitPoints ? e->hit.pointCount : kMaxHitPoints;
}

}  // namespace HitEvent
