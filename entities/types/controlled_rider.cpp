/*
 * Keeps a rider entity asking its carrier for a seat and tracks the answer through its own keyed
 * values. Spawning reads the carrier id and publishes the controller link, the logic component
 * calls Step on each tick, and Remove or the destructor withdraws the link. Two flags carry the
 * state between steps: link.active says the rider is seated now, and seated says it has been
 * seated at some time.
 */
#include "entities/types/controlled_rider.h"

#include <atomic>
#include <string>

#include "engine/core/run_summary.h"
#include "engine/players/player_entities.h"
#include "engine/world/keyed_values.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"
#include "entities/base/component_base.h"

ClassDescriptor ControlledRider::descriptor{};

namespace {

// The rider's class is the one whose entities count as controlled objects.
const bool kRegistered = [] {
    RegisterClass<ControlledRider>(ControlledRider::kTypeHash, kPropEntityType, 0x10000,
                                   ClassFactoryOf<ControlledRider>);
    ControlledObjectClass = &ControlledRider::descriptor;
    return true;
}();

struct AtomicCounts {
    std::atomic<int32_t> spawned, seated, seatRequests, queryRefreshes;
};
AtomicCounts g_counts;

std::string DescribeRiders() {
    const ControlledRiderCounts c = GetControlledRiderCounts();
    return std::to_string(c.spawned) + " spawned, " + std::to_string(c.seated) + " seated in front (" +
           std::to_string(c.seatRequests) + " seat requests), " + std::to_string(c.queryRefreshes) +
           " query refreshes";
}
const RunSummary::Registration kRiderSummary{"controlled riders", &DescribeRiders};

// The engine's step, then the rider's frame work.
class ControlledRiderComponent : public ComponentBase {
public:
    void Tick() override {
        EntityTicker::Step(this);
        // The engine's step comes first, so the query segment is built from the transform which
        // that step leaves behind.
        if (ControlledRider* rider = ControlledRider::Cast(entity)) rider->Step();
    }
};

Vec4 ForwardOf(const WorldEntity* entity) {
    return Transform::Rotate(&entity->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
}

}  // namespace

ControlledRiderCounts GetControlledRiderCounts() {
    return {g_counts.spawned.load(), g_counts.seated.load(), g_counts.seatRequests.load(),
            g_counts.queryRefreshes.load()};
}

void ResetControlledRiderCounts() {
    g_counts.spawned = 0;
    g_counts.seated = 0;
    g_counts.seatRequests = 0;
    g_counts.queryRefreshes = 0;
}

ControlledRider::ControlledRider() {
    typeRecord = ClassRecord<ControlledRider>();
    keyedValues = &values;
}

ControlledRider::~ControlledRider() {
    // The registered pointer leads into this object, so it must be withdrawn before the memory
    // goes. The comparison leaves a different link, set for the entity in the meantime, in place.
    if (ControllerLinks::Get(this) == &link) ControllerLinks::Set(this, nullptr);
}

ControlledRider* ControlledRider::Cast(WorldEntity* entity) {
    return CheckedCast<ControlledRider>(entity);
}

void ControlledRider::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    PropEntity::SpawnInit(out, params);
    // A code of 1 or more ends the spawn here, with no link published and nothing counted.
    if (out->code >= 1) return;
    carrierId = SpawnParameterSet::GetU64(params, kCarrierIdKey, 0);
    link.offersQuery = 1;
    link.queryValue = kQueryValue;
    ControllerLinks::Set(this, &link);
    g_counts.spawned.fetch_add(1, std::memory_order_relaxed);
}

void ControlledRider::Step() {
    // Rewritten ahead of every return, so the segment follows the rider whether it is asking,
    // seated or let go. An unrotated rider at (2, 0, 5) gets a segment ending at (2, 0, 6).
    link.records[0] = {transform.position, transform.position + ForwardOf(this) * kSegmentLength};
    link.recordCount = 1;
    g_counts.queryRefreshes.fetch_add(1, std::memory_order_relaxed);
    // A carrier marks the riders it seats in their keyed values; one that lets it go clears it.
    const bool seatedNow = EntityKeyedValues::IsTrue(&values, kSeatedKey);
    if (link.active != 0) {
        if (seatedNow) return;
        link.active = 0;
        link.carrier.Clear();
        return;
    }
    // Let go once, it asks no more.
    if (seated != 0 || carrierId == 0) return;
    WorldEntity* carrier = World::FindEntityById(carrierId);
    // Without the carrier there is no handle to link or to send to, even if the seated key is
    // already set. The next Step looks again.
    if (carrier == nullptr) return;
    if (seatedNow) {
        link.carrier = carrier->GetHandle();
        link.active = 1;
        seated = 1;
        g_counts.seated.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Posting changes no seat state. While the key stays false, three steps post three requests;
    // once it is true, the branch above sets both flags and the posting ends.
    PostNamedMessage(GetHandle(), GetGlobalMessageQueue(), kSeatFrontMessage, carrier->GetHandle(),
                     TypedValue::MakeKey(scriptId));
    ++seatRequests;
    g_counts.seatRequests.fetch_add(1, std::memory_order_relaxed);
}

void ControlledRider::Remove() {
    if (ControllerLinks::Get(this) == &link) ControllerLinks::Set(this, nullptr);
    link.carrier.Clear();
    link.active = 0;
    keyedValues = nullptr;
    PropEntity::Remove();
}

LogicComponent* ControlledRider::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<ControlledRiderComponent>(argument);
}

void* ControlledRider::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}
