#pragma once

// The measurement run's state: one object for the program's life, made by the engine as this
// class and reached through the engine's run pointer. The per-frame step, the script commands
// and the reports all read and write it on the frame's command-step thread.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/platform/run_object.h"

class MenuGroup;
class MenuItem;

// One script on the run's stack. Its buffer belongs to the run and goes back to the run's
// allocator when the script ends.
struct ScriptFrame {
    char* text;
    uint32_t size;
    const char* cursor;
};

class MeasurementRun : public RunObjectBase {
public:
    static constexpr int32_t kNameCapacity = 128;
    static constexpr uint32_t kMaxDepth = 4;

    GameTime runClock = 0;      // every frame step while the mode is on
    GameTime sinceCommand = 0;  // frame steps since the last command
    ScriptFrame scripts[kMaxDepth] = {};
    uint32_t depth = 0;
    int64_t settleUntil = 0;         // frame number commands wait for
    GameTime delay = 0;              // counted down before the next command
    char nameA[kNameCapacity] = {};  // group
    char nameB[kNameCapacity] = {};  // location
    char nameC[kNameCapacity] = {};  // sub-location
    char nameD[kNameCapacity] = {};
    uint8_t reportsOn = 0;
    uint8_t resumeSkip = 0;  // started by the resume request: pass over locations until one passes
    char runName[kNameCapacity] = {};
    char* routeBuffer = nullptr;  // the script text the route command generated last
    const char* loopStart = nullptr;
    int32_t loopCount = 0;
    const char* timedStart = nullptr;
    GameTime timedBegin = 0;
    GameTime timedLength = 0;
    const char* iterateStart = nullptr;
    int32_t iterateWindow = 0;
    int32_t iterateStepBack = 0;
    uint32_t iterateIndex = 0;
    int32_t iterateDone = 0;
    char unusedText[kNameCapacity] = {};
    char resumeA[kNameCapacity] = {};
    char resumeB[kNameCapacity] = {};
    char resumeC[kNameCapacity] = {};
    char statusText[kNameCapacity] = {};
    uint8_t recordProgress = 0;
    uint8_t secondFileFlag = 0;

    MeasurementRun() = default;
    // Scripts still on the stack go back to the allocator with the run.
    ~MeasurementRun() override;

    // The run's output path for `value`: the output folder (service 0's, else the default),
    // service 0's label, the run's folder and the frame number. Answers the formatter's count.
    int32_t FormatRunOutputPath(char* out, size_t size, const char* value) const;

    // Pushes a script the run owns; false (and the buffer released) when the stack is full.
    bool PushScript(char* text, uint32_t size);
};

// The run the engine made, or null.
MeasurementRun* GetMeasurementRun();

// Appends the run's developer-menu items to parent (nothing without a run).
void BuildRunMenu(MenuGroup* parent);
void ReleaseRunMenu();
// Event 5 writes a quick report; answers false.
bool RunMenuAction(MenuItem* item, int32_t event);

// Copies text into a run name field, cut to fit, always terminated.
void CopyRunName(char* field, const char* text);
