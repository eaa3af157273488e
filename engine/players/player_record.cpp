/*
 * Gives the player record its type identity: the constructor stamps the type record that Cast
 * later compares.
 */
#include "engine/players/player_record.h"

#include "engine/core/name_hash.h"
#include "engine/world/registered_class.h"

ClassDescriptor* PlayerRecord::Descriptor() {
    return FiledDescriptor<PlayerRecord>({HashTypeName("PlayerRecord"), 0, nullptr, 0});
}

const TypeRecord* PlayerRecord::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

PlayerRecord::PlayerRecord() {
    typeRecord = StaticType();
}

const PlayerRecord* PlayerRecord::Cast(const AttachedState* state) {
    // Only an exact type match passes, so a class derived from this with its own type record is
    // refused.
    if (state == nullptr || state->typeRecord != StaticType()) return nullptr;
    return static_cast<const PlayerRecord*>(state);
}
