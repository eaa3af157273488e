/*
 * Records the last instigator and impulse an object was given, and holds one source value for the
 * whole process. Both impulse calls write the same record and count, so the later call replaces
 * the earlier one, and atPoint tells which kind it was.
 */
#include "engine/spatial/physics_object.h"

#include <atomic>

namespace {
std::atomic<float> g_sourceValue{1.0f};
}  // namespace

void PhysicsObject::SetInstigator(PhysicsObject* object, uint8_t team, float value) {
    object->instigatorTeam = team;
    object->instigatorValue = value;
    ++object->instigatorCalls;
}

void PhysicsObject::ApplyImpulse(PhysicsObject* object, const Vec4& position, const Vec4& direction,
                                 float strength) {
    object->lastImpulse = {position, direction, strength, false};
    ++object->impulseCount;
}

void PhysicsObject::ApplyImpulseAt(PhysicsObject* object, const Vec4& position, const Vec4& direction,
                                   float strength) {
    object->lastImpulse = {position, direction, strength, true};
    ++object->impulseCount;
}

namespace Impact {

float GetSourceValue() {
    // Atomic so that a reader gets a whole value while another thread stores one.
    return g_sourceValue.load(std::memory_order_relaxed);
}

void SetSourceValue(float value) {
    g_sourceValue.store(value, std::memory_order_relaxed);
}

}  // namespace Impact
