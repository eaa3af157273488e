#pragma once

// A character's own focus source (its GetOwnFocusSource): the engine object that others
// focus on, with its key, options, value and the character it is set for.

#include <cstdint>

class WorldEntity;

class FocusSource {
public:
    void SetKey(uint64_t value) { key = value; }
    // Back to no key, inactive, every option off.
    void Reset();
    bool IsActive() const { return active != 0; }
    void SetOptionA(bool on) { options[0] = on ? 1 : 0; }
    void SetOptionB(bool on) { options[1] = on ? 1 : 0; }
    void SetOptionC(bool on) { options[2] = on ? 1 : 0; }
    void SetOptionD(bool on) { options[3] = on ? 1 : 0; }
    void SetValue(float v) { value = v; }
    // Makes the source active for (or no longer for) the character.
    void SetForCharacter(bool on, const WorldEntity* character, bool flag);
    // A message handed to the source, as its character's linked objects get them: counted,
    // its id kept.
    void OnMessage(uint64_t messageId) {
        ++messages;
        lastMessage = messageId;
    }

    uint64_t scriptId = 0;  // the source's own 64-bit id
    uint64_t key = 0;
    uint8_t active = 0;
    uint8_t options[4] = {};
    float value = 0.0f;
    const WorldEntity* character = nullptr;
    uint8_t characterFlag = 0;
    uint32_t resets = 0;
    uint32_t messages = 0;
    uint64_t lastMessage = 0;
};

// The engine's own focus source, the one the view follows; null while there is none.
FocusSource* GetEngineFocusSource();
void SetEngineFocusSource(FocusSource* source);
