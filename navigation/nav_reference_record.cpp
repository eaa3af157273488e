#include "navigation/nav_reference_record.h"

#include <cstring>

NavReferenceRecord* GetCurrentNavReference() {
    static NavReferenceRecord current{};
    return &current;
}

void CopyGlobalRecord128(NavReferenceRecord* record) {
    std::memcpy(record->data, GetCurrentNavReference()->data, sizeof(record->data));
    record->last = 0;
}
