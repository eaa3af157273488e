/*
 * Keeps style variants in one fixed-capacity table shared by the program, matched on entity script
 * id and style together. Set and FindVariant both match through Of, so writing and reading agree
 * on what counts as the same record.
 */
#include "engine/world/entity_styles.h"

#include "engine/sync/locked_table.h"
#include "engine/world/entity.h"

namespace {

LockedTable<EntityStyleRecord, EntityStyles::kCapacity> g_records;

// Captures by copy, so the returned test does not depend on these parameters after the call.
auto Of(uint64_t entityId, uint64_t style) {
    return
        [=](const EntityStyleRecord& record) { return record.entityId == entityId && record.style == style; };
}

}  // namespace

namespace EntityStyles {

bool Set(const WorldEntity* entity, uint64_t style, uint8_t variant) {
    if (entity == nullptr) return false;
    return g_records.Put(Of(entity->scriptId, style), {entity->scriptId, style, variant});
}

bool FindVariant(const WorldEntity* entity, uint64_t style, uint8_t* out) {
    // A null entity returns before out is touched.
    if (entity == nullptr) return false;
    return g_records.With(Of(entity->scriptId, style),
                          [&](const EntityStyleRecord& record) { *out = record.variant; });
}

uint8_t ReferenceVariant() {
    return kReferenceVariant;
}

void ResetForTests() {
    g_records.Clear();
}

}  // namespace EntityStyles
