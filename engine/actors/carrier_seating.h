#pragma once

// What a carrier or an anchor offers the characters that occupy it: its seat list, its table
// of entry points with the occupancy record that says which are open and which is taken, the
// list of its occupants, the motion it reports, its parameter record and the model that
// carries its named seat point (one bone, with the body part bound to it).

#include <cstdint>
#include <string_view>

#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "engine/world/world.h"

// One seat of a carrier's seat list; its transform is local to the carrier.
struct SeatRecord {
    const void* key = nullptr;
    int32_t seatNumber = 0;
    uint8_t accepts = 0;
    uint8_t secondary = 0;
    uint32_t mask = 0;
    uint32_t maskFilter = 0;
    uint64_t selection[2] = {};
    const char* label = nullptr;
    Transform transform;
};

struct SeatList {
    static constexpr int32_t kCapacity = 4;
    SeatRecord records[kCapacity];
    int32_t count = 0;
};

// The entry kinds a carrier offers and whether each is free now.
struct EntryPointTable {
    static constexpr int32_t kCapacity = 8;
    uint64_t kinds[kCapacity] = {};
    uint8_t free[kCapacity] = {};
    int32_t count = 0;

    static bool Offers(const EntryPointTable* table, uint64_t kind);
    static bool IsFree(const EntryPointTable* table, uint64_t kind);
    // False when the table is full.
    static bool Add(EntryPointTable* table, uint64_t kind, bool isFree);
};

// Which entry kind indices are open (bit i: index i) and the kind an occupant took.
struct OccupancyRecord {
    uint32_t openMask = 0;
    uint64_t takenKind = 0;

    static bool IsOpen(const OccupancyRecord* record, int32_t kindIndex);
    // The occupant takes the kind: it becomes the taken kind and its index closes. Answers
    // whether the kind was open.
    static bool Register(OccupancyRecord* record, uint64_t kind);
};

// The index of an entry kind name: 0 to 3 for the four entry kinds, 4 for the extra kind a
// player's entry asks for, kNoEntryKindIndex for any other name.
constexpr int32_t kNoEntryKindIndex = 31;
int32_t EntryKindIndex(uint64_t kind);

// The seated entities' shared part. A carrier and an anchor differ only by class.
class SeatedEntity : public WorldEntity {
public:
    static constexpr int32_t kMaxOccupants = 4;
    static constexpr int32_t kParameterCount = 8;
    static constexpr int32_t kOfferCount = 10;
    // The spawn keys of the parameter record ("seatParameter0" to "seatParameter7", floats)
    // and of the offer bytes ("seatOffers", bit i sets byte i).
    static constexpr uint64_t kParameterKeys[kParameterCount] = {
        HashName64(std::string_view("seatParameter0")), HashName64(std::string_view("seatParameter1")),
        HashName64(std::string_view("seatParameter2")), HashName64(std::string_view("seatParameter3")),
        HashName64(std::string_view("seatParameter4")), HashName64(std::string_view("seatParameter5")),
        HashName64(std::string_view("seatParameter6")), HashName64(std::string_view("seatParameter7"))};
    static constexpr uint64_t kOffersKey = HashName64(std::string_view("seatOffers"));

    SeatedEntity();
    ~SeatedEntity() override;
    static ClassDescriptor* Descriptor();
    static SeatedEntity* Cast(WorldEntity* entity);
    // The base's step, the parameter record and offers the spawn data gives, then the model
    // with the class's named point where the entity stands.
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void FrameUpdate() override { RefreshModel(this); }
    // The name of the bone that carries the class's seat point.
    virtual uint64_t GetNamedPointName() const { return 0; }
    static const SeatedEntity* Cast(const WorldEntity* entity);

    // Gives the entity its model: one bone named `pointName` at `local` (relative to the
    // entity) and a body part bound to it.
    static void SetNamedPoint(SeatedEntity* entity, uint64_t pointName, const Transform& local);
    // Moves the bone and its part with the entity; run after the entity moved.
    static void RefreshModel(SeatedEntity* entity);
    // False when the list is full or already holds the occupant.
    static bool AddOccupant(SeatedEntity* entity, const EntityHandle& occupant);
    static bool HasOccupant(const SeatedEntity* entity, const WorldEntity* occupant);
    // The seat's world transform.
    static Transform GetSeatWorldTransform(const SeatedEntity* entity, const SeatRecord* seat);

    SeatList seats;
    EntryPointTable entryPoints;
    OccupancyRecord occupancy;
    EntityHandle occupants[kMaxOccupants];
    int32_t occupantCount = 0;
    uint8_t motionFlag = 0;
    float motionValue = 0.0f;
    float leanInput = 0.0f;
    uint8_t blocked = 0;             // the carrier's blocking test
    const char* seatName = nullptr;  // the name of the entity's seat object; null for none
    // Carrier: speed limit, two load limits, -, spring rate, two seat-label values.
    // Anchor: speed limit, two load limits, scale, spring rate.
    float parameters[kParameterCount] = {};
    // What the entity's seats offer an occupant: the flag bytes of its seat capabilities.
    uint8_t offers[kOfferCount] = {};

    // The model: one bone and the body part bound to it.
    uint64_t boneName = 0;
    Transform boneLocal;
    Transform boneWorld;
    Skeleton skeleton{};
    BodyPart part{};
    BodyPartList partList{};
};

class SeatCarrierEntity : public SeatedEntity {
public:
    static constexpr uint64_t kTypeHash = 0x0d7e9255c57e6981;
    static constexpr uint64_t kNamedPoint = 0xcd4de79bc6c93295;
    SeatCarrierEntity();
    static ClassDescriptor* Descriptor();
    uint64_t GetNamedPointName() const override { return kNamedPoint; }
};

class SeatAnchorEntity : public SeatedEntity {
public:
    static constexpr uint64_t kTypeHash = 0xedfbc65f2e40d9d1;
    static constexpr uint64_t kNamedPoint = 0xa354fd1ff0c467c5;
    SeatAnchorEntity();
    static ClassDescriptor* Descriptor();
    uint64_t GetNamedPointName() const override { return kNamedPoint; }
};

namespace Entity {
// The skeleton of a seated entity's model; null for any other entity.
const Skeleton* GetSeatSkeleton(const WorldEntity* entity);
}  // namespace Entity

namespace BodyParts {
// The index of the part of the list bound to the skeleton's bone (the part that carries the
// bone's name), or -1.
int32_t FindByBone(const BodyPartList* list, const Skeleton* skeleton, int32_t bone, int32_t zero);
}  // namespace BodyParts
