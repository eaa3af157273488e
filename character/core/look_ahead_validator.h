#pragma once

// The character's look-ahead validator (its value module): it checks the points ahead that
// aiming may use, with the handle record of what it validates, and gives the value the
// character's module value starts toward. The late update runs its frame operation; until its
// own rules are built that operation does nothing.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "gameplay/handle_record.h"

class LookAheadValidator {
public:
    virtual ~LookAheadValidator() = default;
    virtual void FrameStep() {}
    // The value the character's module value starts toward.
    virtual float GetValue() const { return value; }

    // Validators live in the current heap, zero-filled before they are built; null when
    // memory ran out.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);

    // The validator works for the character from then on.
    static void Bind(LookAheadValidator* validator, const EntityHandle& owner) { validator->owner = owner; }

    HandleRecord record;
    GameTime lastStart = kNeverTime;
    EntityHandle owner;
    float value = 1.0f;
};

// The larger form, for items whose definition asks for it: it also keeps the points it has
// checked, cleared at construction.
class ExtendedLookAheadValidator : public LookAheadValidator {
public:
    static constexpr int32_t kPointCapacity = 8;

    int32_t pointCount = 0;
    uint64_t pointKeys[kPointCapacity] = {};
};
