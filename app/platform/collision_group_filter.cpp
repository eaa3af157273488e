/*
 * Decides which pairs of bodies may collide, from the 32-bit info each body carries. The pair
 * checks all end in Allows, which unpacks both infos through the filter's layout and applies
 * either the sub-system rule or the layer masks. The template is instantiated here for 32 and 64
 * layers, and its class sizes are checked against the real ones. Ray and shape casts are not
 * filtered at all. A separate name test and the single filter installed for the game close the
 * file.
 */
#include "app/platform/collision_group_filter.h"

#include <cstring>
#include <new>

#include "engine/memory/memory_router.h"
#include "engine/spatial/body_collection.h"

namespace {

// The width must stay below 32, because shifting 1u by 32 is undefined; the widest field in use
// has 16 bits.
uint32_t Field(uint32_t info, uint32_t shift, uint32_t bits) {
    return (info >> shift) & ((1u << bits) - 1u);
}

}  // namespace

// The fields lie one after another from bit 0, each starting where the one before ends. kLayout32
// puts them at bits 0, 5, 10 and 15, kLayout64 at 0, 6, 13 and 20.
CollisionInfoFields CollisionInfoLayout::Unpack(uint32_t info) const {
    const uint32_t subShift = layerBits;
    const uint32_t notShift = subShift + subSystemBits;
    const uint32_t groupShift = notShift + notCollideBits;
    return {Field(info, 0, layerBits), Field(info, subShift, subSystemBits),
            Field(info, notShift, notCollideBits), Field(info, groupShift, groupBits)};
}

// Each value is cut to its width before it is shifted, so a wide one cannot spill into its
// neighbour: layer 35 in five bits is stored as 3. In kLayout32, layer 3, sub-system 2,
// not-collide 1 and group 3 give 3 + 64 + 1024 + 98304 = 99395. The shifts must match those in
// Unpack.
uint32_t CollisionInfoLayout::Pack(const CollisionInfoFields& fields) const {
    const uint32_t subShift = layerBits;
    const uint32_t notShift = subShift + subSystemBits;
    const uint32_t groupShift = notShift + notCollideBits;
    return Field(fields.layer, 0, layerBits) | Field(fields.subSystemId, 0, subSystemBits) << subShift |
           Field(fields.notCollideWith, 0, notCollideBits) << notShift |
           Field(fields.systemGroup, 0, groupBits) << groupShift;
}

template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
const KitClassRecord LayerGroupFilter<Mask, N, Size, L>::kClassRecord = {
    N == 32 ? "CollisionGroupFilter" : "CollisionGroupFilter64", Size};

template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
LayerGroupFilter<Mask, N, Size, L>::LayerGroupFilter() {
    // Mask{0} has the mask's own width, so the 64-layer filter gets all 64 bits set.
    for (Mask& mask : layerMasks) mask = ~Mask{0};
}

template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
LayerGroupFilter<Mask, N, Size, L>::LayerGroupFilter(const LayerGroupFilter& other)
    : CollisionFilter(other), filterFlag(other.filterFlag), value(other.value) {
    std::memcpy(layerMasks, other.layerMasks, sizeof(layerMasks));
}

template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
bool LayerGroupFilter<Mask, N, Size, L>::Allows(uint32_t infoA, uint32_t infoB) const {
    const CollisionInfoFields a = L.Unpack(infoA);
    const CollisionInfoFields b = L.Unpack(infoB);
    // Group 0 means no group: groups 0 and 0, or 4 and 7, go by the masks, while 4 and 4 go by
    // sub-system ids. The layer fields have 5 or 6 bits, so they cannot index past 32 or 64 masks.
    if (a.systemGroup != b.systemGroup || a.systemGroup == 0) {
        // Both masks must take the other's layer, or a pair's answer would hang on its order.
        const bool aTakesB = ((layerMasks[a.layer] >> b.layer) & 1u) != 0;
        const bool bTakesA = ((layerMasks[b.layer] >> a.layer) & 1u) != 0;
        return aTakesB && bTakesA;
    }
    // One match in either direction is enough to refuse the pair. Two bodies of one group that
    // both leave these fields at 0 do not collide, since 0 matches 0.
    if (a.subSystemId == b.notCollideWith) return false;
    return b.subSystemId != a.notCollideWith;
}

template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
bool LayerGroupFilter<Mask, N, Size, L>::IsCollisionEnabled(const void*, const void*, uint32_t infoA,
                                                            uint32_t infoB) const {
    return Allows(infoA, infoB);
}

template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
bool LayerGroupFilter<Mask, N, Size, L>::IsCollisionEnabledWithBody(const void*, const CollisionQuery* query,
                                                                    uint32_t bodyInfo) const {
    return Allows(query->collisionInfo, bodyInfo);
}

// Compacts the list in place and keeps its order. The write position never passes the read
// position, so no unread pair is overwritten. If the second of four pairs is refused, the result
// is 3 and the fourth slot still holds its old value; callers must use only the returned count.
template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
int32_t LayerGroupFilter<Mask, N, Size, L>::FilterPairs(const BodyCollection* collection, uint64_t* pairs,
                                                        int32_t count) const {
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t pair = pairs[i];
        const uint32_t infoA = collection->CollisionInfoOf(CollisionPairs::IndexA(pair));
        const uint32_t infoB = collection->CollisionInfoOf(CollisionPairs::IndexB(pair));
        if (Allows(infoA, infoB)) pairs[kept++] = pair;
    }
    return kept;
}

template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
bool LayerGroupFilter<Mask, N, Size, L>::IsRayCastEnabled(const CollisionQuery*, uint32_t) const {
    return true;
}

template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
bool LayerGroupFilter<Mask, N, Size, L>::IsShapeCastEnabled(const CollisionQuery*, uint32_t) const {
    return true;
}

template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
void LayerGroupFilter<Mask, N, Size, L>::OnCollectionAttached(const BodyCollection*) {}

template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
void LayerGroupFilter<Mask, N, Size, L>::OnCollectionDetached(const BodyCollection*) {}

template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
KitClassRef* LayerGroupFilter<Mask, N, Size, L>::GetClassRef(KitClassRef* out) const {
    *out = {this, &kClassRecord};
    return out;
}

// The buffer must be raw memory, aligned and large enough for count filters; nothing already there
// is destroyed.
template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
void LayerGroupFilter<Mask, N, Size, L>::ConstructArray(void* buffer, const void*, int32_t count) {
    auto* at = static_cast<LayerGroupFilter*>(buffer);
    for (int32_t i = 0; i < count; ++i) new (at + i) LayerGroupFilter();
}

template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
void LayerGroupFilter<Mask, N, Size, L>::CopyConstructArray(void* destination, const void* source,
                                                            const void*, int32_t count) {
    auto* to = static_cast<LayerGroupFilter*>(destination);
    const auto* from = static_cast<const LayerGroupFilter*>(source);
    for (int32_t i = 0; i < count; ++i) new (to + i) LayerGroupFilter(from[i]);
}

template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
void LayerGroupFilter<Mask, N, Size, L>::DestroyArray(void* first, const void*, int32_t count) {
    auto* at = static_cast<LayerGroupFilter*>(first);
    // The test reads i before lowering it, so a count of 3 visits 2, 1, 0 and a count of 0 visits
    // nothing.
    for (int32_t i = count; i-- > 0;) at[i].~LayerGroupFilter();
}

template <typename Mask, uint32_t N, uint32_t Size, const CollisionInfoLayout& L>
void LayerGroupFilter<Mask, N, Size, L>::DeletingDestructor(LayerGroupFilter* object, uint32_t flags) {
    RefCountedObject::DeletingDestructor(object, flags, Size);
}

// The member definitions are in this file, so another filter size needs its own instantiation
// here.
template class LayerGroupFilter<uint32_t, 32, 176, kLayout32>;
template class LayerGroupFilter<uint64_t, 64, 560, kLayout64>;

// The masks take 128 and 512 bytes, which leaves 48 in each class for the base and the other
// fields.
static_assert(sizeof(CollisionGroupFilter) == CollisionGroupFilter::kClassSize);
static_assert(sizeof(CollisionGroupFilter64) == CollisionGroupFilter64::kClassSize);

bool NameSuffixFilter(const char* name, int32_t flag) {
    if (flag == 1) return false;
    if (name == nullptr) return true;
    const size_t length = std::strlen(name);
    const size_t suffixLength = std::strlen(kNameFilterSuffix);
    if (length > suffixLength && std::strcmp(name + length - suffixLength, kNameFilterSuffix) == 0)
        return false;
    // The seven-character marker plus any two characters after it: "tree_backup01" is refused, but
    // "tree_backup" passes because its last nine are "ee_backup".
    constexpr size_t kTailLength = 9;
    const size_t markerLength = std::strlen(kNameFilterMarker);
    if (length > kTailLength &&
        std::strncmp(name + length - kTailLength, kNameFilterMarker, markerLength) == 0)
        return false;
    return true;
}

// Never destroyed: the kit may still hold it while the program exits.
CollisionGroupFilter* GetGameCollisionFilter() {
    static CollisionGroupFilter* const filter = new CollisionGroupFilter;
    return filter;
}

void InstallGameCollisionFilter() {
    InstallCollisionFilter(GetGameCollisionFilter());
}
