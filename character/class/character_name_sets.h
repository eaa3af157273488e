#pragma once

// Small answers the character's tables reach through function pointers: which named states
// belong to a set, and the write of an asynchronous result into the member of the entity
// that asked for it.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

bool IsNameInSetA(uint64_t name);
bool IsNameC(uint64_t name);
bool IsNameInSetD(uint64_t name);

// The result an asynchronous request hands back, and where in the requester it goes.
struct HandleResultRecord {
    uint64_t first;
    uint64_t second;
    uint32_t value;
    uint32_t count;
    Vec4 pointA;
    Vec4 pointB;
};
struct MemberReference {
    EntityHandle handle;
    uint32_t offset;  // of the HandleResultRecord member inside the requesting entity
};

// The requester, while it lives, is touched and its member takes the record's fields; a gone
// requester gets nothing.
void StoreRecordThroughHandle(const HandleResultRecord& record, const MemberReference& reference);
