#pragma once

// The components every character's table holds, one class per slot number. Each is made by
// its Create for its character; what one keeps so far is what the character's message
// handler, module selection and goal point read and write of it, and the slots' own code
// fills in the rest in place.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "components/character_component0.h"
#include "components/character_component11.h"
#include "components/character_component12.h"
#include "components/character_component13.h"
#include "components/character_component14.h"
#include "components/character_component15.h"
#include "components/character_component19.h"
#include "components/character_component2.h"
#include "components/character_component20.h"
#include "components/character_component21.h"
#include "components/character_component22.h"
#include "components/character_component26.h"
#include "components/character_component4.h"
#include "components/character_component5.h"
#include "components/character_component6.h"
#include "components/character_component7.h"
#include "components/character_component8.h"
#include "engine/core/game_time.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

class Character;
struct EngineObject;

// The record the rate and level messages carry.
struct ComponentRateRecord {
    float level;
    float rate;
};
