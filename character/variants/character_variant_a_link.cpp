/*
 * Spawns a link driver, a typed object placed at a door link, for the path of a character tied to
 * a variant-A character. UpdateLinkedTarget runs the whole sequence: it picks a mover, queries
 * that mover's path to the destination, finds the link on it, codes the side and movement mode,
 * looks up a table entry and spawns the driver. The coordinator's linkDriver handle is the shared
 * state that keeps a second driver from being set up while one is live. A step that fails before a
 * usable link is found leaves the door alone; a later failure asks for the door host's removal.
 */
#include <algorithm>
#include <cstring>

#include "character/class/typed_objects.h"
#include "character/variants/character_variants.h"
#include "engine/core/log.h"
#include "engine/data/service_records.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/link_object.h"
#include "engine/navigation/nav_path.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "entities/door_casts.h"
#include "entities/types/door/door_entity.h"
#include "knowledge/actor_coordinator.h"

namespace {

// The time spent finding and setting up link drivers.
ProfileRecord g_linkedTargetProfile{"UpdateLinkedTarget"};

// The path-length limit: M0 up to the distance D0 between the path's ends, M1 from D1, and
// between them a rise of K1 x K2 per metre (the two meet at D1).
constexpr float kNearDistance = 2.0f;  // D0
constexpr float kFarDistance = 12.0f;  // D1
constexpr float kNearLength = 4.0f;    // M0
constexpr float kFarLength = 24.0f;    // M1
constexpr float kLengthRise = 2.0f;    // K1
constexpr float kLengthScale = 1.0f;   // K2
constexpr uint32_t kUsableLinkFlag = 0x02;
constexpr int32_t kBusyState = 1;
constexpr GameTime kLinkedTargetSpan = Units(3000);
constexpr int32_t kCollectCapacity = 4;

// Indexed by DirectionCode's result, so the order must follow its bits: bit 0 picks "reversed",
// bit 1 picks "back".
const char* const kDirectionNames[4] = {"front", "front reversed", "back", "back reversed"};

const char* ModeName(uint16_t mask) {
    switch (mask) {
        case 1:
            return "walk";
        case 2:
            return "run";
        case 4:
            return "crouch";
        case 8:
            return "mode 3";
        case 16:
            return "mode 4";
        case 32:
            return "swim";
        case 64:
            return "climb";
        case 128:
            return "any";
        default:
            return "unknown";
    }
}

float HorizontalDot(const Vec4& a, const Vec4& b) {
    return a.x * b.x + a.z * b.z;
}

// The mover whose path the driver is for: the bound character, else the first linked
// character that is not itself of the class.
Character* ChooseMover(const CharacterVariantA* c) {
    // A live bound character wins outright, with no test of its class; the class filter below
    // applies to the linked ones only.
    if (Character* bound = Character::Cast(c->boundCharacter.Resolve())) return bound;
    WorldEntity* linked[kCollectCapacity] = {};
    const int32_t count = CharacterVariantA::CollectLinkedEntities(c, kCollectCapacity, linked);
    for (int32_t i = 0; i < count; ++i) {
        Character* candidate = Character::CastAny(linked[i]);
        if (candidate != nullptr && CharacterVariantA::CastAny(candidate) == nullptr) return candidate;
    }
    return nullptr;
}

// The first matching entry wins, so an any-mode entry placed ahead of a specific one for the same
// direction hides it. Null means that no entry fits.
const CharacterVariantA::LinkEntry* FindEntry(const CharacterVariantA::LinkTable* table, int32_t direction,
                                              uint16_t mask) {
    for (int32_t i = 0; i < table->count; ++i) {
        const CharacterVariantA::LinkEntry& entry = table->entries[i];
        if (entry.direction == direction &&
            (entry.modeMask == CharacterVariantA::LinkEntry::kAnyMode || (entry.modeMask & mask) != 0))
            return &entry;
    }
    return nullptr;
}

// The entity removed here is the door host itself, not a driver. It is called only once a usable
// link and its host have been found.
void GiveUpHost(WorldEntity* host) {
    LogWarning("a link driver could not be set up: its host is removed");
    Entity::RequestRemoval(host);
}

// The link object on the mover's path that may take a driver now, with its door host.
LinkObject* FindUsableLink(const NavPath& path, DoorEntityBase** host) {
    // On this early return the host pointer is not written, so the caller has to start it at null.
    LinkObject* link = NavLink::FindById(path.objectId);
    if (link == nullptr || link->kind != LinkObject::kLinkKind || (link->flagWord & kUsableLinkFlag) == 0 ||
        link->stateWord == kBusyState)
        return nullptr;
    *host = dynamic_cast<DoorEntityBase*>(CastToEntityTypeC(link->owner.Resolve()));
    return *host != nullptr ? link : nullptr;
}

// Builds and spawns the driver: at the link's transform, the use point in the link's frame, the
// entry's record and its spawn options.
TypedObjectEntity* SpawnDriver(const LinkObject& link, const Transform& linkTransform, const Vec4& usePoint,
                               const CharacterVariantA::LinkEntry& entry, const void* locationObject,
                               const WorldEntity* owner) {
    TypedObjectDescription description;
    description.transform = linkTransform;
    // Subtracting the link's position and then undoing its rotation turns the world-space use
    // point into one relative to the link.
    const Vec4 offset{usePoint.x - link.position.x, usePoint.y - link.position.y,
                      usePoint.z - link.position.z, 0.0f};
    description.point = Transform::InverseRotate(&linkTransform, offset);
    description.recordKey = entry.recordKey;
    description.linkValue = entry.value;
    description.locationObject = locationObject;
    description.linkOwner = owner != nullptr ? owner->GetHandle() : EntityHandle{};
    // An entry whose record is not found still spawns, with the description's own spawn options.
    if (const auto* record = static_cast<const TypedObjectRecord*>(LookupDataRecord(entry.recordKey)))
        TakeSpawnOptions(&description, *record);
    // Set after the record's options are taken, so that nothing they write can replace it.
    description.linkDriver = 1;
    return SpawnTypedObject(description);
}

}  // namespace

// The bits are not simply 1 shifted by the mode: mode 5 gives 64, where a shift would give 32.
// Modes without a case, 3 and 4 among them, count as any mode.
uint16_t CharacterVariantA::MovementModeMask(int32_t mode) {
    switch (mode) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 4;
        case 5:
            return 64;
        default:
            return LinkEntry::kAnyMode;
    }
}

// Bit 0 is set when the use point lies on the negative side of the link's X axis. Bit 1 is set
// when it lies ahead along the host's Z axis, and a reversed host flips that. With both transforms
// unrotated and the use point at x -1, z 2 from the link, the code is 3, or 1 if the host is
// reversed. Height is ignored.
int32_t CharacterVariantA::DirectionCode(const Transform& link, const Vec4& usePoint, const Transform& host,
                                         bool reversed) {
    const Vec4 p{usePoint.x - link.position.x, 0.0f, usePoint.z - link.position.z, 0.0f};
    const Vec4 linkX = Transform::Rotate(&link, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    const Vec4 hostZ = Transform::Rotate(&host, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    int32_t code = HorizontalDot(p, linkX) < 0.0f ? 1 : 0;
    if ((HorizontalDot(p, hostZ) > 0.0f) != reversed) code |= 2;
    return code;
}

// Ends 7 metres apart allow 4 + (7 - 2) x 2 x 1 = 14 metres of path. At 12 metres the slope
// reaches 24, equal to the far limit, so changing one constant alone opens a jump there.
float CharacterVariantA::AllowedPathLength(float d) {
    if (d <= kNearDistance) return kNearLength;
    if (d >= kFarDistance) return kFarLength;
    return kNearLength + (d - kNearDistance) * kLengthRise * kLengthScale;
}

// The order of the candidates is their priority, since ChooseMover takes the first that suits.
// Nulls and repeats are skipped, and slots of out past the returned count are left as they were.
int32_t CharacterVariantA::CollectLinkedEntities(const CharacterVariantA* character, int32_t capacity,
                                                 WorldEntity** out) {
    WorldEntity* candidates[] = {character->GetLinkedEntity(), character->linkedHandle.Resolve(),
                                 character->partner.Resolve()};
    int32_t count = 0;
    for (WorldEntity* entity : candidates) {
        if (entity == nullptr || count >= capacity || std::find(out, out + count, entity) != out + count)
            continue;
        out[count++] = entity;
    }
    return count;
}

const ProfileRecord* CharacterVariantA::LinkedTargetProfile() {
    return &g_linkedTargetProfile;
}

// The destination and the update count are stored first, so they change even when no driver is set
// up.
void CharacterVariantA::UpdateLinkedTarget(CharacterVariantA* character, const LocationRef& destination) {
    character->linkedTargetLocation = destination;
    ++character->linkedTargetUpdates;
    ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (character->GetMovementBody() == nullptr || coordinator == nullptr) return;
    if (coordinator->linkDriver.IsLive()) return;
    // A driver needs a member still unassigned: with 4 members and 4 assigned the call ends here.
    if (ActorCoordinator::MemberCount(coordinator) - coordinator->assignedCount <= 0) return;
    const NamedRef tableRef = GetLinkTableRef();
    const auto* table =
        NamedRef::IsSet(&tableRef) ? static_cast<const LinkTable*>(NamedRef::Get(&tableRef)) : nullptr;
    if (table == nullptr || table->count <= 0) {
        LogWarning("%s: no link table to set up a link driver from", character->GetDisplayName());
        return;
    }
    Character* mover = ChooseMover(character);
    if (mover == nullptr) return;

    // The profile scope closes after the path's 32 inline entries are gone, on every return below.
    const ScopedProfile profile(&g_linkedTargetProfile);
    NavPath path;
    Character::NavQueryInto(mover, &path, destination);
    // The count test also protects the last-point index below, which would fall outside the array
    // for an empty path.
    if (!NavPath::IsValid(&path) || path.count == 0) return;
    const float d = Distance3(path.points[0], path.points[path.count - 1]);
    // Only a path strictly shorter than the limit passes. The negated form also turns away a
    // length that is not a number.
    if (!(NavPath::GetLength(&path) < AllowedPathLength(d))) return;
    DoorEntityBase* host = nullptr;
    LinkObject* link = FindUsableLink(path, &host);
    if (link == nullptr) return;

    Transform linkTransform;
    linkTransform.position = link->position;
    linkTransform.rotation = link->rotation;
    const Vec4 usePoint = Transform::TransformPoint(&linkTransform, link->anchorOffset);
    const int32_t direction = DirectionCode(linkTransform, usePoint, host->transform, host->IsReversed());
    const uint16_t mask = MovementModeMask(character->movementMode);
    const LinkEntry* entry = FindEntry(table, direction, mask);
    // An entry with a zero record key is treated like a missing one, as there is no record to
    // spawn from.
    if (entry == nullptr || entry->recordKey == 0) {
        LogWarning("%s: no link entry for the %s side in %s mode", character->GetDisplayName(),
                   kDirectionNames[direction], ModeName(mask));
        return GiveUpHost(host);
    }
    const ServiceRecord* location = FindServiceRecord(kDataServiceId, link->entry.polygonRef, 0);
    if (location == nullptr || location->linkedObject == nullptr) return GiveUpHost(host);
    TypedObjectEntity* driver =
        SpawnDriver(*link, linkTransform, usePoint, *entry, location->linkedObject, link->owner.Resolve());
    if (driver == nullptr) return GiveUpHost(host);

    // Door, coordinator and character are updated only after the spawn has succeeded, so a failed
    // attempt never leaves a handle to a driver that does not exist. Storing linkDriver is what
    // makes later calls return early while the driver lives.
    host->AcceptLinkDriver(driver->GetHandle());
    coordinator->linkDriver = driver->GetHandle();
    coordinator->linkOwner = character->GetHandle();
    character->linkedTargetUntil = NowOf(character) + kLinkedTargetSpan;
    GetCounts().linkDrivers.fetch_add(1, std::memory_order_relaxed);
}
