#pragma once

// The entity interface's named lookup of the world's static team entity sets. The sets are the
// world's (service 16), above this folder, so the world hands them out through the resolver it
// registers before main.

#include <cstdint>

// The six names the lookup knows, in the order of the resolver's index (sets A, C, D, E, F, G).
constexpr uint64_t kNamedTeamSetKeys[] = {0x8c4ddf7e73ed15b0, 0x9be309fda82843b8, 0x4a802e7fddf31b14,
                                          0x6bad2e8270c0b38a, 0x0e4473be0920021b, 0x5c37bab54aefaa2b};
constexpr int32_t kNamedTeamSetCount = 6;

// The set of the index-th name above, from the world manager registered as service 16; null
// when there is none.
using NamedTeamSetResolver = void* (*)(int32_t index);
bool SetNamedTeamSetResolver(NamedTeamSetResolver resolver);
NamedTeamSetResolver GetNamedTeamSetResolver();

// The set the name hash stands for, or null for any other name (or with no world to ask).
void* FindNamedTeamSet(uint64_t nameHash);
