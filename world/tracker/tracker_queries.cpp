#include "world/tracker/tracker_queries.h"

#include "engine/actors/held_item.h"

bool IsDescriptorKind20(const HeldItem* item) {
    if (item == nullptr) return false;
    const HeldItemDefinition* descriptor = HeldItem::GetDescriptor(item);
    return descriptor != nullptr && descriptor->categoryRecord != nullptr &&
           descriptor->categoryRecord->kind == 20;
}
