#pragma once

// The game's collision filters for the physics kit, for 32 and for 64 collision layers. A
// body's 32-bit collision info packs its layer, its sub-system id, the sub-system id it does
// not collide with and its system group. Bodies of one non-zero group decide by sub-system
// ids; any other pair decides by the layer masks, each layer's mask naming the layers it
// collides with. The kit reaches the filters only through their operations.

#include <cstddef>
#include <cstdint>

#include "engine/spatial/collision_filter.h"

// The packed fields of a collision info.
struct CollisionInfoFields {
    uint32_t layer;
    uint32_t subSystemId;
    uint32_t notCollideWith;
    uint32_t systemGroup;
};

// Bit positions and widths of the fields in one filter's infos.
struct CollisionInfoLayout {
    uint32_t layerBits;
    uint32_t subSystemBits;
    uint32_t notCollideBits;
    uint32_t groupBits;

    CollisionInfoFields Unpack(uint32_t info) const;
    // The inverse of Unpack for values that fit their fields (wider values are cut).
    uint32_t Pack(const CollisionInfoFields& fields) const;
};

inline constexpr CollisionInfoLayout kLayout32 = {5, 5, 5, 16};  // bit 31 belongs to no field
inline constexpr CollisionInfoLayout kLayout64 = {6, 7, 7, 12};

// One filter shape; CollisionGroupFilter and CollisionGroupFilter64 are its two sizes.
template <typename Mask, uint32_t LayerCount, uint32_t ClassSize, const CollisionInfoLayout& Layout>
class LayerGroupFilter : public CollisionFilter {
public:
    static constexpr uint32_t kLayerCount = LayerCount;
    // The size the kit allocates and frees the class by when the size field holds its marker.
    static constexpr uint32_t kClassSize = ClassSize;

    // Every layer collides with every layer.
    LayerGroupFilter();
    // The base copy, a fresh size-and-count word, and the flag byte, value and masks copied.
    LayerGroupFilter(const LayerGroupFilter& other);

    // The collision rule on two infos; the answer does not depend on which body comes first.
    bool Allows(uint32_t infoA, uint32_t infoB) const;

    bool IsCollisionEnabled(const void* first, const void* second, uint32_t infoA,
                            uint32_t infoB) const override;
    bool IsCollisionEnabledWithBody(const void* first, const CollisionQuery* query,
                                    uint32_t bodyInfo) const override;
    int32_t FilterPairs(const BodyCollection* collection, uint64_t* pairs, int32_t count) const override;
    bool IsRayCastEnabled(const CollisionQuery* query, uint32_t bodyInfo) const override;
    bool IsShapeCastEnabled(const CollisionQuery* query, uint32_t bodyInfo) const override;
    void OnCollectionAttached(const BodyCollection* collection) override;
    void OnCollectionDetached(const BodyCollection* collection) override;
    KitClassRef* GetClassRef(KitClassRef* out) const override;

    // The kit's array operations: construct `count` filters one after another in `buffer`,
    // copy-construct them from `source`, and destroy them (last first, memory kept).
    static void ConstructArray(void* buffer, const void* unused, int32_t count);
    static void CopyConstructArray(void* destination, const void* source, const void* unused, int32_t count);
    static void DestroyArray(void* first, const void* unused, int32_t count);
    static void DeletingDestructor(LayerGroupFilter* object, uint32_t flags);

    static const KitClassRecord kClassRecord;

    uint8_t filterFlag = 0;
    uint32_t value = 0;
    Mask layerMasks[LayerCount];
};

using CollisionGroupFilter = LayerGroupFilter<uint32_t, 32, 176, kLayout32>;
using CollisionGroupFilter64 = LayerGroupFilter<uint64_t, 64, 560, kLayout64>;

// Whether a record's name passes the kit's name filter: false for flag 1, for a name longer than
// the suffix that ends with it, and for a name longer than nine characters whose last nine begin
// with the marker; true otherwise (a null name included).
bool NameSuffixFilter(const char* name, int32_t flag);
inline constexpr const char* kNameFilterSuffix = ".tmpl";    // 5 characters
inline constexpr const char* kNameFilterMarker = "_backup";  // 7 characters

// The 32-layer filter the game build installs in the kit.
CollisionGroupFilter* GetGameCollisionFilter();
void InstallGameCollisionFilter();
