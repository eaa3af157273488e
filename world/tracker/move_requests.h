#pragma once

// The tracker's work that acts on characters: the move-request batches (a job per four live
// characters, each storing its characters' new move requests), the request of a character
// that keeps its distance, the placement override, and three character tests.

#include <cstdint>

#include "engine/world/entity.h"
#include "world/tracker/move_context.h"

class Character;
class CharacterTracker;

// The tuning: the margin under the band near distance a side-step sector must clear, the
// cosine at which another pursuit counts as coming from the same direction, the least distance
// a character keeps, the sideways lean of a steered probe and its length and tolerance.
constexpr float SideStepBandMargin = 0.5f;
constexpr float SideStepAlignCos = 0.9f;
constexpr float KeepDistanceMinimum = 2.0f;
constexpr float SteerSideOffset = 1.0f;
constexpr float SteerProbeLength = 2.0f;
constexpr float SteerProbeTolerance = 0.1f;
// The turns tried when a keep-distance probe of a kind-23 character stops short.
constexpr float KeepDistanceTurns[3] = {0.785398f, -0.785398f, 1.570796f};
// The placement state kind the placement override applies to.
constexpr uint64_t kOverridePlacementKind = 0x947901d991474a60;
// The source lines the batch steering tags its requests with.
constexpr uint32_t kHoldRequestLine = 627;
constexpr uint32_t kSteeredRequestLine = 693;
constexpr uint32_t kClearedRequestLine = 701;
constexpr uint32_t kUnreachableRequestLine = 717;
constexpr uint32_t kSolvedRequestLine = 739;
constexpr uint32_t kKeepDistanceRequestLine = 908;

// The global placement-override switch.
extern uint8_t PlacementOverrideSwitch;

// Up to four characters whose move requests one job stores.
struct MoveRequestBatch {
    static constexpr uint32_t kCapacity = 4;

    CharacterTracker* owner;
    EntityHandle handles[kCapacity];
    uint32_t count;
};

// The job entry: the batch's address as the argument.
void RunMoveRequestBatch(uint64_t batch);
// With the switch on and the override kind: the request takes the steering record's value and
// the location as its secondary one.
void ApplyPlacementOverride(CharacterTracker* tracker, const CharacterMoveContext* context,
                            MoveRequest* request, const NavLocation& location);

// The character tests.
bool TestCoordinatorKeys(const CharacterMoveContext* context, const Character* character);
bool TestNever(const CharacterMoveContext* context, const Character* character);
bool TestTrackedSubjectLive(const CharacterTracker* tracker, const Character* character);
