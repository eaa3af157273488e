// How a hit becomes a played reaction: the hit entries, the two play paths every full-body
// start uses, the direct starts and what follows a full reaction at its exit point.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "character/character_fwd.h"
#include "character/core/character_definition.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/character_component19.h"
#include "components/character_component2.h"
#include "components/character_component3.h"
#include "components/facing_value_component.h"
#include "components/hit_reaction_developer.h"
#include "engine/actors/action_controller.h"
#include "engine/actors/entity_reactions.h"
#include "engine/actors/held_item.h"
#include "engine/animation/anim_start_notice.h"
#include "engine/animation/animation.h"
#include "engine/animation/state_attachments.h"
#include "engine/animation/target_params.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/data/registry_entries.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/navigation/locomotion.h"
#include "engine/spatial/physical_body.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/typed_object.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"
#include "tasks/controller_request.h"
#include "tasks/controller_slots.h"
#include "world/tracker/target_group_job.h"

namespace {

// Three keys are read through this alias: IsReactionKey scans exactly three, and both hit entries
// copy indices 0 to 2 behind the follow-up key. The array it names must not become shorter than
// that.
constexpr const uint64_t* kReactionKeys = CharacterComponent3::kReactionKeys;
constexpr uint64_t kRootMotionTrack = 0x5fed8d7a1d8cf89;
constexpr uint64_t kNotifyKey = 0xac52508e61f0fd04;
constexpr uint64_t kReactionStartMessage = 0x949be7b7822d4798;
constexpr uint64_t kTrackedState = 0x9d40ca58acc32304;
constexpr uint64_t kTrackedKeyedState = 0x2f5dd40ad407404e;
constexpr uint64_t kCarrierState = 0x852511d6ad7e87ba;
constexpr uint64_t kReleaseState = 0x6fa5eeee95d2d474;
constexpr uint64_t kHeldState = 0xb0c39cbf4f0c8b0b;
constexpr uint64_t kKeyedState = 0x3ae378bf9c5f2b21;
constexpr uint64_t kDefaultState = 0x44b587fec5b6de77;
constexpr uint64_t kAlternativeTargetKey = 0xbc2793aa1747bcf8;
constexpr uint64_t kHoldState = 0x1791d44c541d1ac;
constexpr uint64_t kNoticeKeyMode1 = 0x547f94387069b6d7;
constexpr uint64_t kNoticeKeyMode2 = 0x1895975b11cf65e0;
constexpr uint64_t kLinkNoticeKeyLocomotion = 0xffb1a4ffc7e18fdb;
constexpr uint64_t kLinkNoticeKeyObstacle = 0x5f0121f454d912dc;
constexpr uint64_t kKeyListEvent = 0x75ffe2884555a9c8;
constexpr uint64_t kCarriedTag = 0x4b3ebabeeb2ad1c1;
constexpr uint64_t kSlotControllerType = 0xc92e387fc4a96e1d;
constexpr uint64_t kSlotTargetKeyEntity = 0x16a962aeb1c17010;
constexpr uint64_t kSlotTargetKeyPoint = 0x91dad8e488ad7ddd;
constexpr uint64_t kPartialState = 0x361c2d5deb12aa3e;
constexpr uint64_t kPartScoreKey = 0x8d768df506c3678b;
constexpr uint64_t kCarrierPhysicsProfile = 0xa068d91995d79b43;
constexpr uint64_t kNamedActionOwnerA = 0xd47fe91ae7415fac;
constexpr uint64_t kNamedActionA = 0xa026905a097dfb3c;
constexpr uint64_t kNamedActionOwnerB = 0xd47fec1ae74164c5;
constexpr uint64_t kNamedActionB = 0x29a7d6b0210b001e;
constexpr GameTime kAcceptSpan = GameTime{1500} << 32;  // raw 0x5dc00000000

// Hits shorter than this move nothing.
constexpr float kMinimumHitStrength = 0.01f;
// Turns a definition's exitFrame into seconds before it is divided by the clip's length: frame 45
// is 1.5 s, which on a 3 s clip is progress 0.5.
constexpr float kExitFrameRate = 30.0f;
constexpr float kIdleBlend = 0.2f;
constexpr float kReactingBlend = 0.1f;
constexpr float kStandardBlend = 0.2f;
constexpr float kDefaultBlend = 0.2f;
constexpr float kKeyedBlend = 0.1f;
constexpr float kPartialNoCandidateBlend = 0.1f;
constexpr float kTurnReleasePoint = 0.8f;
constexpr uint32_t kOwnerMessageFlags = 512;
constexpr uint8_t kPartialReactionBit = 0x20;
// The tag of the entity a carried owner's state holds it to.
constexpr uint64_t kCarrierAttachmentTag = 0xc28c062e5c4b9813;
constexpr uint64_t kNoReactionItemBit = 1ull << 45;
constexpr uint8_t kNoReactionOwnerBit = 0x01;
constexpr uint8_t kPhysicsActiveBit = 0x02;
constexpr uint8_t kReactionReadyBit = 0x20;

// Developer settings: the display mode that keeps the current definition, the partial entry
// to force (-1: none) and the switches that silence partial and additive-B reactions.
int32_t g_developerDisplayMode = 0;
// A forced entry bypasses both the attacker filter and the scoring in PlayPartial. An index
// outside the table found for the owner is ignored, and the normal choice runs.
int32_t g_developerPartialIndex = -1;
// Silencing makes PlayPartial report failure, and ReactLocked ends the hit on that. For a hit that
// takes the partial step, the additive clip or impulse that would have followed is therefore
// dropped too.
uint8_t g_developerNoPartial = 0;
// Silences the clip alone: a kind 4 reaction still applies its impulse, and the reaction is still
// stamped as the last one.
uint8_t g_developerNoAdditiveB = 0;
constexpr int32_t kKeepDefinitionDisplayMode = 6;
// The trace marker: its entry is requested as the facing value's is.
constexpr uint64_t kTraceEntryName = 0x19097f51417c39d2;
constexpr uint8_t kTraceEntryKind = 2;
constexpr size_t kTraceMarkerAlignment = 32;

// What a traced partial reaction leaves for its owner: the marker is the whole of it.
class HitTraceMarker : public TypedObjectBase {
public:
    static inline ClassDescriptor descriptor{};
};

// Builds the marker in the place it is handed, or in a block of its own when that is null. Only
// its own block is zeroed here, and a failed allocation gives null instead of a marker.
void* MakeTraceMarker(void* /*argument*/, void* place) {
    void* block = place;
    if (block == nullptr) {
        block = MemAllocAligned(sizeof(HitTraceMarker), kTraceMarkerAlignment);
        if (block == nullptr) return nullptr;
        std::memset(block, 0, sizeof(HitTraceMarker));
    }
    return new (block) HitTraceMarker();
}

// The registration runs as the initializer of this constant, during static initialization, so the
// marker's type has its factory and size on record before a hit can ask for one. Nothing reads the
// value itself, hence the attribute.
[[maybe_unused]] const bool g_traceMarkerRegistered = RegisterClass<HitTraceMarker>(
    HitReactionDeveloper::kTraceMarkerType, kTypedValueType, sizeof(HitTraceMarker), MakeTraceMarker);

// The developer trace of a partial reaction: a marker for the owner, unless its carrier (or,
// without one, the owner) holds one already.
void TracePartialReaction(const Character* owner) {
    if (HitReactionDeveloper::gTracePartial == 0) return;
    const WorldEntity* carrier = owner->carrierHandle.Resolve();
    // One marker is enough. Without this test each partial reaction would request a further one
    // for as long as the switch stays set.
    if (TypedObjects::FindOwned(carrier != nullptr ? carrier : owner,
                                HitReactionDeveloper::kTraceMarkerType) != nullptr)
        return;
    TypedObjectRequest request;
    TypedObjectRequest::Init(&request, kTraceEntryName, owner);
    request.type = HitReactionDeveloper::kTraceMarkerType;
    request.floats[0] = -1.0f;
    request.floats[1] = -1.0f;
    request.kind = kTraceEntryKind;
    TypedObject::Create(0, &request);
}

// Null without an owner. Callers that touch a field of the result, such as PoseRecordOf, have to
// test it first.
AnimationComponent* OwnerAnimation(const CharacterComponent3* component) {
    return component->entity != nullptr ? Entity::GetAnimationComponent(component->entity) : nullptr;
}

AnimGraph* OwnerGraph(const CharacterComponent3* component) {
    return AnimationComponent::GetGraph(OwnerAnimation(component));
}

bool IsReactionKey(uint64_t key) {
    return std::find(kReactionKeys, kReactionKeys + 3, key) != kReactionKeys + 3;
}

// The follow-up key goes first in the search order. One that is already among the three standard
// keys becomes 0, for which FindSet answers null, so the slot is skipped instead of the same set
// being filtered twice and a standard key jumping the queue.
uint64_t FollowUpSlotKey(CharacterComponent3* component) {
    uint64_t followUp = 0;
    CharacterComponent3::GetFollowUpKey(component, &followUp);
    return IsReactionKey(followUp) ? 0 : followUp;
}

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// A start time between the jittered bounds of the candidate's start.
float JitteredStart(const ReactionCandidate& candidate) {
    // Both bounds are clamped before the draw, so the result stays within 0..1. A start of 0.9
    // with jitter -0.2..0.3 gives bounds 0.7 and 1.0 (1.2 clamped), and a draw of 0.5 lands on
    // 0.85. Without jitter the start is passed on as it is, unclamped.
    const FloatRange* jitter = candidate.def->startJitter;
    if (jitter == nullptr) return candidate.startTime;
    const float low = Clamp01(candidate.startTime + jitter->low);
    const float high = Clamp01(candidate.startTime + jitter->high);
    return low + (high - low) * RandomFloat01();
}

float SampleRate(const HitReactionDef* def) {
    return def->rateSource != nullptr ? ValueSource::Sample(def->rateSource) : 1.0f;
}

// A table id of 0 counts as not named. An owner without a definition record, or with a 0 there,
// therefore uses the shared fallback table of the same sort, and the result for a null owner is
// that fallback too.
uint64_t TableOf(const Character* owner, bool keyList) {
    const CharacterDefinition* definition =
        owner != nullptr ? Character::GetDefinitionRecord(owner) : nullptr;
    const uint64_t named = definition == nullptr ? 0
                           : keyList             ? definition->keyListReactionTable
                                                 : definition->hitReactionTable;
    if (named != 0) return named;
    return keyList ? CharacterComponent3::kFallbackKeyListTable : CharacterComponent3::kFallbackHitTable;
}

// count x size, held at the largest size so an overflowing count fails its allocation.
size_t SaturatedBytes(uint32_t count, size_t size) {
    // Dividing the limit instead of multiplying lets the test itself never overflow. The check for
    // a zero count comes first because it is the divisor.
    if (count != 0 && size > std::numeric_limits<size_t>::max() / count)
        return std::numeric_limits<size_t>::max();
    return static_cast<size_t>(count) * size;
}

// The first key of the list whose set yields a candidate, with that candidate; false when none.
struct Selection {
    ReactionCandidate candidate;
    uint64_t key;
};

// The keys are ranked, not compared: the first set that yields a candidate ends the search, even
// if a later set holds a better match. `out` is written only on success.
bool SelectReaction(CharacterComponent3* component, uint64_t table, const uint64_t keys[4],
                    const HitInfo& hit, int32_t mode, bool protectedOnly, bool allowKind24,
                    const ReactionObstacle* obstacle, Selection* out) {
    // Drawn once, ahead of the loop, so all sets tried for one hit are filtered against the same
    // number. Drawing per set would give a definition in a later set a fresh chance.
    const float draw = RandomFloat01();
    for (int32_t k = 0; k < 4; ++k) {
        const HitReactionSet* set = HitReactionTable::FindSet(table, keys[k]);
        if (set == nullptr || set->count == 0) continue;
        // One slot per definition, and the same count goes to the filter as its capacity. The
        // buffer is not freed here: both hit entries open a ZoneScope before selecting and end it
        // afterwards, and a new caller should do the same.
        auto* candidates =
            static_cast<ReactionCandidate*>(TempAlloc(SaturatedBytes(set->count, sizeof(ReactionCandidate))));
        // An allocation that fails is treated like a set without candidates, so the search moves
        // on to the next key.
        if (candidates == nullptr) continue;
        const int32_t n = CharacterComponent3::FilterCandidates(component, set, hit, mode, draw, candidates,
                                                                static_cast<int32_t>(set->count),
                                                                protectedOnly, allowKind24);
        const uint16_t chosen = CharacterComponent3::ChooseCandidate(component, candidates, n, obstacle);
        if (chosen == CharacterComponent3::kNoCandidate) continue;
        // Copied by value, because the candidate array is temporary memory while the caller goes
        // on using the selection.
        out->candidate = candidates[chosen];
        out->key = keys[k];
        return true;
    }
    return false;
}

// The obstacle a reaction of the owner may carry it into, or false.
bool FindObstacle(CharacterComponent3* component, Character* owner, ReactionObstacle* out) {
    // Owners with this bit get their obstacle from the reachable-interaction search, the rest from
    // the free interaction points around them. On false `out` may be partly written, which is why
    // the caller passes the obstacle on only after true.
    if ((owner->worldFlags & 0x02) != 0) {
        out->object = CharacterComponent3::FindReachableInteraction(component, owner, &out->record);
        return out->object != nullptr;
    }
    InteractionRecord record;
    InteractionRecord::Init(&record);
    if (!Character::FindFreeInteractionPoint(owner, 3, &record, false, nullptr, false)) return false;
    EngineObject* object = InteractionRecord::GetObject(&record);
    if (object == nullptr || !ReactionObject::AcceptsUser(object, owner)) return false;
    *out = ReactionObstacle{record, object};
    return true;
}

// The owner's message sink takes the key with a count of -1 and the flags word.
void PostOwnerMessage(const Character* owner, uint64_t key) {
    NamedMessage message;
    message.id = key;
    message.AddArg(TypedValue::MakeInt(-1));
    message.AddArg(TypedValue::MakeInt(static_cast<int32_t>(kOwnerMessageFlags)));
    GetGlobalMessageQueue()->Push(owner->GetHandle(), message);
}

void PlayOnChannel(CharacterComponent3* component, AnimRequest* channel, uint64_t clip, float blend) {
    AnimRequest::PlayKeyed(channel, OwnerAnimation(component), clip, 0.0f, blend, 2, 0, 0, 2);
}

void SetParameterNow(CharacterComponent3* component, uint64_t name, float value) {
    AnimParameter::SetFloat(AnimationComponent::FindParameter(OwnerAnimation(component), name), value, 0.0f,
                            1);
}

ReactionPoseRecord* PoseRecordOf(const CharacterComponent3* component) {
    AnimationComponent* animation = OwnerAnimation(component);
    return animation != nullptr ? &animation->reactionPose : nullptr;
}

// Step d of React: the partial table's best entry plays on the partial channel. False when its
// request did not take.
bool PlayPartial(CharacterComponent3* component, Character* owner, const HitInfo& hit) {
    const PartialReactionTable* table = PartialReactionTable::Find(component->partialTableId);
    if (table == nullptr || table->count == 0) return false;
    const ActionController* controller = Entity::GetActionController(owner);
    int32_t best = -1;
    // The range test covers both the default of -1 and a forced index that is too large for this
    // table, which would read past its entries.
    if (g_developerPartialIndex >= 0 && g_developerPartialIndex < table->count) {
        best = g_developerPartialIndex;
    } else {
        // Scores are negated distances, so the entry nearest the hit wins: points 0.4 and 0.1 away
        // score -0.4 and -0.1, and the second is taken. The strict comparison keeps the earlier
        // entry on a tie, and a score equal to this starting value is never chosen.
        float bestScore = -std::numeric_limits<float>::max();
        WorldEntity* attacker = hit.attacker.Resolve();
        for (int32_t i = 0; i < table->count; ++i) {
            const PartialReactionEntry& entry = table->entries[i];
            // A filter of 0 admits any attacker. An owner without an action controller has nothing
            // to test the filter with, so its entries all stay in the running.
            if (entry.filter != 0 && controller != nullptr &&
                !ActionController::AcceptsAttacker(controller, attacker, owner, entry.filter))
                continue;
            const float score = HitPartScore(hit.position, hit.direction, kPartScoreKey, owner, entry);
            if (score > bestScore) {
                bestScore = score;
                best = i;
            }
        }
    }
    // No entry may be left when the filters refused every one. Both cases count as a reaction that
    // did not take.
    if (best < 0 || g_developerNoPartial != 0) return false;
    const PartialReactionEntry& entry = table->entries[best];
    AnimationComponent* animation = OwnerAnimation(component);
    const AnimClip* clip = AnimationComponent::GetResource(animation, entry.clip);
    TargetParams params;
    TargetParams::Init(&params);
    // partialScale is a fraction of the clip to skip: 0.25 on a 2 s clip starts it at 0.5 s. If
    // the clip cannot be found, the start is 0.
    params.startTime = clip != nullptr ? clip->duration * component->partialScale : 0.0f;
    params.index = component->partialConfig;
    params.requestMode() = 2;
    // The state requested below is the same for every entry and the parameters carry no clip, so
    // the pose record is where this reaction's clip is named. It has to be written before the
    // request is made.
    if (ReactionPoseRecord* pose = PoseRecordOf(component)) pose->partialKey = entry.clip;
    AnimRequest::Play(&component->partial, animation, kPartialState, params, 4);
    if (AnimParameter* node =
            AnimationComponent::FindParameter(animation, CharacterComponent3::kPartialWeight)) {
        // The weight is first forced to 0 and then sent to 1 over partialBlend. Without the first
        // call a second hit during a partial reaction would begin at the weight the last one had
        // reached and skip its fade-in.
        AnimParameter::SetFloat(node, 0.0f, 0.0f, 1);
        AnimParameter::SetFloat(node, 1.0f, component->partialBlend, 1);
        component->partial.blendOut = component->partialFade;
    }
    TracePartialReaction(owner);
    if (ActionController* own = Entity::GetActionController(owner)) own->reactionByte |= kPartialReactionBit;
    // The request's status is the answer, not the fact that it was made. The trace marker and the
    // controller bit above are left behind even when this turns out false.
    return component->partial.status == AnimRequest::kPlaying;
}

}  // namespace

uint8_t HitReactionDeveloper::gTracePartial = 0;

// ---- the play paths ----

void CharacterComponent3::Play(CharacterComponent3* component, const ReactionStartRecord& record) {
    WorldEntity* owner = component->entity;
    if (owner == nullptr) return;
    AnimationComponent* animation = OwnerAnimation(component);
    component->releasePoint = record.releasePoint;
    Entity::SetCarriedResource(owner, record.clip, record.mirror != 0);
    ReactionPoseRecord* pose = PoseRecordOf(component);
    if (pose != nullptr) pose->rate = record.rate;
    AnimGraph* graph = OwnerGraph(component);
    AnimGraph::ClearLayers(graph, 255);
    Character* character = Character::Cast(owner);
    const bool carrier = character != nullptr && character->carrierHandle.Resolve() != nullptr;
    // Held: the ride component of slot 15 has the owner on a character of its own, which the
    // owner's carrier handle may not name yet (mounting).
    const CharacterComponent15* ride = CharacterComponent15::Of(character);
    const bool held = ride != nullptr && Character::Cast(ride->GetCarrier()) != nullptr;
    // On a carrier, the state the owner leaves may hold it to an entity, whose body it keeps.
    const WorldEntity* attach =
        carrier ? StateAttachments::Find(AnimGraph::GetCurrentState(graph), kCarrierAttachmentTag) : nullptr;
    // The tests are ranked and the first that holds wins: carrier, physics release, held, keyed
    // state, default. An owner on a carrier whose record also asks for a release and names a state
    // key still gets kCarrierState.
    uint64_t state = kDefaultState;
    if (carrier) {
        state = kCarrierState;
    } else if (record.physicsRelease != 0) {
        state = kReleaseState;
    } else if (held) {
        state = kHeldState;
    } else if (record.stateKey != 0) {
        state = kKeyedState;
    }
    if (CharacterVariantB* variant = CharacterVariantB::CastAny(owner))
        CharacterVariantB::SetOccupantReaction(variant, record.clip, record.mirror != 0);
    if (pose != nullptr) {
        pose->stateKey = record.stateKey;
        pose->targetKey = record.targetKey;
        // The owner's reactionTag stands in only when the record has no target key of its own.
        // ReactToKeyList depends on this: for a carried owner it sets reactionTag just before
        // calling here and leaves the target key empty.
        const uint64_t alternative = character != nullptr ? character->reactionTag : 0;
        if (record.targetKey == 0 && alternative != 0) {
            pose->alternativeKey = alternative;
            pose->targetKey = kAlternativeTargetKey;
        }
    }
    TargetParams params;
    TargetParams::Init(&params);
    TargetParams::SetTarget(&params, &record.startTransform);
    params.startTime = record.startTime;
    params.tag() = record.tag;
    // A negative blend means "not given" and becomes 0.2 s. Zero is a real value, an immediate
    // cut, and PlayNamed passes it on purpose, so the test must not become "greater than zero".
    params.blendIn = record.blendIn >= 0.0f ? record.blendIn : kDefaultBlend;
    params.blendOut = params.blendIn;
    params.requestMode() = 2;
    params.switches[TargetParams::kSwitchC - 1] = 1;
    // The attachment above was looked up in the state the owner is leaving. This request replaces
    // that state, so the lookup has to stay ahead of it.
    AnimRequest::Play(record.channel != nullptr ? record.channel : &component->main, animation, state, params,
                      2);
    // What follows changes a character's physical body. Other entities are finished once the
    // animation has been requested.
    if (character == nullptr) return;
    // Any one of these is enough: the current full definition's flag, the held or release state,
    // or a carrier. As fullDef is read from the component, a stale one would decide for the new
    // clip.
    const bool releasesPhysics = (component->fullDef != nullptr &&
                                  (component->fullDef->flags & HitReactionDef::kFlagReleasePhysics) != 0) ||
                                 state == kHeldState || state == kReleaseState || carrier;
    PhysicalBody* body = Entity::GetPhysicalBody(owner);
    if (releasesPhysics && body != nullptr) body->ownerFlags &= static_cast<uint8_t>(~kPhysicsActiveBit);
    // An attachment is looked up for carried owners only, so from here on the owner is on a
    // carrier.
    if (!carrier && attach == nullptr) return;
    Entity::ActivatePhysicsProfile(owner, kCarrierPhysicsProfile, 0);
    if (body == nullptr) return;
    Ragdoll::SetBlend(&body->ragdoll, true, -1.0f);
    component->ragdollActive = 1;
    // With nothing to hold on to, or with a release requested, the ragdoll stays blended in but
    // the body is not tied to a holder.
    if (attach == nullptr || record.physicsRelease != 0) return;
    const PhysicalBody* holder = Entity::GetPhysicalBody(attach);
    // The holder's first part is the anchor. A holder without a body or without parts gives null,
    // so parts[0] is never read from an empty array.
    PhysicalBody::AttachTo(body, holder != nullptr && holder->partCount > 0 ? &holder->parts[0] : nullptr);
    // Cleared after AttachTo, so the flag ends up clear whatever that call did to it.
    body->flags &= static_cast<uint8_t>(~PhysicalBody::kAttached);
}

// Starts a clip after making sure the owner has it, and tells the owner's listeners when the
// record asks for that. False means the owner or the clip was missing, and the pose, the layers
// and the release point are then untouched. True means the request was made; its status is not
// tested.
bool CharacterComponent3::PlayWithNotice(CharacterComponent3* component, const ReactionStartRecord& record) {
    WorldEntity* owner = component->entity;
    AnimRequest* channel = record.channel != nullptr ? record.channel : &component->main;
    AnimRequest::Refresh(channel);
    AnimationComponent* animation = OwnerAnimation(component);
    if (owner == nullptr || AnimationComponent::GetResource(animation, record.clip) == nullptr) return false;
    Entity::SetCarriedResource(owner, record.clip, record.mirror != 0);
    float blendIn = record.blendIn;
    // A new reaction cuts into a running one faster, 0.1 s against 0.2 s from idle. This has to be
    // decided before the request below, after which the component may count as reacting because of
    // this very clip.
    if (blendIn < 0.0f) blendIn = IsReacting(component) ? kReactingBlend : kIdleBlend;
    ReactionPoseRecord* pose = PoseRecordOf(component);
    if (pose != nullptr) pose->stateKey = record.stateKey;
    const uint64_t state = record.stateKey != 0 ? kTrackedKeyedState : kTrackedState;
    TypedValue reply;
    // Sent once the clip is known to exist and before anything is played, so whoever listens still
    // finds the owner in its earlier state. The reply is not looked at.
    SendNamedMessage(&reply, EntityHandle{}, kReactionStartMessage, owner->GetHandle());
    AnimGraph::ClearLayers(OwnerGraph(component), 255);
    TargetParams params;
    TargetParams::Init(&params);
    TargetParams::SetTarget(&params, &record.startTransform);
    params.startTime = record.startTime;
    params.blendIn = blendIn;
    params.blendOut = record.blendOut;
    params.tag() = record.tag;
    AnimRequest::Play(channel, animation, state, params, 2);
    AnimStartNotice notice;
    AnimStartNotice::Set(&notice, channel->id, state);
    // Kind 0 posts nothing, kind 1 posts the notice as Set filled it, and kind 2 replaces its kind
    // with the owner's current move mode.
    if (record.noticeKind == 2) notice.kind = Locomotion::GetCurrentMoveMode(owner);
    if (record.noticeKind != 0) Entity::PostAnimStartNotice(owner, notice);
    if (pose != nullptr) {
        pose->rate = record.rate;
        pose->targetKey = record.targetKey;
    }
    component->releasePoint = record.releasePoint;
    return true;
}

// Plays a clip that belongs to no definition. It borrows the release point of the full reaction in
// place, or 1.0 without one, and starts at the owner's own transform when none is given. The
// fields that mark a reaction as started are left alone, so a caller that needs them sets them
// itself.
void CharacterComponent3::PlayNamed(CharacterComponent3* component, uint64_t clip, const Transform* transform,
                                    uint64_t tag, float secondBlend) {
    if (component->entity == nullptr) return;
    ReactionStartRecord record;
    record.clip = clip;
    record.startTransform = transform != nullptr ? *transform : component->entity->transform;
    record.releasePoint = component->fullDef != nullptr ? component->fullDef->releasePoint : 1.0f;
    record.blendIn = 0.0f;
    record.blendOut = secondBlend;
    record.tag = tag;
    Play(component, record);
}

// ---- the hit entries ----

bool CharacterComponent3::React(CharacterComponent3* component, const HitInfo* hit,
                                ActionController** outController, WorldEntity** outHolder) {
    component->lock.LockExclusive();
    component->lockWord.store(1);
    ZoneRecord zone{"hit reaction", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    // ReactLocked writes this only after its selection has run. The initial false covers the exits
    // before that, such as a hit that is too weak.
    bool chosen = false;
    const bool started = ReactLocked(component, hit, outController, outHolder, &chosen);
    if (hit != nullptr) NoteReaction(chosen, started);
    ZoneScope::End(&scope);
    component->lockWord.store(0);
    component->lock.UnlockExclusive();
    return started;
}

namespace {

// Kind 0 of the dispatch: the full-body reaction starts; false when the active module refuses
// it (the fields stay set).
bool StartFullBody(CharacterComponent3* component, Character* owner, const HitInfo& hit,
                   const Selection& chosen, float start, float blend, float rate) {
    const HitReactionDef* def = chosen.candidate.def;
    const GameTime now = NowOf(owner);
    // StartHold puts an end time here. A played reaction ends by its progress instead, so a
    // leftover hold time must not cut it short.
    component->holdUntil = NeverExpires;
    component->fullDef = def;
    component->fullHitFlags = hit.hitFlags;
    component->reactionKey = chosen.key;
    component->protectTime = def->protectTime;
    component->lastFullStartTime = now;
    component->useLocalTarget = 0;
    if (owner->modeCode != 2 && TeamRelations::Test(owner->team, 2)) Character::SetModeCode(owner, 2, -1);
    component->exitPoint = def->exitPoint;
    const AnimClip* clip = chosen.candidate.clip;
    // A non-negative exit frame overrides the definition's exit point. On a 3 s clip frame 45
    // gives 45 / 30 / 3 = 0.5, while frame 120 gives 1.33 and is held at 1.0. The test for a
    // positive duration prevents a division by zero.
    if (def->exitFrame >= 0.0f && clip != nullptr && clip->duration > 0.0f)
        component->exitPoint = std::min(1.0f, def->exitFrame / kExitFrameRate / clip->duration);
    ReactionStartRecord record;
    record.clip = def->clip;
    record.startTime = start;
    // The release never comes before the exit: a release point of 0.4 with an exit point of 0.6
    // plays with 0.6. The transform sampled below is taken at this same progress.
    record.releasePoint = std::max(def->releasePoint, component->exitPoint);
    record.startTransform = chosen.candidate.startTransform;
    record.mirror = chosen.candidate.mirror;
    record.blendIn = blend;
    record.blendOut = def->secondBlendTime >= 0.0f ? def->secondBlendTime : blend;
    record.rate = rate;
    record.tag = hit.allowOptional != 0 ? def->tag : 0;
    record.noticeKind = 0;
    const uint32_t rig = AnimationComponent::GetRigId(OwnerAnimation(component));
    // Root motion sampled up to the release point tells where the clip will have moved the owner
    // by then. If the track cannot be sampled, the reaction is taken to end where it starts.
    if (!AnimClip::SampleRootMotion(rig, clip, record.releasePoint, record.startTransform, kRootMotionTrack,
                                    &component->releaseTransform, record.mirror != 0)) {
        component->releaseTransform = record.startTransform;
    }
    // A definition with links has its ending decided by the obstacle link, so its target mode is
    // not consulted here and no notice is requested.
    const bool linked = def->links != nullptr && def->links->count != 0;
    if (!linked) {
        if (def->targetMode == 1) {
            record.noticeKind = 1;
            record.targetKey = kNoticeKeyMode1;
        } else if (def->targetMode == 2) {
            record.noticeKind = 2;
            record.targetKey = kNoticeKeyMode2;
        } else if (def->targetMode == 3 || def->targetMode == 4) {
            // Mode 3 wants a target object of kind 0 and mode 4 one of kind 4. A match is only
            // remembered by id here, and EndReaction hands the owner over later. With no match the
            // reaction carries the same notice as mode 1.
            const EngineObject* target = Entity::GetTargetObject(owner);
            const uint8_t wanted = def->targetMode == 3 ? 0 : 4;
            if (target != nullptr && target->kind == wanted) {
                component->targetObjectId = target->id;
            } else {
                record.noticeKind = 1;
                record.targetKey = kNoticeKeyMode1;
            }
        }
    }
    if (Character::IsExternalOverrideActive(owner)) record.noticeKind = 0;
    // Asked after the fields are set and before anything plays. On false ReactLocked leaves
    // without marking the reaction as started and without stamping its time.
    if (CharacterComponent3::ActiveModuleBlocksReaction(component)) return false;
    CharacterComponent3::PlayWithNotice(component, record);
    if (hit.hitType == 2048 || hit.hitType == 4096 || hit.hitType == 8192)
        component->recordedClip = def->clip;
    // The current time serves as this reaction's priority, and StartFromSetTimed compares against
    // it: while the owner reacts, a request whose priority is not greater than this is refused.
    if (EngineModeFlag != 0) component->requestPriority = static_cast<uint64_t>(NowOf(owner));
    // Reset for every full reaction, linked or not. EndReaction takes the obstacle path as soon as
    // a link is set, so one left from an earlier reaction would be followed at the end of this
    // one.
    component->obstacleLink = ObstacleLinkState{};
    Transform::InitIdentity(&component->obstacleLink.startTransform);
    Transform::InitIdentity(&component->obstacleLink.obstacleTransform);
    if (linked) {
        // Beyond the clip's 0..1 progress, so the release cannot be reached by playing alone while
        // the link is undecided. It has to follow PlayWithNotice, which writes the record's
        // release point into the same field.
        component->releasePoint = 1.1f;
        component->obstacleComputed = 0;
        CharacterComponent3::ComputeObstacleLink(component);
    }
    return true;
}

}  // namespace

// Expects the lock that React holds. It picks a definition, lets the partial reaction play beside
// anything that is not full-body, and then acts by the definition's kind. True means a full-body
// reaction started; partial, additive and impulse reactions take effect and still return false.
bool CharacterComponent3::ReactLocked(CharacterComponent3* component, const HitInfo* hit,
                                      ActionController** outController, WorldEntity** outHolder,
                                      bool* chosenOut) {
    component->typeXClip = 0;
    Character* owner = Character::Cast(component->entity);
    if (hit == nullptr || owner == nullptr) return false;
    const GameTime now = NowOf(owner);
    // This hit flag lifts the protection left by the previous reaction. It must be handled before
    // protectedOnly is worked out, which reads the stamp cleared here.
    if ((hit->hitFlags & 0x2000000) != 0) {
        component->protectTime = -1.0f;
        component->lastReactionTime = NeverStamp;
    }
    const HitReactionDef* current = component->currentDef;
    // With a reHitTime of 0.5 s, a hit 0.3 s after the last reaction sets this and one after 0.6 s
    // does not. A definition with no re-hit time never restricts the next hit.
    const bool protectedOnly = current != nullptr && current->reHitTime > 0.0f &&
                               now - component->lastReactionTime < SecondsToClockTicks(current->reHitTime);
    const bool allowKind24 = current != nullptr && (current->kind == 2 || current->kind == 4);
    // A direction of length 0.005 falls below the 0.01 limit: the hit is still recorded among the
    // hit times, but it moves nothing and no definition is looked for.
    if (Length3(hit->direction) < kMinimumHitStrength) {
        RecordHitTime(component, *hit);
        return false;
    }
    const uint64_t keys[4] = {FollowUpSlotKey(component), kReactionKeys[0], kReactionKeys[1],
                              kReactionKeys[2]};
    ReactionObstacle obstacle{};
    const bool hasObstacle = FindObstacle(component, owner, &obstacle);
    Selection chosen{};
    const bool found = SelectReaction(component, TableOf(owner, false), keys, *hit, ClassifyAttacker(*hit),
                                      protectedOnly, allowKind24, hasObstacle ? &obstacle : nullptr, &chosen);
    // Recorded after the selection, so the selection ran while only earlier hits were on record.
    // Moving this up would count the current hit against itself.
    RecordHitTime(component, *hit);
    *chosenOut = found;
    const bool partial =
        component->partialTableId != 0 && hit->hitType != 0x80000 && hit->hitType != 0x100000;
    // Without a candidate the hit goes on only for the sake of a possible partial reaction.
    if (!found && !partial) return false;
    float start = 0.0f;
    float rate = 1.0f;
    float blend = kPartialNoCandidateBlend;
    if (found) {
        blend = chosen.candidate.blendTime;
        // The developer display mode keeps the old definition in place, and the dispatch below
        // then goes by the kind of that one.
        if (g_developerDisplayMode != kKeepDefinitionDisplayMode)
            component->currentDef = chosen.candidate.def;
        rate = SampleRate(chosen.candidate.def);
        start = JitteredStart(chosen.candidate);
    }
    // With no candidate this is the definition kept from an earlier reaction, or null. The owner
    // message and the full-body start need the new choice and therefore test `found` as well.
    const HitReactionDef* def = component->currentDef;
    if (found && def != nullptr && def->ownerMessage != 0) PostOwnerMessage(owner, def->ownerMessage);
    // A full-body reaction takes over the whole owner, so the partial one is left out when the
    // kind is 0. A partial that does not take ends the hit, and so does one that took when there
    // is no definition to go on with.
    if (component->partialTableId != 0 && (hit->hitType & (0x8000 | 0x10000)) == 0 &&
        (def == nullptr || def->kind != 0)) {
        if (!PlayPartial(component, owner, *hit)) return false;
        if (def == nullptr) return false;
    }
    if (def == nullptr) return false;
    ActionController* controller = Entity::GetActionController(owner);
    // A busy controller refuses a full-body reaction. The out parameters are filled on this branch
    // only, so the callers learn of a controller for full-body reactions and for no others.
    if (controller != nullptr && def->kind == 0) {
        if (ActionController::IsBusy(controller)) return false;
        if (outController != nullptr) *outController = controller;
        if (outHolder != nullptr) *outHolder = owner;
    } else if (controller != nullptr) {
        const ActionControllerDefinition* definition = ActionController::GetDefinition(controller);
        // For the other kinds being busy does not matter; here the controller's own definition can
        // rule reactions out.
        if (definition != nullptr && (definition->flags & kNoReactionItemBit) != 0) return false;
    }
    switch (def->kind) {
        case 0:
            // A kept definition of kind 0 can arrive here without a candidate. Testing `found`
            // first keeps StartFullBody from working on an empty selection.
            if (!found || !StartFullBody(component, owner, *hit, chosen, start, blend, rate)) return false;
            break;
        case 1:
            PlayOnChannel(component, &component->additiveA, def->clip, kKeyedBlend);
            SetParameterNow(component, kAdditiveAWeight, 1.0f);
            break;
        case 2:
            if (g_developerNoAdditiveB == 0)
                PlayOnChannel(component, &component->additiveB, def->clip, kKeyedBlend);
            break;
        case 4:
            if (g_developerNoAdditiveB == 0)
                PlayOnChannel(component, &component->additiveB, def->clip, kKeyedBlend);
            // Kind 4 is kind 2 plus a push, and the push sits outside the developer switch.
            ApplyHitImpulse(component, owner, *hit, def->impulseProfile, def->impulseStrength);
            break;
        case 3:
            // Kind 3 only pushes the body and plays no clip.
            ApplyHitImpulse(component, owner, *hit, def->impulseProfile, def->impulseStrength);
            break;
        default:
            break;
    }
    if (hit->hitType == 0x200000) component->typeXClip = def->clip;
    if ((def->options & HitReactionDef::kOptionClearHitRing) != 0) ResetHitTimes(component);
    // Additive and impulse reactions are stamped too, so the next hit's re-hit window also runs
    // from them. Hits refused above leave the old stamp in place.
    component->lastReactionTime = now;
    if (def->kind != 0) return false;
    // Hits of one particular type start a reaction that leaves this flag at 0. StartHold and
    // StartTurn always set it.
    component->interruptFlag = hit->hitType != kUnblockingHitType ? 1 : 0;
    component->started = 1;
    component->currentHitType = hit->hitType;
    WorldEntity* attacker = hit->attacker.Resolve();
    component->specialAttacker = attacker != nullptr && IsGroupTarget(attacker) ? 1 : 0;
    // The constant has to be 64 bits wide, as bit 39 lies outside an int.
    if ((hit->hitFlags & (1ull << 39)) != 0) Character::OnReactionFlags39(owner);
    return true;
}

bool CharacterComponent3::ReactAndNotify(CharacterComponent3* component, const HitInfo* hit) {
    ActionController* controller = nullptr;
    WorldEntity* holder = nullptr;
    const bool started = React(component, hit, &controller, &holder);
    // React has returned and released the lock by now, so the notification runs outside it. The
    // controller is filled in just before a full-body start is attempted, which means this can run
    // although `started` is false.
    if (controller != nullptr && holder != nullptr)
        ActionController::Notify(controller, holder, 2, kNotifyKey);
    return started;
}

namespace {

// The target of the key-list reaction's controller: the attacker while it resolves, else the
// hit's point.
struct SlotTarget {
    EntityHandle entity;
    Vec4 point;
    uint64_t key;
};

void RequestReactionSlots(Character* owner, const HitReactionDef* def, const HitInfo& hit) {
    if ((def->slotRequestA == 0 && def->slotRequestB == 0) || owner->controllerSlots == nullptr) return;
    ControllerRequest request;
    request.hasParams = 1;
    request.type = kSlotControllerType;
    // Zeroed first, because only one of the entity and the point is filled in and the whole struct
    // is copied. The key tells the receiver which of the two to read.
    SlotTarget target{};
    if (hit.attacker.Resolve() != nullptr) {
        target.entity = hit.attacker;
        target.key = kSlotTargetKeyEntity;
    } else {
        target.point = hit.targetPoint;
        target.key = kSlotTargetKeyPoint;
    }
    // The target travels as raw bytes in the request's fixed parameter block. This stops a grown
    // SlotTarget from overrunning it, and the struct must also stay plain data without pointers it
    // owns.
    static_assert(sizeof(SlotTarget) <= kControllerParamsSize);
    std::memcpy(request.params, &target, sizeof target);
    constexpr int32_t kReactionSlot = 4;
    if (def->slotRequestA != 0 && def->slotRequestB != 0) {
        // A request for both banks is checked once up front and dropped as a whole when the slot
        // cannot be used, so it is not left to take effect in one bank alone.
        if (owner->CanUseControllerSlot(kReactionSlot, request))
            ControllerSlots::ActivateInBothBanks(owner->controllerSlots, kReactionSlot, request, -1.0f);
    } else if (def->slotRequestA != 0) {
        ControllerSlots::ActivateBankB(owner->controllerSlots, kReactionSlot, request, -1.0f, false);
    } else {
        ControllerSlots::ActivateBankA(owner->controllerSlots, kReactionSlot, request, -1.0f);
    }
}

// Two script ids have an action of their own. For the rest the answer is 0, which the caller takes
// as "none".
uint64_t NamedActionOf(const Character* owner) {
    if (owner->scriptId == kNamedActionOwnerA) return kNamedActionA;
    if (owner->scriptId == kNamedActionOwnerB) return kNamedActionB;
    return 0;
}

bool IsNamedActionHit(int32_t hitType) {
    // Compared for equality, not as a mask: a value combining two of the types, such as 2048 |
    // 4096 = 6144, does not qualify.
    return hitType == 2048 || hitType == 4096 || hitType == 8192;
}

}  // namespace

bool CharacterComponent3::StartNamedActionForOwner(CharacterComponent3* component, const HitInfo& hit) {
    Character* owner = Character::Cast(component->entity);
    if (owner == nullptr || !IsNamedActionHit(hit.hitType)) return false;
    const uint64_t action = NamedActionOf(owner);
    if (action == 0) return false;
    AnimationComponent* animation = OwnerAnimation(component);
    const AnimClip* clip = AnimationComponent::GetResource(animation, action);
    Transform aligned;
    // The action is tried only if the owner has the clip and it can be fitted to the owner's
    // transform. On false nothing has been played, and the caller goes on to the reaction table.
    if (clip == nullptr || !AnimClip::FitToPoint(AnimationComponent::GetRigId(animation), clip,
                                                 owner->transform, &aligned, 0.0f, false))
        return false;
    PlayNamed(component, action, &aligned, kRootMotionTrack, kStandardBlend);
    return true;
}

bool CharacterComponent3::ReactToKeyList(CharacterComponent3* component, const HitInfo* hit, bool quiet) {
    Character* owner = Character::Cast(component->entity);
    if (owner == nullptr || hit == nullptr) return false;
    // Taken before Reset, so the key still reflects the reaction that was in progress when the hit
    // came in.
    const uint64_t followUp = FollowUpSlotKey(component);
    Reset(component);
    EventQueue::PostNamed(GetGlobalMessageQueue(), kKeyListEvent, TypedValue::MakeKey(owner->scriptId));
    // Props, seats and named actions rank above the reaction table, and the first that starts ends
    // the search. These returns come before the zone is opened, so they have no scope to close; a
    // return added further down would.
    if (StartNearbyPropReaction(component) || StartSeatReaction(component)) return true;
    if (StartNamedActionForOwner(component, *hit)) return true;
    ZoneRecord zone{"hit reaction key list", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    const uint64_t keys[4] = {followUp, kReactionKeys[0], kReactionKeys[1], kReactionKeys[2]};
    Selection chosen{};
    // Unlike an ordinary hit, this selection applies no re-hit protection, does not admit the kind
    // allowed during kinds 2 and 4, and considers no obstacle.
    const bool found =
        SelectReaction(component, TableOf(owner, true), keys, *hit, 0, false, false, nullptr, &chosen);
    // Running additive reactions fade out over 0.1 s whether or not a definition was found.
    FadeAdditiveWeights(component, 0.1f);
    if (found) {
        const HitReactionDef* def = chosen.candidate.def;
        component->currentDef = def;
        // Any kind plays on the whole body here, but only kind 0 counts as a full reaction with
        // flags and a release point; the others get null and a release point of 1.0. This must be
        // settled before Play, which reads fullDef for its physics.
        component->fullDef = def->kind == 0 ? def : nullptr;
        component->fullHitFlags = def->kind == 0 ? hit->hitFlags : 0;
        ReactionStartRecord record;
        record.clip = def->clip;
        record.startTime = JitteredStart(chosen.candidate);
        record.releasePoint = component->fullDef != nullptr ? component->fullDef->releasePoint : 1.0f;
        record.blendIn = chosen.candidate.blendTime;
        record.blendOut = def->secondBlendTime >= 0.0f ? def->secondBlendTime : chosen.candidate.blendTime;
        record.rate = SampleRate(def);
        record.tag = hit->allowOptional != 0 ? def->tag : 0;
        record.mirror = (def->options & HitReactionDef::kOptionMirror) != 0 ? 1 : 0;
        record.startTransform = chosen.candidate.startTransform;
        // On a carrier the carried tag replaces the definition's, even if the hit did not allow
        // the latter. Setting it on the owner as well is what makes Play choose the alternative
        // target key.
        if (owner->carrierHandle.Resolve() != nullptr) {
            record.tag = kCarriedTag;
            owner->reactionTag = kCarriedTag;
        }
        RequestReactionSlots(owner, def, *hit);
        Play(component, record);
        if (def->tag != 0) Character::ReleaseHeld(owner);
        // Play may already have switched the ragdoll blend on for a carried owner. This comes
        // later, so the definition's ragdollTarget has the last word.
        PhysicalBody* body = Entity::GetPhysicalBody(owner);
        if (body != nullptr && body->hasRagdoll != 0 && component->fullDef != nullptr)
            Ragdoll::SetBlend(&body->ragdoll, component->fullDef->ragdollTarget != 0, -1.0f);
    } else if (!quiet && IsReacting(component)) {
        // With nothing to play, an owner still in a reaction would be left without an ending, so
        // it is sent back to its default pose. A quiet caller leaves the owner as it is.
        owner->reactionFlags |= kNoReactionOwnerBit;
        Entity::RequestDefaultPose(owner, 1, 0, kStandardBlend, 0);
        Entity::NotifyState(owner, -1.0f, "no hit reaction", 1);
    }
    ZoneScope::End(&scope);
    return found;
}

// ---- the direct starts ----

namespace {

// Negative indices are ruled out before the cast, which would turn them into large unsigned
// values. With a count of 3, indices 0 to 2 give a definition; anything else, or an absent set,
// gives null.
const HitReactionDef* IndexedDefinition(uint64_t tableId, uint64_t key, int32_t index) {
    const HitReactionSet* set = HitReactionTable::FindSet(tableId, key);
    if (set == nullptr || index < 0 || static_cast<uint32_t>(index) >= set->count) return nullptr;
    return &set->defs[index];
}

}  // namespace

// Plays one definition picked by index, without any hit. It never interrupts: while the owner is
// reacting the call does nothing. Mirroring and the release point come from the caller, not from
// the definition.
void CharacterComponent3::StartFromSet(CharacterComponent3* component, uint64_t tableId, uint64_t key,
                                       int32_t index, float releasePoint, const Transform* transform,
                                       bool mirror) {
    if (IsReacting(component) || Character::Cast(component->entity) == nullptr) return;
    const HitReactionDef* def = IndexedDefinition(tableId, key, index);
    if (def == nullptr) return;
    component->started = 1;
    component->currentDef = def;
    if (def->kind == 0) component->fullDef = def;
    ReactionStartRecord record;
    record.clip = def->clip;
    record.releasePoint = releasePoint;
    record.startTransform = transform != nullptr ? *transform : component->entity->transform;
    record.mirror = mirror ? 1 : 0;
    Play(component, record);
}

// Plays an indexed definition from a given start time, and unlike StartFromSet it may replace a
// running reaction, provided its priority is higher.
void CharacterComponent3::StartFromSetTimed(CharacterComponent3* component, uint64_t tableId, uint64_t key,
                                            int32_t index, float startTime, uint64_t priority,
                                            const Transform* transform) {
    Character* owner = Character::Cast(component->entity);
    if (owner == nullptr) return;
    const HitReactionDef* def = IndexedDefinition(tableId, key, index);
    if (def == nullptr) return;
    // Equal priority is not enough: against a running reaction of priority 5, a request of 5 is
    // refused and one of 6 goes on. While the owner is not reacting, the stored priority does not
    // matter.
    if (IsReacting(component) && component->requestPriority >= priority) return;
    const auto* item = static_cast<const HeldItem*>(owner->GetHeldItem());
    if (item != nullptr && HeldItem::GetPriority(item) < priority) return;
    component->requestPriority = priority;
    component->started = 1;
    component->currentDef = def;
    if (def->kind == 0) component->fullDef = def;
    ReactionStartRecord record;
    record.clip = def->clip;
    record.startTime = startTime;
    record.releasePoint = component->fullDef != nullptr
                              ? std::max(component->fullDef->releasePoint, component->exitPoint)
                              : 1.0f;
    record.startTransform = transform != nullptr ? *transform : owner->transform;
    record.mirror = (def->options & HitReactionDef::kOptionMirror) != 0 ? 1 : 0;
    record.noticeKind = 0;
    // Only modes 1 and 2 need something set up at the start. Modes 3 and 4 bind no target object
    // on this path, unlike in StartFullBody.
    if (def->targetMode == 1) {
        record.noticeKind = 1;
        record.targetKey = kNoticeKeyMode1;
    } else if (def->targetMode == 2) {
        record.noticeKind = 2;
        record.targetKey = kNoticeKeyMode2;
    }
    if (!ActiveModuleBlocksReaction(component)) PlayWithNotice(component, record);
    SetLastRequestTime(component, NowOf(owner));
}

void CharacterComponent3::StartDefault(CharacterComponent3* component) {
    Character* owner = Character::Cast(component->entity);
    if (owner == nullptr) return;
    // Both handles of the linked object are emptied before the release, so it names no one while
    // the owner is let go.
    if (CharacterLinkedObject* linked = owner->GetLinkedObject()) {
        linked->linked[0] = EntityHandle{};
        linked->linked[1] = EntityHandle{};
    }
    ReactionStartRecord record;
    // The reference transform of mode 1: the owner's own, as no engine query places it here.
    record.startTransform = owner->transform;
    // Selects the release state for an owner without a carrier; on a carrier the carrier state
    // still ranks higher. No definition is chosen here, so currentDef and fullDef stay as they
    // were.
    record.physicsRelease = 1;
    Play(component, record);
}

// Holds the owner in a fixed state for a time instead of playing a definition's clip. A character
// must carry the ready bit; an entity that is not a character is not asked for it.
bool CharacterComponent3::StartHold(CharacterComponent3* component, float seconds, int32_t hitType) {
    WorldEntity* entity = component->entity;
    if (entity == nullptr || CharacterVariantB::CastAny(entity) != nullptr) return false;
    Character* owner = Character::Cast(entity);
    if (owner != nullptr && (owner->reactionFlags & kReactionReadyBit) == 0) return false;
    // The hold ends at a clock time, not at a point of clip progress: 2 seconds means two seconds
    // after the owner's present time.
    component->holdUntil = NowOf(entity) + SecondsToClockTicks(seconds);
    AnimGraph::ClearLayers(OwnerGraph(component), 255);
    component->currentHitType = hitType;
    component->started = 1;
    component->interruptFlag = 1;
    TargetParams params;
    TargetParams::Init(&params);
    params.blendIn = kStandardBlend;
    params.blendOut = kStandardBlend;
    AnimRequest::Play(&component->main, OwnerAnimation(component), kHoldState, params, 1);
    return true;
}

// Starts a turn with the clip taken from the owner variant's table: by the target's direction if
// there is one, otherwise by stance and side. Indices 2 and 4 to 9 are read without a length
// check, so a table must have at least ten entries.
bool CharacterComponent3::StartTurn(CharacterComponent3* component, bool side, const WorldEntity* target) {
    CharacterVariantE* owner = CharacterVariantE::CastAny(component->entity);
    if (owner == nullptr || owner->requiredEntry == nullptr || owner->requiredEntry->turnTable == nullptr)
        return false;
    const VariantTurnEntry* table = owner->requiredEntry->turnTable;
    component->turnRecord = {0, 1.0f, 0.0f};
    Transform start = owner->transform;
    int32_t entry = 2;
    if (target != nullptr) {
        Vec4 d = target->transform.position - owner->transform.position;
        // The direction is flattened so that a target above or below does not tilt the owner or
        // shrink the forward and sideways parts.
        d.y = 0.0f;
        d.w = 0.0f;
        const Vec4 forward = Transform::Rotate(&owner->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
        const Vec4 right = Transform::Rotate(&owner->transform, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
        const float length = Length3(d);
        // A target within a millimetre horizontally gives no usable direction. The owner's own
        // forward is used instead, which avoids dividing by almost zero and leads to entry 8.
        d = length > 1.0e-3f ? d * (1.0f / length) : forward;
        const float f = Dot3(d, forward);
        const float r = Dot3(d, right);
        // The larger component decides. With 0.8 forward and 0.6 right the entry is 8; with 0.3
        // forward and -0.9 right it is 7. An exact tie goes to the front or back entry.
        entry = std::fabs(r) > std::fabs(f) ? (r > 0.0f ? 6 : 7) : (f > 0.0f ? 8 : 9);
        // The clip starts with the owner already oriented towards the target, so the entry must
        // suit the side the target was on before this change.
        start.rotation = Quat::FromForward(d);
    } else if (component->stance != 0) {
        entry = side ? 4 : 5;
    }
    component->turnRecord = {table[entry].clip, table[entry].interruptPoint, table[entry].value};
    // An entry without a clip means the variant has no such turn. This leaves before the owner is
    // marked as reacting.
    if (table[entry].clip == 0) return false;
    component->started = 1;
    component->interruptFlag = 1;
    ReactionStartRecord record;
    record.clip = table[entry].clip;
    record.releasePoint = kTurnReleasePoint;
    record.startTransform = start;
    component->currentHitType = kTurnHitType;
    return PlayWithNotice(component, record);
}

// Plays on a channel of its own at the owner's present transform. It neither marks a reaction as
// started nor touches the current definition, so the hit logic does not take it for one.
void CharacterComponent3::PlayExtra(CharacterComponent3* component) {
    if (component->entity == nullptr) return;
    AnimGraph::ClearLayers(OwnerGraph(component), 255);
    TargetParams params;
    TargetParams::Init(&params);
    TargetParams::SetTarget(&params, &component->entity->transform);
    params.blendIn = kStandardBlend;
    params.blendOut = kStandardBlend;
    AnimRequest::Play(&component->extra, OwnerAnimation(component), kExtraState, params, 1);
}

// The weight is set even if the clip did not play, and the result reports the clip alone.
uint8_t CharacterComponent3::PlayAdditiveB(CharacterComponent3* component, uint64_t clip, float weight) {
    const bool played = AnimRequest::PlayKeyed(&component->additiveB, OwnerAnimation(component), clip, 0.0f,
                                               kKeyedBlend, 2, 0, 0, 2);
    SetParameterNow(component, kAdditiveBWeight, weight);
    return played ? 1 : 0;
}

// ---- the exit point ----

namespace {

void PlayRecovery(CharacterComponent3* component, const TargetParams& params) {
    AnimRequest::Play(&component->recovery, OwnerAnimation(component), CharacterComponent3::kRecoveryState,
                      params, 0);
}

// Reports the state the owner is in now, for reactions that end by simply moving on. An external
// override keeps it silent, as it does for the start notice of a full reaction.
void PostStateNotice(CharacterComponent3* component, Character* owner, bool moveMode) {
    if (Character::IsExternalOverrideActive(owner)) return;
    AnimStartNotice notice;
    AnimStartNotice::SetFromStateRecord(&notice, AnimGraph::GetActiveState(OwnerGraph(component)));
    notice.kind = moveMode ? Locomotion::GetCurrentMoveMode(owner) : 3;
    Entity::PostAnimStartNotice(owner, notice);
}

// The link's follow-up at the obstacle: the slot-2 component takes over at a placed object,
// else the link's clip plays on the link channel.
void PlayObstacleLink(CharacterComponent3* component, Character* owner) {
    const ObstacleLinkState& state = component->obstacleLink;
    const ReactionLink* link = state.link;
    ReactionStartRecord record;
    record.clip = link->clip;
    record.channel = &component->link;
    record.startTransform = state.startTransform;
    record.noticeKind = link->kind == ReactionLink::kInPlace      ? 1
                        : link->kind == ReactionLink::kLocomotion ? 2
                                                                  : 0;
    record.targetKey = link->kind == ReactionLink::kInPlace      ? kNoticeKeyMode1
                       : link->kind == ReactionLink::kLocomotion ? kLinkNoticeKeyLocomotion
                                                                 : kLinkNoticeKeyObstacle;
    EngineObject* object = state.objectId != ObjectId::kNone ? ObjectId::Resolve(state.objectId) : nullptr;
    // The kind is tested before the cast, since only kind 0 objects are treated as interactive
    // entities. An unset id, or one that no longer resolves, leaves null and the clip path is
    // taken.
    auto* placed = object != nullptr && object->kind == 0 ? static_cast<InteractiveEntity*>(object) : nullptr;
    auto* slot2 = static_cast<CharacterComponent2*>(
        ComponentTable::Get(owner->componentTable, CharacterComponentTable::kEventSlot));
    if (placed != nullptr && slot2 != nullptr) {
        // If the object turns the owner away, nothing is played in its place. BeginEnter is
        // reached only once the object has accepted.
        if (!ReactionObject::TryAccept(object, owner, kAcceptSpan)) return;
        TargetParamsPair request;
        TargetParamsPair::Init(&request);
        request.first = state.startTransform;
        request.second = state.obstacleTransform;
        request.options[4] = 1;
        request.objectId = state.objectId;
        request.startTime = state.contactTime;
        request.resourceKey = link->clip;
        CharacterComponent2::BeginEnter(slot2, placed, request);
        Entity::SetUsedObject(owner, object);
        // The slot-2 component drives the owner from here on, so this one stops counting the
        // reaction as started.
        component->started = 0;
        return;
    }
    // Kinds outside the three known ones have neither a notice nor an obstacle key and play
    // nothing.
    if (record.noticeKind == 0 && link->kind != ReactionLink::kObstacle) return;
    if (!CharacterComponent3::ActiveModuleBlocksReaction(component))
        CharacterComponent3::PlayWithNotice(component, record);
    // A negative contact time means no contact was worked out, and the clip then plays without
    // being steered to the obstacle. The motion belongs to the link channel's request, so it is
    // set after that has been made.
    if (state.contactTime >= 0.0f)
        AnimRequest::SetTargetMotion(&component->link, link, state.startTransform, owner, 1.0f);
}

// Target modes 3 and 4: the bound object takes the owner when it accepts the owner and the
// component that handles objects of its kind accepts it. A refusing handler gives the object
// back, so it is not left closed to everyone else.
bool UseTargetObject(CharacterComponent3* component, Character* owner) {
    EngineObject* object = ObjectId::Resolve(component->targetObjectId);
    // The binding is used up on the first attempt, whatever comes of it, so a later reaction
    // cannot act on an old target.
    component->targetObjectId = ObjectId::kNone;
    if (object == nullptr) return false;
    LogicComponent* handler = ComponentTable::FindObjectHandler(owner->componentTable, object);
    // The handler is looked up first: without one the object is never asked, and there is nothing
    // to give back.
    if (handler == nullptr || !ReactionObject::TryAccept(object, owner, kAcceptSpan)) return false;
    if (!handler->AcceptObject(object, component->fullDef->blendOutTime, nullptr, 0)) {
        ReactionObject::Release(object, owner);
        return false;
    }
    Entity::SetUsedObject(owner, object);
    // Below the 0..1 range of progress, so the release point already counts as passed. This is the
    // counterpart of the 1.1 that holds a linked reaction back.
    component->releasePoint = -1.0f;
    return true;
}

}  // namespace

// Decides what follows a full reaction once it reaches its exit point. An obstacle link goes
// before the definition's target mode; modes that need a partner fall back to the recovery clip
// when that partner is not available. Without a full definition there is nothing to follow.
void CharacterComponent3::EndReaction(CharacterComponent3* component) {
    Character* owner = Character::Cast(component->entity);
    const HitReactionDef* def = component->fullDef;
    if (owner == nullptr || def == nullptr) return;
    TargetParams params;
    TargetParams::Init(&params);
    params.blendIn = def->blendOutTime;
    params.blendOut = def->blendOutTime;
    params.requestMode() = def->requestByte;
    if (component->obstacleLink.link != nullptr) {
        PlayObstacleLink(component, owner);
        return;
    }
    switch (def->targetMode) {
        // Mode 0 asks for no follow-up: no notice is posted and no recovery is played.
        case 0:
            return;
        case 1:
        case 2:
            PostStateNotice(component, owner, def->targetMode == 2);
            return;
        case 3:
        case 4:
            if (!UseTargetObject(component, owner)) PlayRecovery(component, params);
            return;
        case 5: {
            auto* slot19 = static_cast<CharacterComponent19*>(ComponentTable::Get(owner->componentTable, 19));
            EntityHandle handedTo;
            // All three must hold: the component exists, its target still resolves and it is
            // ready. If one fails, the owner recovers as in the default case instead of engaging a
            // target that is gone.
            if (slot19 != nullptr && slot19->GetTarget(&handedTo)->Resolve() != nullptr &&
                slot19->IsReadyToEngage()) {
                slot19->FinishUse();
                return;
            }
            PlayRecovery(component, params);
            return;
        }
        // A mode this switch does not know still gets the recovery clip, so bad data cannot leave
        // the owner without an ending.
        default:
            PlayRecovery(component, params);
            return;
    }
}

// ---- partial tables ----

namespace {

constexpr uint64_t kPartialTableGroup = HashName64("PartialReactionTable");
constexpr uint64_t kPartialTableTag = HashName64("PartialReactionTableRecord");

}  // namespace

const PartialReactionTable* PartialReactionTable::Find(uint64_t tableId) {
    if (tableId == 0) return nullptr;
    // The group keeps these tables apart from other records filed under the same id, and the tag
    // must match the one given in Register for the record to be read as a partial table.
    return RegistryRecord::As<PartialReactionTable>(NameRegistry::FindIn(tableId, kPartialTableGroup, 0),
                                                    kPartialTableTag);
}

void PartialReactionTable::Register(uint64_t tableId, const PartialReactionTable* table) {
    // The registry takes a pointer to mutable data, hence the cast. Find returns the table as
    // const again.
    NameRegistry::RegisterTagged(kPartialTableGroup, tableId, const_cast<PartialReactionTable*>(table),
                                 kPartialTableTag);
}

float HitPartScore(const Vec4& position, const Vec4& /*direction*/, uint64_t /*key*/,
                   const WorldEntity* owner, const PartialReactionEntry& entry) {
    // Equal to the value PlayPartial starts from, and its comparison is strict, so an entry scored
    // without an owner is never picked.
    if (owner == nullptr) return -std::numeric_limits<float>::max();
    // An entry's point is given in the owner's own space and moved into the world here, because
    // the hit position is compared in world space.
    const Vec4 world = Transform::TransformPoint(&owner->transform, entry.point);
    return -Distance3(world, position);
}
