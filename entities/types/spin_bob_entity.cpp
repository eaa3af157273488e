/*
 * Registers a prop class that turns about the up axis or moves up and down around its anchor.
 * SpawnInit reads the motion parameters, makes sure there is an anchor and attaches a targetable
 * record; the logic component's Tick then calls FrameStep, which rebuilds the moved part of the
 * transform from the anchor, so placement errors don't add up over frames. Both feed process-wide
 * counters, which DescribeSpinBob turns into text for the run summary.
 */
#include "entities/types/spin_bob_entity.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/actors/targetable_record.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/memory/memory.h"
#include "engine/motion/entity_anchor.h"
#include "engine/motion/entity_placement.h"
#include "engine/world/entity_lifetime.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "entities/base/component_base.h"

ClassDescriptor SpinBobEntity::descriptor{};

namespace {

constexpr int32_t kWorldServiceId = 19;

const bool kRegistered = RegisterClass<SpinBobEntity>(SpinBobEntity::kTypeHash, kEntityBaseType, 0x10000,
                                                      ClassFactoryOf<SpinBobEntity>);

std::atomic<int32_t> g_spawned{0};
std::atomic<int32_t> g_steps{0};
std::atomic<int32_t> g_turns{0};
std::atomic<int32_t> g_unposed{0};
// Guards the two maxima below, since comparing and storing a float are two steps that must stay
// together; the integer counters are atomic and do without it.
std::mutex g_farLock;
float g_farthest = 0.0f;
float g_largestTurn = 0.0f;

void NoteOffset(float distance, float angle) {
    const std::lock_guard hold(g_farLock);
    g_farthest = std::max(g_farthest, distance);
    g_largestTurn = std::max(g_largestTurn, angle);
}

std::string DescribeSpinBob() {
    const SpinBobCounts c = GetSpinBobCounts();
    if (c.spawned == 0) return {};
    char offsets[96];
    std::snprintf(offsets, sizeof(offsets), "farthest %.3f m and %.3f rad from the anchor",
                  static_cast<double>(c.farthest), static_cast<double>(c.largestTurn));
    return std::to_string(c.spawned) + " spawned, " + std::to_string(c.steps) + " steps, " +
           std::to_string(c.turns) + " turns, " + std::to_string(c.unposed) + " without a model, " + offsets;
}

const RunSummary::Registration kSpinBobSummary{"spin-bob props", &DescribeSpinBob};

// The engine's step, then the prop's move.
class SpinBobComponent : public ComponentBase {
public:
    void Tick() override {
        EntityTicker::Step(this);
        if (SpinBobEntity* prop = SpinBobEntity::Cast(entity)) prop->FrameStep();
    }
};

// The placement a spin-bob prop applies at spawn: nothing placed, value -1 and kind 1.
struct EmptyPlacement {
    uint64_t words[4] = {};
    float value = -1.0f;
    int32_t kind = 1;
};

float AngleBetween(const Quat& a, const Quat& b) {
    // A quaternion and its negative are the same rotation, so the absolute value picks the shorter
    // way round and the result stays between 0 and pi. A spin phase of 0.75 gives a dot of about
    // -0.707 and so 1.571 rad, not 4.712.
    const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    // Rounding can lift the dot just above 1, where acos would return NaN.
    return 2.0f * std::acos(std::min(dot, 1.0f));
}

}  // namespace

SpinBobCounts GetSpinBobCounts() {
    // The lock keeps the two maxima consistent with each other; the counters are loaded one by
    // one, so a step taken meanwhile can show in one and not in another.
    const std::lock_guard hold(g_farLock);
    return {g_spawned.load(), g_steps.load(), g_turns.load(), g_unposed.load(), g_farthest, g_largestTurn};
}

void ResetSpinBobCounts() {
    g_spawned = 0;
    g_steps = 0;
    g_turns = 0;
    g_unposed = 0;
    const std::lock_guard hold(g_farLock);
    g_farthest = 0.0f;
    g_largestTurn = 0.0f;
}

SpinBobEntity::SpinBobEntity() {
    typeRecord = ClassRecord<SpinBobEntity>();
}

SpinBobEntity::~SpinBobEntity() {
    Entity::ReleaseAnchor(this);
    // The record exists only if SpawnInit got as far as allocating it. It is released from the
    // entity before its memory goes, so that the entity does not hold a freed block.
    if (targetable == nullptr) return;
    Entity::ReleaseTargetable(this);
    MemFree(targetable, sizeof(TargetableRecord));
}

void SpinBobEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    stateFlags |= kSpawnFlag;
    EntityBase::SpawnInit(out, params);
    // A code of 1 or more from the base class ends the spawn: no world is joined, no record
    // attached, nothing counted, and the base's result stays in out.
    if (out->code >= 1) return;
    JoinWorld(ServiceLocator::Get(kWorldServiceId), 0);
    mode = SpawnParameterSet::GetInt(params, kModeKey, 0);
    speed = SpawnParameterSet::GetFloat(params, kSpeedKey, kDefaultValue);
    phase = SpawnParameterSet::GetFloat(params, kPhaseKey, kDefaultValue);
    amplitude = SpawnParameterSet::GetFloat(params, kAmplitudeKey, kDefaultValue);
    // The prop moves relative to where it was placed, unless the engine gave it an anchor.
    if (Entity::GetAnchor(this) == nullptr) Entity::SetAnchor(this, transform);

    // The allocation can fail; targetable then stays null, which the player's list below and the
    // destructor both check for.
    if (void* block = MemAlloc(sizeof(TargetableRecord))) {
        targetable = static_cast<TargetableRecord*>(block);
        TargetableRecord::Construct(targetable);
        targetable->owner = GetHandle();
    }
    Entity::AttachTargetable(this, targetable);
    if (const WorldEntity* player = GetPlayerCharacter(); player != nullptr && targetable != nullptr)
        PlayerTargets::Add(player, targetable);
    // Counted before the model check, so the unposed props are a subset of the spawned ones.
    ++g_spawned;

    ModelComponent* model = Entity::GetModelComponent(this);
    // Without a model there is nothing to place: the prop still spins or bobs.
    if (!Model::HasInstance(model)) {
        ++g_unposed;
        LogToChannel(1, "spin-bob prop %d: no model instance or component; it is not placed", id);
        *out = SpawnResult{};
        return;
    }
    ResetAttachment(0);
    const EmptyPlacement placement;
    ApplyPlacementRecord(0, &placement);
    if (physicsParts != nullptr) Entity::SetPhysicsMode(this, 3, 0);
    if (Model::SupportsPlacement(model)) Entity::PlaceAt(this, transform);
    *out = SpawnResult{};
}

LogicComponent* SpinBobEntity::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<SpinBobComponent>(argument);
}

void* SpinBobEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

void SpinBobEntity::FrameStep() {
    const Anchor* anchor = Entity::GetAnchor(this);
    if (anchor == nullptr) return;
    const Transform& at = Anchor::GetTransform(anchor);
    const float dt = GetFrameDeltaTime();
    ++g_steps;
    if (mode == kSpin) {
        // Phase is in turns here. Dropping the whole part keeps the sign and stops the value from
        // growing until small steps lose precision: 0.98 plus a step of 0.05 becomes 0.03.
        phase += dt * speed * kSpinRateScale;
        phase -= std::trunc(phase);
        // A quaternion takes half the rotation angle: a phase of 0.25 gives pi/4 here and a
        // quarter turn of the prop.
        const float a = phase * kSpinAngleScale;
        const Quat spin = QuatNormalise(
            Quat{kUpAxis.x * std::sin(a), kUpAxis.y * std::sin(a), kUpAxis.z * std::sin(a), std::cos(a)});
        transform.rotation = QuatMultiply(spin, at.rotation);
    } else if (mode == kBob) {
        // In this mode phase is the height offset, and the sign of amplitude is the direction of
        // travel. With an amplitude of 0 both sign and limit are 0, so the prop sits at the
        // anchor's height and each step counts as a turn.
        const float sign = amplitude > 0.0f ? 1.0f : (amplitude < 0.0f ? -1.0f : 0.0f);
        phase += dt * speed * kBobRateScale / kBobRateDivisor * sign;
        const float limit = std::fabs(amplitude);
        // Clamping puts the prop exactly on the limit whatever the frame time. With amplitude and
        // speed 1, a phase of 0.95 and a 0.1 s frame give 1.05, cut to 1; amplitude becomes -1 and
        // the next such frame gives 0.9.
        if (std::fabs(phase) >= limit) {
            phase = std::clamp(phase, -limit, limit);
            amplitude = -amplitude;
            ++g_turns;
        }
        transform.position = at.position;
        transform.position.y += phase;
    } else {
        return;
    }
    NoteOffset(Distance3(transform.position, at.position), AngleBetween(transform.rotation, at.rotation));
}
