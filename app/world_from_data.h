#pragma once

// The world of the start-up data: its team relations go to the engine's relation table, its
// records to the subsystems that look them up, and its objects are spawned once the world
// exists.

#include <cstdint>

struct StartupData;

// Builds from the data (nothing without data), with the records of the further data files
// after the data's own; the characters spawned stay until the release.
void BuildWorldFromStartupData(const StartupData* data, StartupData* const* more = nullptr,
                               int32_t moreCount = 0);
// Destroys what the build spawned and forgets the data's records and team relations.
void ReleaseWorldFromStartupData();
