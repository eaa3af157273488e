/*
 * Keeps just the id of the latest message per operation; a newer one overwrites it.
 */
#include "engine/actors/step_driver.h"

#include "engine/world/messages.h"

void StepDriver::OnForwardedMessageA(const NamedMessage& message) {
    forwardedA = message.id;
}

void StepDriver::OnForwardedMessageB(const NamedMessage& message) {
    forwardedB = message.id;
}
