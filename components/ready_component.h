#pragma once

// The component that says whether its character stands ready to engage and whether it is
// engaged now; the character's table gives it as its ready component. A component of this
// class can also hold the character back from investigating (its blocking test).

#include <cstdint>

class CharacterComponent {
public:
    virtual ~CharacterComponent() = default;
    static bool IsReady(const CharacterComponent* component) { return component->ready != 0; }
    // The argument selects the engagement asked about; one engagement is kept, so it is 0.
    static bool IsEngaged(const CharacterComponent* component, int32_t which) {
        return which == 0 && component->engaged != 0;
    }

    // Whether the component holds its character back from investigating and looking around.
    static bool IsBlockingE(const CharacterComponent* component) { return component->blockingE != 0; }

    uint8_t ready = 0;
    uint8_t engaged = 0;
    uint8_t blockingE = 0;
};
