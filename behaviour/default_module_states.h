#pragma once

// The 32 states of the default module, by number. Most serve one or more request kinds by
// handing a task to the character's task controller, watch it, and end the request when it is
// over. Each state files its descriptor under its number from its own source.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/tick/state_runner.h"

class Character;
class WorldEntity;

// One state's filing; define it at namespace scope in the state's source, so it runs among the
// static initialisers. A number outside 0 to 31 or one filed already fails the check at
// start-up. The descriptor is the state's and lives as long as the program.
struct DefaultStateRegistration {
    DefaultStateRegistration(int32_t state, const StateDescriptor* descriptor);
};

namespace DefaultModuleStates {

// Given to the state that waits for its turn to start a hand-over (state 23): other
// characters' default modules look for it.
constexpr uint64_t kHandOverWaitStateId = 0x4fa4987a4a1ee510;
// How long state 23 waits at most, how recent another character's request must be to make it
// wait, and how long that character must have waited itself before it no longer counts.
constexpr GameTime kHandOverWaitLimit = GameTime{1500} << 32;
constexpr GameTime kRecentRequest = GameTime{600} << 32;
constexpr GameTime kSettledWait = GameTime{30} << 32;
// The message whose handled answer from a character's linked entity takes it out of the check.
constexpr uint64_t kSkipCheckMessage = 0x250783950333313a;

// How old a carrier request must be before the carrier states board regardless: the shorter
// wait while the carrier's hurry bit is set.
constexpr GameTime kCarrierShortWait = GameTime{3000} << 32;
constexpr GameTime kCarrierLongWait = GameTime{9000} << 32;
// How near the distinguished character's linked object may come to the carrier before the
// carrier states no longer board regardless.
constexpr float kCarrierMinDistance = 15.0f;

// The descriptor filed under state 0 to 31; null outside and for a number none is filed under.
const StateDescriptor* Descriptor(int32_t state);
// The largest state object: the runner's block size.
size_t LargestStateSize();
// State 23's check before it starts: true at once past the wait limit; otherwise false while
// the distinguished character is not ready to act, or while another live character's default
// module took a request within kRecentRequest and is not settled in its own wait.
bool MayStartHandOver(const Character* character, GameTime timeInState);
// The carrier states' reach test: false without a carrier (the request's target, a carrier
// character), a distinguished character or an occupant, or while the distinguished character's
// linked object stands near the carrier; then true when the request forces it, has waited long
// enough, the engine's game mode boards at once, or the carrier is far or out of the
// navigation's reach. A far carrier refreshes the character's distinguished-lookup entry.
bool CarrierReachPasses(Character* character, GameTime now);

// The carrier states' boarding queries of the character's ride component (slot 15): it takes
// the boarding at once while it already holds the carrier (mounting or aboard), and the
// boarding is over once it holds the carrier and no longer mounts. Both false without it.
bool AcceptsBoarding(const Character* character, const WorldEntity* carrier);
bool IsBoardingOver(const Character* character, const WorldEntity* carrier);
// The side of the carrier the character stands on: 1 to its right, else 0.
int32_t CarrierSideOf(const Character* character, const WorldEntity* carrier);

// One of state 28's records of the carrier's candidate points: the point's index (-1: none),
// its score and whether the character may board there.
struct CarrierCandidate {
    int32_t index = -1;
    float score = -1.0f;
    uint8_t flag = 0;
};
// Their order: a flagged record first, then a negative score before a non-negative one, then
// by ascending score; equal scores are equal.
bool CandidateBefore(const CarrierCandidate& a, const CarrierCandidate& b);

}  // namespace DefaultModuleStates
