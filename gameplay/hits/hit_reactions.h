#pragma once

// How a character reacts to a hit: the reaction kind the hit asks for, the request handed to
// the character's hit-reaction component, the gameplay events raised with it, and the mask
// of what the character is busy with that travels in the request. Every hit message a
// character processes passes here once.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

class Character;
class EventMessage;
class FixedString;

// What the caller computed about the hit; read only.
struct HitOutcome {
    float scalar;
    uint8_t outcomeFlagA;
    uint8_t outcomeFlagB;
    uint8_t outcomeDetail;
};

struct HitReactionRequest {
    EntityHandle source;
    int32_t reactionKind;
    Vec4 direction;
    Vec4 originPoint;  // blasts only
    Vec4 position;
    float outcomeScalar;
    float rate;
    float sourceDistance;  // -1: no distance
    float playerDistance;
    uint64_t activityMask;
    uint16_t partValue;
    uint64_t reactionName;  // 0: none
    uint64_t partData;
    uint8_t query;
    uint8_t flagA;
    uint8_t flagB;
    uint8_t reserved;
    uint8_t aware;
    uint8_t extra;
    int32_t strength;
    float messageScalar;
};

// Reaction kind bits the rules below name.
namespace HitReactionKind {
constexpr int32_t kDefault = 16;
constexpr int32_t kFloored = 4;
constexpr int32_t kTyped = 128;
constexpr int32_t kSpecial = 512;
constexpr int32_t kBlastLight = 2048;
constexpr int32_t kBlast = 4096;
constexpr int32_t kCategory4 = 0x80000;
constexpr int32_t kCategory4Flagged = 0x100000;
// The bits a character that does not allow heavy reactions never gets.
constexpr int32_t kNeedsAllow = 0x181e00;
}  // namespace HitReactionKind

// Message kinds whose hits the rules treat apart.
namespace HitMessageKind {
constexpr int32_t kCharacter = 0;
constexpr int32_t kImpact = 1;
constexpr int32_t kBlast = 2;
constexpr int32_t kVolume = 3;
constexpr int32_t kState = 4;
constexpr int32_t kStrike = 5;
constexpr int32_t kSwing = 7;
}  // namespace HitMessageKind

// Named keys of the reactions and their events.
namespace HitReactionKeys {
constexpr uint64_t kCategory4Event = 0x293a170675dde93b;
constexpr uint64_t kTypedHit = 0xde8cd8ac27bfb14d;
constexpr uint64_t kCategory4ValuesEvent = 0xb370388f968c078d;
constexpr uint64_t kCharacterIdKey = 0xfbf1ac4d96ebd022;
constexpr uint64_t kTypeHashKey = 0xe310da46f7a46c79;
constexpr uint64_t kCharacterHitEvent = 0xfdc60d05e23f6632;
constexpr uint64_t kVolumeEvent = 0xa623caedabfbc5b5;
constexpr uint64_t kStateEvent = 0x3354b8fa50f28a21;
constexpr uint64_t kStrikeEvent = 0xec92c00d16a83623;
constexpr uint64_t kSwingEvent = 0xbf7eec2814b6bfa2;
constexpr uint64_t kBlastEvent = 0x1a5622b9996d0f81;
constexpr uint64_t kSubKindKey = 0xb75aa3662201646a;
constexpr uint64_t kDefaultReaction = 0x48372f989dc9d75a;
constexpr uint64_t kFlaggedReaction = 0xe5986422566daccf;
constexpr uint64_t kKeepsFlaggedReaction = 0xde75e557e1bbbaee;
constexpr uint64_t kQueryReaction = 0xb18c11cca64da900;
constexpr uint64_t kCategory5Definition = 0x166cd9365ddd83e6;
}  // namespace HitReactionKeys

// A global override: while on, every classified hit asks for its value.
struct HitReactionOverride {
    uint8_t on;
    int32_t value;
};
extern HitReactionOverride g_hitReactionOverride;

// How reactions take their rate: in mode 1 from the character's condition, in mode 4 at the
// fixed rate A, in any other mode at rate B (characters without a type always at rate C).
extern int32_t g_hitReactionRateMode;
// The developer switch that gives every character hit its full reaction, even on a graph
// whose state takes hits without one.
extern uint8_t g_developerFullReactionSwitch;

// The named record an impact name files in the name registry: its flag byte makes the blasts
// of that impact heavy.
struct HitImpactRecord {
    uint8_t flags;
};

// The graph whose state can take hits without a reaction, the tag that says so, and the
// state flag that keeps an incapacitated character from reacting at all.
constexpr uint64_t kHitReactionGraph = 0x9a7ce19baa54c278;
constexpr uint64_t kTakesHitsWithoutReaction = 0xce85bc78be28563a;
constexpr uint32_t kNoReactionWhileIncapacitated = 0x20000;
// A blast's reference point on the character, when the character names one.
constexpr uint64_t kBlastReferencePoint = 0x38026062e43acac8;
// Started for a flagged character an incapacitating blast reaches.
constexpr uint64_t kIncapacitatedBlastAction = 0x2a34760b4780c54e;

// The volume and state exposure events are raised at most once per this span.
constexpr GameTime kExposureEventInterval = 0x12bffffffff;

// The request as every kind starts it: the sender, its strength (with the sender's floor),
// the message scalar, the character's position, the struck part and the distances.
void BuildHitReactionRequest(const Character* character, const EventMessage* message,
                             HitReactionRequest* request);

int32_t ClassifyHitReaction(const EventMessage* message, bool incapacitated, bool allow);

// The rate a reaction of the character plays at, by the rate mode.
float HitReactionRate(const Character* character);
// Where a blast meets the character: its named reference point, else its position.
Vec4 BlastReferencePoint(const Character* character);

// Writes the request's activity mask (nothing without a request).
void ComputeCharacterActivityFlags(Character* character, HitReactionRequest* request,
                                   const HitOutcome* outcome, const EventMessage* message);

// Diagnostic text only: the names of the mask's set bits 0..59 in ascending order.
void DescribeActivityFlags(const Character* character, uint64_t mask);
void AppendActivityFlagNames(uint64_t mask, FixedString* text, const char* separator);
