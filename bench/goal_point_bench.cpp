/*
 * Times three jobs of a character, answering messages, finding a goal point and running the late
 * update, each beside a peer that does comparable work with standard library parts. The message
 * pair uses one character or none and counts sixteen items a pass. The other four benchmarks each
 * build their own Crowd and count 128 items a pass, so their rates read as characters per second.
 * Crowd fills the global NavMesh and empties it when it goes, so two of them must not be alive at
 * once.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "character/class/character.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/spatial/physics_body.h"
#include "engine/world/messages.h"

namespace {

// Ids the character serves itself with a bare set of parts: flags, stored values, hold-until
// times and queries.
constexpr uint64_t kServedIds[] = {
    0x0eccb69b9048778e, 0x100937fce4e51381, 0x11ce4a4dabfc6f51, 0x13ff2c556e7c8827,
    0x1b982cb7eaf91887, 0x1d63f1258ea56925, 0x2e2af3a27b01143c, 0x39e7e7b697fdb936,
    0x25cf40c77cd43e1e, 0x39aa6ef728e38ef5, 0x3af8ccb324ae9751, 0x3c42e80a6a66bd74,
    0x0b0a2e186bc57d00, 0x337e20d046d749a8, 0x69c74b652e614a78, 0xe91e8a8bb6926e05,
};

void BM_HandleMessage(benchmark::State& state) {
    Character c;
    EntityClock clock{};
    clock.now = 100ll << 32;
    c.clock = &clock;
    for (auto _ : state) {
        for (uint64_t id : kServedIds) {
            NamedMessage message;
            message.id = id;
            c.HandleMessage(&message);
            benchmark::DoNotOptimize(message.result.tag);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kServedIds)));
}

// The standard peer: a hash map from id to a handler that sets a flag byte.
void BM_FunctionMapDispatch(benchmark::State& state) {
    uint8_t flags = 0;
    std::unordered_map<uint64_t, std::function<void(NamedMessage*)>> handlers;
    for (size_t i = 0; i < std::size(kServedIds); ++i)
        handlers[kServedIds[i]] = [&flags, i](NamedMessage* m) {
            // Sixteen ids share eight bits: indices 0 and 8 both toggle bit 0. From 0, the first
            // eight messages of a pass bring flags to 0xff and the next eight bring it back to 0,
            // so only the last answer is false and each pass starts alike.
            flags ^= static_cast<uint8_t>(1u << (i % 8));
            m->result = TypedValue::MakeBool(flags != 0);
        };
    for (auto _ : state) {
        for (uint64_t id : kServedIds) {
            NamedMessage message;
            message.id = id;
            auto found = handlers.find(id);
            if (found != handlers.end()) found->second(&message);
            benchmark::DoNotOptimize(message.result.tag);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kServedIds)));
}

// 128 characters spread over one walkable area, each facing its own way.
struct Crowd {
    Crowd() {
        NavMesh::Reset();
        NavMesh::AddArea({0, -1, 0, 0}, {64, 1, 64, 0});
        for (int32_t i = 0; i < 128; ++i) {
            auto c = std::make_unique<Character>();
            // Sixteen columns 4 apart and eight rows 8 apart: index 17 stands at x 5, z 9, and
            // index 127 at x 61, z 57, still inside the 64 by 64 area.
            c->transform.position = Vec4{1.0f + (i % 16) * 4.0f, 0.0f, 1.0f + (i / 16) * 8.0f, 1.0f};
            // The quaternion takes half the angle, so neighbours differ by 0.1 radians of yaw and
            // the 128 headings cover just over two full turns.
            const float halfYaw = 0.05f * static_cast<float>(i);
            c->transform.rotation = Quat{0.0f, std::sin(halfYaw), 0.0f, std::cos(halfYaw)};
            PhysicsBody::Place(&c->physicsBody, c->transform.position);
            characters.push_back(std::move(c));
        }
    }
    ~Crowd() { NavMesh::Reset(); }
    std::vector<std::unique_ptr<Character>> characters;
};

void BM_GoalPoint128(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        for (const std::unique_ptr<Character>& c : crowd.characters) {
            Transform out;
            uint64_t meshRef = 0, polyRef = 0;
            Character::ComputeGoalPointAndFacing(c.get(), &out, 2.0f, &meshRef, &polyRef);
            benchmark::DoNotOptimize(out);
            benchmark::DoNotOptimize(polyRef);
        }
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

// The standard peer: the point a look-ahead along each heading, with the library's sqrt and
// atan2, and no surface.
void BM_StraightLookAhead128(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        for (const std::unique_ptr<Character>& c : crowd.characters) {
            const Quat& q = c->transform.rotation;
            // The rotation applied to the +z axis, without its y part. For a pure yaw this is the
            // sine and cosine of the full angle: index 10 has half yaw 0.5 and gets about 0.84 and
            // 0.54.
            float dx = 2.0f * (q.x * q.z + q.w * q.y);
            float dz = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
            // The length is 1 up to rounding for the crowd's yaw-only rotations; a heading
            // straight up or down would make it 0 and the divisions below invalid.
            const float length = std::sqrt(dx * dx + dz * dz);
            dx /= length;
            dz /= length;
            const Vec4& p = c->transform.position;
            Transform out{Vec4{p.x + 2.0f * dx, p.y, p.z + 2.0f * dz, p.w}, Quat{}};
            const float halfYaw = 0.5f * std::atan2(dx, dz);
            out.rotation = Quat{0.0f, std::sin(halfYaw), 0.0f, std::cos(halfYaw)};
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

// Each of the 128 characters runs its late update, as the late world pass does once a frame.
void BM_LateUpdate128(benchmark::State& state) {
    Crowd crowd;
    EntityClock clock{};
    clock.now = 100ll << 32;
    for (const std::unique_ptr<Character>& c : crowd.characters) {
        c->flags2 |= Character::kLateUpdateFlag;
        c->clock = &clock;
    }
    for (auto _ : state) {
        // Adds 1/32 of 1ll << 32 before the pass, so no two passes run at the same time value. All
        // 128 characters point at this one clock.
        clock.now += 1ll << 27;
        for (const std::unique_ptr<Character>& c : crowd.characters) Character::LateUpdate(c.get(), false);
        benchmark::DoNotOptimize(crowd.characters.front()->movedStamp);
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

// The standard peer: seventeen steps per character kept as a list of std::function, each
// touching the character's stamps as the late update's cheapest steps do.
void BM_StepFunctionList128(benchmark::State& state) {
    Crowd crowd;
    GameTime now = 100ll << 32;
    std::vector<std::vector<std::function<void()>>> steps(crowd.characters.size());
    for (size_t i = 0; i < crowd.characters.size(); ++i) {
        Character* c = crowd.characters[i].get();
        for (int32_t k = 0; k < 17; ++k)
            steps[i].push_back([c, &now, k] {
                // Odd k only: eight of the seventeen steps write the stamp, while all seventeen
                // copy the position. now is captured by reference, so steps built once see the new
                // time of each pass.
                if ((k & 1) != 0) c->movedStamp = now;
                c->lastUpdatePosition = c->transform.position;
            });
    }
    for (auto _ : state) {
        now += 1ll << 27;
        for (const auto& list : steps)
            for (const std::function<void()>& step : list) step();
        benchmark::DoNotOptimize(crowd.characters.front()->movedStamp);
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

}  // namespace

BENCHMARK(BM_LateUpdate128);
BENCHMARK(BM_StepFunctionList128);
BENCHMARK(BM_HandleMessage);
BENCHMARK(BM_FunctionMapDispatch);
BENCHMARK(BM_GoalPoint128);
BENCHMARK(BM_StraightLookAhead128);

BENCHMARK_MAIN();
