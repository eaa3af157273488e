/*
 * Carries out item and request operations on a character: giving and equipping items, firing an
 * item's shot, handing requests and objects over from scripts, and forwarding script values to
 * named targets. The two script hand-overs share one path through the character's request slot:
 * the payload is assigned, the caller reference is taken, and only then may the local player be
 * recorded as giver. Named targets live in one map shared by the process and guarded by its own
 * lock, while marking characters holds the world lock for its whole walk.
 */
#include "character/class/item_hand_over.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "character/class/character.h"
#include "character/class/item_handler.h"
#include "components/table_parts.h"
#include "engine/core/log.h"
#include "engine/interaction/giver_record.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/shot_routines.h"
#include "engine/navigation/nav_graph.h"
#include "engine/platform/session.h"
#include "engine/script/script_context.h"
#include "engine/script/script_events.h"
#include "engine/sync/sync.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

constexpr uint64_t kSpecialShotKind = 0x496ddfd2391982c0;
// A shooter character's reach is this much of the item's; no shot climbs steeper than this.
constexpr float kShooterRangeScale = 0.9f;
constexpr float kMaxShotRise = 2.0f;
constexpr float kSpecialSpread = 0.05f;
constexpr float kSpecialSpeed = 120.0f;
constexpr int32_t kOffGraphLogLevel = 3;

Transform ObjectPlace(const EngineObject* object) {
    Transform out;
    Transform::InitIdentity(&out);
    out.position = object->position;
    // The position is a point, so w is forced to 1 whatever the object stores there.
    out.position.w = 1.0f;
    out.rotation = object->rotation;
    return out;
}

std::mutex g_targetLock;
// Holds bare pointers and owns none of them: a target has to outlive its entry, so its name is
// forgotten before the target is destroyed. Filing a name a second time replaces the earlier
// target.
std::unordered_map<uint64_t, NamedTarget*> g_targets;

}  // namespace

bool Character::GiveItem(Character* character, ItemEntity* item, bool fromPlayer, int32_t extra) {
    if (character == nullptr || item == nullptr) return false;
    EquipmentComponent* holder = GetItemHolder(character);
    if (holder == nullptr) return false;
    GiverRecord* giver = nullptr;
    const LocalPlayerRecord* player = GetLocalPlayerRecord();
    // A giver is acquired only when both the player record and the player's character exist.
    // Otherwise the item is still added, with a null giver in its add record.
    if (fromPlayer && player != nullptr && GetPlayerCharacter() != nullptr) {
        giver = GiverRecords::Acquire(character->GetHandle(), GetPlayerCharacterHandle(), player->value);
        ScriptEvents::Trigger(ItemHandOver::kGivenByPlayerEvent);
    }
    const ItemAddRecord record{ItemHandOver::kGiveValue, 0, 0, giver};
    const bool added = holder->AddItem(item, record, extra);
    // A refused item leaves no giver behind.
    if (!added && giver != nullptr) GiverRecords::Release(giver);
    return added;
}

bool Character::EquipItemAs(Character* character, ItemEntity* item, int32_t type, float x, bool value) {
    if (character == nullptr || item == nullptr) return false;
    ItemHandler* handler = CharacterComponentTable::GetItemHandler(character->GetComponentTable());
    // Taking the item comes first because it is what can refuse: a handler that may not equip
    // keeps nothing, and no activation is made or counted.
    if (handler == nullptr || !ItemHandler::TakeItem(handler, item->component.itemId)) return false;
    // Types 0, 2 and 3 activate alike, type 1 differs only by the flag, and any other value,
    // negative ones included, takes the alternate activation.
    switch (type) {
        case 0:
        case 2:
        case 3:
            ItemHandler::Activate(handler, 1, false, x, value);
            break;
        case 1:
            ItemHandler::Activate(handler, 1, true, x, value);
            break;
        default:
            ItemHandler::ActivateAlt(handler, 1, 0, 0, x, false);
            break;
    }
    return true;
}

ShotRecord* Character::FireItemShot(const Vec4& start, const Vec4& direction, ItemEntity* item, uint64_t kind,
                                    float range, Character* shooter) {
    if (item == nullptr) return nullptr;
    const ItemShotRecord* record = ShotRoutines::GetRecord(item);
    // A record without a positive default range defers to its parent, one level up only; a parent
    // without a range is not followed further.
    if (record != nullptr && record->defaultRange <= 0.0f && record->parent != nullptr)
        record = record->parent;
    // A positive `range` from the caller beats the record's, and the shooter's scale applies to
    // either. With no range given, a default of 0 and a parent default of 40, a shooter reaches
    // 36. With neither a range nor a record the reach is 0 and the segment has no length.
    float reach = range > 0.0f ? range : (record != nullptr ? record->defaultRange : 0.0f);
    if (shooter != nullptr) reach *= kShooterRangeScale;
    Vec4 segment = direction * reach;
    // The cap is on height gained over the whole segment, not on an angle, and only upward: a
    // reach of 36 along a direction with y 0.1 would rise 3.6 and is cut to 2, while x and z stay
    // as they are. Downward shots are not limited.
    segment.y = std::min(segment.y, kMaxShotRise);
    // With w at 0 the segment is an offset, so adding it to `start` for the trace keeps the
    // start's own w.
    segment.w = 0.0f;
    // The special kind returns here, so the trace below is filled for general shots only.
    if (kind == kSpecialShotKind)
        return ShotRoutines::FireSpecial(kind, start, segment, kSpecialSpread, kSpecialSpeed, item, shooter);
    ShotRecord* shot = ShotRoutines::FireGeneral(kind, start, segment, item, shooter);
    if (ShotTrace* trace = shot->GetTrace()) *trace = ShotTrace{start, start + segment, 1};
    return shot;
}

bool ItemHandOver::RequestApproachObject(Character* character, EngineObject* object, int32_t option,
                                         bool flag) {
    if (character == nullptr || object == nullptr || !ObjectId::IsLive(object)) return false;
    const LocalPlayerRecord* player = GetLocalPlayerRecord();
    // Without a local player the request still goes out, with index 0 and value 0.
    const int32_t index = player != nullptr ? player->index : 0;
    const int32_t playerValue = player != nullptr ? player->value : 0;
    Character::RequestAction19(character, static_cast<uint64_t>(index), playerValue, ObjectPlace(object),
                               flag, option);
    if (flag) {
        ScriptEvents::Trigger(kApproachRequestedEvent);
        if (character->requestSlot != nullptr)
            ScriptContext::GetCallerRef(&character->requestSlot->requester);
    }
    return true;
}

bool ItemHandOver::HandOverFromScript(Character* character, uint64_t key, void* data, void* callback,
                                      float amount, int32_t value, uint8_t mode, uint64_t definitionName,
                                      bool flag) {
    if (character == nullptr || character->requestSlot == nullptr) return false;
    TypedPayload6a94 payload;
    TypedPayload6a94::Construct(&payload, key, data, amount, callback, value, mode, definitionName, 0);
    RequestHolder::Assign(character->requestSlot, &payload);
    // Has to precede RecordPlayerGiver, which turns away an entry whose requester has thread id 0.
    // Its answer is not passed on: the hand-over counts as done even when no giver was recorded.
    ScriptContext::GetCallerRef(&character->requestSlot->requester);
    if (flag) RecordPlayerGiver(character, kHandedOverEvent);
    return true;
}

bool ItemHandOver::HandOverObjectFromScript(Character* character, EngineObject* object, Character* giver,
                                            uint8_t byteValue, int32_t value, uint64_t kind, bool flag) {
    if (character == nullptr || object == nullptr || giver == nullptr || character->requestSlot == nullptr)
        return false;
    // An object off the graph is still handed over: the receiver finds its own way.
    if (NavGraph::FindNode(NavGraph::Global(), object, 0) == nullptr) {
        Log::Begin(kOffGraphLogLevel);
        Log::Printf("hand-over: object %u has no node in the navigation graph", object->id);
    }
    // The receiver's slot gets the payload, and the giver travels inside it as a handle, not as a
    // pointer.
    TypedPayload3419 payload;
    TypedPayload3419::Construct(&payload, giver->GetHandle(), object, kind, value, byteValue);
    RequestHolder::Assign(character->requestSlot, &payload);
    ScriptContext::GetCallerRef(&character->requestSlot->requester);
    if (flag) RecordPlayerGiver(character, kHandedOverEvent);
    return true;
}

bool ItemHandOver::RecordPlayerGiver(Character* character, uint64_t eventName) {
    const LocalPlayerRecord* player = GetLocalPlayerRecord();
    const EntityHandle playerEntity = GetPlayerCharacterHandle();
    if (character == nullptr || player == nullptr || !playerEntity.IsLive() ||
        character->requestSlot == nullptr)
        return false;
    RequestHolder* entry = character->requestSlot;
    // An entry takes a giver only with a requester present, while not busy and not locked. All
    // tests come before the first write, so a refusal leaves the giver fields untouched and raises
    // no event.
    if (entry->requester.threadId == 0 || entry->entryBusy != 0 || (entry->entryFlags & kEntryLocked) != 0)
        return false;
    entry->giverCharacter = character->GetHandle();
    entry->giverPlayer = playerEntity;
    entry->giverValue = player->value;
    ScriptEvents::Trigger(eventName);
    return true;
}

int32_t ItemHandOver::MarkAllCharacters() {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return 0;
    int32_t marked = 0;
    // Taken before the iterator is set up and held to the return, so the pool walk and the flag
    // writes happen under one exclusive hold.
    const ScopedExclusiveLock hold(&manager->worldLock);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
    for (; !it.AtEnd(); EntityPoolIterator::Advance(&it)) {
        Character* character = Character::Cast(EntityPoolIterator::Deref(&it)->Resolve());
        if (character == nullptr) continue;
        character->stateFlags |= kStateFlagBit1;
        // Counts characters visited, including those that already had the bit.
        ++marked;
    }
    return marked;
}

void NamedTargets::File(uint64_t name, NamedTarget* target) {
    const std::lock_guard hold(g_targetLock);
    g_targets[name] = target;
}

void NamedTargets::Forget(uint64_t name) {
    const std::lock_guard hold(g_targetLock);
    g_targets.erase(name);
}

NamedTarget* NamedTargets::Resolve(const NamedTargetRecord& record) {
    // The lock covers the lookup only. The forwarders call the target after it is released, so a
    // target may itself file or forget names without deadlocking on this non-recursive mutex.
    const std::lock_guard hold(g_targetLock);
    const auto found = g_targets.find(record.name);
    return found == g_targets.end() ? nullptr : found->second;
}

void NamedTargets::ForwardSet(const NamedTargetRecord& record, int32_t a, float value) {
    if (NamedTarget* target = Resolve(record)) return target->Set(a, value);
    LogError("named target %s not found", record.text);
}

void NamedTargets::ForwardTrigger(const NamedTargetRecord& record, int32_t a) {
    if (NamedTarget* target = Resolve(record)) return target->Trigger(a);
    LogError("named target %s not found", record.text);
}

int32_t NamedTargets::ForwardGet(const NamedTargetRecord& record, int32_t a) {
    NamedTarget* target = Resolve(record);
    if (target == nullptr) {
        LogError("named target %s not found", record.text);
        return 0;
    }
    int32_t out = 0;
    // An unknown name, a target with nothing to read and a value that really is 0 all answer 0;
    // only the unknown name is logged.
    return target->Get(a, &out) ? out : 0;
}
