/*
 * Keeps a controller's named definitions and data record in step with the parameters that select
 * them. Requests for its own parameter ids are turned into SetParameter calls, while other ids go
 * to the base class as task pushes. Setting a parameter stores the name or key first and then
 * looks up what it refers to, so the refresh functions work from the stored fields and can be
 * called again on their own.
 */
#include "tasks/task_controller.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"
#include "engine/world/messages.h"
#include "tasks/data_record_registry.h"

namespace {

// The stored name's record, else the default's, else an empty reference.
void ResolveReference(NamedRef* ref, uint64_t name, uint64_t defaultName) {
    // The order sets the preference. An entry that is found but leaves the reference unset does
    // not end the search, so the default still gets its turn.
    for (uint64_t candidate : {name, defaultName}) {
        NamedEntry entry;
        if (!NameRegistry::FindNamed(kNamedRecordNamespace, candidate, &entry)) continue;
        NamedRef found;
        NamedRef::Init(&found, entry.key, kNamedRecordNamespace);
        NamedRef::Assign(ref, found);
        if (NamedRef::IsSet(ref)) return;
    }
    NamedRef::InitEmpty(ref);
}

// Must list the same ids as the cases in SetParameter; an id missing here would be pushed as a
// task type.
bool IsOwnParameter(uint64_t id) {
    return id == kTaskParamDataKey || id == kTaskParamSecondaryDefinition || id == kTaskParamDefinition ||
           id == kTaskParamSecondDefinition;
}

// A null argument is read as the empty value, which is what a Request without a value passes.
uint64_t ReadValue(const TypedValue* argument) {
    uint64_t value = 0;
    EventArg::GetInt(argument != nullptr ? *argument : EmptyTypedValue(), &value, 0);
    return value;
}

}  // namespace

// Looked up anew on each call; null while no registry is filed under the name.
DataRecordRegistry* GetDataRecordRegistry() {
    NamedEntry entry;
    if (!NameRegistry::FindNamed(kNamedRecordNamespace, kDataRecordRegistryName, &entry)) return nullptr;
    return static_cast<DataRecordRegistry*>(entry.record);
}

// The controller's own parameters are requested under their ids like tasks; no task type is
// filed under them, so such a request sets the parameter (with the mode as its rank).
bool TaskController::Request(TaskController* controller, int32_t mode, uint64_t type,
                             std::source_location loc) {
    if (IsOwnParameter(type)) return controller->SetParameter(type, nullptr, static_cast<uint64_t>(mode));
    return Push(controller, mode, type, nullptr, 0, loc);
}

bool TaskController::RequestWithValue(TaskController* controller, int32_t mode, uint64_t type,
                                      const TypedValue* value, std::source_location loc) {
    if (IsOwnParameter(type)) return controller->SetParameter(type, value, static_cast<uint64_t>(mode));
    return Push(controller, mode, type, value, sizeof(TypedValue), loc);
}

TaskController* TaskController::Create(const WorldEntity* owner) {
    void* block = MemAlloc(sizeof(TaskController));
    // Has to come before the memset and the constructor, which both write to the block.
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(TaskController));
    auto* controller = new (block) TaskController;
    NamedRef::InitEmpty(&controller->definitionRef);
    NamedRef::InitEmpty(&controller->secondDefinitionRef);
    EntityHandle::FromEntity(&controller->owner, owner);
    return controller;
}

// For the four own ids extra is not used; only the base controller receives it.
bool TaskController::SetParameter(uint64_t id, const TypedValue* argument, uint64_t extra) {
    switch (id) {
        case kTaskParamDataKey:
            dataKey = ReadValue(argument);
            RefreshDataRecord(this);
            return true;
        case kTaskParamSecondaryDefinition:
            // This name is only stored; unlike the others it has no reference to refresh.
            secondaryDefinitionName = ReadValue(argument);
            return true;
        case kTaskParamDefinition:
            definitionName = ReadValue(argument);
            RefreshDefinitionRef(this);
            return true;
        case kTaskParamSecondDefinition:
            secondDefinitionName = ReadValue(argument);
            RefreshSecondDefinitionRef(this);
            return true;
        default:
            return TaskControllerBase::SetParameter(id, argument, extra);
    }
}

void TaskController::RefreshDefinitionRef(TaskController* controller) {
    ResolveReference(&controller->definitionRef, controller->definitionName, kDefaultDefinitionName);
}

void TaskController::RefreshSecondDefinitionRef(TaskController* controller) {
    ResolveReference(&controller->secondDefinitionRef, controller->secondDefinitionName,
                     kDefaultSecondDefinitionName);
}

void TaskController::RefreshDataRecord(TaskController* controller) {
    // Cleared first so that the old key's record is not left behind. A missing registry is handed
    // on as a null table.
    controller->dataRecord = nullptr;
    const DataRecordRegistry* registry = GetDataRecordRegistry();
    const DataRecordTable* table = registry != nullptr ? registry->keyedTable : nullptr;
    controller->dataRecord = KeyedRecordTable::Find(table, controller->dataKey);
}
