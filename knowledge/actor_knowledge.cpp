#include "knowledge/actor_knowledge.h"

// The base keeps no records yet, so a frame leaves nothing to age or expire.
void ActorKnowledge::Tick(Character* /*character*/) {}
