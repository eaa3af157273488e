// The nearby-character lists for 128 characters of one team: each character's first call of a
// frame refreshes its ally list (roster, casts, distances and the sort over the temporary
// allocator), a second call reads the cache. Beside them the standard peer: the same team
// gathered into an std::vector and ordered with std::sort.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "engine/core/services.h"
#include "engine/world/team_roster.h"
#include "options/frame_state.h"

namespace {

constexpr int32_t kCharacters = 128;
constexpr uint8_t kTeam = 9;
// Sizes the output array as well as the request, so the two can't drift apart.
constexpr int32_t kWanted = 8;

// One team of 128 characters and the frame state they run under. The frame state lives inside this
// object and is registered as a service, so the world has to outlive its lookups; the destructor
// takes the registration back before the storage goes.
class TeamWorld {
public:
    TeamWorld() {
        frame_ = FrameState::Construct(&frameBlock_);
        ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
        for (int32_t i = 0; i < kCharacters; ++i) {
            characters_.push_back(std::make_unique<Character>());
            Character* c = characters_.back().get();
            c->team = kTeam;
            // A scattered square, so the sort has work to do.
            c->transform.position = {static_cast<float>((i * 37) % 16) * 2.0f, 0.0f,
                                     static_cast<float>((i * 11) % 8) * 2.0f, 1.0f};
            Character::CreateNearbyLists(c, 32);
        }
    }
    ~TeamWorld() { ServiceLocator::Register(kFrameStateServiceId, nullptr, 0); }
    Character* character(int32_t i) { return characters_[static_cast<size_t>(i)].get(); }
    // Raising the counter begins a new frame, which is what makes a character's next
    // GetNearbyAllies rebuild its list.
    void NextFrame() { ++frame_->frameCounter; }

private:
    // Raw bytes, because FrameState::Construct builds the object in place; alignas gives them the
    // alignment that type needs.
    alignas(FrameState) unsigned char frameBlock_[sizeof(FrameState)];
    FrameState* frame_ = nullptr;
    std::vector<std::unique_ptr<Character>> characters_;
};

void BM_NearbyAllies128(benchmark::State& state) {
    TeamWorld world;
    Character* out[kWanted];
    for (auto _ : state) {
        // Without this, iterations after the first would time cache reads instead of refreshes.
        world.NextFrame();
        for (int32_t i = 0; i < kCharacters; ++i)
            benchmark::DoNotOptimize(world.character(i)->GetNearbyAllies(kWanted, out));
    }
}
BENCHMARK(BM_NearbyAllies128);

void BM_NearbyAllies128Cached(benchmark::State& state) {
    TeamWorld world;
    Character* out[kWanted];
    // One untimed call per character fills its list. The frame counter then stays put, so the
    // timed loop reads only cached lists.
    for (int32_t i = 0; i < kCharacters; ++i) world.character(i)->GetNearbyAllies(kWanted, out);
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i)
            benchmark::DoNotOptimize(world.character(i)->GetNearbyAllies(kWanted, out));
    }
}
BENCHMARK(BM_NearbyAllies128Cached);

void BM_NearbyAllies128StdSort(benchmark::State& state) {
    TeamWorld world;
    // Room for 32 members, the limit passed to CollectMembers below and the same number
    // CreateNearbyLists is given.
    std::vector<WorldEntity*> members(32);
    std::vector<std::pair<float, Character*>> keyed;
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i) {
            Character* self = world.character(i);
            const uint32_t k = TeamRoster::CollectMembers(GetTeamRoster(), kTeam, members.data(), 32);
            // Clearing keeps the capacity, so the vector stops allocating once it has grown to its
            // largest fill.
            keyed.clear();
            for (uint32_t j = 0; j < k; ++j) {
                Character* m = Character::CastAny(members[j]);
                if (m == nullptr || m == self) continue;
                const Vec4 d = m->transform.position - self->transform.position;
                // The key is the squared distance, which sorts the same as the distance and saves
                // a square root. Character 1 at (10, 0, 6) seen from character 0 at the origin
                // gets 136.
                keyed.emplace_back(d.x * d.x + d.y * d.y + d.z * d.z, m);
            }
            // Positions repeat every 16 characters, so 1 and 17 both stand at (10, 0, 6) and equal
            // keys can occur; std::sort leaves the order among those unspecified.
            std::sort(keyed.begin(), keyed.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            benchmark::DoNotOptimize(keyed.data());
        }
    }
}
BENCHMARK(BM_NearbyAllies128StdSort);

}  // namespace

BENCHMARK_MAIN();
