// The carrier's class: its construction and destruction, its occupant slots, its boarding points
// and the carrier a name stands for.

#include <algorithm>

#include "character/variants/character_variants.h"
#include "engine/actors/perception_component.h"
#include "engine/actors/presence_pool.h"
#include "engine/animation/animation_setup.h"
#include "engine/memory/memory.h"
#include "engine/motion/facing_object.h"
#include "engine/players/player_entities.h"
#include "engine/spatial/body_ignore_pairs.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"
#include "options/boarding_point.h"
#include "tasks/task_controller.h"
#include "world/world_entity_manager.h"

// Answers who sits in a carrier's two seats, who owns it, where it is boarded and which carrier a
// name means, and builds and tears down the object itself. The seat queries resolve the handles in
// occupantSlots on each call, so an occupant that is gone reads as an empty seat without anyone
// clearing it. Where a query accepts slot 2, it means either seat. Boarding points sit in one flat
// array, and BoardingIndex and DecodeBoardingKind must keep agreeing on its order, since the spawn
// fills it through one and look-ups read it through the other.
EntityHandle CharacterVariantB::globalCarrierHandle;
// Raised as a spawn succeeds and lowered on removal from the world; construction and destruction
// leave it alone.
std::atomic<int32_t> CharacterVariantB::carrierCount{0};

namespace {

// Indexed [slot][side] with side 0 first, unlike boardingPoints, which puts side 1 first within
// each slot.
constexpr uint64_t kBoardingPointNames[2][2] = {
    {0x6f70b22a12163311, 0xa097110aa95cefc4},
    {0xadb54f2ca74d7342, 0xa677cf43685d5e61},
};
// The world look-up of a named carrier asks for entities of these kinds.
constexpr uint32_t kNamedEntityFilter = 7;

// Slot 2 (and any slot but 1) reads slot 0.
int32_t FirstSlot(int32_t slot) {
    return slot == 1 ? 1 : 0;
}

// The slot's live entity, marked touched.
WorldEntity* TouchSlot(const CharacterVariantB* carrier, int32_t slot) {
    return carrier->occupantSlots[slot].ResolveAndTouch();
}

// Slot 2 tries slot 0, then slot 1 when slot 0 answers null.
template <typename Test>
auto SlotOrEither(const CharacterVariantB* carrier, int32_t slot, Test test) -> decltype(test(nullptr)) {
    // A null carrier gives null whatever the test, so callers need no check of their own.
    if (carrier == nullptr) return nullptr;
    auto found = test(TouchSlot(carrier, FirstSlot(slot)));
    // Null covers an empty seat as well as an occupant the test turned down. With slot 2,
    // GetOccupantOfTypeX passes over an entity of another class in seat 0 and still finds a match
    // in seat 1.
    if (found != nullptr || slot != 2) return found;
    return test(TouchSlot(carrier, 1));
}

}  // namespace

CharacterVariantB::CharacterVariantB() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
    for (FamilyAStateRecord& record : contactStates) FamilyAStateRecord::Reset(&record, kContactResetName);
    for (NamedRef* ref : {&settingsRef, &oneFrameSettingsRef, &overrideSettingsRef, &gaitTableRef,
                          &speedTableRef, &allowedKeysRef, &auxRecordRef})
        NamedRef::InitEmpty(ref);
    // Bits 4 and 6 keep what the memory held (zero from the factory).
    carrierFlags = static_cast<uint8_t>(kEnabledFlag | (carrierFlags & (kSpawnOptionFlag | kReadyFlag)));
    // The handle starts empty, so the spawn finds nobody to seat unless an occupant is stored here
    // beforehand.
    pendingOccupant = PendingOccupant{EntityHandle{}, 1, std::source_location::current().file_name(), 324,
                                      std::source_location::current().function_name()};
    pendingOccupantValid = 1;
    moveTargetPoint = kNoPosition;
}

// Frees what the carrier owns through plain pointers. Members freed early are still reachable from
// later steps, so a new step that reads one must come before its release.
CharacterVariantB::~CharacterVariantB() {
    // A task's exit may cast its character to its variant, so the tasks end while it is whole.
    if (taskController != nullptr) TaskControllerBase::Clear(taskController);
    for (BoardingPoint*& point : boardingPoints) {
        BoardingPoint::Destroy(point);
        point = nullptr;
    }
    // What the spawn made.
    CarrierMotionObject::Destroy(motionObject);
    for (CarrierPolicy* policy : {auxObject, occupancyPolicy, motionPolicy}) CarrierPolicy::Destroy(policy);
    GaitTestObject::Destroy(gaitNavHelper);
    OccupantLink::Destroy(occupantLink);
    CarrierLocomotion::Destroy(locomotion);
    CarrierContactQuery::Destroy(contactQuery);
    DestroySidePointProvider(this);
    PerceptionComponent::Destroy(perceptionComponent);
    perceptionComponent = nullptr;
    FacingObject::Destroy(facingObject);
    facingObject = nullptr;
    BodyIgnorePairs::Forget(&physicsBody);
    ReleaseCollisionObject(this);
    AnimationSetups::Release(Entity::GetAnimationComponent(this));
    // presenceRecord may point into the carrier's own presence. It is cleared before the pool
    // takes that memory back, while a record from elsewhere is left as it is.
    if (ownPresence != nullptr && presenceRecord == ownPresence->words) presenceRecord = nullptr;
    PresencePool::Give(ownPresence);
    // MemFree gets only an address and a size, so the destructor has to be run by hand first.
    if (cuePlayer != nullptr) {
        cuePlayer->~CuePlayer();
        MemFree(cuePlayer, sizeof(CuePlayer));
    }
}

void* CharacterVariantB::Create(void* /*context*/, void* memory) {
    return FactoryCreate<CharacterVariantB>(memory);
}

const TypeRecord* CharacterVariantB::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

// Goes by live handles alone, whatever the occupant's class, so a seat can be occupied while
// GetOccupantCharacter finds no character in it.
bool CharacterVariantB::IsSlotOccupied(const CharacterVariantB* carrier, int32_t slot) {
    if (carrier == nullptr) return false;
    if (slot == 2) return carrier->occupantSlots[0].IsLive() || carrier->occupantSlots[1].IsLive();
    return carrier->occupantSlots[FirstSlot(slot)].IsLive();
}

Character* CharacterVariantB::GetOccupantCharacter(const CharacterVariantB* carrier, int32_t slot) {
    return SlotOrEither(carrier, slot, [](WorldEntity* e) { return Character::Cast(e); });
}

bool CharacterVariantB::IsTypeX(const WorldEntity* entity) {
    return entity != nullptr && IsOfClass(entity->typeRecord, ControlledObjectClass);
}

WorldEntity* CharacterVariantB::GetOccupantOfTypeX(const CharacterVariantB* carrier, int32_t slot) {
    return SlotOrEither(carrier, slot, [](WorldEntity* e) { return IsTypeX(e) ? e : nullptr; });
}

Character* CharacterVariantB::GetOccupantOfTypeY(const CharacterVariantB* carrier, int32_t slot) {
    return SlotOrEither(carrier, slot, [](WorldEntity* e) { return Character::CastAny(e); });
}

// A level, not a head count: seat 1 counts only once seat 0 is taken, so a lone occupant in seat 1
// gives 0. The carrier must not be null.
int32_t CharacterVariantB::OccupancyLevel(const CharacterVariantB* carrier) {
    if (!carrier->occupantSlots[0].IsLive()) return 0;
    return carrier->occupantSlots[1].IsLive() ? 2 : 1;
}

void CharacterVariantB::FindFreeOccupantSlot(const CharacterVariantB* carrier, FreeSeat* out,
                                             int32_t requestKind) {
    // Kind 1 prefers seat 1 and any other kind seat 0; the other seat is the second choice. Kind 1
    // with seat 1 taken and seat 0 empty gives {0, 1}. A full carrier gives {0, 0}, so the second
    // value must be tested before the slot is used.
    const int32_t first = requestKind == 1 ? 1 : 0;
    const int32_t second = 1 - first;
    if (!carrier->occupantSlots[first].IsLive())
        *out = {first, 1};
    else if (!carrier->occupantSlots[second].IsLive())
        *out = {second, 1};
    else
        *out = {0, 0};
}

Character* CharacterVariantB::GetOwnerCharacter(const CharacterVariantB* carrier) {
    if (carrier == nullptr) return nullptr;
    // The flag wins over ownerHandle, which is not looked at while it is set.
    if ((carrier->carrierFlags & kOwnedByDistinguished) != 0) return Character::Cast(GetPlayerCharacter());
    return Character::Cast(carrier->ownerHandle.Resolve());
}

CharacterVariantB* CharacterVariantB::FindByNameHash(uint64_t name) {
    if (name == kPlayerCarrierName || name == kPlayerCarrierNameB) {
        // The carrier the player rides, as the player's own record names it.
        const Character* player = Character::Cast(GetPlayerCharacter());
        // A player who rides nothing ends the search with null; these two names never reach the
        // general look-ups.
        return player != nullptr ? CastAny(player->carrierHandle.Resolve()) : nullptr;
    }
    if (name == kGlobalCarrierName) return CastAny(GetGlobalCarrier());
    if (name == 0) return nullptr;  // names nothing
    // The manager's answer counts only if it casts to a carrier. Otherwise the world is searched
    // by the same name, and an entity of another class found there also ends as null.
    if (WorldEntityManager* manager = GetWorldEntityManager())
        if (CharacterVariantB* found =
                CastAny(WorldEntityManager::FindEntityByNameHash(manager, name, kNamedEntityFilter)))
            return found;
    return CastAny(World::FindEntityByName(name));
}

WorldEntity* CharacterVariantB::GetGlobalCarrier() {
    return globalCarrierHandle.ResolveAndTouch();
}

bool CharacterVariantB::IsGlobalCarrier(const CharacterVariantB* carrier) {
    // With no live global carrier the handle resolves to null, which no existing carrier equals.
    return carrier == globalCarrierHandle.Resolve();
}

bool CharacterVariantB::IsPlayerOrGlobalCarrier(const CharacterVariantB* carrier) {
    return (carrier->carrierFlags & kOwnedByDistinguished) != 0 || IsGlobalCarrier(carrier);
}

uint64_t* CharacterVariantB::SlotNameHash(uint64_t* out, int32_t slot, bool side) {
    *out = kBoardingPointNames[FirstSlot(slot)][side ? 1 : 0];
    return out;
}

namespace {

// boardingPoints order: (0, 1), (0, 0), (1, 1), (1, 0); other slots the first point.
int32_t BoardingIndex(int32_t slot, int32_t side) {
    // The guard keeps the index within 0 to 3. Slot 1, side 0 gives 1 * 2 + 1 = 3, and slot 0,
    // side 1 gives 0.
    if (slot != 0 && slot != 1) return 0;
    return slot * 2 + (side != 0 ? 0 : 1);
}

}  // namespace

BoardingPoint* CharacterVariantB::GetBoardingPoint(const CharacterVariantB* carrier, int32_t slot,
                                                   int32_t side) {
    return carrier->boardingPoints[BoardingIndex(slot, side)];
}

uint32_t* CharacterVariantB::GetBoardingPointId(const CharacterVariantB* carrier, uint32_t* out, int32_t slot,
                                                int32_t side) {
    const BoardingPoint* point = GetBoardingPoint(carrier, slot, side);
    *out = point != nullptr ? point->id : ObjectId::kNone;
    return out;
}

int32_t CharacterVariantB::GetBoardingPointIds(const CharacterVariantB* carrier, uint32_t* ids,
                                               int32_t count) {
    // A negative count writes nothing and one that is too large stops at the array's end, so the
    // caller must use the returned number. Missing points still take their place as kNone, which
    // keeps positions matched to kinds.
    const int32_t n = std::clamp(count, 0, kBoardingPointCount);
    for (int32_t i = 0; i < n; ++i)
        ids[i] = carrier->boardingPoints[i] != nullptr ? carrier->boardingPoints[i]->id : ObjectId::kNone;
    return n;
}

// The inverse of BoardingIndex: kind 3 gives slot 1, side 0, which maps back to 3. A kind outside
// 0 to 3 leaves both outputs untouched.
bool CharacterVariantB::DecodeBoardingKind(int32_t* slot, int32_t* side, int32_t kind) {
    if (kind < 0 || kind > 3) return false;
    *slot = kind / 2;
    *side = kind % 2 == 0 ? 1 : 0;
    return true;
}
