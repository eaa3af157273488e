#pragma once

// Services 22, 2 and 8: engine services constructed at start-up and started later in the
// build. Service 2 also keeps named values, with a mode it reports and a switch that allows
// their restore.

#include <cstdint>

struct Transform;

// A 32-bit value the engine keeps under a 64-bit name hash.
struct EngineNamedValue {
    uint64_t nameHash;
    int32_t value;
};

struct EngineStartableService {
    static constexpr int32_t kNamedValueCapacity = 16;

    bool started;
    bool modeReported = false;
    bool restoreAllowed = false;
    uint8_t flagByte = 0;  // a flag the game reads once a frame
    uint8_t busy = 0;      // service 2's busy test: set while it restores its values
    // The two yes/no questions service 1 asks each frame: the first holds the game at normal
    // speed, and either holds it paused.
    uint8_t queryAnswers[2] = {};
    int32_t namedValueCount = 0;
    EngineNamedValue namedValues[kNamedValueCapacity] = {};
    // What service 2 answers the frame snapshot: whether the special view mode is on, whether
    // its view floats apply and whether the second of them is zero; and the three transforms of
    // its snapshot query (null: none).
    uint8_t specialViewMode = 0;
    uint8_t viewFloatsApply = 0;
    uint8_t secondViewFloatZero = 0;
    const Transform* snapshotTransforms = nullptr;
    // What service 8 hands a shot camera at its activation: its state object (null while it
    // has none; a value of 0 makes every shot that measures its angle a cut), a float and an
    // object the shot keeps.
    struct ShotState {
        float value;
    };
    const ShotState* shotState = nullptr;
    float shotFloat = 0.0f;
    const void* shotObject = nullptr;
    static void Start(EngineStartableService* service, bool on = true);
};
