/*
 * Each frame step posts exposure messages to a character and keeps effects running on its
 * configured bones. Update drives both: PostExposureMessages tries the volume, state and sphere
 * sources in turn, then StepBoneEffects walks the slot list beside the shared effect table,
 * starting, refreshing or releasing one effect per slot. A slot's stored handle and stamp carry
 * the state from one step to the next, so the list must outlive its effects until Release has let
 * them go. Amounts are rates multiplied by the frame time. Atomic counters shared by all
 * characters feed the run summary.
 */
#include "entities/types/bone_effects.h"

#include <atomic>
#include <cmath>
#include <string>

#include "engine/bodies/entity_parts.h"
#include "engine/core/run_summary.h"
#include "engine/core/time.h"
#include "engine/effects/effect_system.h"
#include "engine/render/effect_component.h"
#include "engine/spatial/volume_service.h"
#include "engine/world/entity_now.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "entities/events/event_kinds.h"
#include "options/sphere_volumes.h"

namespace {

// Tuning of the exposure and bone effects.
const Vec4 kVolumeMessageOffset{0.0f, 1.0f, 0.0f, 0.0f};
constexpr float kLevelThreshold = 0.0f;
// The comparison is strict: a factor of 0.49 sets the flag and exactly 0.5 clears it.
constexpr float kFactorThreshold = 0.5f;
const Vec4 kSphereProbeOffset{0.0f, 1.0f, 0.0f, 2.0f};  // the fourth lane is the query's radius
const Vec4 kSphereForward{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kSphereReach = 2.0f;
constexpr int32_t kSphereQueryCapacity = 64;
constexpr float kRefreshValue = 1.0f;

// Characters step in the frame's jobs, so the counts are atomic.
struct Counters {
    std::atomic<uint64_t> volumeMessages{0};
    std::atomic<uint64_t> stateMessages{0};
    std::atomic<uint64_t> sphereMessages{0};
    std::atomic<uint64_t> effectsStarted{0};
    // Goes up once per slot and step, even when that step sets two values on the effect.
    std::atomic<uint64_t> effectsRefreshed{0};
    // Counts releases after the linger time. Those made when the whole list is released are not
    // added, so started minus released is not the number still running.
    std::atomic<uint64_t> effectsReleased{0};
};
Counters g_counts;

// Relaxed order is enough because each counter stands alone: no other data is published through
// it, and the addition itself stays atomic.
void Count(std::atomic<uint64_t>* counter) {
    counter->fetch_add(1, std::memory_order_relaxed);
}

bool IsOfKind(const WorldEntity* entity, uint64_t typeHash) {
    return IsOfClass(entity->typeRecord, TypeRegistry::Find(typeHash));
}

// Stamps the exposure category over whatever type the message was built with, so it must run after
// construction and before posting. Volume messages bypass it and keep their own type.
template <typename Message>
void Post(Message* message, WorldEntity* character) {
    message->typeHash = BoneEffectSlots::kExposureCategory;
    PostEventMessage(message, character);
}

// Posts whenever the query finds a volume, even at zero intensity, since there is no threshold
// here as there is for the other two sources. An intensity of 30 over a step of 0.02 gives an
// amount of 0.6.
bool PostVolumeMessage(WorldEntity* character, const Vec4& p, float dt) {
    float intensity = 0.0f;
    Vec4 point{};
    const WorldEntity* source = nullptr;
    if (!VolumeService::QueryPoint(VolumeService::Get(), p, &intensity, &point, &source, 0)) return false;
    VolumeExposureMessage message;
    message.hit.amount = dt * intensity;
    message.source = source != nullptr ? source->GetHandle() : EntityHandle{};
    message.instigator.transform = Transform{point + kVolumeMessageOffset, Quat{}};
    PostEventMessage(&message, character);
    Count(&g_counts.volumeMessages);
    return true;
}

// Writes the flag both ways, so the result does not depend on what the message's flags held
// before.
void MarkFactor(EventMessage* message, float factor) {
    if (factor < kFactorThreshold)
        message->flags |= kEventBelowThreshold;
    else
        message->flags &= static_cast<uint8_t>(~kEventBelowThreshold);
}

bool PostStateMessage(WorldEntity* character, float dt) {
    if (!character->HasSelfExposure() || !character->IsSelfExposureActive()) return false;
    const float level = character->GetSelfExposureLevel();
    // Written as a negated greater-than so that a NaN level is turned away together with zero and
    // negative ones.
    if (!(level > kLevelThreshold)) return false;
    StateExposureMessage message;
    MarkFactor(&message, character->GetExposureFactor());
    message.hit.amount = level * dt;
    message.instigator.transform = character->transform;
    Post(&message, character);
    Count(&g_counts.stateMessages);
    return true;
}

// Two flat steps with no blending, both radii inclusive. With radii 1 and 3 and values 10 and 4, a
// distance of 1 gives 10, 2 gives 4 and 3.5 gives 0. The near test must come first, or the far
// value would cover the inner zone too.
float SphereValue(const SphereVolumeDefinition& definition, float d) {
    if (d <= definition.nearRadius) return definition.nearValue;
    if (d <= definition.farRadius) return definition.farValue;
    return 0.0f;
}

// Gathers candidates around a raised probe point, then keeps those that a segment from the
// character along its facing touches. The first candidate to pass every test is posted and ends
// the search, so values are neither summed nor compared.
bool PostSphereMessage(WorldEntity* character, const Vec4& p, float dt) {
    const Vec4 q = p + kSphereProbeOffset;
    const Vec4 a = p + Transform::Rotate(&character->transform, kSphereForward) * kSphereReach;
    const SphereVolume* found[kSphereQueryCapacity];
    // The radius is put in afresh because the addition above also summed the fourth lanes: q.w is
    // 2 plus whatever p carried there.
    const int32_t count = CollectOverlappingVolumes(
        GetSphereVolumeSet(), Vec4{q.x, q.y, q.z, kSphereProbeOffset.w}, found, kSphereQueryCapacity);
    for (int32_t i = 0; i < count; ++i) {
        const SphereVolume* source = found[i];
        if (!TestSegmentAgainstVolume(source, p, a, 0.0f, nullptr, nullptr)) continue;
        const SphereVolumeDefinition* definition = SphereVolume::GetRecord(source);
        if (definition == nullptr) continue;
        Vec4 sphere;
        SphereVolume::GetSphere(source, &sphere);
        // The distance runs from the character's own position p, not from the raised probe point
        // used for gathering.
        const float value = SphereValue(*definition, Distance3(p, sphere));
        if (!(value > 0.0f)) continue;
        StateExposureMessage message;
        const WorldEntity* owner = source->entity.ResolveAndTouch();
        message.source = owner != nullptr ? owner->GetHandle() : EntityHandle{};
        message.hit.amount = value * dt;
        // The factor is asked for this very amount, so the amount has to be set first.
        MarkFactor(&message, character->GetExposureFactor(message.hit.amount));
        message.instigator.transform = source->transform;
        Post(&message, character);
        Count(&g_counts.sphereMessages);
        return true;
    }
    return false;
}

EffectHandle HandleOf(const EffectSlotEntry& slot) {
    return EffectHandle{slot.effect, slot.effectId};
}

// Fills an empty slot. The caller must have checked that the slot holds no effect, because the old
// handle is overwritten here without being released.
void StartSlotEffect(EffectSlotEntry* slot, const BoneEffectEntry& entry, WorldEntity* character,
                     EffectComponent* component, GameTime now) {
    AttachedEffectDesc desc{};
    AttachedEffectDesc::Init(&desc, BoneEffectSlots::kEffectType, entry.effectName, character, entry.boneName,
                             1, 0);
    desc.offset = entry.offset;
    desc.rotation = QuatFromAngles(entry.angles[0], entry.angles[1], entry.angles[2]);
    desc.settings[0] = 17;
    desc.settings[1] = 2;
    desc.settings[2] = 2;
    desc.settingsFlag = 1;
    EffectHandle started;
    EffectComponent::Spawn(component, &started, desc);
    // Overwrites the handle that Spawn gave; this second value is what the slot keeps and what
    // later refreshes and releases use.
    EffectComponent::GetLastHandle(component, &started);
    slot->effect = started.pointer;
    slot->effectId = started.id;
    EffectSystem::Track(EffectSystem::Get(), started, &entry);
    // Starting counts as being inside, so the linger time runs from here if the bone leaves before
    // the next step.
    slot->stamp = now;
    Count(&g_counts.effectsStarted);
}

// Slot i belongs to table entry i, so the two arrays must keep the same order. Any missing piece
// ends the step before a slot is touched.
void StepBoneEffects(EffectSlotList* list, WorldEntity* character) {
    const EffectSlotRecord* table = GetEffectSlotRecord();
    auto* component = static_cast<EffectComponent*>(character->effectComponent);
    const PoseComponent* pose = Entity::GetPoseComponent(character);
    if (list == nullptr || table == nullptr || table->entries == nullptr || component == nullptr ||
        pose == nullptr || pose->skeleton == nullptr)
        return;
    VolumeService* volumes = VolumeService::Get();
    const uint32_t filter = character->GetEffectFilterValue(0);
    const GameTime now = NowOf(character);
    EffectSystem* system = EffectSystem::Get();
    // The list was made for the table's count at spawn: never walk past either.
    const int32_t count = list->count < table->count ? list->count : table->count;
    for (int32_t i = 0; i < count; ++i) {
        const BoneEffectEntry& entry = table->entries[i];
        EffectSlotEntry& slot = list->entries[i];
        const int32_t bone = Skeleton::FindBone(pose->skeleton, entry.boneName);
        // A skipped slot keeps its effect and its stamp. Time spent skipped still counts toward
        // the linger time once the slot is stepped again.
        if (bone < 0 || !BoneEffectEntry::Accepts(&entry, &filter)) continue;
        Transform at;
        if (!Skeleton::GetBoneTransform(pose->skeleton, bone, &at)) continue;
        const bool inside = VolumeService::QueryPoint(volumes, at.position, nullptr, nullptr, nullptr, 0);
        // Judged by the stored handle alone: both the pointer and the id must be nonzero.
        const bool active = slot.effect != nullptr && slot.effectId != 0;
        if (inside && active) {
            EffectSystem::SetFloat(system, HandleOf(slot), BoneEffectSlots::kRefreshKey, kRefreshValue);
            // The second value stops being renewed while the character is out of action; the first
            // value and the stamp go on as before.
            if (!character->IsOutOfAction())
                EffectSystem::SetFloat(system, HandleOf(slot), BoneEffectSlots::kActingRefreshKey,
                                       kRefreshValue);
            slot.stamp = now;
            Count(&g_counts.effectsRefreshed);
        } else if (inside) {
            StartSlotEffect(&slot, entry, character, component, now);
        } else if (active && now - slot.stamp > BoneEffectSlots::kLingerTime) {
            EffectSystem::Release(system, HandleOf(slot), 1);
            // Clearing the handle makes the slot inactive, so the effect is not released twice and
            // a new one can start when the bone is inside again.
            slot = EffectSlotEntry{nullptr, 0, 1, kNeverTime};
            Count(&g_counts.effectsReleased);
        }
    }
}

// Works from one copy of the counts, taken when the text is asked for.
std::string DescribeExposure() {
    const ExposureCounts c = GetExposureCounts();
    return std::to_string(c.volumeMessages) + " volume, " + std::to_string(c.stateMessages) + " state and " +
           std::to_string(c.sphereMessages) +
           " sphere messages; bone effects: " + std::to_string(c.effectsStarted) + " started, " +
           std::to_string(c.effectsRefreshed) + " refreshed, " + std::to_string(c.effectsReleased) +
           " released";
}

const RunSummary::Registration kExposureSummary{"exposure", &DescribeExposure};

}  // namespace

namespace BoneEffectSlots {

void Create(EffectSlotList** out, const TypeRecord* type) {
    EffectSlotList::Make(out, type);
}

// The end of the range is exclusive. With a block from 0x1000 to 0x1400 and a delta of 0x500, a
// list at 0x1200 moves to 0x1700 while one at 0x1400 stays. A negative delta works too, as
// unsigned addition wraps round.
void Relocate(EffectSlotList** field, ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const auto at = reinterpret_cast<uintptr_t>(*field);
    if (at == 0 || at < reinterpret_cast<uintptr_t>(oldBegin) || at >= reinterpret_cast<uintptr_t>(oldEnd))
        return;
    *field = reinterpret_cast<EffectSlotList*>(at + static_cast<uintptr_t>(delta));
}

void Update(EffectSlotList* list, WorldEntity* character) {
    PostExposureMessages(nullptr, character);
    StepBoneEffects(list, character);
}

// Walks the list's own count and needs no table. The effects go first because their handles live
// in the list; the caller must not use its pointer afterwards.
void Release(EffectSlotList* list) {
    if (list == nullptr) return;
    EffectSystem* system = EffectSystem::Get();
    for (int32_t i = 0; i < list->count; ++i) {
        const EffectSlotEntry& slot = list->entries[i];
        if (slot.effect != nullptr && slot.effectId != 0) EffectSystem::Release(system, HandleOf(slot), 1);
    }
    EffectSlotList::Release(list);
}

}  // namespace BoneEffectSlots

// A volume message does not stop the later sources, but a state message does: the sphere search is
// then skipped. One call therefore posts at most two messages.
bool PostExposureMessages(void* /*ignored*/, WorldEntity* character) {
    const Vec4 p = character->transform.position;
    const float dt = GetFrameDeltaTime();
    bool posted = false;
    if (!IsOfKind(character, BoneEffectSlots::kNoVolumeKind)) posted = PostVolumeMessage(character, p, dt);
    if (PostStateMessage(character, dt)) return true;
    // The call stands left of the operator on purpose of order: with posted first, a volume
    // message would short-circuit the sphere search away.
    return PostSphereMessage(character, p, dt) || posted;
}

ExposureCounts GetExposureCounts() {
    const auto read = [](const std::atomic<uint64_t>& counter) {
        return counter.load(std::memory_order_relaxed);
    };
    // Filled by position, so this order must match the fields of ExposureCounts. The loads are
    // separate, and characters stepping meanwhile can make the figures differ by a moment.
    return ExposureCounts{read(g_counts.volumeMessages),   read(g_counts.stateMessages),
                          read(g_counts.sphereMessages),   read(g_counts.effectsStarted),
                          read(g_counts.effectsRefreshed), read(g_counts.effectsReleased)};
}

// Each counter is cleared on its own; a new counter has to be added to this list or it will
// survive a reset.
void ResetExposureCounts() {
    for (std::atomic<uint64_t>* counter :
         {&g_counts.volumeMessages, &g_counts.stateMessages, &g_counts.sphereMessages,
          &g_counts.effectsStarted, &g_counts.effectsRefreshed, &g_counts.effectsReleased})
        counter->store(0, std::memory_order_relaxed);
}
