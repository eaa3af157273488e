/*
 * Keeps one shared reference record and copies its reference and data bytes into others.
 */
#include "navigation/nav_reference_record.h"

#include <cstring>

NavReferenceRecord* GetCurrentNavReference() {
    // Zeroed on first use, so it starts without a reference.
    static NavReferenceRecord current{};
    return &current;
}

void CopyGlobalRecord128(NavReferenceRecord* record) {
    const NavReferenceRecord* current = GetCurrentNavReference();
    record->reference = current->reference;
    std::memcpy(record->data, current->data, sizeof(record->data));
    record->last = 0;
}
