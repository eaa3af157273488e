/*
 * Registers a prop class whose removal first forgets its engine object's id and then runs the
 * prop's own removal.
 */
#include "entities/types/typed_object_entity.h"

ClassDescriptor TypedObjectEntity::descriptor{};

namespace {

const bool kTypedObjectRegistered = RegisterClass<TypedObjectEntity>(
    TypedObjectEntity::kTypeHash, kPropEntityType, 0x10000, ClassFactoryOf<TypedObjectEntity>);

}  // namespace

TypedObjectEntity::TypedObjectEntity() {
    typeRecord = ClassRecord<TypedObjectEntity>();
}

void TypedObjectEntity::Remove() {
    ObjectId::Forget(&object);
    PropEntity::Remove();
}
