/*
 * Decides which stimuli a character perceives and hands them to its knowledge. ProbePass snapshots
 * the stimulus ring, gives each stimulus a visibility class and submits two probes where the class
 * depends on what lies between. ConsumePass later reads the probe results, runs CanPerceive again
 * with the final class and submits what passes. The passes share the entries in the perception
 * state, matched to stimuli by snapshot position alone, so the ring must keep its order between
 * them. The entries lie in frame memory and serve one ConsumePass.
 */
#include "navigation/perception/perception.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "engine/actors/held_item.h"
#include "engine/actors/sight_world.h"
#include "engine/core/fixed_string.h"
#include "engine/data/curve.h"
#include "engine/memory/frame_memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/render/effect_visibility.h"
#include "engine/spatial/probe_queue.h"
#include "engine/world/entity_queries.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/entity_classes.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "knowledge/perceived_stimulus.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/event_hearing.h"
#include "navigation/perception/dampening_volume_list.h"
#include "navigation/perception/perception_run_counts.h"
#include "navigation/perception/source_classes.h"
#include "navigation/perception/stimulus_places.h"
#include "navigation/sight/variant_selector.h"
#include "options/tier_record4.h"
#include "world/world_entity_manager.h"

// Turns probing off for every character at once, while skipProbes in the state does it for one.
// Classify reads both.
uint8_t Perception::ProbesOff = 0;

namespace {

using namespace Perception;

// Sources of variant D are heard only this near unless the observer knows the player for sure.
constexpr float kUnconfirmedRangeSq = 15.0f * 15.0f;
// A presence without an actor behind it is not perceived this near and this level with it.
constexpr float kPresenceNearSq = 1.0f;
constexpr float kPresenceNearHeight = 2.0f;
// The share of the ambient light that counts as direct in the lighting test.
constexpr float kAmbientLightFactor = 0.5f;
constexpr uint64_t kProbeFilterWord = 0x00000061da06000a;
constexpr uint64_t kProbeOptionsWord = 0x0001000040010000;
// The owner's status bit that keeps it from looking through its tracked view, and the radius
// of the point that view is tested with.
constexpr uint8_t kTrackedViewOffBit = 0x02;
constexpr float kTrackedViewRadius = 0.1f;
// The frame-memory tag of the per-frame entries.
constexpr int32_t kFrameTag = 18;
// The strength of a perceived stimulus is its range over at least this base range.
constexpr float kStrengthMinimumRange = 0.1f;
// The two probes of a stimulus end this far above and beside its point.
constexpr Vec4 kProbeOffsets[2] = {{0.0f, 0.3f, 0.0f, 0.0f}, {0.0f, 1.2f, 0.0f, 0.0f}};
// Bit 2 of a source's sight flags: no character perceives its stimuli.
constexpr uint8_t kUnperceivedSourceFlag = 0x04;
// Descriptor kinds whose stimulus point stays where it was posted, whatever the source.
constexpr int32_t kPointKinds[] = {0, 1, 5, 7, 11, 14};
// Types an ally's stimulus is heeded for.
constexpr uint64_t kAllyTypes[] = {0xb08bacce4737cb7a, 0x6d457876992e06b3, kCallType,
                                   kSignalType,        kAlarmType,         0xf913f0fb4eb1602d};

template <size_t N, typename T>
bool OneOf(const T (&values)[N], T value) {
    return std::find(std::begin(values), std::end(values), value) != std::end(values);
}

float HorizontalLength(const Vec4& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

Character* Owner(const PerceptionState* state) {
    // Null when the owner is gone or is not a character, so callers check the result before they
    // use it.
    return Character::Cast(state->owner.Resolve());
}

void Note(FixedString* text, const char* format, float value) {
    // A null text means that no trace is wanted, as in both passes. The trace never changes a
    // decision.
    if (text != nullptr) text->AppendFormat(format, static_cast<double>(value));
}

// Returns false whatever the text, so that a test can log its reason and fail in one return
// statement.
bool Fail(FixedString* text, const char* reason) {
    if (text != nullptr) text->AppendFormat("%s; ", reason);
    return false;
}

KnowledgeEntryBase* NewestAbout(const Character* owner, const EntityHandle& subject) {
    return ActorKnowledge::FindNewestByHandle(owner->knowledge, subject);
}

// The instigator decides this, not the source. If it is gone or is not a character, the stimulus
// does not count as an ally's and escapes the filter on ally types.
bool AlliedInstigator(const Character* owner, const StimulusRecord* stimulus) {
    const Character* instigator = Character::Cast(stimulus->instigator.Resolve());
    return instigator != nullptr && TeamRelations::AreAllied(owner->team, instigator->team);
}

// Whether the point lies in the view the owner would use for the entity it tracks by default;
// an owner with the status bit set does not look.
bool SeenByTrackedView(Character* owner, const Vec4& point) {
    if ((owner->statusFlags[0] & kTrackedViewOffBit) != 0) return false;
    WorldEntity* tracked = owner->GetFallbackTrackedEntity();
    if (tracked == nullptr) return false;
    VariantSelector* selector = &owner->variantSelector;
    const SightProfile* profile = VariantSelector::SelectForTarget(selector, tracked, true);
    bool primary = false;
    bool secondary = false;
    // The fourth component of the point carries the radius of the test.
    VariantSelector::TestPoint(selector, tracked, profile, {point.x, point.y, point.z, kTrackedViewRadius},
                               &primary, &secondary);
    return primary || secondary;
}

// Step 5 of the decision: -1 goes on, 0 fails, 1 succeeds at once.
int32_t CheckSource(Character* owner, const StimulusRecord* stimulus, int32_t visibilityClass, const Vec4& v,
                    const Vec4& point, FixedString* text) {
    // Without a live source there is nothing to check here, and the range tests decide alone.
    WorldEntity* source = stimulus->source.Resolve();
    if (source == nullptr) return -1;
    if (CharacterVariantD* d = CharacterVariantD::CastAny(source)) {
        const KnowledgeEntryBase* player =
            owner->knowledge != nullptr ? NewestAbout(owner, EntityHandle::FromEntity(GetPlayerCharacter()))
                                        : nullptr;
        // The squared length saves a root: at 16 units 256 exceeds 225 and the stimulus fails.
        // Height counts here even for descriptors that measure horizontally. The comma after Fail
        // drops its false and returns 0, the code for failure.
        if ((player == nullptr || !player->IsConfirmed()) && Dot3(v, v) > kUnconfirmedRangeSq)
            return Fail(text, "too far from an unconfirmed source"), 0;
        if (d->eventTracker != nullptr && !EventTracker::MayTrigger(d->eventTracker, d, owner))
            return Fail(text, "the source's tracker forbids it"), 0;
        return -1;
    }
    if (CharacterVariantA* a = CharacterVariantA::CastAny(source)) {
        if ((a->perceptionStatus & CharacterVariantA::kUnperceivable) != 0)
            return Fail(text, "unperceivable"), 0;
        const bool linkedType =
            stimulus->type == kCallType || stimulus->type == kSignalType || stimulus->type == kAlarmType;
        // An inactive variant linked to this very owner gets its call, signal or alarm through at
        // any distance, since 1 skips the range and light tests.
        if (linkedType && a->IsInactive() && a->linkedHandle == owner->GetHandle()) return 1;
        return -1;
    }
    const bool actor = Entity::AsActor(source) != nullptr;
    if (!actor && stimulus->type == kPresenceType) {
        // Both limits have to hold for a failure: 0.5 beside and 1 above is too near, while 0.5
        // beside and 3 above goes on.
        if (v.x * v.x + v.z * v.z < kPresenceNearSq && std::fabs(v.y) < kPresenceNearHeight)
            return Fail(text, "a presence too near"), 0;
    }
    if (!actor || (stimulus->type != kSightTypeA && stimulus->type != kSightTypeB)) return -1;
    // For an actor's seen types any class but 0 ends the matter, before the tracked view is tried.
    if (visibilityClass != 0) return Fail(text, "seen types need a clear view"), 0;
    // A point inside the tracked view is perceived without a range test. One outside it is not
    // lost, but still has to pass the range tests.
    return SeenByTrackedView(owner, point) ? 1 : -1;
}

}  // namespace

namespace Perception {

bool IsIrrelevant(const PerceptionState* state, const StimulusRecord* stimulus) {
    const Character* owner = Owner(state);
    if (owner == nullptr || StimulusRecord::ResolveSource(stimulus, owner) == nullptr) return true;
    // An ally's stimulus is judged by its type alone; the knowledge test for suspicion below is
    // not reached.
    if (AlliedInstigator(owner, stimulus)) return !OneOf(kAllyTypes, stimulus->type);
    if (stimulus->type != kSuspicionType) return false;
    // Suspicion matters only about someone the owner already suspects or has confirmed. With no
    // entry about the instigator it is irrelevant.
    const KnowledgeEntryBase* entry = NewestAbout(owner, stimulus->instigator);
    return entry == nullptr || !(entry->IsConfirmed() || entry->IsSuspected());
}

// The tests run from relevance through vertical limit, class cap and source to range and light,
// and the first failure ends them. Probing calls this with class 0 and consuming with the final
// class, so a change here affects both passes.
bool CanPerceive(const PerceptionState* state, const StimulusRecord* stimulus, int32_t visibilityClass,
                 FixedString* text, float* outRange) {
    if (IsIrrelevant(state, stimulus)) return Fail(text, "irrelevant");
    Character* owner = Character::Cast(state->owner.ResolveAndTouch());
    if (owner == nullptr) return Fail(text, "no owner");
    // Needs no null check: IsIrrelevant has already turned away a stimulus whose descriptor does
    // not resolve for this owner.
    const StimulusDescriptor* d = StimulusRecord::ResolveSource(stimulus, owner);
    Vec4 origin;
    Character::GetPerceptionOrigin(owner, &origin);
    Vec4 point;
    StimulusRecord::ClosestPoint(stimulus, &point, origin);
    const Vec4 v = origin - point;
    // Mode 1 measures distance on the ground plane and limits height separately. The other modes
    // use the full 3D length and ignore the vertical limit.
    const bool horizontal = d->distanceMode == 1;
    if (horizontal && std::fabs(v.y) > d->verticalLimit) return Fail(text, "beyond the vertical limit");
    // A cap of 2 lets classes 0 and 1 through and rejects 2; a cap of -1 sets no limit.
    if (d->classCap != -1 && visibilityClass >= d->classCap) return Fail(text, "class at or above the cap");

    const int32_t source = CheckSource(owner, stimulus, visibilityClass, v, point, text);
    if (source == 0) return false;
    // An immediate success leaves outRange as the caller set it.
    if (source == 1) return true;

    // Dampening is taken where the stimulus is, not where the owner stands, so an owner inside a
    // volume still perceives stimuli from outside it at full range.
    const float attenuation = DampeningVolumeList::Query(GetDampeningVolumeList(), point, d->category);
    float range = d->baseRange * stimulus->intensity;
    if (stimulus->hasExtraFactor != 0) range *= stimulus->extraFactor;
    // A base of 20 with intensity 1.5 and dampening 0.25 gives 20 * 1.5 * 0.75 = 22.5. Full
    // dampening leaves a range of 0.
    range *= 1.0f - attenuation;
    const float dist = horizontal ? HorizontalLength(v) : Length3(v);
    Note(text, "base %.2f ", d->baseRange);
    Note(text, "intensity %.2f ", stimulus->intensity);
    if (stimulus->hasExtraFactor != 0) Note(text, "extra %.2f ", stimulus->extraFactor);
    Note(text, "dampening %.2f ", attenuation);
    Note(text, "range %.2f ", range);
    Note(text, "distance %.2f ", dist);

    // Up to its fixed class such a stimulus ignores the owner's range scale and the light. A
    // distance equal to the range still passes.
    if (d->fixedRange != 0 && visibilityClass <= d->fixedRangeClass) {
        if (outRange != nullptr) *outRange = range;
        return range < dist ? Fail(text, "out of fixed range") : true;
    }
    const float scale = Character::GetPerceptionRangeScale(owner, visibilityClass);
    Note(text, "scale %.2f ", scale);
    if (outRange != nullptr) *outRange = scale * range;
    if (dist > scale * range) return Fail(text, "out of range");
    // Classes other than -1 and 2 are settled by range alone; these two also have to pass the
    // light test.
    if (visibilityClass != -1 && visibilityClass != 2) return true;
    float direct = 0.0f;
    float ambient = 0.0f;
    EffectVisibility::Query(origin, point, &direct, &ambient);
    // Direct 0.3 and ambient 0.8 give max(0.3, 0.4) = 0.4, so a range of 20 shrinks to 8.
    const float lit = std::max(direct, ambient * kAmbientLightFactor);
    Note(text, "light %.2f ", lit);
    // The lit range replaces the scaled one reported above and leaves the scale out. The stimulus
    // has to lie within both.
    if (outRange != nullptr) *outRange = lit * range;
    return dist > lit * range ? Fail(text, "too dark") : true;
}

// Gives an upper bound for the stimuli in its snapshot: two probes for each relevant one, although
// Classify settles many without probing. The owner's disabled flag is not looked at.
uint32_t CountProbeRequests(const PerceptionState* state) {
    ZoneRecord zone{"perception count", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 1, &zone);
    StimulusSnapshot snapshot;
    StimulusRing::Snapshot(GetStimulusRing(), &snapshot);
    uint32_t count = 0;
    for (int32_t i = 0; i < snapshot.count; ++i)
        if (!IsIrrelevant(state, &snapshot.records[i])) count += 2;
    ZoneScope::End(&scope);
    return count;
}

// A stimulus's kind is the type of the event it stands for, grouped as hearing groups them.
int32_t KindGroup(int32_t kind) {
    return EventTypeClass(kind);
}

}  // namespace Perception

namespace {

// Holding the item is not enough: it must name the owner as its user and its definition must carry
// the flag. ProbePass then gives the owner no entries at all.
bool HoldsEngagingItem(const Character* owner) {
    const auto* item = static_cast<const HeldItem*>(owner->GetHeldItem());
    return item != nullptr && item->user == owner->GetHandle() && item->definition != nullptr &&
           (item->definition->flags & HeldItemDefinition::kEngagesWhenUsed) != 0;
}

// Positions null: every stimulus.
struct NearStimuli {
    const uint32_t* positions;
    uint32_t count;
    // Turns a place in the near list into a snapshot position: with positions {4, 9}, At(1) is 9,
    // and without a list it is 1.
    uint32_t At(uint32_t n) const { return positions != nullptr ? positions[n] : n; }
};

// The stimuli of the snapshot the owner could perceive from origin. An owner with a stimulus
// profile of its own reads other descriptors than the shared places assume: it tests them all,
// as does one whose scope has no room for the list.
NearStimuli FindNearStimuli(const Character* owner, const StimulusSnapshot& snapshot, const Vec4& origin) {
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const NearStimuli all{nullptr, static_cast<uint32_t>(std::max(snapshot.count, 0))};
    if (snapshot.count <= 0 || owner->stimulusProfileOverride != 0) return all;
    // Sized for the whole snapshot, since all of its stimuli may turn out to be near. The list is
    // temporary memory, and ProbePass finishes with it before it ends its zone scope.
    auto* positions =
        static_cast<uint32_t*>(TempAlloc(sizeof(uint32_t) * static_cast<size_t>(snapshot.count)));
    if (positions == nullptr) return all;
    return {positions, StimulusPlaces::QueryNear(snapshot, origin, positions)};
}

// The owner rides the source: the source carries others and the owner is linked to it.
bool Rides(const Character* owner, const WorldEntity* source) {
    if (Entity::AsMountedVehicle(const_cast<WorldEntity*>(source)) == nullptr) return false;
    EntityHandle linked;
    return *Entity::GetLinkedHandle(owner, &linked) == source->GetHandle();
}

// What the stimulus's source settles before any probe; kUndecided leaves it to the rest.
constexpr int32_t kUndecided = -2;
// The checks run in order of precedence: a source flagged as unperceived is ignored even by a
// character riding it. A stimulus without a live source or a visibility component stays undecided.
int32_t ClassBySource(Character* owner, const StimulusRecord* stimulus) {
    WorldEntity* entity = stimulus->source.Resolve();
    const WorldEntity* source = entity != nullptr ? Entity::GetVisibilityComponent(entity) : nullptr;
    if (source == nullptr) return kUndecided;
    if ((source->sight.sightFlags & kUnperceivedSourceFlag) != 0) return StimulusProbe::kIgnore;
    if (Rides(owner, source)) return StimulusProbe::kClear;
    // A variant's signal to the one it is linked to is for that one's behaviour, not its ears.
    const CharacterVariantA* variant = CharacterVariantA::CastAny(owner);
    if (stimulus->type == kSignalType && variant != nullptr && variant->linkedId == source->scriptId)
        return StimulusProbe::kIgnore;
    return kUndecided;
}

// The class of one stimulus, submitting its two probes when it needs them.
int32_t Classify(PerceptionState* state, const StimulusRecord* stimulus, const Vec4& origin,
                 ProbeQueue* queue, const QueryFilter* filter, StimulusProbe* entry, int32_t* submitted) {
    // With probing off every stimulus handed in counts as clear, without even asking
    // ClassBySource. ConsumePass still puts it through CanPerceive.
    if (state->skipProbes != 0 || ProbesOff != 0) return StimulusProbe::kClear;
    const int32_t bySource = ClassBySource(Owner(state), stimulus);
    if (bySource != kUndecided) return bySource;
    const StimulusDescriptor* d = StimulusRecord::ResolveSource(stimulus, Owner(state));
    if (d == nullptr) return StimulusProbe::kIgnore;
    if (OneOf(kUnprobedCategories, d->category)) return StimulusProbe::kClear;
    Vec4 point;
    StimulusRecord::ClosestPoint(stimulus, &point, origin);
    // This close, the stimulus is taken as clear without probes. Both sides are squared to save
    // the root.
    if (DistanceSquared3(point, origin) < kMinProbeDistance * kMinProbeDistance) return StimulusProbe::kClear;
    float range = -1.0f;
    // Class 0 asks whether the stimulus would be perceived with nothing in the way. If not even
    // that holds, probes would be wasted on it. The class found by the probes is tested again in
    // ConsumePass.
    if (!CanPerceive(state, stimulus, 0, nullptr, &range)) return StimulusProbe::kIgnore;
    WorldEntityManager* world = GetWorldEntityManager();
    if (world == nullptr || queue == nullptr) return StimulusProbe::kClear;
    // The lock covers the room check, the reservations and the submissions together. Otherwise
    // another holder could take the room between the check and Reserve, or slip a probe between an
    // id and its submission.
    SpinLock::Lock(&world->probeLock);
    // Without room for both probes the stimulus is taken as not probed.
    const bool room = ProbeQueue::FreeRoom(queue) >= 2;
    // The probes end 0.3 and 1.2 above the point, so a low obstacle can block one and leave the
    // other free.
    for (int32_t j = 0; room && j < 2; ++j) {
        entry->probeIds[j] = ProbeQueue::Reserve(queue);
        ProbeQueue::Submit(queue, origin, point + kProbeOffsets[j], filter);
    }
    SpinLock::Unlock(&world->probeLock);
    if (!room) return StimulusProbe::kClear;
    *submitted += 2;
    return StimulusProbe::kPending;
}

// The class the probes give: the number blocked, or for the seen types all or nothing.
int32_t ReadProbes(const StimulusRecord* stimulus, const StimulusProbe& entry, const ProbeQueue* results) {
    // One blocked probe of two gives class 1 for most stimuli, but a seen type still counts as
    // clear. Two blocked give class 2, which makes CanPerceive test the light, or kIgnore for a
    // seen type.
    const int32_t blocked =
        (ProbeQueue::IsBlocked(results, static_cast<uint16_t>(entry.probeIds[0])) ? 1 : 0) +
        (ProbeQueue::IsBlocked(results, static_cast<uint16_t>(entry.probeIds[1])) ? 1 : 0);
    if (stimulus->type == kSightTypeA || stimulus->type == kSightTypeB)
        return blocked == 2 ? StimulusProbe::kIgnore : StimulusProbe::kClear;
    return blocked;
}

// Raises the alarm event for an alarm and the call event for any other type, so the caller has to
// filter the types first. The event carries the source's name, distance and script id.
void RaiseHeard(Character* owner, const Character* source, uint64_t type) {
    KeyedValue inline_[32];
    LockedKeyVector values;
    values.vector.items = inline_;
    values.vector.capacity = 32;
    uint64_t name = 0;
    Character::GetEffectiveNameHash(source, &name);
    // The distance reported is between the two characters' positions, not from the perception
    // origin that the range tests use.
    const Vec4 a = owner->transform.position;
    const Vec4 b = source->transform.position;
    SortedKeyInsertResult result;
    const uint64_t keys[3] = {kSourceNameKey, kSourceDistanceKey, kSourceIdKey};
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[0], TypedValue::MakeKey(name));
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[1],
                                    TypedValue::MakeFloat(std::sqrt(DistanceSquared3(a, b))));
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[2], TypedValue::MakeKey(source->scriptId));
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, owner->GetHandle(), 0, 1, nullptr);
    EventService* service = EventService::Get();
    if (service != nullptr)
        EventService::RaiseFromContext(service, type == kAlarmType ? kAlarmEvent : kCallEvent, &context,
                                       &values, nullptr, 0);
    // Runs even when there was no service to raise the event, since the values are filled in
    // before the service is looked up.
    SortedKeyVector::Free(&values.vector);
}

// A variant linked to the owner that the owner knows of becomes the owner's linked record.
void KeepLinkedVariant(Character* owner, const StimulusRecord* stimulus) {
    if (stimulus->type != kCallType && stimulus->type != kAlarmType && stimulus->type != kSignalType) return;
    CharacterVariantA* variant = CharacterVariantA::Cast(stimulus->source.Resolve());
    // The link has to point from the variant to this owner; a variant linked to someone else
    // changes nothing.
    if (variant == nullptr || variant->linkedHandle != owner->GetHandle()) return;
    const KnowledgeEntryBase* entry = NewestAbout(owner, variant->GetHandle());
    if (entry == nullptr || !(entry->IsKnown() || entry->IsAware())) return;
    // Overwrites any earlier link, so of several fitting stimuli in one pass the last in snapshot
    // order wins.
    owner->linkedRecord = variant->GetHandle();
}

void Submit(Character* owner, const StimulusRecord* stimulus, int32_t visibilityClass, float range) {
    const StimulusDescriptor* d = StimulusRecord::ResolveSource(stimulus, owner);
    Vec4 origin;
    Character::GetPerceptionOrigin(owner, &origin);
    PerceivedStimulus record{};
    // For sources that are not characters this nearest point is final, and their velocity stays
    // zero from the initialisation.
    StimulusRecord::ClosestPoint(stimulus, &record.point, origin);
    WorldEntity* source = stimulus->source.Resolve();
    if (Character* actor = Character::Cast(source)) {
        // A character's stimulus is placed where the character is now, not where it was posted,
        // unless its kind is one of the point kinds.
        if (!OneOf(kPointKinds, d->kind)) record.point = actor->transform.position;
        actor->GetMotionVector(&record.velocity);
    }
    record.type = stimulus->type;
    record.kind = d->kind;
    record.visibilityClass = visibilityClass;
    for (int32_t i = 0; i < 3; ++i) record.copied[i] = d->copied[i];
    // The record may go in with an empty source handle: when the source is gone or when
    // DropsSource rejects it.
    record.source = source != nullptr && !DropsSource(source) ? stimulus->source : EntityHandle{};
    KeepIfClass(&record.instigator, stimulus->instigator);
    // A range of 15 on a base of 20 gives 0.75. The floor of 0.1 keeps a zero or tiny base range
    // from dividing by zero or inflating the strength.
    record.strength = range / std::max(kStrengthMinimumRange, d->baseRange);
    // An owner without knowledge loses the record; nothing is kept for later.
    if (owner->knowledge != nullptr) owner->knowledge->SubmitRecord(record);
}

}  // namespace

namespace Perception {

float CurveFalloff(const Vec4& point, const FalloffRecord* record, bool useSecond) {
    const WorldEntity* entity = record->entity.Resolve();
    // A missing entity gives its own marker value, so callers can tell it from a missing curve,
    // which gives 0.
    if (entity == nullptr) return kFalloffNoEntity;
    const Curve* curve = useSecond ? record->second : record->first;
    if (curve == nullptr) return 0.0f;
    const float distance = std::sqrt(DistanceSquared3(entity->transform.position, point));
    // Distance 5 with divisor 20 reads the curve at 0.25. A divisor of 0 or less reads it at 0
    // whatever the distance.
    const float ratio = record->divisor > 0 ? distance / static_cast<float>(record->divisor) : 0.0f;
    const float scale = IsEntityClassP(entity) ? GetTierRecord4()->classPFalloffScale : 1.0f;
    // Negative curve values are cut to 0 before the scale is applied.
    return std::fmax(0.0f, Curve::Evaluate(ratio, curve)) * scale;
}

int32_t ProbePass(PerceptionState* state, ProbeQueue* queue) {
    // Cleared before the early return, so that an owner that is disabled or engaged leaves
    // ConsumePass nothing to read from an earlier pass.
    state->entryCount = 0;
    Character* owner = Owner(state);
    if (state->disabled != 0 || owner == nullptr || HoldsEngagingItem(owner)) return 0;
    Vec4 origin;
    Character::GetPerceptionOrigin(owner, &origin);
    ZoneRecord zone{"perception probes", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 1, &zone);
    StimulusSnapshot snapshot;
    StimulusRing::Snapshot(GetStimulusRing(), &snapshot);
    state->entries = snapshot.count > 0
                         ? static_cast<StimulusProbe*>(FrameAlloc(sizeof(StimulusProbe) * snapshot.count,
                                                                  kFrameTag, alignof(StimulusProbe)))
                         : nullptr;
    // If the frame memory gives nothing, the count stays 0 and the owner perceives nothing from
    // this pass.
    state->entryCount = state->entries != nullptr ? static_cast<uint32_t>(snapshot.count) : 0;
    QueryFilter filter;
    QueryFilter::Init(&filter, owner, kProbeFilterWord, kProbeOptionsWord);
    int32_t submitted = 0;
    // Only the stimuli near enough are classified; the rest are out of range for sure.
    for (uint32_t i = 0; i < state->entryCount; ++i)
        state->entries[i] = StimulusProbe{{0, 0}, StimulusProbe::kIgnore};
    const NearStimuli near = FindNearStimuli(owner, snapshot, origin);
    // The near list can hold stimuli even when the entries could not be allocated; testing the
    // entry count keeps the loop from writing through null.
    for (uint32_t n = 0; n < near.count && state->entryCount > 0; ++n) {
        const uint32_t i = near.At(n);
        StimulusProbe* entry = &state->entries[i];
        *entry = StimulusProbe{{0, 0}, StimulusProbe::kClear};
        // Classify writes the probe ids into the entry itself and returns only the class. For a
        // pending entry ConsumePass needs both.
        entry->visibilityClass =
            Classify(state, &snapshot.records[i], origin, queue, &filter, entry, &submitted);
    }
    ZoneScope::End(&scope);
    QueryFilter::Destroy(&filter);
    CountPerceptionProbes(submitted);
    return submitted;
}

void ConsumePass(PerceptionState* state, ProbeQueue* results) {
    Character* owner = Owner(state);
    // The state is checked again because the owner may have gone or been disabled since the probe
    // pass. Its entries are then dropped unread.
    if (state->disabled != 0 || owner == nullptr || state->entries == nullptr || state->entryCount == 0) {
        state->entryCount = 0;
        state->entries = nullptr;
        return;
    }
    ZoneRecord zone{"perception results", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 1, &zone);
    StimulusSnapshot snapshot;
    StimulusRing::Snapshot(GetStimulusRing(), &snapshot);
    // Stimuli posted since the probe pass have no entry: they wait for the next frame.
    const uint32_t count = std::min(state->entryCount, static_cast<uint32_t>(std::max(snapshot.count, 0)));
    for (uint32_t i = 0; i < count; ++i) {
        const StimulusRecord* stimulus = &snapshot.records[i];
        int32_t c = state->entries[i].visibilityClass;
        if (c == StimulusProbe::kIgnore) continue;
        // Only pending entries hold real probe ids. The others still have the zeros they were set
        // up with, which must not be looked up.
        if (c == StimulusProbe::kPending) c = ReadProbes(stimulus, state->entries[i], results);
        float range = -1.0f;
        // The probe pass tested with class 0, so a stimulus that passed there can still fail here
        // through the class cap, the range scale or the light. A successful range test also sets
        // the range that Submit turns into strength.
        if (!CanPerceive(state, stimulus, c, nullptr, &range)) continue;
        const Character* source = Character::Cast(stimulus->source.Resolve());
        // Calls and alarms raise an event only when a character made them; from other sources they
        // are just submitted.
        if (source != nullptr && (stimulus->type == kAlarmType || stimulus->type == kCallType))
            RaiseHeard(owner, source, stimulus->type);
        KeepLinkedVariant(owner, stimulus);
        if (Character::GetDefinitionRecord(owner)->debugEvents != 0)
            EventQueue::PostNamed(GetDebugEventQueue(), kPerceivedDebugEvent,
                                  TypedValue::MakeKey(stimulus->type));
        Submit(owner, stimulus, c, range);
        CountPerceivedStimulus();
    }
    // Each entry is used once: a second call without a new probe pass finds nothing and returns
    // early.
    state->entryCount = 0;
    state->entries = nullptr;
    ZoneScope::End(&scope);
}

}  // namespace Perception
