#include "targeting/look/slot_controller.h"

#include <atomic>

namespace {

std::atomic<int64_t> g_liveControllers{0};

}  // namespace

SlotController::SlotController() {
    g_liveControllers.fetch_add(1, std::memory_order_relaxed);
}

SlotController::~SlotController() {
    g_liveControllers.fetch_sub(1, std::memory_order_relaxed);
}

int64_t SlotController::LiveCount() {
    return g_liveControllers.load(std::memory_order_relaxed);
}

void SlotController::Construct(SlotController* controller, uint64_t typeHash) {
    controller->typeHash = typeHash;
    ClassDescriptor* descriptor = TypeRegistry::Find(typeHash);
    controller->typeRecord = descriptor != nullptr ? &descriptor->record : nullptr;
    controller->owner = EntityHandle{};
}
