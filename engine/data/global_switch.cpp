/*
 * Asks the name registry on each call and keeps nothing between calls.
 */
#include "engine/data/global_switch.h"

#include "engine/world/world.h"

namespace GlobalSwitches {

bool IsOn(uint64_t key) {
    const auto* filed = static_cast<const GlobalSwitch*>(NameRegistry::Get(key));
    return filed != nullptr && filed->on != 0;
}

}  // namespace GlobalSwitches
