#pragma once

// The world of the start-up data: its team relations go to the engine's relation table, its
// records to the subsystems that look them up, and its objects are spawned once the world
// exists.

struct StartupData;

// Builds from the data (nothing without data); the characters spawned stay until the release.
void BuildWorldFromStartupData(const StartupData* data);
// Destroys what the build spawned and forgets the data's records and team relations.
void ReleaseWorldFromStartupData();
