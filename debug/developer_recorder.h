#pragma once

// The developer recorder: the diagnostics record that counts the objects the world
// controller has marked as moved.

#include <cstdint>

struct DeveloperRecorder {
    uint32_t marks;

    static void Mark(DeveloperRecorder* recorder) { ++recorder->marks; }
};

DeveloperRecorder* GetDeveloperRecorder();
