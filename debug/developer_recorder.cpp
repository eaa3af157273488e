/*
 * Holds the one recorder, zero-initialised and shared by all callers.
 */
#include "debug/developer_recorder.h"

DeveloperRecorder* GetDeveloperRecorder() {
    static DeveloperRecorder recorder{};
    return &recorder;
}
