/*
 * Builds the seated entities and answers questions about their entry points, occupants and model.
 * Spawning reads parameters and offers, then binds a one-bone skeleton and one body part to the
 * class's named point; each frame update recomputes both from the entity's transform. The entry
 * point table and the occupancy mask are separate records, and neither updates the other. A static
 * initialiser registers the seat carrier as a source for Entity::AsCarrier.
 */
#include "engine/actors/carrier_seating.h"

#include "engine/actors/carrier_view.h"
#include "engine/world/registered_class.h"

namespace {

// A kind's position here is its bit in OccupancyRecord::openMask, so reordering the list changes
// what existing masks mean.
constexpr uint64_t kEntryKinds[5] = {0xe84ffc513a095335, 0x534a7a2784f0ca79, 0x9a46ff9baa276602,
                                     0x538b8c566e9e4b38, 0x1fb174928228aa5e};

int32_t IndexInTable(const EntryPointTable* table, uint64_t kind) {
    for (int32_t i = 0; i < table->count && i < EntryPointTable::kCapacity; ++i)
        if (table->kinds[i] == kind) return i;
    return -1;
}

template <typename T>
void* CreateSeated(void* /*argument*/, void* place) {
    return FactoryCreate<T>(place);
}

}  // namespace

bool EntryPointTable::Offers(const EntryPointTable* table, uint64_t kind) {
    return table != nullptr && kind != 0 && IndexInTable(table, kind) >= 0;
}

bool EntryPointTable::IsFree(const EntryPointTable* table, uint64_t kind) {
    if (table == nullptr) return false;
    // A kind missing from the table answers false just like a taken one; Offers tells the two
    // apart.
    const int32_t i = IndexInTable(table, kind);
    return i >= 0 && table->free[i] != 0;
}

bool EntryPointTable::Add(EntryPointTable* table, uint64_t kind, bool isFree) {
    // Duplicates are not checked: a second row for a kind uses up a slot, but lookups stop at the
    // first.
    if (table->count >= kCapacity) return false;
    table->kinds[table->count] = kind;
    table->free[table->count++] = isFree ? 1 : 0;
    return true;
}

bool OccupancyRecord::IsOpen(const OccupancyRecord* record, int32_t kindIndex) {
    // The range test comes first because shifting a 32-bit value by a negative amount or by 32 and
    // more is undefined.
    return record != nullptr && kindIndex >= 0 && kindIndex < 32 && (record->openMask >> kindIndex & 1u) != 0;
}

bool OccupancyRecord::Register(OccupancyRecord* record, uint64_t kind) {
    const int32_t index = EntryKindIndex(kind);
    // Read before the bit is cleared below. With openMask 0x1F and a kind of index 2 this gives
    // true and the mask becomes 0x1B; a second call gives false but still sets takenKind.
    const bool open = IsOpen(record, index);
    record->takenKind = kind;
    if (index < 32) record->openMask &= ~(1u << index);
    return open;
}

int32_t EntryKindIndex(uint64_t kind) {
    for (int32_t i = 0; i < 5; ++i)
        if (kEntryKinds[i] == kind) return i;
    return kNoEntryKindIndex;
}

SeatedEntity::SeatedEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
    // A derived constructor runs later and puts its own class's record over this one.
    Transform::InitIdentity(&boneLocal);
    Transform::InitIdentity(&boneWorld);
    for (SeatRecord& seat : seats.records) Transform::InitIdentity(&seat.transform);
}

SeatedEntity::~SeatedEntity() {
    // The base destructor runs after partList is gone, so the pointer to it is dropped first; any
    // other list stays set.
    if (physicsParts == &partList) physicsParts = nullptr;
}

ClassDescriptor* SeatedEntity::Descriptor() {
    return FiledDescriptor<SeatedEntity>({HashTypeName("SeatedEntity"), kWorldEntityTypeHash, nullptr, 0});
}

void SeatedEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    WorldEntity::SpawnInit(out, params);
    if (out->code > 0) return;
    for (int32_t i = 0; i < kParameterCount; ++i)
        parameters[i] = SpawnParameterSet::GetFloat(params, kParameterKeys[i], parameters[i]);
    const uint64_t offerBits = SpawnParameterSet::GetU64(params, kOffersKey, 0);
    // A value of 5 sets offers 0 and 2 and clears the rest; bits from 10 up are ignored.
    for (int32_t i = 0; i < kOfferCount; ++i) offers[i] = (offerBits >> i & 1u) != 0 ? 1 : 0;
    Transform local;
    Transform::InitIdentity(&local);
    // The virtual name call reaches the derived class here; from the SeatedEntity constructor it
    // would give 0.
    SetNamedPoint(this, GetNamedPointName(), local);
}

SeatedEntity* SeatedEntity::Cast(WorldEntity* entity) {
    return CastByClass<SeatedEntity>(entity, Descriptor());
}

const SeatedEntity* SeatedEntity::Cast(const WorldEntity* entity) {
    return CastByClass<const SeatedEntity>(entity, Descriptor());
}

void SeatedEntity::SetNamedPoint(SeatedEntity* entity, uint64_t pointName, const Transform& local) {
    entity->boneName = pointName;
    entity->boneLocal = local;
    entity->skeleton.boneCount = 1;
    // The skeleton and the part list point into the entity itself, so they hold only while it
    // stays at this address.
    entity->skeleton.boneNames = &entity->boneName;
    entity->skeleton.boneTransforms = &entity->boneWorld;
    entity->part.name = pointName;
    entity->partList.count = 1;
    entity->partList.parts = &entity->part;
    entity->physicsParts = &entity->partList;
    RefreshModel(entity);
}

void SeatedEntity::RefreshModel(SeatedEntity* entity) {
    // The skeleton sees boneWorld through its pointer, but the part holds a copy and has to be
    // written again each time.
    Transform::Multiply(&entity->boneWorld, &entity->boneLocal, &entity->transform);
    entity->part.transform = entity->boneWorld;
}

bool SeatedEntity::AddOccupant(SeatedEntity* entity, const EntityHandle& occupant) {
    // Occupants are compared as resolved entities, so a second handle to the same entity is
    // refused too.
    if (entity->occupantCount >= kMaxOccupants || HasOccupant(entity, occupant.Resolve())) return false;
    entity->occupants[entity->occupantCount++] = occupant;
    return true;
}

bool SeatedEntity::HasOccupant(const SeatedEntity* entity, const WorldEntity* occupant) {
    if (occupant == nullptr) return false;
    for (int32_t i = 0; i < entity->occupantCount; ++i)
        if (entity->occupants[i].Resolve() == occupant) return true;
    return false;
}

Transform SeatedEntity::GetSeatWorldTransform(const SeatedEntity* entity, const SeatRecord* seat) {
    Transform out;
    Transform::Multiply(&out, &seat->transform, &entity->transform);
    return out;
}

SeatCarrierEntity::SeatCarrierEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* SeatCarrierEntity::Descriptor() {
    return FiledDescriptor<SeatCarrierEntity, SeatedEntity>(
        {kTypeHash, HashTypeName("SeatedEntity"), CreateSeated<SeatCarrierEntity>, 0});
}

SeatAnchorEntity::SeatAnchorEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* SeatAnchorEntity::Descriptor() {
    return FiledDescriptor<SeatAnchorEntity, SeatedEntity>(
        {kTypeHash, HashTypeName("SeatedEntity"), CreateSeated<SeatAnchorEntity>, 0});
}

// Filed from static initialisers, so data can spawn either class from the start.
static ClassDescriptor* const kSeatedDescriptors[] = {SeatCarrierEntity::Descriptor(),
                                                      SeatAnchorEntity::Descriptor()};

namespace {

// A seat carrier is steered from its first seat and carries whoever sits in it.
bool SeatCarrierView(WorldEntity* entity, CarrierView* out) {
    const SeatCarrierEntity* carrier =
        CastByClass<SeatCarrierEntity>(entity, SeatCarrierEntity::Descriptor());
    if (carrier == nullptr) return false;
    // Counts only handles that still resolve; AsCarrier hands over a reset view, so the count
    // starts at 0.
    for (int32_t i = 0; i < carrier->occupantCount && i < SeatedEntity::kMaxOccupants; ++i)
        if (carrier->occupants[i].Resolve() != nullptr) ++out->occupantCount;
    if (carrier->occupantCount > 0) out->driver = carrier->occupants[0];
    out->acceptsPassengers = out->occupantCount < SeatedEntity::kMaxOccupants ? 1 : 0;
    out->facing = Transform::Rotate(&carrier->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    return true;
}

[[maybe_unused]] const bool g_seatCarrierViewRegistered = Entity::RegisterCarrierSource(SeatCarrierView);

}  // namespace

namespace Entity {
const Skeleton* GetSeatSkeleton(const WorldEntity* entity) {
    const SeatedEntity* seated = SeatedEntity::Cast(entity);
    return seated != nullptr && seated->skeleton.boneCount > 0 ? &seated->skeleton : nullptr;
}
}  // namespace Entity

namespace BodyParts {
int32_t FindByBone(const BodyPartList* list, const Skeleton* skeleton, int32_t bone, int32_t /*zero*/) {
    // The name is the link: SetNamedPoint gives bone and part the same one, so bone 0 of a seated
    // entity leads to its single part.
    if (list == nullptr || skeleton == nullptr || bone < 0 || bone >= skeleton->boneCount) return -1;
    return BodyPartList::FindByName(list, skeleton->boneNames[bone]);
}
}  // namespace BodyParts
