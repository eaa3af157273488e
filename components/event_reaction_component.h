#pragma once

// The reaction component of a variant-E character: the side and event of the reaction it
// plays, and how that reaction ended, interrupted (with the interruption block) or completed
// (with the reaction record's completion value).

#include <cstdint>

#include "character/class/character_component_table.h"

// Why a reaction was cut short: two values and the primary component's count word.
struct ReactionInterruption {
    float values[2] = {};
    int32_t count = 0;
};

class EventReactionComponent : public ReactionComponent {
public:
    // The reaction component of the table, when it is one of this class; else null.
    static EventReactionComponent* Of(const CharacterComponentTable* table);

    // Side a (true) or side b (false).
    void StartReaction(bool onSideA, const void* record);
    void Interrupt(const ReactionInterruption& block);
    void Complete(uint64_t value);
    bool IsPlaying() const { return playing != 0; }

    uint8_t playing = 0;
    uint8_t sideA = 0;
    const void* event = nullptr;
    uint32_t starts = 0;
    uint32_t interruptions = 0;
    uint32_t completions = 0;
    ReactionInterruption lastInterruption;
    uint64_t completionValue = 0;
};
