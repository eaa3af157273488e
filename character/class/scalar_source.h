#pragma once

// The object a character's attached helper reads its value from. The spawn hands it a start
// record made from the character's type; whoever gives a character one keeps it.

#include <cstdint>

struct ScalarSourceStart {
    int32_t startLevel;    // the tuning override when it is 0 or more, else the type's level
    int32_t currentLevel;  // the same level: the source starts where it stands
    float startFloats[2];
    int32_t startInts[3];
    float extras[2];
    uint8_t defaults[32];
    uint16_t word;  // 0x100
};

class ScalarSource {
public:
    virtual ~ScalarSource() = default;
    // Takes the start record; the value starts from its level.
    virtual void SetUp(const ScalarSourceStart& record) {
        start = record;
        value = static_cast<float>(record.currentLevel);
        ready = 1;
    }
    virtual float GetValue() const { return value; }
    // The state the source's driver left it in (4: held); channel 0 is the source's own.
    virtual int32_t GetState(int32_t which) const { return which == 0 ? state : 0; }
    // How many the source counts: a stored placement gives back the count it kept.
    virtual void SetCount(int32_t newCount) { count = newCount; }
    virtual int32_t GetCount() const { return count; }
    // How the source is read: its mode, and a channel switched on or off.
    virtual void SetMode(int32_t newMode) { mode = newMode; }
    virtual void SetChannel(int32_t newChannel, bool on) {
        channel = newChannel;
        channelOn = on ? 1 : 0;
    }

    ScalarSourceStart start{};
    int32_t mode = 0;
    int32_t channel = 0;
    uint8_t channelOn = 0;
    float value = 0.0f;
    uint8_t ready = 0;
    int32_t state = 0;
    int32_t count = 0;
};
