#pragma once

// A character's task controller: the engine's controller with the character's parameter
// fields, the definition records they name and the data record of its data key.

#include <cstdint>
#include <source_location>

#include "engine/data/named_records.h"
#include "engine/data/named_ref.h"
#include "engine/tasks/task_controller_base.h"

// Parameter ids the controller serves itself.
constexpr uint64_t kTaskParamDataKey = 0x102e794c13240795;
constexpr uint64_t kTaskParamSecondaryDefinition = 0x841ad8e1f044dd57;
constexpr uint64_t kTaskParamDefinition = 0x914825c9ce138ee2;
constexpr uint64_t kTaskParamSecondDefinition = 0xfbe9c5bfb815beda;
// Taken when the named definition is not registered.
constexpr uint64_t kDefaultDefinitionName = 0xfd6200ef7852307c;
constexpr uint64_t kDefaultSecondDefinitionName = 0xe4197cf8e8695e34;

class TaskController : public TaskControllerBase {
public:
    // A new controller from the current heap for the owner's tasks, with both references
    // empty; null when memory ran out.
    static TaskController* Create(const WorldEntity* owner = nullptr);

    // The four ids above store their value and refresh what it names (true); any other id is
    // the base controller's.
    bool SetParameter(uint64_t id, const TypedValue* argument, uint64_t extra) override;

    // Asks for a task of `type` in `mode`, without a record or with one value as its record;
    // false when the controller starts nothing.
    static bool Request(TaskController* controller, int32_t mode, uint64_t type,
                        std::source_location loc = std::source_location::current());
    static bool RequestWithValue(TaskController* controller, int32_t mode, uint64_t type,
                                 const TypedValue* value,
                                 std::source_location loc = std::source_location::current());

    static void RefreshDefinitionRef(TaskController* controller);
    static void RefreshSecondDefinitionRef(TaskController* controller);
    // Binary search of the data-record registry's keyed table; null on a miss.
    static void RefreshDataRecord(TaskController* controller);

    uint64_t definitionName = 0;
    uint64_t secondDefinitionName = 0;
    uint64_t secondaryDefinitionName = 0;
    uint64_t dataKey = 0;
    NamedRef definitionRef{};
    NamedRef secondDefinitionRef{};
    void* dataRecord = nullptr;
    // The value scripts read back from the controller; 0 until something sets it.
    uint64_t currentValue = 0;
};
