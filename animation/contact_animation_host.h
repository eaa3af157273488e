#pragma once

// The host a character's four-contact controllers are installed in: five indexed places, each
// owning the controller it holds.

#include <cstdint>

#include "animation/contact_controllers.h"

class ContactAnimationHost {
public:
    static constexpr int32_t kPlaces = 5;

    ContactAnimationHost() = default;
    ~ContactAnimationHost();
    ContactAnimationHost(const ContactAnimationHost&) = delete;
    ContactAnimationHost& operator=(const ContactAnimationHost&) = delete;

    // The host owns the controller from now on; one already at the index is destroyed.
    static void Install(ContactAnimationHost* host, int32_t index, ContactController* controller);
    static ContactController* Get(const ContactAnimationHost* host, int32_t index);

    ContactController* controllers[kPlaces] = {};
};
