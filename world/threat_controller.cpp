/*
 * Registers the controller types with the class registry during static initialisation and handles
 * the two messages they are sent. The base is registered with the abstract factory, while its two
 * subclasses bring their own Create and inherit the message handling.
 */
#include "world/threat_controller.h"

#include "engine/world/messages.h"
#include "entities/base/class_registry.h"

ClassDescriptor ThreatController::descriptor{};
ClassDescriptor ModeThreatController::descriptor{};
ClassDescriptor PlainThreatController::descriptor{};

namespace {

const bool kBaseRegistered =
    RegisterClass<ThreatController>(ThreatController::kTypeHash, kRegisteredObjectType, 0, &AbstractFactory);
const bool kModeRegistered = RegisterClass<ModeThreatController>(
    ModeThreatController::kTypeHash, ThreatController::kTypeHash, 0, ModeThreatController::Create);
const bool kPlainRegistered = RegisterClass<PlainThreatController>(
    PlainThreatController::kTypeHash, ThreatController::kTypeHash, 0, PlainThreatController::Create);

}  // namespace

void ThreatController::HandleMessage(NamedMessage* message) {
    if (message->id == kThreatLevelMessage) {
        lastLevel = EventArg::GetFloat(message->Arg(0), 0.0f);
        // The key is cut to 32 bits; the threat feedback sends a 32-bit name hash here, so nothing
        // is lost.
        levelNameHash = static_cast<uint32_t>(message->Arg(1).GetKey());
        ++levelMessages;
        return;
    }
    if (message->id == kThreatModeChangedMessage) modeChanged = 1;
}

ModeThreatController::ModeThreatController() {
    // The base constructors have already run, so this record of the most derived type is the one
    // that stays.
    typeRecord = ClassRecord<ModeThreatController>();
}

PlainThreatController::PlainThreatController() {
    typeRecord = ClassRecord<PlainThreatController>();
}

void* ModeThreatController::Create(void*, void* memory) {
    return FactoryCreate<ModeThreatController>(memory);
}

void* PlainThreatController::Create(void*, void* memory) {
    return FactoryCreate<PlainThreatController>(memory);
}

ThreatController* AsThreatController(WorldEntity* entity) {
    return CheckedCast<ThreatController>(entity);
}
