#include "gameplay/character_reads.h"

#include "character/class/character.h"
