#include "engine/actors/armed_controller.h"

#include "engine/world/registered_class.h"

namespace {

// Filed at start-up, so the class bit is known before any frame's worker casts to it.
const ClassDescriptor* const g_filed = ArmedController::Descriptor();

}  // namespace

ClassDescriptor* ArmedController::Descriptor() {
    return FiledDescriptor<ArmedController>({HashTypeName("ArmedController"), 0, nullptr, 0});
}

const TypeRecord* ArmedController::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

ArmedController::ArmedController() {
    typeRecord = StaticType();
}

const ArmedController* ArmedController::Of(const WorldEntity* entity) {
    if (entity == nullptr || entity->attachedState == nullptr) return nullptr;
    const AttachedState* state = entity->attachedState;
    if (!state->IsValid() || !IsOfClass(state->typeRecord, Descriptor())) return nullptr;
    return static_cast<const ArmedController*>(state);
}
