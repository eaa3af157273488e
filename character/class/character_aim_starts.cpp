// Where a character's aim starts when its knowledge probes along its current target record.

#include "character/class/character.h"
#include "character/core/item_data.h"

bool Character::GetMuzzlePoint(const CurrentTargetRecord& /*record*/, Vec4* out) const {
    const ItemData* data = Item::GetData(static_cast<const InventoryItem*>(GetActionItem()));
    if (data == nullptr) return false;
    Transform muzzle;
    Transform::Multiply(&muzzle, Item::GetTransform(data), &transform);
    *out = muzzle.position;
    return true;
}

Vec4* Character::GetAimPointForRecord(const CurrentTargetRecord& record, Vec4* out) const {
    if (GetMuzzlePoint(record, out)) return out;
    Transform eye;
    *out = GetEyeTransform(&eye)->position;
    return out;
}
