#include "engine/players/player_record.h"

#include "engine/core/name_hash.h"

ClassDescriptor* PlayerRecord::Descriptor() {
    static ClassDescriptor descriptor{};
    static const bool registered = [] {
        TypeRegistry::Register(&descriptor, nullptr, HashTypeName("PlayerRecord"), nullptr, 0, 0);
        return true;
    }();
    (void)registered;
    return &descriptor;
}

const TypeRecord* PlayerRecord::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

PlayerRecord::PlayerRecord() {
    typeRecord = StaticType();
}

const PlayerRecord* PlayerRecord::Cast(const AttachedState* state) {
    if (state == nullptr || state->typeRecord != StaticType()) return nullptr;
    return static_cast<const PlayerRecord*>(state);
}
