// The character interface's forwards to its ride, clip and active modules, its hit-point
// value, the resources it asks its cue listener for, two engine queries, the developer hit,
// the rule record and the small objects it hands out.

#include <new>

#include "behaviour/behaviour_module.h"
#include "character/class/animation_driver.h"
#include "character/class/character.h"
#include "components/character_component15.h"
#include "components/character_component20.h"
#include "engine/actors/component_table.h"
#include "engine/actors/cue_listener.h"
#include "engine/actors/rule_record.h"
#include "engine/animation/anim_clip.h"
#include "engine/memory/memory.h"
#include "engine/render/view_service.h"
#include "engine/spatial/line_tests.h"
#include "engine/spatial/probe_filter.h"
#include "engine/world/developer_selection.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"
#include "options/local_player_team.h"

namespace {

constexpr int32_t kRideSlot = 15;
constexpr int32_t kClipSlot = 20;
constexpr int32_t kActivateEvent = 5;

// Gives null alike for a missing table, an empty slot and a component of another type, so callers
// need a single test.
template <typename T>
T* SlotOf(const Character* c, int32_t slot) {
    return c->componentTable != nullptr ? dynamic_cast<T*>(ComponentTable::Get(c->componentTable, slot))
                                        : nullptr;
}

// The operations the two small objects name: each kind has its own table, so a caller can
// tell them apart.
constexpr uint64_t kValueObjectOperations[1] = {0x1};
// The value differs from the other table's, so the two constants stay distinct in content as well
// as in address.
constexpr uint64_t kPlainObjectOperations[1] = {0x2};

// Where a hit at the entity's head lands: the head bone of a character's skeleton, else the
// entity's position.
Vec4 HeadPoint(WorldEntity* entity) {
    // Falls through to the entity's position when the entity is no character, the skeleton lacks
    // the bone, or the bone's transform can't be had.
    auto* character = dynamic_cast<Character*>(entity);
    if (character != nullptr) {
        const Skeleton* skeleton = character->GetAnimationDriver()->skeleton;
        const int32_t bone = Skeleton::FindBone(skeleton, Character::kHeadBone);
        Transform transform;
        if (bone >= 0 && Skeleton::GetBoneTransform(skeleton, bone, &transform)) return transform.position;
    }
    return entity->transform.position;
}

// What HitSelectedEntity needs for each entity, passed through the walk's untyped context pointer.
// It lives on the stack of DebugHitFromPlayer, so nothing may keep the pointer after the walk.
struct DebugHitWalk {
    const DebugContext* context;
    WorldEntity* player;
    uint8_t localTeam;
    Vec4 direction;
};

// Sends a one-point hit to an entity that is selected, is not the player and is not allied with
// the local team. Every path returns true, so the result doesn't tell whether the entity was hit.
bool HitSelectedEntity(WorldEntity* entity, void* context) {
    auto* walk = static_cast<DebugHitWalk*>(context);
    if (entity == walk->player || !DebugContext::IsSelected(walk->context, entity->scriptId)) return true;
    if (TeamRelations::AreAllied(entity->team, walk->localTeam)) return true;
    EventMessage hit(kEventKindPlain);
    hit.source = EntityHandle::FromEntity(walk->player);
    hit.hit.pointCount = 1;
    hit.hit.points[0].position = HeadPoint(entity);
    hit.hit.points[0].direction = walk->direction;
    // The normal faces back along the hit: a direction of (0, 0, 1) gives (0, 0, -1). The fourth
    // component is set to zero whatever the direction holds.
    hit.hit.points[0].normal = Vec4{-walk->direction.x, -walk->direction.y, -walk->direction.z, 0.0f};
    SendEventMessage(&hit, entity);
    return true;
}

}  // namespace

// A character without the ride component counts as not blocked.
bool Character::IsBlockedBySlot15(const Character* c, bool ignoreMount, bool ignoreDismount,
                                  bool withTransitions) {
    const auto* ride = SlotOf<CharacterComponent15>(c, kRideSlot);
    return ride != nullptr && ride->IsBlocking(ignoreMount, ignoreDismount, withTransitions);
}

// Both outputs are written on the path without a ride: the flag is 0 and the transform is the
// identity, which a caller can't tell from a real seat point by the return value.
Transform* Character::GetSlot15Transform(const Character* c, Transform* out, uint8_t* flag, int32_t /*a*/) {
    *flag = 0;
    const auto* ride = SlotOf<CharacterComponent15>(c, kRideSlot);
    if (ride == nullptr) {
        Transform::InitIdentity(out);
        return out;
    }
    ride->GetSeatPoint(out, flag);
    return out;
}

void Character::ForwardToComponent20(Character* c, uint8_t on) {
    if (auto* clips = SlotOf<CharacterComponent20>(c, kClipSlot)) clips->SetEnabled(on);
}

// The module hears the notification before the engine step runs, and the step runs even without a
// module. Naming WorldEntity in the call picks that class's step, not an override further down.
void Character::ForwardToActiveModule(Character* c, uint64_t a, uint64_t b, uint64_t cValue) {
    if (c->activeModule != nullptr) c->activeModule->OnNotification(a, b, cValue);
    c->WorldEntity::RunEngineStep();
}

// The stored value and the returned one are the same, so later readers of hitPointValue see the
// result of the latest call.
float Character::RefreshHitPointValue(Character* c, float amount, int32_t scaleIndex, bool fromLevel) {
    c->hitPointValue = VitalsComponent::ComputeValue(&c->vitals, amount, scaleIndex, fromLevel);
    return c->hitPointValue;
}

// The two fixed resources are requested even when the current target has no record in the
// component table; the record only adds up to two names, of which a zero one is skipped.
void Character::RequestTargetResources(const Character* c) {
    auto* listener = static_cast<CueListener*>(c->GetCueListener());
    if (listener == nullptr) return;
    CueListener::Request(listener, kCueResourceA);
    CueListener::Request(listener, kCueResourceB);
    const auto* target = static_cast<const WorldEntity*>(c->GetCurrentTarget());
    const TableTargetRecord* record = ComponentTable::FindForTarget(c->componentTable, target);
    if (record == nullptr) return;
    for (int32_t index = 0; index < 2; ++index) {
        const uint64_t name = TableTargetRecord::GetName(record, index);
        if (name != 0) CueListener::Request(listener, name);
    }
}

// The character is turned into a handle and resolved again, so the line test receives whatever
// entity the handle stands for at that moment.
bool Character::QueryWithHandle(const Character* characterOrNull, const Vec4& from, const Vec4& to) {
    ProbeFilter filter;
    filter.callback = &ProbeFilter::DefaultCallback;
    filter.argument = EntityHandle::FromEntity(characterOrNull);
    return LineTests::ClearLine(from, to, filter.argument.Resolve());
}

Transform* Character::RunKeyedQuery(const KeyedQueryRecord* record, Transform* out, float time) {
    AnimClip::SampleRootMotion(record->rigId, record->clip, time, record->start, kKeyedQueryTrack, out,
                               false);
    return out;
}

// Returns false even after the hits are sent, so the result can't be used to learn whether
// anything happened. Codes other than 5 do nothing.
bool Character::DebugHitFromPlayer(void* /*item*/, int32_t code) {
    if (code != kActivateEvent) return false;
    WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return false;
    ViewFrame view;
    ViewService::GetViewFrame(ViewService::Get(), &view);
    uint8_t team = 0;
    // The team is read through the returned pointer at once and stored by value, as is the view
    // direction, so every entity in the walk is tested and hit with the same values.
    DebugHitWalk walk{GetDebugContext(), player, *GetLocalPlayerTeam(&team), view.forward};
    ForEachEntity(&HitSelectedEntity, &walk);
    return false;
}

// The engine fills the record first and the key is replaced afterwards; in the other order the
// fill could overwrite kRuleKey. A character whose actions are blocked keeps the engine's key.
RuleRecord* Character::GetRuleKeyFor(const Character* c, RuleRecord* out, int32_t a, int32_t b) {
    GetEngineRuleRecord(out, a, b);
    if (!c->IsActionBlocked()) out->key = kRuleKey;
    return out;
}

// Builds the object in a block from MemAlloc and keeps no pointer to it, so releasing it falls to
// the receiver, and not through a plain delete. Null means the allocation failed.
Character::ValueObject* Character::CreateObjectA(uint64_t value) {
    void* block = MemAlloc(sizeof(ValueObject));
    if (block == nullptr) return nullptr;
    return new (block) ValueObject{kValueObjectOperations, value};
}

// Same allocation rules as CreateObjectA, but the object carries only its operations table.
Character::PlainObject* Character::CreateObjectB() {
    void* block = MemAlloc(sizeof(PlainObject));
    if (block == nullptr) return nullptr;
    return new (block) PlainObject{kPlainObjectOperations};
}
