#pragma once

// The predicate the engine asks, while it builds the world's objects from the start-up
// data, whether each object is to be accepted. Developer switches restrict the loaded
// world to one object by index, to tagged, selected or named-value objects, and draw labels
// for the objects accepted. With every switch off every object is accepted.

#include <cstdint>

struct EngineObjectRecord;

// Developer switches, bound to developer settings.
extern int32_t objectFilterIndex;  // 0 or above: only this object
extern uint8_t requireSelected;
extern uint8_t tagFilterA;
extern uint8_t tagFilterB;
extern uint8_t tagFilterC;
extern uint8_t labelNames;
extern uint8_t labelKey;
extern float labelDistance;  // name labels are drawn only nearer than this to view 0
// Service 11's switch bytes.
extern uint8_t requirePairBC;
extern uint8_t requireAOrPair;

// The keys of the switch record that, when on, requires the named value below.
constexpr uint64_t kFilterRecordKeys[2] = {0x674bfa8e88b5b390ull, 0x7a24442f873d49bcull};
constexpr uint64_t kFilterRecordValueKey = 0x7582b6914705d73bull;
constexpr uint64_t kTagA = 0x10a600ce08574607ull;
constexpr uint64_t kTagB = 0x3bf009f6913df440ull;
constexpr uint64_t kTagC1 = 0xecd0072e089ec34dull;
constexpr uint64_t kTagC2 = 0x37bdd34521028e75ull;
constexpr uint64_t kLabelNameKeys[4] = {0x429222d308d00fb0ull, 0x429223d308d01163ull, 0x98988d66fc4dd07cull,
                                        0xa79106a738bfb2bcull};
constexpr uint64_t kLabelValueKey = 0x86dd91ebac10c6c8ull;
constexpr uint64_t kValueKeyA = 0x3277eafc77bef3deull;
constexpr uint64_t kValueKeyB = 0xbf237cdc849b2743ull;
constexpr uint64_t kValueKeyC = 0xc1515f8374467089ull;

constexpr float kDefaultLabelDistance = 50.0f;

// True accepts the object. Safe to call from the engine's loading jobs.
bool ObjectFilterCallback(const EngineObjectRecord* record, uint32_t index);

// Every switch off, the label distance at its default.
void ResetObjectFilterSwitches();
