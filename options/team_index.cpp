/*
 * Hands out team numbers as bytes through an out-parameter, which is also returned so that the
 * call can stand inside an expression.
 */
#include "options/team_index.h"

namespace {

uint8_t* WriteTeam(uint8_t* out, uint8_t team) {
    *out = team;
    return out;
}

}  // namespace

uint8_t* ValidateTeamIndex(uint8_t* out, int32_t index) {
    const bool exists = index >= 0 && index < kTeamCount;
    // 14 stays 14, while -1 and 15 both give 255. The cast loses nothing, as the index is below 15
    // by then.
    return WriteTeam(out, exists ? static_cast<uint8_t>(index) : kNoTeam);
}

// kNoTeam comes through as 255, so the caller has to rule it out before indexing an array of 15
// teams.
uint32_t TeamToIndex(uint8_t team) {
    return team;
}

uint8_t* GetTeamConst2(uint8_t* out) {
    return WriteTeam(out, 2);
}
uint8_t* GetTeamConst10(uint8_t* out) {
    return WriteTeam(out, 10);
}
uint8_t* GetTeamConst11(uint8_t* out) {
    return WriteTeam(out, 11);
}
uint8_t* GetTeamConst12(uint8_t* out) {
    return WriteTeam(out, 12);
}
uint8_t* GetFixedTeam3(uint8_t* out) {
    return WriteTeam(out, 3);
}
uint8_t* GetFixedTeam4(uint8_t* out) {
    return WriteTeam(out, 4);
}
uint8_t* GetFixedTeam5(uint8_t* out) {
    return WriteTeam(out, 5);
}
uint8_t* GetFixedTeam6(uint8_t* out) {
    return WriteTeam(out, 6);
}
uint8_t* GetTeamConst6(uint8_t* out) {
    return GetFixedTeam6(out);
}
uint8_t* GetFixedTeam7(uint8_t* out) {
    return WriteTeam(out, 7);
}
