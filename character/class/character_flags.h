#pragma once

#include <cstdint>

// The character's flag bits and counts that code outside the class tests and sizes with; the
// class names each one as its own member too.

// The override priority of a character that has none.
constexpr int32_t kNoOverridePriority = -1;
// worldFlags: kept once set.
constexpr uint8_t kPlayerTeamFlag = 0x02;
// Bit 7 of the second flag byte blocks the animation binding.
constexpr uint8_t kBindingBlockedFlag = 0x80;
// navigationFlags: the reference is fixed; bit 7 of the same byte.
constexpr uint8_t kReferencePointLocked = 0x04;
constexpr uint8_t kNavigationFlag = 0x80;
// The number of interaction candidate lists a character keeps.
constexpr int32_t kInteractionListCount = 83;
// Bit 1 of the flag word's fourth byte, and bit 1 of the second flag byte.
constexpr uint32_t kSuppressFlag = 0x02000000;
constexpr uint8_t kMarkedForContactFlag = 0x02;
// The status byte that holds the saved-transform marks, and its bit 3: the character is back
// at its saved transform.
constexpr int32_t kSavedMarkByte = 9;
constexpr uint8_t kAtSavedTransform = 0x08;
// Set by a module's keep-running test each frame it runs; cleared before each selection.
constexpr uint8_t kModuleFrameMark = 0x10;
// Bit 0 of arrivalFlags: the character is near the destination of its default module's move.
constexpr uint8_t kNearDestination = 0x01;
// moveFlags: pursuit keeps no path.
constexpr uint8_t kNoPathFollowing = 0x04;
// trackFlags: the track task is handed over.
constexpr uint8_t kTrackTaskHandedOver = 0x80;
// navFlags: the route is locked.
constexpr uint8_t kNavRouteLocked = 0x04;
