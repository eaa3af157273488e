// The carrier's side points: which side of the carrier a user is sent to, and the smoothed
// point it is given there.

#include "character/variants/carrier_side_point_provider.h"

#include <cstring>
#include <new>

#include "character/variants/carrier_value_component.h"
#include "character/variants/character_variants.h"
#include "engine/core/time.h"
#include "engine/memory/memory.h"
#include "engine/players/player_entities.h"
#include "engine/world/location_ref.h"
#include "options/game_clock.h"

namespace {

// The spring that smooths the point: its rate, per lane and scalar, and the decay
// polynomial's coefficients.
constexpr float kSpringRate = 8.0f;
// The w rate is 0, so the spring never pulls on that lane; ComputePoint sets w to 1 at the end
// anyway.
constexpr Vec4 kSpringRates{8.0f, 8.0f, 8.0f, 0.0f};
constexpr float kDecayC1 = 0.48f;
constexpr float kDecayC2 = 0.235f;

Vec4 Multiply(const Vec4& a, const Vec4& b) {
    return Vec4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

// Compares x, y and z exactly and ignores w.
bool IsNoPosition(const Vec4& p) {
    return p.x == kNoPosition.x && p.y == kNoPosition.y && p.z == kNoPosition.z;
}

// Where a live player stands, for a target that is one; else the fallback.
Vec4 TargetPoint(const EntityHandle& target, const Vec4& fallback) {
    const WorldEntity* entity = target.Resolve();
    const PlayerController* controller = entity != nullptr ? PlayerEntities::GetController(entity) : nullptr;
    if (controller != nullptr && controller->valid != 0 && PlayerEntities::HasPlayerClass(entity))
        return entity->transform.position;
    return fallback;
}

}  // namespace

// Places two candidate points at the carrier's sides and returns the one nearer to the target,
// with the carrier's rotation. Without a carrier the identity transform stands in, so the offsets
// are taken from the origin.
Transform* CarrierSidePointProvider::ChooseSidePoint(Transform* out, PointProvider* provider,
                                                     const EntityHandle& target, const Vec4& fallback) {
    CharacterVariantB* carrier = CharacterVariantB::CastAny(provider->owner.Resolve());
    Transform world;
    Transform::InitIdentity(&world);
    if (carrier != nullptr) world = carrier->transform;
    const Vec4 a = world.position + Transform::Rotate(&world, kSideOffsets[0]);
    const Vec4 b = world.position + Transform::Rotate(&world, kSideOffsets[1]);
    Vec4 point = TargetPoint(target, fallback);
    // With no position to go by, b is compared with itself at distance 0, so b wins unless a
    // shares its x and z.
    if (IsNoPosition(point)) point = b;
    // Only x and z count, so a height difference does not affect the side.
    const float dxA = a.x - point.x, dzA = a.z - point.z;
    const float dxB = b.x - point.x, dzB = b.z - point.z;
    // Squared distances are enough for a comparison. With a 2 away and b 1 away, 4 > 1 picks b; a
    // tie picks a.
    const bool second = dxA * dxA + dzA * dzA > dxB * dxB + dzB * dzB;
    // The choice is the carrier's provider's, whichever provider asked.
    auto* own =
        carrier != nullptr ? dynamic_cast<CarrierSidePointProvider*>(carrier->pointProvider) : nullptr;
    // The stored value runs opposite to the offset index: 0 stands for b, 1 for a. A change in it
    // makes ComputePoint drop its smoothing.
    if (own != nullptr) own->sideChoice = second ? 0 : 1;
    *out = world;
    out->position = second ? b : a;
    out->position.w = world.position.w;
    return out;
}

// Moves the point towards the base position with a damped spring whose state lives in the provider
// between calls.
Transform* CarrierSidePointProvider::ComputePoint(CarrierSidePointProvider* provider, Transform* out,
                                                  const Vec4& position, const Vec4& direction) {
    const Transform base = provider->ComputeBaseTransform(direction, position);
    const Vec4 d = base.position;
    const int64_t frame = static_cast<int64_t>(GetFrameCounter());
    Vec4 result = d;
    // Smoothing continues only from the same or the previous frame and on the same side. With
    // lastFrame 10, frame 11 still smooths but frame 12 jumps straight to the base position with
    // zero velocity.
    if (provider->lastFrame + 1 < frame || provider->lastSide != provider->sideChoice) {
        provider->smoothVelocity = Vec4{};
    } else {
        const float dt = GetFrameDeltaTime();
        const float x = kSpringRate * dt;
        // Approximates exp(-x) without calling it: a step of 0.05 gives x = 0.4 and e = 1 /
        // 1.49184, about 0.670.
        const float e = 1.0f / (1.0f + x + kDecayC1 * x * x + kDecayC2 * x * x * x);
        const Vec4 change = provider->smoothedPoint - d;
        const Vec4 temp = (provider->smoothVelocity + Multiply(kSpringRates, change)) * dt;
        // With that step, an offset of 1 and no velocity, temp is 0.4 and the new offset is 1.4 *
        // 0.670, about 0.94. The velocity becomes about -2.14, so later steps close in faster.
        result = d + (change + temp) * e;
        provider->smoothVelocity = (provider->smoothVelocity - Multiply(kSpringRates, temp)) * e;
    }
    // Saved only after the test above has used the old values; saving earlier would hide a side
    // change or a skipped frame.
    provider->lastSide = provider->sideChoice;
    provider->smoothedPoint = result;
    provider->lastFrame = frame;
    // The carrier's animation root is its own transform here: the point keeps the base's facing.
    *out = base;
    out->position = result;
    out->position.w = 1.0f;
    return out;
}

void CarrierSidePointProvider::Restart(SpawnResult* out, int32_t a, int32_t b, int32_t c) {
    PointProvider::Restart(out, a, b, c);
    if (out->code > 0) return;
    // Far enough back that the next ComputePoint sees a gap and jumps, so the old smoothed point
    // needs no reset.
    lastFrame = -1000;
    smoothVelocity = Vec4{};
    sideChoice = 0;
}

void CharacterVariantB::CreatePointProvider(SpawnResult* out, int32_t argument) {
    CreateSidePointProvider(this, out, argument);
}

void CharacterVariantB::CreateSidePointProvider(CharacterVariantB* carrier, SpawnResult* out,
                                                int32_t argument) {
    *out = SpawnResult{};
    // The previous side-point provider goes first, since the pointer to it is overwritten below.
    DestroySidePointProvider(carrier);
    void* block = MemAlloc(sizeof(CarrierSidePointProvider));
    if (block == nullptr) return;
    std::memset(block, 0, sizeof(CarrierSidePointProvider));
    auto* provider = new (block) CarrierSidePointProvider();
    // Attached before Initialise runs, so the carrier holds the block whatever result Initialise
    // reports, and DestroySidePointProvider can free it.
    carrier->pointProvider = provider;
    provider->Initialise(out, carrier, argument, PointProviderKey{kSidePointKey, 0, 0});
    provider->adjust = &CarrierSidePointProvider::ChooseSidePoint;
}

// Leaves a provider of any other class alone. The carrier's pointer is cleared before the
// destructor runs, and the size given to MemFree matches the one allocated.
void CharacterVariantB::DestroySidePointProvider(CharacterVariantB* carrier) {
    auto* provider = dynamic_cast<CarrierSidePointProvider*>(carrier->pointProvider);
    if (provider == nullptr) return;
    carrier->pointProvider = nullptr;
    provider->~CarrierSidePointProvider();
    MemFree(provider, sizeof(CarrierSidePointProvider));
}

// Returns null when creation fails; otherwise the caller holds the component and hands it to
// DestroyValueComponent when done.
CarrierValueComponent* CharacterVariantB::CreateValueComponent(uint64_t value) {
    CarrierValueComponent* component = ComponentBase::Create<CarrierValueComponent>(nullptr);
    if (component != nullptr) component->value = value;
    return component;
}

void CharacterVariantB::DestroyValueComponent(CarrierValueComponent* component) {
    if (component == nullptr) return;
    // The destructor is called by hand because MemFree only takes back the memory; the caller's
    // pointer is dead afterwards.
    component->~CarrierValueComponent();
    MemFree(component, sizeof(CarrierValueComponent));
}
