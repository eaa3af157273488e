#pragma once

// The four-contact procedural controllers a character's contact-animation host runs: A and B
// for every character, C and D for those whose kind takes them. Installed by the character at
// spawn; the one at index 0 is activated.

#include <cstdint>

#include "engine/core/object_base.h"

class ContactController : public ObjectBase {
public:
    // Starts the controller on its host.
    virtual void Activate() { active = 1; }

    void* host = nullptr;
    void* blockEntry = nullptr;  // the controller's entry of the character's animation block
    uint8_t active = 0;
};

class ContactControllerA : public ContactController {};
class ContactControllerB : public ContactController {};
class ContactControllerC : public ContactController {};
class ContactControllerD : public ContactController {};
