#pragma once

// Detail tiers: 0, the fullest, to 3. WorldEntityManager::AssignDetailTiers shares them out
// among the world's characters; these are its constants.

#include <cstdint>

class Character;

namespace DetailTiers {

constexpr int32_t kTierCount = 4;
constexpr uint32_t kTierThreeCapacity = 65535;
// Beyond this distance a character's flags push it back by the penalty.
constexpr float kPenaltyThreshold = 30.0f;
constexpr float kPenalty = 50.0f;

constexpr uint64_t kTierQueryKey = 0xf4d008e48a4b699;
constexpr uint64_t kTierZeroModuleId = 0x200914eeea20dd39;
constexpr uint64_t kEnterTierThreeMessage = 0x8ade7d94ba153b02;
constexpr uint64_t kLeaveTierThreeMessage = 0xc2f7fb66d732410b;

// Characters linked through their groups, directly or through other characters of the list,
// all take the lowest tier among them (and none a tier above 3). `tiers[i]` is the tier of
// `characters[i]`; at most twice the pool's capacity of characters.
void ShareTiersInGroups(Character* const* characters, int32_t* tiers, uint32_t count);

}  // namespace DetailTiers
