#pragma once

// Team indexes: fixed team getters that write into a byte out-parameter, and the index
// validation used before per-team tables are read.

#include <cstdint>

constexpr int32_t kTeamCount = 15;  // team indexes 0 to 14
constexpr uint8_t kNoTeam = 255;

// `index` when it names an existing team, else kNoTeam.
uint8_t* ValidateTeamIndex(uint8_t* out, int32_t index);
// A team byte as an unsigned index into per-team arrays.
uint32_t TeamToIndex(uint8_t team);

uint8_t* GetTeamConst2(uint8_t* out);
uint8_t* GetTeamConst10(uint8_t* out);
uint8_t* GetTeamConst11(uint8_t* out);
uint8_t* GetTeamConst12(uint8_t* out);
uint8_t* GetFixedTeam3(uint8_t* out);
uint8_t* GetFixedTeam4(uint8_t* out);
uint8_t* GetFixedTeam5(uint8_t* out);
uint8_t* GetFixedTeam6(uint8_t* out);
// The fixed team 6 under the name the interaction refresh uses.
uint8_t* GetTeamConst6(uint8_t* out);
uint8_t* GetFixedTeam7(uint8_t* out);
