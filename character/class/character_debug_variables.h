#pragma once

// The one program-wide record of character switches and tuning values that the character
// developer menu binds and gameplay code reads. It holds the fields code reads so far.

#include <cstdint>

struct CharacterDebugVariables {
    // What the rule on teams answers for a character outside the rule's fixed team.
    uint8_t teamRuleDefault = 0;
    // While set, every character's update submits a record about the player character.
    uint8_t playerTargetRecords = 0;
};

// The record, built before the main routine runs.
CharacterDebugVariables* GetCharacterDebugVariables();
