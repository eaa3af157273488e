/*
 * Runs the entity's frame work before the engine's base step.
 */
#include "entities/base/component_base.h"

void ComponentBase::Tick() {
    FrameWork();
    EntityTicker::Step(this);
}
