#include "character/character_ops.h"

#include "character/class/character.h"
