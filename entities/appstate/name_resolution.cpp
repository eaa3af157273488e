/*
 * Turns a name key into a handle by trying sources in a fixed order: the network player table, the
 * special names, then a walk over the world pool for the nearest related entity. The first source
 * that claims the key decides, even when its answer is the null handle, so a special name never
 * falls through to the walk. ResolveNameToEntity adds a touching resolve on top. The compatibility
 * test at the end stands apart and compares keys only, without looking at the world.
 */
#include "entities/appstate/name_resolution.h"

#include "engine/core/services.h"
#include "engine/platform/network_game.h"
#include "engine/platform/session.h"
#include "engine/players/player_entities.h"
#include "engine/render/effect_service.h"
#include "engine/world/engine_answers.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state_links.h"

EntityHandle HeldNameHandle = {};

namespace {

constexpr int32_t kEffectServiceId = 11;

// Keys that are compatible with any key, and the two groups whose members are compatible
// with each other's.
constexpr uint64_t kWildcardNames[] = {0xaf079722f9bf9572, 0xbda419d50fe61598};
constexpr uint64_t kNameGroupP[] = {0xa2bc9d349eb83bd2, 0x593e64ec019716ad};
constexpr uint64_t kNameGroupQ[] = {0xed6c83ee404a17d9, 0xed6c80ee404a12c0, 0xed6c81ee404a1473,
                                    0xed6c86ee404a1cf2, 0x8a14ea72d2353fc2, 0x8a14e972d2353e0f,
                                    0x8a14e872d2353c5c, 0x8a14e772d2353aa9};

// N is deduced from the array, so groups of different lengths share this one linear search.
template <size_t N>
bool InGroup(const uint64_t (&group)[N], uint64_t key) {
    for (uint64_t member : group)
        if (member == key) return true;
    return false;
}

bool FindNetworkPlayer(EntityHandle* out, uint64_t key) {
    // Outside a networked session the table is not read and out stays as it was.
    if (!IsNetworkedSession()) return false;
    NetworkPlayerTable* table = Session::GetNetworkPlayerTable();
    for (int32_t i = 0; i < NetworkPlayerTable::kCapacity; ++i) {
        const NetworkPlayerEntry* entry = Session::GetPlayerEntry(table, i);
        // Slots may be empty, so the null test comes before the key is read; the first slot with
        // the key wins.
        if (entry == nullptr || entry->nameKey != key) continue;
        *out = entry->handle;
        return true;
    }
    return false;
}

EntityHandle ControlledEntityHandle() {
    const WorldEntity* player = GetPlayerCharacter();
    // A missing player, or a player without a control object, ends as a null entity passed to
    // FromEntity.
    const ControlObject* control = player != nullptr ? PlayerEntities::GetControl(player) : nullptr;
    return EntityHandle::FromEntity(control != nullptr ? control->GetCurrentEntity() : nullptr);
}

EntityHandle HeldHandle() {
    // The resolve serves as a test that the handle still names an entity; if it does not, the
    // caller gets the null handle instead of the stale one.
    return HeldNameHandle.ResolveAndTouch() != nullptr ? HeldNameHandle : EntityHandle{};
}

// Travels through the walk as the untyped context pointer. The best handle starts null, so a walk
// without a match returns the null handle.
struct NearestSearch {
    uint64_t key;
    Vec4 reference;
    float bestDistance;
    EntityHandle best;
};

bool VisitCandidate(WorldEntity* entity, void* context) {
    auto* search = static_cast<NearestSearch*>(context);
    const AttachedState* state = entity->attachedState;
    // An entity with no attached state is still a candidate; only a state that is present but not
    // valid rules it out.
    if (state != nullptr && !state->IsValid()) return true;
    if (!PairTable::AreKeysRelated(search->key, entity->nameHash)) return true;
    // Both sides are squared, so no root is needed. The bound starts at 1.0e6: an entity 1000
    // units away gives 1000000 and is refused, one at 999 gives 998001 and becomes the new bound.
    const float distance = DistanceSquared3(entity->transform.position, search->reference);
    // Strictly nearer: of two at one distance the first in pool order stays.
    if (distance < search->bestDistance) {
        search->bestDistance = distance;
        search->best = entity->GetHandle();
    }
    return true;
}

EntityHandle FindNearestRelated(uint64_t key) {
    // Only a key some pair names second can relate to an entity's name; no lock for the rest.
    if (!PairTable::HasKey(key, false, true)) return {};
    // Without the service the reference point is Vec4{}, and the search still runs.
    const auto* effects = ServiceLocator::GetAs<EffectService>(kEffectServiceId);
    NearestSearch search = {
        key, effects != nullptr ? effects->referencePoint : Vec4{}, kNameSearchLimitSquared, {}};
    WalkWorldPool(&VisitCandidate, &search);
    return search.best;
}

}  // namespace

EntityHandle* ResolveNameToHandle(EntityHandle* out, uint64_t key) {
    *out = EntityHandle{};
    if (FindNetworkPlayer(out, key)) return out;
    if (InGroup(kControlledEntityNames, key)) {
        *out = ControlledEntityHandle();
    } else if (key == kHeldHandleName) {
        *out = HeldHandle();
    } else if (key == kCurrentFocusName) {
        *out = FocusEntityHandle;
    } else {
        *out = FindNearestRelated(key);
    }
    return out;
}

WorldEntity* ResolveNameToEntity(uint64_t key) {
    EntityHandle handle;
    // The returned pointer is to the local handle, so it is resolved within this statement, before
    // the local goes away.
    return ResolveNameToHandle(&handle, key)->ResolveAndTouch();
}

bool AreNamesCompatible(uint64_t a, uint64_t b) {
    if (a == b || InGroup(kWildcardNames, a) || InGroup(kWildcardNames, b)) return true;
    // Two different keys of one group do not match: 0xa2bc9d349eb83bd2 pairs with
    // 0xed6c83ee404a17d9 but not with 0x593e64ec019716ad.
    return (InGroup(kNameGroupP, a) && InGroup(kNameGroupQ, b)) ||
           (InGroup(kNameGroupQ, a) && InGroup(kNameGroupP, b));
}
