#pragma once

// The component that says whether its character stands ready to engage and whether it is
// engaged now; the character's table gives it as its ready component. A component of this
// class can also hold the character back from investigating (its blocking test).

#include <cstdint>

#include "engine/core/game_time.h"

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

    // Whether the component keeps its character from being taken on now.
    static bool IsBlocking(const CharacterComponent* component) { return component->blocking != 0; }
    // When the component last changed its readiness.
    static GameTime GetStamp(const CharacterComponent* component) { return component->stamp; }
    static float GetReadiness(const CharacterComponent* component) { return component->readiness; }
    // The four state tests, bit 0 for A to bit 3 for D of stateBits.
    static bool StateTestA(const CharacterComponent* component) { return (component->stateBits & 1) != 0; }
    static bool StateTestB(const CharacterComponent* component) { return (component->stateBits & 2) != 0; }
    static bool StateTestC(const CharacterComponent* component) { return (component->stateBits & 4) != 0; }
    static bool StateTestD(const CharacterComponent* component) { return (component->stateBits & 8) != 0; }

    uint8_t ready = 0;
    uint8_t engaged = 0;
    uint8_t blockingE = 0;
    uint8_t blocking = 0;
    uint8_t stateBits = 0;
    float readiness = 0.0f;
    GameTime stamp = kNeverTime;
};
