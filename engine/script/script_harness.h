#pragma once

// The script machine as tests and benchmarks drive it: calls a native by its name hash with
// 64-bit argument values and records what the call did (its result slot, its reports with
// their values, the count it declared, whether it closed its reader once and only after the
// result was written, and the value objects it handed over, which are freed after the call).

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/script/script_arg_reader.h"
#include "engine/script/script_context.h"

struct ScriptCallRecord {
    bool found = false;  // a native is filed under the hash
    bool resultWritten = false;
    uint64_t result = 0;
    std::vector<ScriptReport> reports;
    int32_t opens = 0;
    int32_t closes = 0;
    int32_t declaredCount = -1;  // -1 when no reader was opened
    int32_t optionEnds = 0;
    bool closedAfterResult = false;            // the first Close found the final result in the slot
    std::vector<std::vector<uint8_t>> values;  // bytes of each value object handed over
    // Waits: the descriptor the native began a wait with, and whether its script was left
    // suspended (ScriptWaits::IsSuspended then tells whether it still is).
    const ScriptWaitDescriptor* wait = nullptr;
    bool suspended = false;

    // Reader discipline: no reader, or one opened and closed exactly once after the result.
    bool ReaderClosedProperly() const {
        return opens == 0 ? closes == 0 : opens == 1 && closes == 1 && closedAfterResult;
    }
};

// The calling script of a harness call: its thread id (0: none), whether the machine has the
// thread and program records, and the program's index.
struct ScriptCaller {
    uint64_t threadId = 0;
    bool hasThread = true;
    bool hasProgram = true;
    uint16_t programIndex = 0;
};

namespace ScriptHarness {

// What the slot holds before the call, so a native that never writes it shows.
constexpr uint64_t kUnwrittenSlot = 0xa5a5a5a5a5a5a5a5;

ScriptCallRecord Call(uint64_t hash, const std::vector<uint64_t>& arguments, void* self = nullptr,
                      bool messagesBlocked = false);
inline ScriptCallRecord Call(uint64_t hash, std::initializer_list<uint64_t> arguments = {}) {
    return Call(hash, std::vector<uint64_t>(arguments));
}
// The same, with a calling script running.
ScriptCallRecord CallFrom(const ScriptCaller& caller, uint64_t hash, const std::vector<uint64_t>& arguments,
                          void* self = nullptr);

// Argument values as the script machine passes them.
uint64_t Float(float value);
uint64_t Bool(bool value);
uint64_t Int(int32_t value);
// A result slot's float (its low 32 bits).
float ResultFloat(uint64_t slot);

}  // namespace ScriptHarness

// Value objects a test passes as arguments, held by the script side until this goes.
class ScriptTestValues {
public:
    ScriptTestValues() = default;
    ~ScriptTestValues();
    ScriptTestValues(const ScriptTestValues&) = delete;
    ScriptTestValues& operator=(const ScriptTestValues&) = delete;

    // The argument value of a new boxed vector (0 when out of memory).
    uint64_t Vector(const Vec4& vector);
    // The argument value of a new box holding a copy of `size` bytes.
    uint64_t Box(const void* bytes, size_t size);

private:
    std::vector<void*> objects_;
};
