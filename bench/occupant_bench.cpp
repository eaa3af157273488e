// A frame of 128 owners' occupant components, each seated on its own carrier: the seat load
// measured, the lean stepped, the messages and the alignment checked. Beside it, the peer: the
// same seat-point velocity differences for 128 seats over a std::vector.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/actors/carrier_seating.h"
#include "engine/animation/animation.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/types/occupant_component.h"

namespace {

constexpr int32_t kOwners = 128;
constexpr float kStep = 1.0f / 30.0f;

// A policy of fixed answers: the owner always counts as occupying, a target is always accepted,
// and notifications do nothing. It hands out the address of its own state member, so each rider
// needs a policy of its own.
class BenchPolicy : public OccupantPolicy {
public:
    OccupantState* GetState(WorldEntity*) override { return &state; }
    uint64_t GetSeatName(WorldEntity*, uint64_t) override { return 0; }
    bool IsOccupying(WorldEntity*) override { return true; }
    void SetTargetNotify(WorldEntity*, uint64_t) override {}
    void CommitNotify(WorldEntity*, int32_t, uint64_t) override {}
    bool Accepts(WorldEntity*, WorldEntity*, int32_t) override { return true; }
    void ChangeAnimSet(WorldEntity*, uint64_t, uint64_t) override {}
    OccupantState state;
};

// One owner, its policy and the carrier it sits on. The constructor gives the entity its clock and
// animation before Init, and the carrier its named point before SetTarget names that carrier by
// handle. The entity points at sibling members, so copying is deleted and the benchmark holds
// riders through unique_ptr to keep their addresses fixed.
struct Rider {
    WorldEntity entity;
    EntityClock clock{};
    AnimationComponent animation{};
    BenchPolicy policy;
    SeatCarrierEntity* carrier = nullptr;
    OccupantComponent* occupant = nullptr;

    explicit Rider(float x) {
        entity.transform = Transform{{x, 1, 0, 1}, Quat{}};
        clock.elapsed = SecondsToTime(kStep);
        entity.clock = &clock;
        Entity::SetAnimationComponent(&entity, &animation);
        carrier = new SeatCarrierEntity();
        carrier->transform = Transform{{x, 0, 0, 1}, Quat{}};
        // The offset (0, 1, 0) on a carrier at (x, 0, 0) puts the point at (x, 1, 0), exactly
        // where the entity was placed.
        SeatedEntity::SetNamedPoint(carrier, SeatCarrierEntity::kNamedPoint, Transform{{0, 1, 0, 1}, Quat{}});
        carrier->parameters[0] = carrier->parameters[1] = carrier->parameters[2] = 100.0f;
        carrier->parameters[4] = 5.0f;
        occupant = OccupantComponent::Create();
        occupant->Init(&entity, &policy);
        OccupantTargetRequest request;
        request.handle = carrier->GetHandle();
        request.seatIndex = 1;
        occupant->SetTarget(&request, 0, 0);
    }
    ~Rider() {
        // The occupant goes first, while the entity, policy and carrier it was set up with still
        // exist.
        OccupantComponent::Destroy(occupant);
        delete carrier;
        Entity::SetAnimationComponent(&entity, nullptr);
    }
    Rider(const Rider&) = delete;
    Rider& operator=(const Rider&) = delete;
};

void BM_OccupantUpdate(benchmark::State& state) {
    std::vector<std::unique_ptr<Rider>> riders;
    for (int32_t i = 0; i < kOwners; ++i) riders.push_back(std::make_unique<Rider>(i * 3.0f));
    for (auto _ : state) {
        // The frame number is shared, so it rises once per iteration, while the time is kept per
        // rider and advances in the loop by the same step as its elapsed value.
        ++GetEntityClock()->frame;
        for (const auto& rider : riders) {
            rider->clock.now += SecondsToTime(kStep);
            rider->occupant->Update();
        }
        // Drops the frame's messages so the queue can't grow with the number of iterations.
        GetGlobalMessageQueue()->Clear();
    }
    benchmark::DoNotOptimize(riders[0]->occupant->seatLoad);
}
BENCHMARK(BM_OccupantUpdate);

// The peer: the seat point's velocity and its change over a frame, for the same seats.
void BM_SeatLoadsOverVector(benchmark::State& state) {
    struct Seat {
        Vec4 velocity;
        Vec4 lastVelocity;
        Vec4 load;
    };
    std::vector<Seat> seats(kOwners);
    // The velocity change over one step that counts as a load of 1.
    const float u = kStep * OccupantComponent::kSeatLoadUnit;
    for (auto _ : state) {
        for (Seat& seat : seats) {
            // A seat whose velocity didn't change gets (0, u, 0) / u = (0, 1, 0); gaining u
            // upwards in the step gives (0, 2, 0). The old velocity must be read before the next
            // line replaces it.
            seat.load = (seat.velocity - seat.lastVelocity + Vec4{0, u, 0, 0}) * (1.0f / u);
            seat.lastVelocity = seat.velocity;
        }
        benchmark::DoNotOptimize(seats.data());
    }
}
BENCHMARK(BM_SeatLoadsOverVector);

}  // namespace

BENCHMARK_MAIN();
