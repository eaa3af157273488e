/*
 * Times the character tracker's whole update, its rank step alone, and its keyed sort, the last
 * two each beside a version built on the standard library. The tracker benchmarks share one kind
 * of world, a filled entity pool built before the loop starts. The rank step is called with the
 * world lock already held by the benchmark, while its standard peer hands the lock to the pool
 * walk. Random input comes from fixed seeds, so both sides of a comparison work on the same data.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/bench_world.h"
#include "character/class/character.h"
#include "engine/actors/held_item.h"
#include "knowledge/event_tracker.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/sort.h"
#include "world/world_entity_manager.h"

namespace {

// Gives the tracker a constant motion and a held item that the world can set. The item is not
// owned here, and a null one means the character is unarmed.
class ArmedCharacter : public Character {
public:
    Vec4* GetMotion(Vec4* out) const override {
        *out = {1.0f, 0.0f, 0.5f, 0.0f};
        return out;
    }
    void* GetHeldItem() const override { return held; }
    HeldItem* held = nullptr;
};

// A full pool of 128 live characters: 8 pursued ones and 120 after them, every other one
// armed, so that every step of the tracker has work.
class TrackedWorld {
public:
    static constexpr uint32_t kTargets = 8;

    TrackedWorld() {
        definition_.itemClass = 1;
        part_ = {0.5f, 6.0f};
        // The fixed seed puts the characters at the same places in every run, on a grid of 0.1
        // from 0 to 39.9 in x and y.
        std::mt19937 random(5);
        for (uint32_t i = 0; i < kEntityPoolCapacity; ++i) {
            auto c = std::make_unique<ArmedCharacter>();
            c->transform.position = {static_cast<float>(random() % 400) * 0.1f,
                                     static_cast<float>(random() % 400) * 0.1f, 0.0f, 1.0f};
            characters_.push_back(std::move(c));
        }
        // Both vectors get their full size before any address is taken; growing them later would
        // move the elements away from the characters' pointers.
        trackers_.resize(kEntityPoolCapacity);
        items_.resize(kEntityPoolCapacity);
        for (uint32_t i = kTargets; i < kEntityPoolCapacity; ++i) {
            ArmedCharacter* c = characters_[i].get();
            // The remainder deals the 120 followers out evenly, fifteen to each target: 8 follows
            // 0, 15 follows 7 and 16 follows 0 again.
            trackers_[i].tracked = characters_[i % kTargets]->GetHandle();
            c->eventTracker = &trackers_[i];
            // Even followers are armed, 60 in all. As there are eight targets, an even follower
            // also has an even target, so the groups of targets 0, 2, 4 and 6 are armed throughout
            // and the others not at all.
            if (i % 2 != 0) continue;
            items_[i].definition = &definition_;
            items_[i].parts[1] = &part_;
            // The link is made from both ends: the item names its holder by handle, and the
            // character points at the item.
            items_[i].holder = c->GetHandle();
            c->held = &items_[i];
        }
        WorldEntityManager* m = world_.manager();
        // Held to the end of the constructor, so the pool is filled under the same lock that
        // guards the walks over it.
        ScopedExclusiveLock hold(&m->worldLock);
        for (const auto& c : characters_) {
            auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&m->entityPool));
            record->pending = 0;
            EntityHandle::FromEntity(&record->handle, c.get());
            InteractionRecord::Init(&record->interaction);
        }
    }

    // The trackers belong to the vector, so the characters let go of them before any member is
    // destroyed. The members then go in reverse order: characters, items, trackers and, last, the
    // world with its pool.
    ~TrackedWorld() {
        for (const auto& c : characters_) c->eventTracker = nullptr;
    }

    WorldEntityManager* manager() { return world_.manager(); }
    const std::vector<std::unique_ptr<ArmedCharacter>>& characters() const { return characters_; }

private:
    BenchWorld world_;
    HeldItemDefinition definition_{};
    ItemPart part_{};
    std::vector<EventTracker> trackers_;
    std::vector<HeldItem> items_;
    std::vector<std::unique_ptr<ArmedCharacter>> characters_;
};

void BM_TrackerUpdate128(benchmark::State& state) {
    TrackedWorld world;
    auto tracker = std::make_unique<CharacterTracker>();
    CharacterTracker::Init(tracker.get());
    for (auto _ : state) CharacterTracker::Update(tracker.get());
    state.SetItemsProcessed(state.iterations() * kEntityPoolCapacity);
}
BENCHMARK(BM_TrackerUpdate128);

void BM_TrackerRanks128(benchmark::State& state) {
    TrackedWorld world;
    auto tracker = std::make_unique<CharacterTracker>();
    CharacterTracker::Init(tracker.get());
    for (auto _ : state) {
        // The lock is taken and released in every pass, so its cost counts towards the rank step,
        // as it does in the peer.
        Lock::Lock(&world.manager()->worldLock);
        CharacterTracker::UpdateTrackedEntityRanks();
        Lock::Unlock(&world.manager()->worldLock);
    }
    state.SetItemsProcessed(state.iterations() * kEntityPoolCapacity);
}
BENCHMARK(BM_TrackerRanks128);

// The peer of the rank step: the same walk with a standard hash map of vectors and std::sort.
void BM_StdRanks128(benchmark::State& state) {
    TrackedWorld world;
    WorldEntityManager* m = world.manager();
    for (auto _ : state) {
        // A new map for each pass: its allocations are part of what the peer measures.
        std::unordered_map<const WorldEntity*, std::vector<std::pair<float, Character*>>> groups;
        WalkEntityPool(&m->entityPool, &m->worldLock, EntityFilter::All, [&](WorldEntity* entity) {
            Character* c = Character::Cast(entity);
            if (c == nullptr) return true;
            // The rank is cleared first, so a character that tracks nobody, such as the eight
            // targets, ends the pass without one.
            c->trackedEntityRank = Character::kNoTrackedEntityRank;
            if (const WorldEntity* t = Character::GetTrackedEntity(c))
                groups[t].emplace_back(DistanceSquared3(t->transform.position, c->transform.position), c);
            return true;
        });
        for (auto& [target, members] : groups) {
            // Squared distances sort in the same order as distances, so no square root is needed.
            std::sort(members.begin(), members.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            // The nearest member gets rank 0. A group here has fifteen members, so the ranks end
            // at 14, well within a byte.
            for (size_t i = 0; i < members.size(); ++i)
                members[i].second->trackedEntityRank = static_cast<uint8_t>(i);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntityPoolCapacity);
}
BENCHMARK(BM_StdRanks128);

// Keys run from 0 to 999.99 in steps of 0.01, so a long list may hold equal ones. The pointer
// stays null, since the sorts compare only the key.
std::vector<FloatKeyRecord> RandomEntries(int64_t n) {
    std::mt19937 random(9);
    std::vector<FloatKeyRecord> entries(static_cast<size_t>(n));
    for (auto& e : entries) e = {nullptr, static_cast<float>(random() % 100000) * 0.01f};
    return entries;
}

void BM_SortKeyedEntries(benchmark::State& state) {
    const std::vector<FloatKeyRecord> source = RandomEntries(state.range(0));
    std::vector<FloatKeyRecord> entries;
    for (auto _ : state) {
        // Sorting works in place, so each pass needs the unsorted entries again. The copy is timed
        // in both sort benchmarks alike, and after the first pass it reuses the vector's storage.
        entries = source;
        SortKeyedEntries(entries.data(), static_cast<uint32_t>(entries.size()), CompareSortKey);
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortKeyedEntries)->Arg(128)->Arg(4096);

void BM_StdSortKeyedEntries(benchmark::State& state) {
    const std::vector<FloatKeyRecord> source = RandomEntries(state.range(0));
    std::vector<FloatKeyRecord> entries;
    for (auto _ : state) {
        entries = source;
        // Turns the three-way comparison into the less-than that std::sort needs: equal keys give
        // false in both directions, as a strict ordering must.
        std::sort(entries.begin(), entries.end(), [](const FloatKeyRecord& a, const FloatKeyRecord& b) {
            return CompareSortKey(&a, &b) < 0;
        });
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdSortKeyedEntries)->Arg(128)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
