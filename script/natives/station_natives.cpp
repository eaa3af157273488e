// The station native: a script holds the stations' shared value at another value for a while.

#include <cstdint>
#include <cstring>

#include "behaviour/modules/behaviour_module43.h"
#include "engine/core/name_hash.h"
#include "engine/core/timed_value.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "engine/world/entity_now.h"

namespace {

// Reads one raw argument, reinterprets it as a float and files a timed request against the single
// static value of the module, so the override is not tied to one station. The script chooses only
// the value; priority and span are the module's constants.
uint64_t* OverrideStationValue(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    uint64_t raw = 0;
    int32_t position = 0;
    // A missing argument ends the call before any request is made; a cursor of 0 is reported as
    // argument 1.
    if (!ScriptArgReader::Take(&reader, ScriptArgAdvance, &raw, &position)) {
        ScriptArgReader::ReportMissing(&reader, "argument %d is missing (%s)", reader.cursor + 1,
                                       "script argument");
        return ScriptArgReader::Answer(&reader, out, 0);
    }
    float value = 0.0f;
    // The float sits in the low 32 bits: 0x3F800000 gives 1.0, where a numeric cast would give
    // 1065353216.
    const uint32_t bits = static_cast<uint32_t>(raw);
    std::memcpy(&value, &bits, sizeof(value));
    TimedValue::Request(BehaviourModule43::kValueOverrideKey, &BehaviourModule43::stationValue, value,
                        BehaviourModule43::kOverridePriority, BehaviourModule43::kOverrideSpan, 0,
                        GetEntityClock()->now);
    return ScriptArgReader::Answer(&reader, out, 0);
}

const ScriptNativeRegistration kStationNatives[] = {
    {HashName64("SET_STATION_VALUE_OVERRIDE"), &OverrideStationValue},
};

}  // namespace
