/*
 * Decides when a character leans on a nearby support segment, and answers questions about its
 * current contact, posture and movement. A state runner holds either an idle state, entered at the
 * end of attaching, or a spawn state that predicts where the owner is heading, searches for a
 * segment there and spawns a support object for it. Both states reach the component through their
 * owner pointer and share its weight, which the support object's callback reads back. Attaching
 * the support base has to come before the runner starts, because the idle state looks up its
 * record through that base. Each component also enters itself in a locked table, from which the
 * run summary takes its counts.
 */
#include "components/character_component11.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "character/character_fwd.h"
#include "components/character_reads.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/bodies/posture_allowance.h"
#include "engine/core/assert.h"
#include "engine/core/run_summary.h"
#include "engine/interaction/action_report.h"
#include "engine/memory/memory.h"
#include "engine/memory/profile_scope.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "gameplay/reaction_props.h"
#include "navigation/tuning_record.h"

namespace {

constexpr float kUnit = 1.0f;

// The default state: it needs its owner component and the record the engine looks up for it.
class SupportIdleState : public RunnerState {
public:
    // Both checks come before the record is read, so the component and its support base must be
    // ready before this state is entered.
    void Enter(const void* argument) override {
        auto* c = static_cast<CharacterComponent11*>(owner);
        if (c == nullptr) AssertFail("owner != nullptr", "a support state without its component");
        record = SupportComponentBase::Lookup(&c->support, argument);
        if (record == nullptr) AssertFail("record != nullptr", "a support state without its engine record");
        cached = record->third;
    }
    bool IsIdle() const override { return true; }

    const SupportLookupRecord* record = nullptr;
    uint64_t cached = 0;
};

const StateDescriptor kSupportDefaultState = MakeStateDescriptor<SupportIdleState>("SupportIdleState");

// Keeps the support object it spawned only through a pool handle, so an object the engine
// replaced is never released twice.
class SupportSpawnState : public RunnerState {
public:
    // Every early return leaves the handle empty and the weight as it was. The state stays current
    // without a support object, and GetSpawnedSupportObject then returns null.
    void Enter(const void* /*argument*/) override {
        auto* c = static_cast<CharacterComponent11*>(owner);
        const Character* character = CastAnyToCharacter(c->entity);
        if (character == nullptr) return;
        const WorldEntity* entity = EntityOf(character);
        Vec4 motion;
        VelocityOf(character, &motion);
        // The search looks at a predicted point, not the present one: at x = 10 with a velocity of
        // 2 and a scale of, say, 0.5, it looks around x = 11.
        const Vec4 ahead = entity->transform.position + motion * CharacterComponent11::kPredictScale;
        Vec4 point;
        const WorldEntity* segment = ReactionPropRegistry::FindNearSegment(
            motion, CharacterComponent11::kSegmentSearchScale, ahead, &point);
        if (segment == nullptr) return;
        // An owner farther from the segment than half its length leans on it fully.
        const ReactionProp* prop = ReactionPropRegistry::Find(segment);
        // A segment without a prop counts as having no length, so any distance above zero gives
        // full weight. With a half length of 2, a distance of 3 gives weight 1, while 1.5 or
        // exactly 2 gives kDefaultBlendTime.
        const float halfSize = prop != nullptr ? prop->halfLength : 0.0f;
        c->weight = halfSize < Length3(point - entity->transform.position)
                        ? kUnit
                        : CharacterComponent11::kDefaultBlendTime;
        SupportObject::SpawnRecord spawn;
        SupportObject::InitSpawn(&spawn, CharacterComponent11::kSupportObjectType, entity);
        spawn.callback = &SupportWeightCallback;
        // The height is measured from the owner's own position, and the comparison is strict: a
        // point exactly at the limit gets mode 3.
        spawn.mode =
            point.y - entity->transform.position.y > CharacterComponent11::kSupportHeightLimit ? 2 : 3;
        spawn.target = segment;
        spawn.point = point;
        spawn.rotation = entity->transform.rotation;
        SupportObject* object = nullptr;
        // Spawn reports success as 0, and only then is the object pointer used to fill the handle.
        if (SupportObject::Spawn(&spawn, CharacterComponent11::kSupportObjectType, entity, &object) == 0)
            PoolHandle::FromObject(&spawned, &object->pooled);
    }
    // When the release request is refused, the support base is not finished. If nothing was
    // spawned, or the handle no longer resolves, there is nothing to release and the base is
    // finished directly.
    void Exit() override {
        auto* c = static_cast<CharacterComponent11*>(owner);
        if (SupportObject* object = SupportObject::FromHandle(spawned)) {
            if (!SupportObject::RequestRelease(object, SupportReleaseRecord{})) return;
        }
        SupportComponentBase::Finish(&c->support);
    }

    uint64_t cached = 0;
    PoolHandle spawned;
};

}  // namespace

// Builds the state inside memory the caller owns, so the place must hold at least the size given
// in the descriptor below.
RunnerState* CreateSupportSpawnState(const StateDescriptor* /*descriptor*/, void* place) {
    return place != nullptr ? new (place) SupportSpawnState() : nullptr;
}

// The address of this descriptor identifies the state, so comparisons need this one object and not
// a copy. The 17 is the length of the name and must change with it.
const StateDescriptor kSupportSpawnState{&CreateSupportSpawnState, "SupportSpawnState",
                                         HashName64("SupportSpawnState", 17), sizeof(SupportSpawnState)};

// The descriptor check must come first, since it is what makes the downcast of the current state
// valid.
SupportObject* GetSpawnedSupportObject(const CharacterComponent11* c) {
    if (c->runner.GetCurrentDescriptor() != &kSupportSpawnState) return nullptr;
    return SupportObject::FromHandle(static_cast<const SupportSpawnState*>(c->runner.GetCurrent())->spawned);
}

namespace {

// The live components, for the run's line.
struct LiveTable {
    // Guards the vector below; hold it for every read or change of the list.
    std::mutex mutex;
    std::vector<const CharacterComponent11*> components;
};
LiveTable& Live() {
    // Allocated once and never deleted, so a component destroyed during program exit can still
    // lock the table.
    static LiveTable* const table = new LiveTable;
    return *table;
}

// The test runs with the mutex held, so it must not create, destroy or count components: the mutex
// is not recursive and would deadlock.
template <typename Test>
int32_t CountLive(Test test) {
    LiveTable& live = Live();
    const std::lock_guard guard(live.mutex);
    return static_cast<int32_t>(std::count_if(live.components.begin(), live.components.end(), test));
}

// Each count takes the lock separately, so the three figures can differ slightly if components
// come and go in between.
std::string DescribeSupport() {
    return std::to_string(SupportComponentCounts::Live()) + " components, " +
           std::to_string(SupportComponentCounts::InDefaultState()) + " in the default state, " +
           std::to_string(SupportComponentCounts::AtFullWeight()) + " at weight 1";
}

const RunSummary::Registration kSupportSummary{"support", &DescribeSupport};

}  // namespace

namespace SupportComponentCounts {
int32_t Live() {
    return CountLive([](const CharacterComponent11*) { return true; });
}
int32_t InDefaultState() {
    return CountLive(&CharacterComponent11::IsInDefaultState);
}
int32_t AtFullWeight() {
    // Exact comparison works because full weight is stored as kUnit itself and not reached by
    // arithmetic.
    return CountLive([](const CharacterComponent11* c) { return c->weight == kUnit; });
}
}  // namespace SupportComponentCounts

CharacterComponent11::CharacterComponent11() {
    const std::lock_guard guard(Live().mutex);
    Live().components.push_back(this);
}

// The runner is torn down before the lock is taken, so no state code runs while the mutex is held.
CharacterComponent11::~CharacterComponent11() {
    StateRunner::Destroy(&runner);
    const std::lock_guard guard(Live().mutex);
    std::erase(Live().components, this);
}

// Returns null both when memory runs out and when attaching fails. In the second case the delete
// runs the destructor, which also takes the component out of the live table.
CharacterComponent11* CharacterComponent11::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent11));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent11));
    auto* component = new (block) CharacterComponent11();
    if (OnAttach(component, character)) return component;
    delete component;
    return nullptr;
}

size_t CharacterComponent11::GetStateBlockSize() {
    // Never less than 288: a base of 200 bytes gives 288, one of 320 gives 320.
    return std::max<size_t>(288, sizeof(SupportComponentBase));
}

bool CharacterComponent11::OnAttach(CharacterComponent11* c, Character* owner) {
    c->entity = EntityOf(owner);
    SupportComponentBase::Attach(&c->support, EntityOf(owner));
    return AfterBaseAttach(c);
}

// Differs from OnAttach only in handing the argument on to the base; the order of steps is the
// same.
bool CharacterComponent11::OnAttachAlt(CharacterComponent11* c, Character* owner, int32_t argument) {
    c->entity = EntityOf(owner);
    SupportComponentBase::AttachAlt(&c->support, EntityOf(owner), argument);
    return AfterBaseAttach(c);
}

bool CharacterComponent11::AfterBaseAttach(CharacterComponent11* c) {
    // The size must cover the largest state the runner can hold, so a new state type has to be
    // added to this list. A failure here makes the attach fail.
    if (!StateRunner::Init(
            &c->runner, c,
            std::max({sizeof(SupportIdleState), sizeof(SupportSpawnState), sizeof(RunnerState)}), 0))
        return false;
    // The base's after-attach puts the component in its default state.
    EnterDefault(c);
    StateRunner::Sync(&c->runner);
    return true;
}

// Restores full weight, since the spawn state may have left a lower one behind.
void CharacterComponent11::EnterDefault(CharacterComponent11* c) {
    c->weight = kUnit;
    StateRunner::SwitchTo(&c->runner, &kSupportDefaultState);
}

bool CharacterComponent11::IsInDefaultState(const CharacterComponent11* c) {
    return c->runner.GetCurrentDescriptor() == &kSupportDefaultState;
}

// Returns 1, 4 or 8, and the first matching rule wins. Without a touching contact the answer is 1,
// whatever the flags say. A carried contact gives 8 only if the owner passes the act gate;
// otherwise it falls through to the later rules.
int32_t CharacterComponent11::Classify(const CharacterComponent11* c) {
    const SupportContact* contact = SupportComponentBase::GetContact(&c->support);
    if (contact == nullptr || contact->stateWord != SupportContact::kTouching) return 1;
    const Character* owner = CastAnyToCharacter(c->entity);
    if ((contact->flags & kCarriedContactFlag) != 0 && owner != nullptr && MayCharacterActGate(owner))
        return 8;
    if ((contact->flags2 & kSupportedContactFlags) != 0) return (c->flagsB & 1) != 0 ? 4 : 1;
    // With bit 0 of flagsB clear, going on needs both bit 1 of flagsA and a value strictly above
    // the minimum.
    if ((c->flagsB & 1) == 0 && !((c->flagsA & 2) != 0 && c->value > kSupportMinValue)) return 1;
    Vec4 motion;
    if (owner != nullptr) VelocityOf(owner, &motion);
    // Speed uses all three axes: a motion of (3, 0, 4) has speed 5 and gives 8 if the limit is
    // below 5, else 4.
    return std::sqrt(Dot3(motion, motion)) > kSupportSpeedLimit ? 8 : 4;
}

// The owner's own posture, or 0 without an owner, is the fallback. It is replaced only if the
// base's key names a known posture that the entity is also allowed to take.
void CharacterComponent11::GetPostureMode(const CharacterComponent11* c, int32_t* out) {
    const Character* owner = CastAnyToCharacter(c->entity);
    *out = owner != nullptr ? PostureModeOf(owner) : 0;
    static ProfileRecord profile{"CharacterComponent11::GetPostureMode"};
    // The start value has to reach the matching End, so do not return between the two.
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    int32_t posture = 0;
    if (NameHashToEnum(&posture, SupportComponentBase::GetPostureKey(&c->support)) &&
        Entity::IsPostureAllowed(c->entity, posture))
        *out = posture;
    ProfileScope::End(&profile, profileStart);
}

// The state request goes first because the report carries its result. The report repeats the blend
// values used, and the support base is released last.
void CharacterComponent11::ExitAction(CharacterComponent11* c) {
    AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(c->entity));
    const uint32_t played = AnimGraph::RequestState(graph, kExitState, kDefaultBlendTime, kUnit, 0);
    ActionReport record;
    record.values[0] = record.values[1] = record.values[2] = kDefaultBlendTime;
    record.values[3] = kUnit;
    ActionReport::SetAction(&record, played, kExitState);
    if (c->entity != nullptr) Entity::PostActionRecord(c->entity, record);
    SupportComponentBase::Release(&c->support);
}

// Speed alone is not enough: without a contact the answer is false, and so it is at exactly zero
// speed.
bool CharacterComponent11::IsMoving(const CharacterComponent11* c) {
    if (SupportComponentBase::GetContact(&c->support) == nullptr) return false;
    const LocomotionOutput* motion =
        AnimationComponent::GetMotionRecord(Entity::GetAnimationComponent(c->entity));
    return motion != nullptr && motion->speed > 0.0f;
}

// True when the owner's knowledge is newer than the record. With the player's clock at 100 and a
// stamp of 40 the record is 60 old, so knowledge 50 old makes it stale and knowledge 60 old does
// not. An owner that never had knowledge gives false.
bool CharacterComponent11::IsStale(const CharacterComponent11* c, GameTime recordStamp) {
    const Character* owner = CastAnyToCharacter(c->entity);
    const WorldEntity* player = GetPlayerCharacter();
    if (owner == nullptr || player == nullptr) return false;
    GameTime since = kNeverTime;
    TimeSinceKnowledgeOf(owner, &since);
    return since != kNeverTime && since < NowOf(player) - recordStamp;
}

// The spawn state installs this as the support object's callback. On each early return the output
// is left untouched, so the caller's earlier values stand.
void SupportWeightCallback(const WorldEntity* entity, SupportWeightRecord* out) {
    const Character* character = CastAnyToCharacter(entity);
    if (character == nullptr || EntityOf(character)->componentTable == nullptr) return;
    // The checked cast gives null if slot 11 is empty or holds a component of another type.
    const auto* support = dynamic_cast<const CharacterComponent11*>(
        ComponentTable::Get(EntityOf(character)->componentTable, 11));
    if (support == nullptr) return;
    out->flags = 0;
    out->value = CharacterComponent11::GetWeight(support);
}

bool IsSpecialAnimState() {
    return AnimState::IsSpecial(0);
}

// Without a source nothing is raised, while a missing entity is still reported, with key 0.
void RaiseKeyedEvent(uint64_t event, const WorldEntity* entity, const WorldEntity* source) {
    if (source == nullptr) return;
    // The vector points into this stack array, so the values are valid only until the function
    // returns. Four of the 32 places are used.
    KeyedValue storage[32];
    LockedKeyVector values;
    values.vector = SortedKeyVector{storage, 32, 0};
    SortedKeyInsertResult result;
    const uint64_t keys[4] = {0xfbf1ac4d96ebd022, 0x9197d7324388538f, 0x89af9c39c28a7236, 0x14841496e336418e};
    LockedKeyVector::InsertOrAssign(
        &values, &result, &keys[0],
        TypedValue::MakeKey(entity != nullptr ? static_cast<uint64_t>(entity->id) : 0));
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[1], TypedValue::MakeKey(source->nameHash));
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[2], TypedValue::MakeKey(source->scriptId));
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[3], TypedValue::MakeBool(false));
    // Without an event service the collected values are simply dropped.
    if (EventService* service = EventService::Get())
        EventService::RaiseWithValues(service, event, &values, EventInstanceHandle{}, nullptr, 0);
}
