#pragma once

// What target selection reads of a character beyond its class's own operations.

class Character;
struct BehaviourStateRecord;

// The character's behaviour state record, or null.
const BehaviourStateRecord* BehaviourStateOf(const Character* character);
