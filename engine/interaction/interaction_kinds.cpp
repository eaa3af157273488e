/*
 * Holds one definition slot per kind, indexed by the kind number, and passes characters' point
 * claims on to the shared point table. File fills a slot and replaces what was there; Find reads
 * it back.
 */
#include "engine/interaction/interaction_kinds.h"

#include <cstdio>

#include "engine/interaction/interaction.h"

const InteractionKindDef* InteractionKindTable::Find(const InteractionKindTable* table, int32_t kind,
                                                     int32_t /*flag*/) {
    if (table == nullptr || kind < 0 || kind >= kKindCount) return nullptr;
    const InteractionKindDef* definition = &table->kinds[kind];
    // A slot never filed still has kind -1, so asking for kind 12 before it is filed compares -1
    // with 12 and gives null.
    return definition->kind == kind ? definition : nullptr;
}

bool InteractionKindTable::File(InteractionKindTable* table, const InteractionKindDef& definition) {
    if (definition.kind < 0 || definition.kind >= kKindCount) return false;
    table->kinds[definition.kind] = definition;
    return true;
}

void InteractionKindTable::Reset(InteractionKindTable* table) {
    for (InteractionKindDef& definition : table->kinds) definition = InteractionKindDef{};
}

InteractionKindTable* GetInteractionKindTable() {
    static InteractionKindTable table;
    return &table;
}

const char* GetInteractionKindName(int32_t kind) {
    // The longest text, "kind -2147483648", takes 17 bytes with its terminator and fits.
    thread_local char text[24];
    std::snprintf(text, sizeof(text), "kind %d", kind);
    return text;
}

namespace InteractionPoint {

void Claim(const void* character, uint16_t pointId) {
    InteractionPoints::Claim(pointId, character);
}

void Release(const void* character, uint16_t pointId) {
    InteractionPoints::Release(pointId, character);
}

}  // namespace InteractionPoint
