/*
 * Spawns variant E's placed objects and makes, launches and releases the item it holds. An
 * object's path runs from an origin, through a carrier entity, to a spawn from the entry's
 * definition; the carrier is then attached, or destroyed when the spawn came back empty. An item
 * is requested, told its launch binding and remembered by handle until a launch or a new item
 * replaces it. A list of linked entities feeds the origin, and counters along these paths end up
 * in the run's summary line.
 */
#include <atomic>
#include <cstring>
#include <string>

#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/actors/component_table.h"
#include "engine/core/run_summary.h"
#include "engine/core/services.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/item_launch.h"
#include "engine/interaction/object_carrier.h"
#include "engine/platform/session.h"
#include "engine/players/command_broadcast.h"
#include "engine/spatial/simulation.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/events/spawn_from_definition.h"

// These 16 bytes are copied unchanged into each default slot of an item request and into the value
// of a launch, so both carry the same data.
const uint8_t CharacterVariantE::kEntryItemValue[16] = {0, 0, 0x80, 0x3f, 0, 0, 0x80, 0x3f,
                                                        0, 0, 0x80, 0x3f, 0, 0, 0,    0};

namespace {

// Tells a new entry item the binding its maker's action component holds (a play record).
constexpr uint64_t kLaunchBindingMessage = 0x55359e1822896248;

CharacterVariantE::EntryCounts g_entryCounts;

// Relaxed order is enough because each count stands alone and no other data is published through
// it.
void Count(std::atomic<uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

Transform WorldOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world;
}

CharacterComponent22* ActionComponent(const CharacterVariantE* character) {
    if (character->componentTable == nullptr) return nullptr;
    // The cast has no run-time check, so slot 22 must hold a CharacterComponent22 or nothing.
    // Callers test the result for null.
    return static_cast<CharacterComponent22*>(ComponentTable::Get(character->componentTable, 22));
}

// Either a missing slot or a zero id makes the result empty; the status field has no say.
bool IsEmptyResult(const CharacterVariantE::EntrySpawnResult& result) {
    return result.handle.slot == nullptr || result.handle.id == 0;
}

// The carrier both kinds of object are placed in, made where the object will stand.
WorldEntity* SpawnCarrier(const CharacterVariantE* character, const Vec4& origin, uint64_t spawnData) {
    // Starts from a copy of the character's transform, so the carrier keeps everything but the
    // position, which becomes the origin.
    Transform at = character->transform;
    at.position = origin;
    SpawnParams params;
    SpawnParams::ConstructAt(&params, CharacterVariantE::kEntryCarrierType,
                             ServiceLocator::Get(kStageWorldServiceId), at);
    SpawnParameterSet::Set(&params.parameters, ObjectCarrier::kSpawnDataKey, TypedValue::MakeKey(spawnData));
    SpawnParams::Init(&params, 0);
    return SpawnEntity(&params);
}

// The spawn both objects share; `definition` and `command` tell them apart.
CharacterVariantE::EntrySpawnResult* SpawnPlacedObject(CharacterVariantE* character,
                                                       CharacterVariantE::EntrySpawnResult* out,
                                                       const Vec4& origin, const SpawnDefinition* definition,
                                                       uint64_t command, bool replicated) {
    // The entry is used without a null test here and in the two callers, so the character must
    // already have one.
    const VariantEEntry* entry = CharacterVariantE::GetRequiredEntry(character);
    WorldEntity* carrier = SpawnCarrier(character, origin, entry->entryObjectCarrierData);
    // Without a carrier the spawn still goes ahead, with an empty carrier handle.
    const EntityHandle carrierHandle = carrier != nullptr ? carrier->GetHandle() : EntityHandle{};
    CharacterVariantE::SpawnFromEntryDefinition(character, origin, definition, replicated, out,
                                                carrierHandle);
    // A command the peers run for themselves: their echo comes back replicated and stops here.
    if (IsNetworkedSession() && !replicated && character->IsActionBlocked())
        CommandBroadcast::Send(character->GetHandle(), command, CommandBroadcast::kAllPeers);
    // The carrier was made first, so a failed spawn has to take it away again. Clearing the result
    // also drops the status, leaving callers one plain empty value to test.
    if (IsEmptyResult(*out)) {
        Entity::Destroy(carrier);
        Count(g_entryCounts.failedSpawns);
        *out = CharacterVariantE::EntrySpawnResult{};
        return out;
    }
    ObjectCarrier::Attach(ObjectCarrier::Cast(carrier), character->GetHandle(), out->handle);
    return out;
}

// A new item learns the launch binding while the action component answers for one and holds
// its value.
void SendLaunchBinding(const CharacterVariantE* character, const ItemEntity* item) {
    // The order of the tests matters: the component is asked for its value only after it says it
    // answers for a binding. The message carries the pointer itself, and the reply is not read.
    const CharacterComponent22* actions = ActionComponent(character);
    const void* binding = nullptr;
    if (actions == nullptr || !actions->AnswersLaunchBinding() || !actions->GetBindingValue(&binding)) return;
    TypedValue reply;
    SendNamedMessage(&reply, item->GetHandle(), kLaunchBindingMessage, EntityHandle{},
                     TypedValue::MakePointer(binding, ValueTag::MessageRecord));
    Count(g_entryCounts.bindingsSent);
}

}  // namespace

// Tries three sources in order: the named bone, the average position of the linked entities, then
// the character's own position plus a fixed offset along world axes. In the average, live entities
// at x 10 and 20 give 15; a third, stale one makes it 30 / 3 = 10. If every linked handle is
// stale, the result is the zero vector and the last source is not tried.
Vec4* CharacterVariantE::ComputeEntryOrigin(const CharacterVariantE* character, Vec4* out) {
    const Skeleton* skeleton = const_cast<CharacterVariantE*>(character)->GetAnimationDriver()->skeleton;
    // Bone 0 is a real bone; only a negative index means that the name was not found.
    const int32_t bone = Skeleton::FindBone(skeleton, kEntryOriginBone);
    Transform boneTransform;
    if (bone >= 0 && Skeleton::GetBoneTransform(skeleton, bone, &boneTransform)) {
        *out = boneTransform.position;
        return out;
    }
    if (character->linkedCount > 0) {
        Vec4 sum{};
        for (uint32_t i = 0; i < character->linkedCount; ++i)
            if (const WorldEntity* linked = character->linked[i].Resolve())
                sum = sum + WorldOf(linked).position;
        // A stale entry adds nothing but still counts.
        *out = sum * (1.0f / static_cast<float>(character->linkedCount));
        return out;
    }
    *out = WorldOf(character).position + kEntryOriginOffset;
    return out;
}

// The spawned flag is set only after a spawn that gave an object, so a failure leaves
// CanSpawnEntryObject free to allow another try. This method does not test the flag itself; a
// caller that wants one object at a time must do so first.
CharacterVariantE::EntrySpawnResult* CharacterVariantE::SpawnEntryObject(CharacterVariantE* character,
                                                                         EntrySpawnResult* out,
                                                                         bool replicated) {
    const VariantEEntry* entry = GetRequiredEntry(character);
    Vec4 origin;
    ComputeEntryOrigin(character, &origin);
    SpawnPlacedObject(character, out, origin, entry->entryObjectDefinition, kSpawnEntryObjectMessage,
                      replicated);
    if (IsEmptyResult(*out)) return out;
    // Set before the event is posted, so a listener that looks at the character finds the flag
    // already up.
    character->variantFlagsB |= kEntryObjectSpawned;
    PostNamedMessage(character->GetHandle(), GetGlobalMessageQueue(), kEntryObjectSpawnedEvent,
                     EntityHandle{});
    Count(g_entryCounts.entryObjects);
    return out;
}

// Takes the offset in the character's own frame and turns it by the character's world rotation
// before adding it to the origin; a zero offset leaves the origin alone. Unlike SpawnEntryObject
// it leaves the spawned flag untouched, so it does not use up the entry object. Both post the same
// event id, so the id alone does not tell a listener which object appeared.
CharacterVariantE::EntrySpawnResult* CharacterVariantE::SpawnSecondaryObject(CharacterVariantE* character,
                                                                             EntrySpawnResult* out,
                                                                             const Vec4& offset,
                                                                             bool replicated) {
    const VariantEEntry* entry = GetRequiredEntry(character);
    Vec4 origin;
    ComputeEntryOrigin(character, &origin);
    const Transform world = WorldOf(character);
    origin = origin + Transform::Rotate(&world, offset);
    SpawnPlacedObject(character, out, origin, entry->secondaryObjectDefinition, kSpawnSecondaryObjectMessage,
                      replicated);
    if (IsEmptyResult(*out)) return out;
    PostNamedMessage(character->GetHandle(), GetGlobalMessageQueue(), kEntryObjectSpawnedEvent,
                     EntityHandle{});
    Count(g_entryCounts.secondaryObjects);
    return out;
}

// Clears the result first, so a null definition returns an empty one and leaves the stamp below
// untouched.
void CharacterVariantE::SpawnFromEntryDefinition(CharacterVariantE* character, const Vec4& position,
                                                 const SpawnDefinition* definition, bool replicated,
                                                 EntrySpawnResult* out, const EntityHandle& carrier) {
    *out = EntrySpawnResult{};
    if (definition == nullptr) return;
    const EntityHandle self = character->GetHandle();
    SpawnFromDefinitionRequest request{};
    // The request starts zeroed, and a zeroed transform is not an identity, so each frame has to
    // be set explicitly.
    for (Transform& frame : request.partFrames) Transform::InitIdentity(&frame);
    request.instanceCount = 1;
    request.mode = 1;
    Transform::InitIdentity(&request.transform);
    request.transform.position = position;
    request.source = self;
    request.instigator = self;
    request.entries[0] = self;
    request.world = ServiceLocator::Get(kStageWorldServiceId);
    request.flags = replicated ? kSpawnReplicated : 0;
    // Starts as a failure, so the result reads as failed unless the spawn reports success.
    int32_t status = kNoSuchDefinition;
    SpawnFromHeldDefinition(&out->handle, definition, &request, &status, carrier);
    // Folds the spawn's status codes into two values: 0 for spawned, 1 for anything else.
    out->status = status == kSpawnedFromDefinition ? 0 : 1;
    // Stamped whether or not the spawn succeeded, and for entry and secondary objects alike.
    // OnLifecycleEvent measures the entry object's cooldown from this time.
    character->lastEntryObjectStamp = NowOf(character);
}

// An entry that names no item returns before anything is released, so the held item survives that
// case. Once past it the held item goes first, and a request that yields nothing does not bring it
// back.
bool CharacterVariantE::CreateEntryItem(CharacterVariantE* character, uint64_t value) {
    const VariantEEntry* entry = GetRequiredEntry(character);
    if (entry->entryItem == 0) return false;
    ObjectRequest request{};
    request.type = kEntryItemRequestKind;
    request.itemId = entry->entryItem;
    request.owner = character->GetHandle();
    request.value = value;
    for (Vec4& slot : request.defaults) std::memcpy(&slot, kEntryItemValue, sizeof(kEntryItemValue));
    request.count = 1;
    request.slot = -1;
    request.flags = ObjectRequest::defaultFlags;
    Transform::InitIdentity(&request.transform);
    request.transform.position = WorldOf(character).position;
    // The item it held goes before the new one is made.
    ReleaseEntryItem(character);
    ItemEntity* item = ObjectRequest::Make(&request);
    if (item == nullptr) return false;
    // Sent while the item is fresh, before its handle is stored on the character. An item still
    // counts as created when there is no binding to send.
    SendLaunchBinding(character, item);
    character->entryItemHandle = item->GetHandle();
    Count(g_entryCounts.itemsCreated);
    return true;
}

// The two early returns leave the held item alone. Past them the launch counts as made whatever
// Launch returns: the component is notified, the throw stamped and the held item released, and
// only the velocity step needs an object.
bool CharacterVariantE::LaunchEntryItem(CharacterVariantE* character, const Vec4& aim, const Vec4& origin,
                                        const Vec4& motion, bool keyGiven) {
    const VariantEEntry* entry = GetRequiredEntry(character);
    const uint64_t id = entry->entryItem;
    if (id == 0) return false;
    const ItemLaunchDefinition* itemDefinition = ItemLaunches::FindDefinition(id);
    if (itemDefinition == nullptr) return false;
    ItemLaunch launch;
    launch.projectileType = kEntryItemLaunchType;
    launch.thrower = character->GetHandle();
    launch.aim = aim;
    launch.origin = origin;
    launch.motion = motion;
    // An item may launch as something else: item A with launch reference B launches under id B,
    // while itemId stays A. Without a reference the item's own id serves for both.
    launch.launchId = itemDefinition->launchReference != 0 ? itemDefinition->launchReference : id;
    launch.itemId = id;
    launch.keyGiven = keyGiven ? 1 : 0;
    Transform::InitIdentity(&launch.point.transform);
    // The launch point gets an entity and a point name only when the entry asks for them;
    // otherwise it keeps just the identity transform.
    if (entry->launchFromNamedPoint != 0) {
        character->GetFallbackTrackedHandle(&launch.point.entity);
        launch.point.pointName = kEntryItemLaunchPoint;
    }
    for (int32_t b = 0; b < 16; ++b) launch.value[b] = kEntryItemValue[b];
    WorldEntity* object = ItemLaunches::Launch(launch);
    if (CharacterComponent22* actions = ActionComponent(character)) actions->Notify();
    if (object != nullptr) ItemLaunches::SetVelocity(object, motion);
    Character::StampThrow(character);
    ReleaseEntryItem(character);
    // ReleaseEntryItem leaves the handle as it was, so it is emptied here; the item state query
    // answers from this field.
    character->entryItemHandle = EntityHandle{};
    Count(g_entryCounts.itemsLaunched);
    return true;
}

// Destroys the item but does not clear entryItemHandle. A launch empties the handle afterwards,
// and a successful create overwrites it.
void CharacterVariantE::ReleaseEntryItem(CharacterVariantE* character) {
    const EntityHandle copy = character->entryItemHandle;
    Entity::Destroy(ItemEntity::Cast(copy.Resolve()));
}

// Tells whether the entry names an item, not whether the character holds one now.
bool CharacterVariantE::HasEntryItem(const CharacterVariantE* character) {
    return character->requiredEntry != nullptr && character->requiredEntry->entryItem != 0;
}

// The spawned flag blocks a second entry object. It is raised by a successful spawn, and also by
// OnLifecycleEvent while the cooldown still runs.
bool CharacterVariantE::CanSpawnEntryObject() const {
    return ActionGate() && requiredEntry != nullptr && requiredEntry->entryObjectDefinition != nullptr &&
           (variantFlagsB & kEntryObjectSpawned) == 0;
}

// Fills in defaults first, so each early return still leaves a complete profile. The speed takes
// two lookups: the entry's item gives a launch reference, and that reference's definition gives
// launchSpeed. An item without a reference keeps the default speed, even though LaunchEntryItem
// would launch it under its own id.
void CharacterVariantE::GetLaunchProfile(LaunchProfile* out) const {
    *out = LaunchProfile{};
    Transform::InitIdentity(&out->transform);
    out->key = kLaunchProfileKey;
    out->reach = 3.0f;
    out->launcher = ActionComponent(this);
    out->spread = 2.0f;
    out->speed = kDefaultLaunchSpeed;
    if (requiredEntry == nullptr) return;
    const ItemLaunchDefinition* item = ItemLaunches::FindDefinition(requiredEntry->entryItem);
    if (item == nullptr || item->launchReference == 0) return;
    if (const ItemLaunchDefinition* launch = ItemLaunches::FindDefinition(item->launchReference))
        out->speed = launch->launchSpeed;
}

// Does not look for duplicates: a handle added twice weighs twice in the average origin and
// receives linked messages twice. At capacity the list is unchanged and the refusal is counted.
bool CharacterVariantE::AddLinked(const EntityHandle& handle) {
    if (linkedCount >= kLinkedCapacity) {
        Count(g_entryCounts.linkedRefused);
        return false;
    }
    linked[linkedCount++] = handle;
    return true;
}

// Fills the gap with the last handle, so order is not kept: removing B from A, B, C, D leaves A,
// D, C. Only the first match goes, and an unknown handle changes nothing.
void CharacterVariantE::RemoveLinked(const EntityHandle& handle) {
    for (uint32_t i = 0; i < linkedCount; ++i) {
        if (linked[i] != handle) continue;
        --linkedCount;
        linked[i] = linked[linkedCount];
        // Empties the slot that fell off the end, which also covers removing the last handle,
        // where the copy above was onto itself.
        linked[linkedCount] = EntityHandle{};
        return;
    }
}

CharacterVariantE::EntryCounts& CharacterVariantE::GetEntryCounts() {
    return g_entryCounts;
}

// The counters are cleared one by one, not as a group, so an event counted meanwhile may survive
// in one and not in another. A new counter has to be added to this list.
void CharacterVariantE::ResetEntryCounts() {
    for (std::atomic<uint64_t>* count :
         {&g_entryCounts.entryObjects, &g_entryCounts.secondaryObjects, &g_entryCounts.failedSpawns,
          &g_entryCounts.itemsCreated, &g_entryCounts.itemsLaunched, &g_entryCounts.linkedRefused,
          &g_entryCounts.bindingsSent})
        count->store(0, std::memory_order_relaxed);
}

// ---- the run's summary ----

namespace {

uint64_t Read(const std::atomic<uint64_t>& count) {
    return count.load(std::memory_order_relaxed);
}

// "variant-E entries: 1 entry objects, 0 secondary objects (0 failed), 0 items made, 0 launched,
// 0 linked refused, 0 bindings sent; 12 messages, 0 event sources, 0 source events, 0 lookup
// updates, 0 replies, 0 lifecycle calls"
std::string DescribeEntries() {
    // Each counter is loaded separately, so the line is not one consistent snapshot while the game
    // runs. The message counts for value events and threshold events are kept but not printed.
    const CharacterVariantE::EntryCounts& e = g_entryCounts;
    const CharacterVariantE::MessageCounts& m = CharacterVariantE::GetMessageCounts();
    return std::to_string(Read(e.entryObjects)) + " entry objects, " +
           std::to_string(Read(e.secondaryObjects)) + " secondary objects (" +
           std::to_string(Read(e.failedSpawns)) + " failed), " + std::to_string(Read(e.itemsCreated)) +
           " items made, " + std::to_string(Read(e.itemsLaunched)) + " launched, " +
           std::to_string(Read(e.linkedRefused)) + " linked refused, " +
           std::to_string(Read(e.bindingsSent)) + " bindings sent; " + std::to_string(Read(m.messages)) +
           " messages, " + std::to_string(Read(m.eventSources)) + " event sources, " +
           std::to_string(Read(m.sourceEvents)) + " source events, " + std::to_string(Read(m.lookupUpdates)) +
           " lookup updates, " + std::to_string(Read(m.replies)) + " replies, " +
           std::to_string(Read(m.lifecycleCalls)) + " lifecycle calls";
}

// Constructing this object is what registers the summary. It is handed the function, not a
// finished text.
const RunSummary::Registration kEntriesSummary{"variant-E entries", &DescribeEntries};

}  // namespace
