/*
 * Runs a character's use of a world object as animation: an approach, the use itself, and gestures
 * while the use action is current. BeginApproach stores the object's id, key and placements and
 * starts approachPlayer. BeginUse later works from that key: it either hands over from an approach
 * still playing or asks UseService which action usePlayer should play. FrameWork calls Update,
 * which advances the players and ends a use whose time is known. Reports leave through PostAction,
 * which reads usePlayer's id, so the player is started or signalled and the record filled before
 * it is called.
 */
#include "components/character_component10.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "character/character_fwd.h"
#include "character/core/character_definition.h"
#include "components/character_component0.h"
#include "components/character_reads.h"
#include "components/component_frame_work.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/fixed_string.h"
#include "engine/core/name_hash.h"
#include "engine/core/name_hash_append.h"
#include "engine/core/run_summary.h"
#include "engine/data/name_key_table.h"
#include "engine/interaction/use_object.h"
#include "engine/interaction/use_service.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kUnit = 1.0f;
// Without a limit record the blends run over the clip: the blend-in over a half turn, the
// blend-out over the clip's own reach, each up to half the clip.
constexpr float kClipBlendShare = 0.5f;
constexpr float kClipReach = 2.0f;
// The playback rate: the owner's speed along the motion direction over the speed the clips
// were made at, kept within these bounds.
constexpr float kReferenceSpeed = 2.0f;
constexpr float kMinRate = 0.5f;
constexpr float kMaxRate = 1.5f;
// The graph parameter whose absence the approach tells its request, the key a use placement
// is sampled with, and the suffixes of the type record's tables.
constexpr uint64_t kRateParameter = 0x5dc77784260a7236;
constexpr uint64_t kPlacementClip = 0x8330a7798ec02b8;
constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;
// The two record suffixes continue the hash of the definition's key, while the sub-graph format is
// filled with the owner's name text and hashed as a whole.
constexpr const char* kUseRecordSuffix = "_use_records";
constexpr const char* kUseValueSuffix = "_use_values";
constexpr const char* kSubGraphFormat = "%s_sub_graphs";
// The pose state words of the two use actions.
constexpr uint64_t kSpecialPoseWord = 0xc4f01cbac4ec666;
constexpr uint64_t kPlainPoseWord = 0x3d8512ea93d32ddd;
constexpr float kQueryLimits[3] = {3.0f, 40.0f, 40.0f};

// Shared by all components of this kind. They are only tallies for the summary line, and nothing
// here decides by them.
std::atomic<uint64_t> g_attached{0};
std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_approaches{0};
std::atomic<uint64_t> g_uses{0};

std::string DescribeObjectUse() {
    return std::to_string(g_attached.load()) + " attached; " + std::to_string(g_updates.load()) +
           " updates, " + std::to_string(g_approaches.load()) + " approaches, " +
           std::to_string(g_uses.load()) + " uses begun";
}

const RunSummary::Registration kObjectUseSummary{"kind-4 use", &DescribeObjectUse};

// The linear remap: y0 at or beyond the x0 end of [x0, x1] (taken in either order), y1 at or
// beyond the x1 end, the straight line between.
float Remap(float x0, float x1, float y0, float y1, float v) {
    // A range of no width becomes a step at x0, which also keeps the division below from dividing
    // by zero.
    if (x0 == x1) return v < x0 ? y0 : y1;
    // The signs cancel for a reversed range: with x0 = 4, x1 = 2 and v = 3, t is -1 / -2 = 0.5,
    // the same as for 2 to 4.
    const float t = (v - x0) / (x1 - x0);
    if (t <= 0.0f) return y0;
    if (t >= 1.0f) return y1;
    return y0 + t * (y1 - y0);
}

Character* OwnerOf(const CharacterComponent10* c) {
    return OwnerCharacterOf(c->entity);
}

AnimationComponent* AnimationOf(const CharacterComponent10* c) {
    return Entity::GetAnimationComponent(c->entity);
}

Vec4 Unit(const Vec4& v) {
    // A vector of no length comes back as an empty one. Dividing by zero would put NaN into the
    // angle and the playback rate.
    const float length = std::sqrt(Dot3(v, v));
    return length > 0.0f ? Vec4{v.x / length, v.y / length, v.z / length, 0.0f} : Vec4{};
}

Transform TransformOf(const EngineObject* object) {
    return Transform{object->position, object->rotation};
}

const NameKeyTable* TypeTable(const Character* owner, const char* suffix) {
    // The table belongs to the character's definition, so owners that share a definition share it.
    // Without an owner or a definition the result is null, which the lookups pass on to
    // NameRegistry::Get.
    const CharacterDefinition* definition = owner != nullptr ? DefinitionOf(owner) : nullptr;
    return definition != nullptr ? NameRegistry::Find(ContinueNameHash(definition->key, suffix)) : nullptr;
}

void SetPoseWord(AnimationComponent* animation, uint64_t word) {
    // Without a pose record 0 the word is dropped, and the use plays on regardless.
    if (PoseRecord* pose = AnimationComponent::GetPoseRecord(animation, 0)) pose->values[0] = word;
}

}  // namespace

// Returns null when the allocation fails. The three players and the approach pair get their own
// set-up after the constructor, so the component must not be used before this returns.
CharacterComponent10* CharacterComponent10::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent10));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent10));
    auto* component = new (block) CharacterComponent10();
    component->entity = EntityOf(character);
    AnimActionPlayer::ConstructPlain(&component->usePlayer);
    AnimActionPlayer::ConstructPlain(&component->approachPlayer);
    AnimActionPlayer::ConstructPlain(&component->gesturePlayer);
    TargetParamsPair::Init(&component->approach);
    g_attached.fetch_add(1, std::memory_order_relaxed);
    return component;
}

CharacterComponent10* CharacterComponent10::Of(const Character* character) {
    if (character == nullptr || EntityOf(character)->componentTable == nullptr) return nullptr;
    // The cast gives null when slot 10 is empty or holds a component of another type, so callers
    // have one test for every such case.
    return dynamic_cast<CharacterComponent10*>(ComponentTable::Get(EntityOf(character)->componentTable, 10));
}

// Clears only the tallies; components already attached keep running and are not counted again.
void CharacterComponent10::ResetRunCounts() {
    g_attached.store(0);
    g_updates.store(0);
    g_approaches.store(0);
    g_uses.store(0);
}

// The three commands differ only in the gesture index they pass: 0 here, 1 for CommandC and 2 for
// CommandF. A refusal starts nothing and is counted in refusedCommands.
bool CharacterComponent10::CommandB(CharacterComponent10* component) {
    if (component->PlayGesture(0)) return true;
    ++component->refusedCommands;
    return false;
}

bool CharacterComponent10::CommandC(CharacterComponent10* component) {
    if (component->PlayGesture(1)) return true;
    ++component->refusedCommands;
    return false;
}

bool CharacterComponent10::CommandF(CharacterComponent10* component) {
    if (component->PlayGesture(2)) return true;
    ++component->refusedCommands;
    return false;
}

// The progress is a plain yes or no: whether a gesture is still playing, not how far it has come.
bool CharacterComponent10::GetCommandProgress(const CharacterComponent10* component) {
    return component->IsGesturing();
}

void CharacterComponent10::PostAction(uint64_t action) {
    // The id is read at this moment, so a call made before usePlayer is started would report the
    // previous play.
    ActionReport::SetAction(&actionRecord, usePlayer.id, action);
    Entity::PostActionRecord(entity, actionRecord);
}

void CharacterComponent10::BeginApproach(EngineObject* object, const ObjectUseParams& params) {
    Character* owner = OwnerOf(this);
    AnimationComponent* animation = AnimationOf(this);
    if (owner == nullptr || animation == nullptr) return;
    // UINT32_MAX stands for no object; the approach still runs, towards params.stand.
    objectId = object != nullptr ? object->id : UINT32_MAX;
    Reset();
    approach.first = params.stand;
    approach.second = params.face;
    useParams = params;
    AnimGraph* graph = AnimationComponent::GetGraph(animation);
    AnimGraph::ResetLayers(graph, 255);
    const UseObject* used = UseObject::Cast(object);
    // BeginUse looks up the use record with this key and BindSubGraph picks the sub-graph with it.
    // It is 0 for an object that is not a use object.
    objectKey = used != nullptr ? used->useKey : 0;
    Reset();
    g_approaches.fetch_add(1, std::memory_order_relaxed);

    TargetParams request;
    TargetParams::Init(&request);
    Transform placement = params.stand;
    // Without an approach clip the use action itself is played with both blends at zero; a clip
    // switches to the approach action and works the blends out from where the owner stands.
    uint64_t action = kUseAction;
    float blendIn = 0.0f;
    float blendOut = 0.0f;
    const AnimClip* clip = nullptr;
    if (params.approachClip != 0) {
        const Vec4 forward = Transform::Forward(&EntityOf(owner)->transform);
        // Rounding can carry the dot product of two unit vectors just past 1, where acos returns
        // NaN.
        const float dot = std::clamp(Dot3(forward, Unit(params.direction)), -1.0f, 1.0f);
        const float angle = std::acos(dot);
        const float distance = Distance3(EntityOf(owner)->transform.position, params.point);
        clip = AnimationComponent::GetResource(animation, params.approachClip);
        // For a clip of 1.2 s the span is 0.6 s. An owner facing a quarter turn away gets a
        // blend-in of 0.3 s, and one standing 0.5 from the point gets a blend-out of 0.15 s; from
        // 2 onwards it stays at 0.6 s. A missing clip gives a span of 0, so both blends vanish
        // unless the caller supplies limits.
        const float span = clip != nullptr ? clip->duration * kClipBlendShare : 0.0f;
        const ObjectUseLimits fromClip{{0.0f, kPi}, {0.0f, span}, {0.0f, kClipReach}, {0.0f, span}};
        const ObjectUseLimits& limits = params.limits != nullptr ? *params.limits : fromClip;
        blendIn = Remap(limits.angle[0], limits.angle[1], limits.blendIn[0], limits.blendIn[1], angle);
        blendOut =
            Remap(limits.distance[0], limits.distance[1], limits.blendOut[0], limits.blendOut[1], distance);
        Entity::PrepareAnimation(EntityOf(owner), params.approachClip,
                                 (params.flags & ObjectUseParams::kAnnounce) != 0 ? 1 : 0);
        Transform start;
        // The target moves from the stand placement to the start computed for the clip's root
        // track. If no start can be computed, the stand placement remains.
        if ((params.flags & ObjectUseParams::kAlignStart) != 0 &&
            AnimClip::ComputeTrackStart(AnimationComponent::GetRigId(animation), clip, kRootTrack,
                                        params.stand, &start))
            placement = start;
        action = kApproachAction;
    } else if (used != nullptr) {
        // The largest of the three extents is taken, so the factor does not depend on which axis
        // the object is longest along.
        request.factor = std::max({used->extent.x, used->extent.y, used->extent.z});
    }
    TargetParams::SetTarget(&request, &placement);
    request.blendIn = blendIn;
    request.blendOut = blendOut;
    request.mode() = params.mode;
    // The switch constants count from one and the array from zero, hence the subtraction.
    request.switches[TargetParams::kSwitchC - 1] =
        AnimationComponent::FindParameter(animation, kRateParameter) == nullptr ? 1 : 0;
    AnimActionPlayer::Play(&approachPlayer, animation, action, &request, 1);
    AnimActionPlayer::ClearTarget(&approachPlayer);
    // A blend record from the caller wins over one built from the clip, and is passed with -1
    // where the clip's remaining time would go. With neither, no blend is set.
    if (params.blendRecord != nullptr) {
        AnimActionPlayer::SetBlend(&approachPlayer, *params.blendRecord, placement, -1.0f);
    } else if (clip != nullptr) {
        // The start time is a share of the clip: starting at 0.25, a clip of 1.2 s has 0.9 s left.
        const float remaining = clip->duration * (kUnit - request.startTime);
        ActionBlendRecord record;
        record.values[0] = AnimClip::GetBlendTime(clip, request.startTime, blendIn);
        record.values[1] = blendOut;
        AnimActionPlayer::SetBlend(&approachPlayer, record, placement, remaining);
    }
    Vec4 velocity;
    VelocityOf(owner, &velocity);
    // Only the speed along the motion direction counts. At 2.5 the rate is 1.25; an owner standing
    // still or moving backwards gets 0.5, and one at 4 is held to 1.5.
    const float along = Dot3(velocity, Unit(params.motionDirection));
    if (PoseRecord* pose = AnimationComponent::GetPoseRecord(animation, 0))
        pose->scalar = std::clamp(along / kReferenceSpeed, kMinRate, kMaxRate);
}

bool CharacterComponent10::GetUsePlacement(const EngineObject* object, Transform* out) const {
    const UseObject* used = UseObject::Cast(object);
    // On false, out is left untouched; BeginUse relies on this and ignores the result, keeping the
    // face placement it already has.
    if (used == nullptr) return false;
    TargetParamsPair pair;
    TargetParamsPair::Init(&pair);
    pair.second = used->useTransform;
    const AnimationComponent* animation = AnimationOf(this);
    // Starts as the object's own use transform, so out receives that if the sampling writes
    // nothing. The clip is sampled at 1.0, its end.
    Transform sampled = pair.second;
    AnimClip::SampleRootMotion(AnimationComponent::GetRigId(animation),
                               AnimationComponent::GetResource(animation, kPlacementClip), 1.0f, pair.second,
                               kRootTrack, &sampled);
    *out = sampled;
    return true;
}

void CharacterComponent10::BeginUse(EngineObject* object) {
    AnimationComponent* animation = AnimationOf(this);
    Character* owner = OwnerOf(this);
    if (owner == nullptr || animation == nullptr) return;
    AnimGraph::ResetLayers(AnimationComponent::GetGraph(animation), 255);
    // The record and the use time are cleared before any branch, because several paths below set
    // neither and would otherwise report or time the previous use.
    actionRecord = ActionReport{};
    useTime = -1.0f;
    AnimActionPlayer::Stop(&usePlayer);
    if (CharacterComponent0* motion = CharacterComponentTable::GetMotionComponent(
            dynamic_cast<const CharacterComponentTable*>(EntityOf(owner)->componentTable)))
        CharacterComponent0::SetMotionMode(motion, motion->GetMotionMode());
    // Counted before the object is checked, so a use that falls back to the neutral action is in
    // the tally too.
    g_uses.fetch_add(1, std::memory_order_relaxed);
    // Liveness is tested before the kind is read; an object that is no longer live is treated like
    // none at all.
    EngineObject* live = object != nullptr && ObjectId::IsLive(object) ? object : nullptr;
    if (live == nullptr || live->kind != EngineObject::kUseKind) {
        AnimActionPlayer::Play(&usePlayer, animation, kNeutralAction, nullptr, 0);
        PostAction(kNeutralAction);
        return;
    }
    // An approach still playing is carried over: usePlayer gets a signal instead of a fresh play,
    // and the approach stops only after that. UseService is not asked and useTime stays at -1, so
    // Update will not end this use by time.
    if (AnimActionPlayer::IsPlaying(&approachPlayer)) {
        AnimActionPlayer::Signal(&usePlayer, animation, kHandOverSignal, 1, 0, 0.0f, 0);
        AnimActionPlayer::SetTarget(&usePlayer, EntityOf(owner)->transform);
        AnimActionPlayer::Stop(&approachPlayer);
        PostAction(kNeutralAction);
        return;
    }
    const ObjectUseRecord* record = LookupUseRecord(objectKey);
    GetUsePlacement(live, &approach.second);
    UseServiceResult result;
    // The answer's special flag picks the action, the play argument and the pose word together,
    // and only a special use takes a priority into its report.
    if (UseService::Query(EntityOf(owner), live, record, &result)) {
        const uint64_t action = result.special != 0 ? kSpecialUseAction : kPlainUseAction;
        AnimActionPlayer::Play(&usePlayer, animation, action, nullptr, result.special != 0 ? 3 : 1);
        if (result.special != 0) actionRecord.priority = Entity::GetActionPriority(EntityOf(owner));
        SetPoseWord(animation, result.special != 0 ? kSpecialPoseWord : kPlainPoseWord);
        // The report carries either the source or the time, not both; useTime is set from the
        // answer in both cases.
        if (result.hasSource != 0)
            ActionReport::SetSource(&actionRecord, result.source);
        else
            actionRecord.values[0] = result.time;
        useTime = result.time;
        AnimActionPlayer::SetTarget(&usePlayer, result.placement);
        PostAction(action);
        return;
    }
    // Reached when UseService gives no use: the neutral action is played at the object's own
    // transform, and useTime remains -1.
    TargetParams at;
    TargetParams::Init(&at);
    const Transform objectTransform = TransformOf(live);
    TargetParams::SetTarget(&at, &objectTransform);
    AnimActionPlayer::Play(&usePlayer, animation, kNeutralAction, &at, 0);
    PostAction(kNeutralAction);
}

void CharacterComponent10::Update() {
    g_updates.fetch_add(1, std::memory_order_relaxed);
    // The players advance before the node and its elapsed time are read, so the tests below see
    // this frame's state.
    AnimActionPlayer::Update(&usePlayer);
    AnimActionPlayer::Update(&approachPlayer);
    AnimActionPlayer::Update(&gesturePlayer);
    AnimState* node = AnimActionPlayer::GetActiveNode(&usePlayer);
    if (node == nullptr) return;
    const float elapsed = AnimActionPlayer::GetElapsed(&usePlayer);
    // Without a use time the owner's own test decides: the use node has played out.
    const bool done = useTime >= 0.0f ? elapsed >= useTime : node->normalisedTime >= kUnit;
    // Waiting turns into done in one step, and only on a node that was waiting; other flags are
    // kept.
    if (done && (node->flags & kWaitingFlag) != 0) node->flags = (node->flags & ~kWaitingFlag) | kDoneFlag;
    // With a use time of 1.5, an elapsed 1.4 returns here, while 1.5 reports the node's action and
    // stops the player. A negative use time always returns here, so an untimed use gets its done
    // flag but is neither reported nor stopped by this method.
    if (useTime < 0.0f || elapsed < useTime) return;
    PostAction(node->nameHash);
    AnimActionPlayer::Stop(&usePlayer);
}

void CharacterComponent10::FrameWork() {
    ComponentFrameWork::Note(10);
    Update();
}

bool CharacterComponent10::PlayGesture(int32_t gesture) {
    // The range test also guards the index into kGestures. A gesture is refused while the approach
    // or use player runs, yet the test below needs the use action to be the owner's current one.
    if (gesture < 0 || gesture > 2 || IsUsing()) return false;
    const Character* owner = OwnerOf(this);
    const auto* target =
        owner != nullptr ? static_cast<const EngineObject*>(EntityOf(owner)->GetCurrentTarget()) : nullptr;
    if (target == nullptr || target->kind != EngineObject::kUseKind || !IsInUseAction()) return false;
    TargetParams at;
    TargetParams::Init(&at);
    const Transform targetTransform = TransformOf(target);
    TargetParams::SetTarget(&at, &targetTransform);
    at.mode() = 2;
    AnimActionPlayer::Play(&gesturePlayer, AnimationOf(this), kGestures[gesture], &at, 2);
    return true;
}

bool CharacterComponent10::IsUsing() const {
    // The gesture player is left out on purpose of the count, so a playing gesture does not block
    // the next one.
    return AnimActionPlayer::IsPlaying(&usePlayer) || AnimActionPlayer::IsPlaying(&approachPlayer);
}

bool CharacterComponent10::IsInUseAction() const {
    const Character* owner = OwnerOf(this);
    // Asks what the owner is doing now, whichever code started it, rather than looking at this
    // component's players.
    return owner != nullptr && CurrentActionKeyOf(owner) == kUseAction;
}

const ObjectUseRecord* CharacterComponent10::LookupUseRecord(uint64_t key) const {
    // The cast relies on the table named with this suffix holding ObjectUseRecord entries and
    // nothing else.
    return static_cast<const ObjectUseRecord*>(
        NameRegistry::Get(TypeTable(OwnerOf(this), kUseRecordSuffix), key));
}

int32_t CharacterComponent10::LookupUseValue(const EngineObject* object) const {
    const UseObject* used = UseObject::Cast(object);
    if (used == nullptr) return 0;
    const auto* value = static_cast<const int32_t*>(
        NameRegistry::Get(TypeTable(OwnerOf(this), kUseValueSuffix), used->useKey));
    // An object that is not a use object, a missing entry and a stored 0 all read as 0, so callers
    // cannot tell them apart.
    return value != nullptr ? *value : 0;
}

bool CharacterComponent10::BindSubGraphFor(uint64_t key) {
    const Character* owner = OwnerOf(this);
    const char* name = owner != nullptr ? NameTextOf(owner) : nullptr;
    if (name == nullptr) return false;
    alignas(FixedString128) unsigned char storage[sizeof(FixedString128)];
    // An owner named "x" looks in the table "x_sub_graphs". The text is built in local storage and
    // must not be kept beyond this call.
    const FixedString128* text = FixedString128::ConstructFormatted(storage, kSubGraphFormat, name);
    const auto* asset =
        static_cast<const uint64_t*>(NameRegistry::Get(NameRegistry::Find(HashName64(text->Text())), key));
    // The entry is itself a name key, and the asset must be registered under it before the
    // sub-graph is added.
    if (asset == nullptr || NameRegistry::Get(*asset) == nullptr) return false;
    return AnimationComponent::AddSubGraph(AnimationOf(this), *asset) != nullptr;
}

bool CharacterComponent10::BindSubGraph() {
    return BindSubGraphFor(objectKey);
}

bool CharacterComponent10::BindDefaultSubGraph() {
    return BindSubGraphFor(kDefaultSubGraphKey);
}

void CharacterComponent10::FillQueryLimits(float (&limits)[3]) const {
    for (int32_t i = 0; i < 3; ++i) limits[i] = kQueryLimits[i];
}

bool CharacterComponent10::TriggerGraphEvent() {
    AnimationComponent* animation = AnimationOf(this);
    // A blocked graph or a missing parameter returns false with nothing set, and the event is not
    // kept for later, so a caller that still wants it has to ask again.
    if (AnimGraph::IsBlocked(AnimationComponent::GetGraph(animation))) return false;
    AnimParameter* parameter = AnimationComponent::FindParameter(animation, kGraphEventParameter);
    if (parameter == nullptr) return false;
    AnimParameter::SetFloat(parameter, kUnit, 0.0f, 1);
    return true;
}

bool CharacterComponent10::AcceptsOwner(const EngineObject* object, const EntityHandle& recordOwner) const {
    // Compares the object's owner with the handle passed in; this component's own character plays
    // no part.
    return object != nullptr && object->owner == recordOwner;
}
