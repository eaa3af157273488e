#pragma once

// The world of the start-up data: its type records and tick profiles go to the subsystems that
// look them up, and its objects are spawned once the world exists.

struct StartupData;

// Builds from the data (nothing without data); the characters spawned stay until the release.
void BuildWorldFromStartupData(const StartupData* data);
// Destroys what the build spawned and forgets the data's records.
void ReleaseWorldFromStartupData();
