/*
 * Tests names against fixed keys by exact match, and delivers a finished result into the entity
 * that asked for it.
 */
#include "character/class/character_name_sets.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kSetA[] = {0xa5d778999ff019ff, 0xae6c1967ba9dc65d, 0xd0e9c4d4bb6577d1, 0xe567fd5a494ffb82,
                              0xe66997ff69c41d3d};
constexpr uint64_t kNameC = 0xd6e2aa9035768c37;
constexpr uint64_t kSetD[] = {0x908b1604867e8e0, 0xbfc0c5c1103815be};

}  // namespace

bool IsNameInSetA(uint64_t name) {
    return std::find(std::begin(kSetA), std::end(kSetA), name) != std::end(kSetA);
}

bool IsNameC(uint64_t name) {
    return name == kNameC;
}

bool IsNameInSetD(uint64_t name) {
    return std::find(std::begin(kSetD), std::end(kSetD), name) != std::end(kSetD);
}

// The handle is resolved at delivery, so a requester that has gone is skipped.
void StoreRecordThroughHandle(const HandleResultRecord& record, const MemberReference& reference) {
    WorldEntity* requester = reference.handle.ResolveAndTouch();
    if (requester == nullptr) return;
    // The offset counts bytes from the start of the entity, hence the byte pointer.
    std::memcpy(reinterpret_cast<unsigned char*>(requester) + reference.offset, &record, sizeof(record));
}
