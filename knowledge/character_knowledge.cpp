#include "knowledge/character_knowledge.h"

CharacterKnowledge::CharacterKnowledge(uint64_t kindKey) : ActorKnowledge(kindKey) {}
