/*
 * Gives the validator's default answers about aim points and its zero-filled allocation.
 * SetAimPoint stores or drops a point, and GetAimPoint and ConfirmsPoint answer from it only while
 * hasAimPoint is set.
 */
#include "character/core/look_ahead_validator.h"

#include <cstring>

#include "engine/memory/memory.h"

bool LookAheadValidator::GetAimPoint(Vec4* out, int32_t a, int32_t b) const {
    (void)a, (void)b;
    if (hasAimPoint == 0) return false;
    *out = aimPoint;
    return true;
}

bool LookAheadValidator::ConfirmsPoint(const Vec4& point) const {
    return hasAimPoint != 0 && point == aimPoint;
}

bool LookAheadValidator::AcceptsPoint(const ProbePoint* point) const {
    if (point == nullptr) return false;
    const uint8_t answered = ProbePoint::kArmed | ProbePoint::kHasResult;
    // Both answer bits must be set, so an armed point still waiting for its result is refused like
    // one that hit.
    return (point->flags & answered) == answered && (point->flags & ProbePoint::kHit) == 0;
}

void LookAheadValidator::SetAimPoint(LookAheadValidator* validator, const Vec4* point) {
    validator->hasAimPoint = point != nullptr ? 1 : 0;
    // Dropping leaves the old coordinates behind, so readers must test hasAimPoint first.
    if (point != nullptr) validator->aimPoint = *point;
}

void* LookAheadValidator::operator new(size_t size) noexcept {
    void* block = MemAlloc(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

void LookAheadValidator::operator delete(void* block, size_t size) {
    MemFree(block, size);
}
