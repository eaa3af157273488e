/*
 * Plays one clip of movement at a time for a character, chosen from clip lists by where each clip
 * would leave the owner. A move request goes to the current state; the idle state answers it with
 * a path search or a side search, and the search picks at random among the clips that fit and asks
 * the runner for the matching clip state. That state plays its clip on its own channel and asks
 * for idle when it is done. Each frame animates the state before updating it, and a requested
 * switch is followed by a Sync of the runner.
 */
#include "components/character_component20.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "character/character_fwd.h"
#include "components/component_frame_work.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_start_notice.h"
#include "engine/animation/animation.h"
#include "engine/animation/clip_list_record.h"
#include "engine/animation/target_params.h"
#include "engine/core/random.h"
#include "engine/core/run_summary.h"
#include "engine/memory/memory.h"
#include "engine/navigation/clip_navigation.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/spawn_description.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;
// The event that marks where a clip's tail starts, and the tail of a clip that has none.
constexpr uint64_t kTailEvent = 0x3d5e2c9a7b104f61;
// With this default, PathSearch takes the tail to begin at 1 - 0.2 = 0.8 of the clip.
constexpr float kDefaultTail = 0.2f;
// Tuning of the searches.
constexpr float kSmallEpsilon = 1.0e-4f;
// Stretches a random number from 0 to 1 over the range -1 to 1, so both signs can come up when the
// side is left to chance.
constexpr float kRandomSideFactor = 2.0f;
constexpr float kMaxSideAngle = 1.0f;  // radians off the side direction a side clip may end
constexpr float kExitProbeLength = 1.0f;
constexpr float kMinExitAlignment = 0.7f;
// Added to a clip's travel to get the distance at which the owner's path is tested: a clip that
// travels 4 is tested 5.5 away from the owner.
constexpr float kPathMargin = 1.5f;
// Clips whose travel is at most this much shorter than the longest one still take part in the
// random pick.
constexpr float kLeadingTravelBand = 1.0f;
constexpr float kSideBlendIn = 0.2f;
constexpr float kSideBlendOut = 0.3f;
// The state flag of a side clip, and of a path clip by the level it was entered at.
constexpr uint64_t kOtherLevelFlag = 4;
constexpr uint64_t kLevelFlags[3] = {16, 32, 64};

constexpr StateDescriptor kIdleDescriptor = MakeStateDescriptor<ClipIdleState>("ClipIdleState");
constexpr StateDescriptor kPathDescriptor = MakeStateDescriptor<PathClipState>("PathClipState");
constexpr StateDescriptor kSideDescriptor = MakeStateDescriptor<SideClipState>("SideClipState");

// Counts for the run summary. They are raised with relaxed order because no other data is
// published through them. A destroyed component stays counted until Reset.
std::atomic<uint64_t> g_components{0};
std::atomic<uint64_t> g_pathClips{0};
std::atomic<uint64_t> g_sideClips{0};
std::atomic<uint64_t> g_frames{0};
std::atomic<uint64_t> g_idleFrames{0};

// The direction of v on the ground plane: (3, 5, 4) gives (0.6, 0, 0.8). The squared length is
// compared, so a flat length under 0.01 returns the fallback, and a zero vector never reaches the
// division.
Vec4 FlatUnit(const Vec4& v, const Vec4& fallback) {
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    return length * length >= kSmallEpsilon ? Vec4{v.x / length, 0.0f, v.z / length, 0.0f} : fallback;
}

// Keeps the height, unlike FlatUnit, and compares the length itself, so the fallback is used only
// for a length of 0.0001 or less.
Vec4 Unit3(const Vec4& v, const Vec4& fallback) {
    const float length = Length3(v);
    return length > kSmallEpsilon ? v * (1.0f / length) : fallback;
}

AnimationComponent* AnimationOf(const ClipState* state) {
    return Entity::GetAnimationComponent(state->Component()->entity);
}

// The start of the clip's tail as normalised time: its tail event, else the default tail.
float TailFraction(const AnimClip* clip) {
    bool found = false;
    const float time = AnimClip::FindEventTime(clip, kTailEvent, 0.0f, &found);
    // A clip without length also takes the default, which keeps the division below from dividing
    // by zero.
    if (!found || clip->duration <= 0.0f) return kDefaultTail;
    // The share of the clip that remains after the event: an event at 1.5 in a clip of length 2
    // gives 0.25, and PathSearch then samples at 0.75. The clamp covers an event time outside the
    // clip.
    return std::clamp(1.0f - time / clip->duration, 0.0f, 1.0f);
}

void PostStart(WorldEntity* owner, uint32_t channelId, uint64_t state) {
    AnimStartNotice notice;
    AnimStartNotice::Set(&notice, channelId, state);
    notice.kind = 3;
    Entity::PostAnimStartNotice(owner, notice);
}

// Empty until a component has been started, and again after a Reset until a further one is.
std::string DescribeClipChoice() {
    if (g_components.load() == 0) return {};
    return ClipChoiceRunCounts::Describe();
}

// Hands over the function and not a text, so the counts are read when the summary asks for them
// and not during static initialisation.
const RunSummary::Registration kClipChoiceSummary{"clip choice", &DescribeClipChoice};

}  // namespace

// ---- states ----

void ClipState::RecordStartTime() {
    startTime = NowOf(Component()->entity);
}

// Chooses one search by the owner's situation and does not try the other when it finds nothing. A
// busy owner is refused even when force is set.
bool ClipIdleState::HandleMoveRequest(const Vec4& p, const Vec4& q, bool force) {
    CharacterComponent20* component = Component();
    WorldEntity* owner = component->entity;
    if (owner->componentTable != nullptr) {
        // The owner's table can be of another type, in which case the refresh is skipped and the
        // request still goes on.
        if (auto* table = dynamic_cast<CharacterComponentTable*>(owner->componentTable))
            table->RefreshForModules();
    }
    if (Entity::IsBusy(owner, 0)) return false;
    bool started;
    // An unblocked owner at level 1 or above follows its path; a blocked one, or one at level 0 or
    // below, gets a side clip from list B.
    if (Locomotion::IsUnblocked(owner) && Entity::QueryStateLevel(owner) >= 1) {
        started = ClipSearch::PathSearch(component, p, q, force);
    } else {
        started = ClipSearch::SideSearch(component, ClipSearch::FindSideList(owner, false), p, q, force);
    }
    if (started) StateRunner::Sync(&component->runner);
    return started;
}

// List A is tried first. When none of its clips fits, the request goes on as a plain move with
// force off, so the tests that force waives must then pass. An owner without list A is refused
// outright, with no plain move.
bool ClipIdleState::HandleSideMoveRequest(const Vec4& p, const Vec4& q, bool force) {
    CharacterComponent20* component = Component();
    const SideClipList* listA = ClipSearch::FindSideList(component->entity, true);
    if (listA == nullptr) return false;
    if (ClipSearch::SideSearch(component, listA, p, q, force)) return true;
    return HandleMoveRequest(p, q, false);
}

// The argument must point to a PathClipEntry. It is copied into the state, so later frames read
// the stop progress from the state's own copy.
void PathClipState::Enter(const void* argument) {
    entry = *static_cast<const PathClipEntry*>(argument);
    RecordStartTime();
    WorldEntity* owner = Component()->entity;
    Entity::SetCarriedResource(owner, entry.clip, false);
    // Taken once on entry, so the flags reported for this clip stay the same if the owner's level
    // changes while it plays.
    level = Entity::QueryStateLevel(owner);
    TargetParams params;
    TargetParams::Init(&params);
    params.target = owner->transform;
    params.transformSet() = 1;
    params.tag() = entry.key;
    AnimRequestB::Init(&channel);
    AnimRequest::Play(&channel, AnimationOf(this), CharacterComponent20::kPathClipState, params, 1);
    PostStart(owner, channel.id, CharacterComponent20::kPathClipState);
    g_pathClips.fetch_add(1, std::memory_order_relaxed);
}

void PathClipState::Animate() {
    AnimRequest::Update(&channel, AnimationOf(this));
}

// Runs after Animate in the same frame, so it judges the channel by the status that was just
// updated.
void PathClipState::Update() {
    if (!IsRunning()) Component()->EnterIdle();
}

// A path clip can end before its channel does: with a stop progress of 0.8, the first update that
// finds 0.8 or more returns to idle.
bool PathClipState::IsRunning() const {
    return channel.status == AnimRequest::kPlaying &&
           AnimRequest::GetProgress(&channel, AnimationOf(this)) < entry.stopProgress;
}

// Levels 0, 1 and 2 give 16, 32 and 64. The range test keeps a level such as -1 or 3 from indexing
// outside the table; those give 4.
uint64_t PathClipState::GetStateFlags() const {
    return level >= 0 && level <= 2 ? kLevelFlags[level] : kOtherLevelFlag;
}

// The argument must point to a SideClipArgs. Its transform is the owner's at the time of the
// search and is kept for Update, while the play request below uses the owner's transform at entry.
void SideClipState::Enter(const void* argument) {
    args = *static_cast<const SideClipArgs*>(argument);
    RecordStartTime();
    WorldEntity* owner = Component()->entity;
    Entity::SetCarriedResource(owner, args.clip, false);
    TargetParams params;
    TargetParams::Init(&params);
    params.target = owner->transform;
    params.transformSet() = 1;
    params.blendIn = kSideBlendIn;
    params.blendOut = kSideBlendOut;
    AnimRequest::Init(&channel);
    AnimRequest::Play(&channel, AnimationOf(this), CharacterComponent20::kSideClipState, params, 1);
    PostStart(owner, channel.id, CharacterComponent20::kSideClipState);
    g_sideClips.fetch_add(1, std::memory_order_relaxed);
}

void SideClipState::Animate() {
    AnimRequest::Update(&channel, AnimationOf(this));
}

void SideClipState::Update() {
    AnimationComponent* animation = AnimationOf(this);
    const AnimState* state = AnimRequest::GetActiveState(&channel, animation);
    const AnimClip* clip =
        state != nullptr ? AnimationComponent::GetResource(animation, state->clipKey) : nullptr;
    // The motion is handed over again on each update while the channel plays. If the clip can't be
    // found the step is skipped, but the state goes on until the channel itself stops.
    if (channel.status == AnimRequest::kPlaying && clip != nullptr) {
        // The clip's motion is anchored where the owner stood when it was asked for.
        static thread_local struct {
            float start;
            float end;
            int32_t mode;
        } motion;
        // Covers the whole clip, from 0 to its duration. The block has static storage, one per
        // thread, so all three fields are rewritten before each use.
        motion = {0.0f, clip->duration, 2};
        AnimRequest::SetTargetMotion(&channel, &motion, args.transform, Component()->entity, -1.0f);
    }
    if (channel.status != AnimRequest::kPlaying) Component()->EnterIdle();
}

// ---- the component ----

CharacterComponent20* CharacterComponent20::Create(Character* character) {
    // Returns null when the allocation fails. The state runner is set up later, in Start.
    void* block = MemAlloc(sizeof(CharacterComponent20));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent20));
    auto* component = new (block) CharacterComponent20();
    component->entity = EntityOf(character);
    return component;
}

CharacterComponent20::~CharacterComponent20() {
    StateRunner::Destroy(&runner);
}

// May run more than once on the same component: the times, the enabled flag and the idle state are
// set again, while the runner is set up and counted only the first time.
void CharacterComponent20::Start(WorldEntity* owner, int32_t /*b*/) {
    entity = owner;
    lastMoveTime = NeverStamp;
    lastSideMoveTime = NeverStamp;
    enabled = 1;
    // The component's spawn set-up: it starts with its owner's first frame.
    ReadSpawnSettings(0, 0, Entity::GetSpawnDescription(owner));
    if (!runner.IsRegistered()) {
        StateRunner::Init(&runner, this, kStateBlockSize, sizeof(SideClipArgs));
        StateRunner::SetOwnerTicks(&runner, true);
        g_components.fetch_add(1, std::memory_order_relaxed);
    }
    EnterIdle();
    // Puts the idle state in place before Start returns, so that a request made before the first
    // frame finds a state to answer it.
    StateRunner::Sync(&runner);
}

void CharacterComponent20::ReadSpawnSettings(int32_t /*a*/, int32_t /*b*/,
                                             const SpawnDescription* description) {
    // An owner without settings keeps the list key it already has; PathSearch looks up its clips
    // under that key.
    if (const SpawnSettingsRecord* settings = SpawnDescription::GetSettings(description))
        pathClipListKey = settings->pathClipListKey;
}

void CharacterComponent20::FrameWork() {
    ComponentFrameWork::Note(kSlot);
    AnimateState();
    UpdateState();
    g_frames.fetch_add(1, std::memory_order_relaxed);
    // Tested after the update, so a frame in which a clip ends and idle takes over counts as idle.
    if (runner.GetCurrentNameHash() == kIdleDescriptor.nameHash)
        g_idleFrames.fetch_add(1, std::memory_order_relaxed);
}

void CharacterComponent20::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    runner.Relocate(delta, oldBegin, oldEnd);
}

void CharacterComponent20::ReturnToIdle() {
    // A switch that is still waiting is dropped first, so a clip requested just before cannot
    // start in place of idle.
    runner.ClearPendingSwitch();
    EnterIdle();
    StateRunner::Sync(&runner);
}

int32_t CharacterComponent20::Restart(uint64_t a, uint64_t b, uint64_t c) {
    const int32_t result = TableComponent::Restart(a, b, c);
    ReturnToIdle();
    return result;
}

// Switching off cuts a running clip short. Switching on starts nothing; it only lets RequestMove
// through again.
void CharacterComponent20::SetEnabled(uint8_t on) {
    enabled = on;
    if (on == 0) ReturnToIdle();
}

bool CharacterComponent20::RequestMove(const Vec4& p, const Vec4& q, bool force) {
    if (enabled == 0) return false;
    // Counted and recorded before the state is asked, so refused requests show up here too, while
    // one made when disabled does not. The time below is stamped only when a clip was started.
    ++moveRequests;
    lastRequestPoint = p;
    lastRequestDirection = q;
    ClipState* state = CurrentState();
    if (state == nullptr || !state->HandleMoveRequest(p, q, force)) return false;
    StateRunner::Sync(&runner);
    lastMoveTime = NowOf(entity);
    return true;
}

bool CharacterComponent20::RequestSideMove(const Vec4& p, const Vec4& q, bool force) {
    ++sideMoveRequests;
    lastRequestPoint = p;
    lastRequestDirection = q;
    ClipState* state = CurrentState();
    if (state == nullptr || !state->HandleSideMoveRequest(p, q, force)) return false;
    StateRunner::Sync(&runner);
    // Also stamped when list A had nothing and the plain move started the clip instead.
    lastSideMoveTime = NowOf(entity);
    return true;
}

void CharacterComponent20::AnimateState() {
    if (ClipState* state = CurrentState()) state->Animate();
    // Lets a switch requested while animating take effect before UpdateState asks for the current
    // state.
    StateRunner::Sync(&runner);
}

void CharacterComponent20::UpdateState() {
    if (ClipState* state = CurrentState()) state->Update();
    StateRunner::Sync(&runner);
}

bool CharacterComponent20::IsStateRunning() const {
    const ClipState* state = CurrentState();
    return state != nullptr && state->IsRunning();
}

bool CharacterComponent20::IsStateBusy() const {
    const ClipState* state = CurrentState();
    return state != nullptr && state->IsBusy();
}

uint64_t CharacterComponent20::GetStateFlags() const {
    const ClipState* state = CurrentState();
    return state != nullptr ? state->GetStateFlags() : 0;
}

void CharacterComponent20::EnterIdle() {
    StateRunner::SwitchTo(&runner, &kIdleDescriptor);
}

void CharacterComponent20::EnterPathClip(const PathClipEntry& entry) {
    StateRunner::SwitchTo(&runner, &kPathDescriptor, &entry, sizeof(entry));
}

// SideSearch passes an element of a local array, which is gone by the time its callers Sync. The
// address must therefore not be relied on once SwitchTo has returned.
void CharacterComponent20::EnterSideClip(const SideClipArgs& args) {
    StateRunner::SwitchTo(&runner, &kSideDescriptor, &args, sizeof(args));
}

// ---- the searches ----

namespace ClipSearch {

// Null when the owner has no record or the chosen key is 0. The registry's result is cast
// unchecked, so the key must name a SideClipList.
const SideClipList* FindSideList(const WorldEntity* owner, bool listA) {
    const ClipListRecord* record = Entity::GetClipListRecord(owner);
    if (record == nullptr) return nullptr;
    const uint64_t key = listA ? record->sideClipListKeyA : record->sideClipListKeyB;
    return key != 0 ? static_cast<const SideClipList*>(NameRegistry::Get(key)) : nullptr;
}

// Collects the clips that would carry the owner sideways to the line toward p, on the side that q
// points away from, and enters one at random. Force waives only the clear-path test, not the angle
// test.
bool SideSearch(CharacterComponent20* component, const SideClipList* list, const Vec4& p, const Vec4& q,
                bool force) {
    if (list == nullptr || list->entries == nullptr || list->count <= 0) return false;
    WorldEntity* owner = component->entity;
    AnimationComponent* animation = Entity::GetAnimationComponent(owner);
    const Vec4 o = owner->transform.position;
    // With p closer than 0.01 on the ground plane, l is zero. The side is then zero as well, each
    // clip fails the angle test and the search returns false.
    const Vec4 l = FlatUnit(p - o, Vec4{});
    // The vertical of l x (-q): which way -q turns from l.
    float t = l.z * -q.x - l.x * -q.z;
    // When q lies along the line to p, neither side is favoured, so chance decides.
    if (std::fabs(t) < kSmallEpsilon) t = RandomFloat01() * kRandomSideFactor - 1.0f;
    // The perpendicular of l that -q leans toward. For l = (0, 0, 1) and q = (1, 0, 0), t is -1
    // and the side is (-1, 0, 0), away from q.
    const Vec4 side = t > 0.0f ? Vec4{l.z, 0.0f, -l.x, 0.0f} : Vec4{-l.z, 0.0f, l.x, 0.0f};
    const float c = std::cos(kMaxSideAngle);
    constexpr int32_t kMaxSideClips = 32;
    SideClipArgs accepted[kMaxSideClips];
    int32_t count = 0;
    // Stops once 32 clips are accepted, which keeps the array in bounds; entries after that are
    // not looked at.
    for (int32_t i = 0; i < list->count && count < kMaxSideClips; ++i) {
        const AnimClip* clip = AnimationComponent::GetResource(animation, list->entries[i]);
        Transform end;
        if (clip == nullptr || !AnimClip::SampleRootMotion(AnimationComponent::GetRigId(animation), clip,
                                                           1.0f, owner->transform, kRootTrack, &end))
            continue;
        // A clip that ends where it began falls back to l, which is at right angles to the side,
        // so the next test rejects it.
        const Vec4 d = FlatUnit(end.position - o, l);
        // The limit is cos(1), about 0.54: the clip's end may lie up to about 57 degrees off the
        // side direction.
        if (side.x * d.x + side.z * d.z <= c) continue;
        if (!ClipNavigation::IsStraightPathClear(o, end.position) && !force) continue;
        accepted[count].clip = list->entries[i];
        // Kept with the clip because SideClipState anchors the clip's motion to it.
        accepted[count].transform = owner->transform;
        ++count;
    }
    if (count == 0) return false;
    component->EnterSideClip(accepted[RandomUInt() % static_cast<uint32_t>(count)]);
    return true;
}

// Collects the clips that end on navigable ground and lead on into the owner's current path, then
// enters one of those that travel furthest. The point and direction of the request play no part.
// Force waives the probes and the alignment test, but not the need for a valid exit and a path
// that is long enough.
bool PathSearch(CharacterComponent20* component, const Vec4& /*p*/, const Vec4& /*q*/, bool force) {
    const auto* list = static_cast<const PathClipList*>(NameRegistry::Get(component->pathClipListKey));
    if (list == nullptr || list->entries == nullptr || list->count <= 0) return false;
    WorldEntity* owner = component->entity;
    AnimationComponent* animation = Entity::GetAnimationComponent(owner);
    const uint32_t rig = AnimationComponent::GetRigId(animation);
    const Transform T = owner->transform;
    const Vec4 o = T.position;
    const Vec4 facing = FlatUnit(Transform::Forward(&T), Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    const LocationRef here = LocationRef::FromPoint(o);
    const NavRegion* region = LocationRef::GetRegion(&here);
    constexpr int32_t kMaxCandidates = 32;
    ClipCandidate candidates[kMaxCandidates];
    int32_t count = 0;
    for (int32_t i = 0; i < list->count && count < kMaxCandidates; ++i) {
        const PathClipEntry& entry = list->entries[i];
        const AnimClip* clip = AnimationComponent::GetResource(animation, entry.clip);
        if (clip == nullptr || !ClipNavigation::FitsNavigation(rig, clip, T, region)) continue;
        Transform m;
        Transform e;
        // Samples where the tail starts (m) and where the clip ends (e), both from the owner's
        // present transform. Their difference is the direction in which the clip leaves the owner
        // moving.
        if (!AnimClip::SampleRootMotion(rig, clip, 1.0f - TailFraction(clip), T, kRootTrack, &m) ||
            !AnimClip::SampleRootMotion(rig, clip, 1.0f, T, kRootTrack, &e))
            continue;
        const LocationRef exit = LocationRef::FromPoint(e.position);
        if (!LocationRef::IsValid(exit)) continue;
        const NavRegion* exitRegion = LocationRef::GetRegion(&exit);
        const Vec4 exitDir = Unit3(e.position - m.position, facing);
        // The ground one unit past the end, in the exit direction, must be free, so that the owner
        // isn't left moving straight into an obstacle.
        if (ClipNavigation::ProbeSegment(exitRegion, e.position, e.position + exitDir * kExitProbeLength) !=
                0 &&
            !force)
            continue;
        Locomotion::Path path;
        if (!Locomotion::GetCurrentPath(owner, &path) || path.count < 1) continue;
        const float travel = Distance3(e.position, o);
        // Path points are relative to the owner, so the last one is brought into world space
        // before it is measured.
        const Vec4 last = Transform::TransformPoint(&T, path.points[path.count - 1]);
        // The path must reach beyond the clip's end by more than the margin. For a travel of 4, a
        // path ending 5.5 or less from the owner rejects the clip.
        if (Distance3(last, o) <= travel + kPathMargin) continue;
        Vec4 a;
        if (ClipNavigation::FindPointAtDistance(path, T, o, travel + kPathMargin, &a) < 0) continue;
        const Vec4 ahead = Unit3(a - e.position, exitDir);
        const Vec4 toPoint = Unit3(a - o, facing);
        // The way from the clip's end to the path point must lie within about 45 degrees of the
        // way from the owner to it. The probe in the next line runs only for clips that pass.
        const bool aligned = Dot3(ahead, toPoint) > kMinExitAlignment;
        const bool clear = aligned && ClipNavigation::ProbeSegment(exitRegion, e.position, a) == 0;
        if (!clear && !force) continue;
        candidates[count++] = ClipCandidate{&entry, travel};
    }
    if (count == 0) return false;
    int32_t n = 1;
    if (count > 1) {
        std::sort(candidates, candidates + count,
                  [](const ClipCandidate& x, const ClipCandidate& y) { return x.travel > y.travel; });
        // Counts the leading clips after sorting, longest first. Travels of 5.0, 4.3 and 3.8 put
        // the limit at 4.0, so n is 2. The first clip meets its own limit, so n is at least 1 and
        // the modulo below never divides by zero.
        n = 0;
        while (n < count && candidates[n].travel >= candidates[0].travel - kLeadingTravelBand) ++n;
    }
    component->EnterPathClip(*candidates[RandomUInt() % static_cast<uint32_t>(n)].entry);
    return true;
}

}  // namespace ClipSearch

namespace ClipChoiceRunCounts {

std::string Describe() {
    return std::to_string(g_components.load()) + " components, " + std::to_string(g_idleFrames.load()) +
           " of " + std::to_string(g_frames.load()) + " frames idle; " +
           std::to_string(g_pathClips.load() + g_sideClips.load()) + " clips started (" +
           std::to_string(g_pathClips.load()) + " path, " + std::to_string(g_sideClips.load()) + " side)";
}

// Running components are not counted again, since Start counts a component only when it first sets
// up its runner.
void Reset() {
    g_components.store(0);
    g_frames.store(0);
    g_idleFrames.store(0);
    g_pathClips.store(0);
    g_sideClips.store(0);
}

}  // namespace ClipChoiceRunCounts
