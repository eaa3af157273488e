#pragma once

// A character's option list: the options it may take against a subject, each a definition
// (its condition lists and parameters) and a runtime state. The option step picks, keeps and
// commits options from it; the situation record's update keeps a few state bits per frame.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

// A range test: with flag bit 0 the value must be at most `max`, with bit 1 at least `min`.
struct OptionRange {
    static constexpr uint8_t kMax = 0x01;
    static constexpr uint8_t kMin = 0x02;
    uint8_t flags = 0;
    float min = 0.0f;
    float max = 0.0f;

    static bool Passes(const OptionRange& range, float value);
};

// {condition index, threshold} of a stat list.
struct OptionStat {
    int32_t condition;
    float threshold;
};
struct OptionStatList {
    const OptionStat* entries = nullptr;
    int32_t count = 0;
};

struct OptionDefinition {
    uint64_t id = 0;
    uint8_t forced = 0;
    const OptionStatList* allOf = nullptr;  // null: no list
    const OptionStatList* anyOf = nullptr;
    const OptionStatList* noneOf = nullptr;
    float minStateTime = 0.0f;   // seconds
    float timeLimit = 0.0f;      // seconds; 0 or below: no limit
    float secondMinTime = 0.0f;  // seconds
    uint8_t ownerCheck = 0;
    OptionRange componentValue;
    uint64_t clipSet = 0;  // 0: no named clip set
    int32_t modeCode = 0;  // 0 matches anything; 1..4 match the character's mode code 0..3
    int32_t sharedMode = 0;
    float sharedDistance = 0.0f;
    OptionRange sharedCount;
    OptionRange freeCount;
    OptionRange value;
    float hysteresis = 0.0f;  // how far the value range widens while the option holds
    OptionRange heightDiff;
    const void* dispatchTarget = nullptr;
    int32_t linkMode = 0;  // 1 or 2; 0: no test
    uint8_t expectedTest = 0;
    uint8_t expectedFlag = 0;
    OptionRange coordinatorStamps[3];
    OptionRange characterStamps[2];
    OptionRange componentStamp;
    uint8_t enabled = 1;
    uint8_t waitFlag = 0;
    uint8_t sharing = 0;
    uint8_t stampSecond = 0;
    uint8_t actionFlags = 0;  // applied to the character's movement record at commit
    float holdValue = 0.0f;   // above 0: the current option holds the related record for its owner
    // The option's action: a task of this type, started with this parameter record; type 0
    // names no action.
    uint64_t actionType = 0;
    const void* actionParams = nullptr;
    uint32_t actionParamsSize = 0;
};

struct OptionState {
    // Bits of flags.
    static constexpr uint8_t kPending = 0x01;
    static constexpr uint8_t kStartRequested = 0x02;
    static constexpr uint8_t kStarted = 0x04;
    static constexpr uint8_t kDispatchBAnswer = 0x08;
    static constexpr uint8_t kDispatchBMark = 0x10;
    static constexpr uint8_t kDispatchBMarkTwo = 0x20;
    static constexpr uint8_t kDispatchAAnswer = 0x40;
    static constexpr uint8_t kDispatchAMark = 0x80;

    float stamps[2] = {};  // seconds
    uint8_t flags = 0;
    uint8_t secondFlags = 0;  // bit 0: dispatch A ran this cycle
    uint8_t hysteresis = 0;
    float selectionTime = 0.0f;
    float lastEligibleTime = 0.0f;
    float startTime = -1.0f;
    uint8_t waiting = 0;
};

struct OptionEntry {
    const OptionDefinition* definition = nullptr;
    OptionState state;
    uint8_t firstOwner = 0;  // the related record's owners, by the character's script id
};

// The record the option list keeps current (its time and two owners).
struct OptionRelated {
    float time = 0.0f;
    uint64_t firstOwner = 0;
    uint64_t secondOwner = 0;
};

struct OptionList {
    static constexpr int32_t kCapacity = 16;
    // Bits of flags.
    static constexpr uint8_t kClearsObjectOnStop = 0x01;  // a stopped step clears the indexed object

    uint64_t id = 0;
    int32_t mode = 0;
    uint8_t flags = 0;
    OptionEntry entries[kCapacity];
    int32_t count = 0;
    int32_t current = -1;  // the entry the character is on; -1 none
    const void* dispatchTarget = nullptr;
    const void* sharedObject = nullptr;
    EntityHandle boundHandle;
    OptionRelated related;
    float time = 0.0f;
    float reportedValue = 0.0f;
    int32_t selected = -1;                               // the entry the last selection chose; -1 none
    const OptionDefinition* chosenDefinition = nullptr;  // of the option started last
    const void* actionObject = nullptr;                  // the task that option started
    // Whether the subject stood on the character's route at the last step; -1 before the first.
    int8_t positionFlag = -1;

    // Keeps bits 0..4 of the current entry's state flags and bits 0..2 of the others', and
    // clears bit 0 of every second state byte (null does nothing).
    static void KeepStateBits(OptionList* list);
};
