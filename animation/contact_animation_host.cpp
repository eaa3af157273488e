/*
 * Keeps five owned controllers by index: installing replaces and deletes the previous one, and
 * destruction deletes those still held.
 */
#include "animation/contact_animation_host.h"

#include "engine/core/assert.h"

ContactAnimationHost::~ContactAnimationHost() {
    for (ContactController*& controller : controllers) {
        delete controller;
        controller = nullptr;
    }
}

void ContactAnimationHost::Install(ContactAnimationHost* host, int32_t index, ContactController* controller) {
    Check(index >= 0 && index < kPlaces, "index < kPlaces", "a contact controller place outside the host");
    // Reinstalling the controller already in place must not delete it, or the place would hold a
    // dangling pointer.
    if (host->controllers[index] != controller) delete host->controllers[index];
    host->controllers[index] = controller;
}

ContactController* ContactAnimationHost::Get(const ContactAnimationHost* host, int32_t index) {
    return index >= 0 && index < kPlaces ? host->controllers[index] : nullptr;
}
