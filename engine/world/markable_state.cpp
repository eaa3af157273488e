/*
 * Gives each markable state the same type record that GetMarkableStateType returns, so callers can
 * test an attached state against it.
 */
#include "engine/world/markable_state.h"

#include "engine/world/registered_class.h"

MarkableState::MarkableState() {
    typeRecord = GetMarkableStateType();
}

ClassDescriptor* MarkableState::Descriptor() {
    return FiledDescriptor<MarkableState>({HashTypeName("MarkableState"), 0, nullptr, 0});
}

const TypeRecord* GetMarkableStateType() {
    return TypeRegistry::RecordOf(MarkableState::Descriptor());
}
