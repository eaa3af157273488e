#pragma once

// The cue player a variant-A character is given, with the cue records it reads.

#include "character/class/item_records.h"
#include "character/core/cue_player.h"
