#pragma once

// The start-up step that hands the game's four registered records to the engine's start-up
// registries and resets the engine's start-up objects in their order.

#include <cstdint>

constexpr uint64_t kStartupRecordProfile = 0x3bf8f3188f65704c;
constexpr uint64_t kStartupRecordContentA = 0xe16ef3d1038cb15;
constexpr uint64_t kStartupRecordContentB = 0xd24c216c91c7da2f;
constexpr uint64_t kStartupRecordContentC = 0x68f34eff72ac5fb7;

// Called once the stage service (18) is registered.
void RegisterStartupRecords();
