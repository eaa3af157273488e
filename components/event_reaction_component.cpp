/*
 * Follows a reaction from its start to either ending through one playing flag and running counts.
 * Neither ending tests the flag first, so each call is counted even when nothing plays.
 */
#include "components/event_reaction_component.h"

EventReactionComponent* EventReactionComponent::Of(const CharacterComponentTable* table) {
    return dynamic_cast<EventReactionComponent*>(CharacterComponentTable::GetReactionComponent(table));
}

void EventReactionComponent::StartReaction(bool onSideA, const void* record) {
    playing = 1;
    sideA = onSideA ? 1 : 0;
    // The pointer is kept as given and stays set after the reaction ends.
    event = record;
    ++starts;
}

void EventReactionComponent::Interrupt(const ReactionInterruption& block) {
    playing = 0;
    lastInterruption = block;
    ++interruptions;
}

void EventReactionComponent::Complete(uint64_t value) {
    playing = 0;
    completionValue = value;
    ++completions;
}
