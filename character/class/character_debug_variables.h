#pragma once

// The one program-wide record of character switches and tuning values that the character
// developer menu binds and gameplay code reads. Each value means what the code reading it says;
// the record fixes only where the values lie and what they start as. It is built by a static
// initialiser, before the main routine runs and before any character exists.

#include <cstdint>

#include "engine/data/named_ref.h"
#include "engine/world/transform.h"

// A threshold the developer menu edits as one item: a value with its scale and offset, a mode,
// and two limits each with its flag.
struct ThresholdRecord {
    ThresholdRecord();

    int32_t value;
    float scale;
    float offset;
    int16_t mode;
    uint8_t flagA;
    int32_t limitA;
    uint8_t flagB;
    int32_t limitB;
};

// A band the menu shows for one kind of value: its low and high ends (-1: open), and its mode.
struct DebugBandRecord {
    int32_t value = 0;
    int64_t low = -1;
    int64_t high = -1;
    int32_t mode = 3;
    int64_t word = 0;
    int16_t extra = 0;
};

struct CharacterDebugVariables {
    CharacterDebugVariables();

    // Byte switches and small words.
    static constexpr int32_t kOnSwitchCount = 14;
    uint8_t onSwitches[kOnSwitchCount];  // each 1 until the menu turns it off
    // While set, every character's update submits a record about the player character.
    uint8_t playerTargetRecords;
    uint8_t offSwitches[6];
    uint64_t nameKey;
    float unitScales[3];
    float wideScale;
    int64_t unsetWord;

    // The mode block.
    int32_t mode;
    int16_t modeLevel;
    float modeValues[2];
    int32_t modeCounts[3];

    // Six bands, two of them with a flag after them.
    static constexpr int32_t kBandCount = 6;
    DebugBandRecord bands[kBandCount];
    uint8_t bandFlags[2];

    // The first float block.
    float blendIn;
    float blendStep;
    uint8_t blendFlag;
    float blendFloor;
    float reactTime;
    float reactBlend;
    float reactStep;
    int32_t reactIndex;
    int32_t reactCount;
    int32_t reactLimit;
    int32_t reactSlot;

    ThresholdRecord threshold;

    int32_t historyLength;
    int32_t historyIndex;
    uint8_t historyFlag;
    float historyRange;
    uint8_t extraSwitch;
    int32_t extraCount;

    // The second float block, with the rule on teams among it.
    float spanA;
    float spanB;
    int32_t spanIndex;
    float spanBlend;
    float spanScale;
    float spanKeep;
    float spanLow;
    float spanMid;
    int32_t spanSteps;
    float spanHigh;
    int32_t spanLimit;
    // What the rule on teams answers for a character outside the rule's fixed team.
    uint8_t teamRuleDefault;

    uint8_t tailFlags[3];  // the first two start set
    float tailRange;
    NamedRef tailRecord;
    uint8_t tailSwitch;
    float tailScales[3];
    uint8_t trailing[4];
};

// The record, built before the main routine runs.
CharacterDebugVariables* GetCharacterDebugVariables();

// out := the 16 bytes of source (a vector field read by value); returns out.
Vec4* CopyVector16(Vec4* out, const Vec4* source);
