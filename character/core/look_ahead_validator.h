#pragma once

// The character's look-ahead validator (its value module): it checks the points ahead that
// aiming may use, with the handle record of what it validates, keeps the smoothed aim value,
// and may provide an aim point of its own. The late update runs its frame operation.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/navigation/point_list.h"
#include "engine/world/entity.h"
#include "gameplay/handle_record.h"

class LookAheadValidator {
public:
    virtual ~LookAheadValidator() = default;
    virtual void FrameStep() {}
    // The value the character's module value starts toward.
    virtual float GetValue() const { return value; }
    // A point of its own to aim at, when it holds one.
    virtual bool GetAimPoint(Vec4* out, int32_t a, int32_t b) const;
    // The aim point needs no further correction.
    virtual bool ConfirmsPoint(const Vec4& point) const;
    // A look-ahead point whose cast came back and met nothing.
    virtual bool AcceptsPoint(const ProbePoint* point) const;
    // A use went ahead on the validator's say.
    virtual void Commit() { ++commitCount; }
    // After its character's block moved: the validator keeps handles, not pointers into the
    // block, so a plain one has nothing to move; a kind that keeps pointers moves them here.
    virtual void Relocate(ptrdiff_t /*delta*/, const void* /*oldBegin*/, const void* /*oldEnd*/) {}

    // Validators live in the current heap, zero-filled before they are built; null when
    // memory ran out.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);

    // The validator works for the character from then on.
    static void Bind(LookAheadValidator* validator, const EntityHandle& owner) { validator->owner = owner; }
    // Holds (or, with null, drops) the validator's own aim point.
    static void SetAimPoint(LookAheadValidator* validator, const Vec4* point);
    // Named events start a run of the validator with a value and a flag, and stop it; a hit
    // reaction stops a running one.
    static void Start(LookAheadValidator* validator, float value, bool flag) {
        validator->running = 1;
        validator->runValue = value;
        validator->runFlag = flag ? 1 : 0;
    }
    static void Stop(LookAheadValidator* validator) { validator->running = 0; }
    static bool IsRunning(const LookAheadValidator* validator) { return validator->running != 0; }

    HandleRecord record;
    GameTime lastStart = kNeverTime;
    EntityHandle owner;
    float value = 1.0f;  // the smoothed aim value
    uint8_t hasAimPoint = 0;
    Vec4 aimPoint{};
    int32_t commitCount = 0;
    // The validator's flag byte: while set, the point it validates must not be disturbed, so
    // a guard does not settle into its probe area.
    uint8_t flag = 0;
    uint8_t running = 0;
    uint8_t runFlag = 0;
    float runValue = 0.0f;
};

// The larger form, for items whose definition asks for it: it also keeps the points it has
// checked, cleared at construction.
class ExtendedLookAheadValidator : public LookAheadValidator {
public:
    static constexpr int32_t kPointCapacity = 8;

    int32_t pointCount = 0;
    uint64_t pointKeys[kPointCapacity] = {};
};
