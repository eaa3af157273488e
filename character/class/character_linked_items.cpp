// The object associated with a character, and the item record a linked object is spawned with.

#include "character/class/character.h"
#include "character/class/item_records.h"
#include "character/class/linked_item_record.h"

void Character::SetAssociatedObject(WorldEntity* object) {
    associatedObject = object != nullptr ? object->GetHandle() : EntityHandle{};
}

LinkedItemRecord* Character::GiveItemByHash(Character* /*character*/, LinkedItemRecord* out,
                                            uint64_t itemHash, bool /*a*/, int32_t /*b*/) {
    out->itemHash = itemHash;
    const ItemDefinitionRecord* record = ItemDefinition::FindByKey(itemHash);
    out->itemClass = record != nullptr ? record->typeCode : 0;
    return out;
}
