#include "targeting/look/slot_controller.h"

void SlotController::Construct(SlotController* controller, uint64_t typeHash) {
    controller->typeHash = typeHash;
    ClassDescriptor* descriptor = TypeRegistry::Find(typeHash);
    controller->typeRecord = descriptor != nullptr ? &descriptor->record : nullptr;
    controller->owner = EntityHandle{};
}
