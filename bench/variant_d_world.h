#pragma once

// A world of characters in the world's pool for the variant-D module benchmarks: a variant-D
// owner with its tracker and clock first, the distinguished character second, and the rest of
// a related team placed where the caller says. The caller's module runs against it.

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/bench_world.h"
#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/world/world.h"
#include "knowledge/event_tracker.h"

struct VariantDWorldSetup {
    int32_t characters = 128;
    Vec4 ownerAt{};
    Vec4 (*placeAt)(int32_t index) = nullptr;  // every character after the owner
    uint8_t ownerTeam = 1;
    uint8_t otherTeam = 2;  // hostile to the owner's; the distinguished character keeps team 0
    GameTime now = 0;
    uint64_t otherTypeKey = 0;  // the type key of the others; 0 leaves it unset
};

class VariantDWorld {
public:
    explicit VariantDWorld(const VariantDWorldSetup& setup) : clock{0, setup.now, 0} {
        TeamRelations::SetHostile(TeamRelations::GetTable(), setup.ownerTeam, setup.otherTeam, true);
        auto owned = std::make_unique<CharacterVariantD>();
        owner = owned.get();
        owner->team = setup.ownerTeam;
        owner->transform.position = setup.ownerAt;
        owner->clock = &clock;
        owner->eventTracker = &tracker;
        tracker.playerStamp = clock.now;
        characters.push_back(std::move(owned));
        for (int32_t i = 1; i < setup.characters; ++i) {
            characters.push_back(std::make_unique<Character>());
            Character* c = characters.back().get();
            c->team = i == 1 ? 0 : setup.otherTeam;
            if (setup.otherTypeKey != 0) c->typeRef.key = setup.otherTypeKey;
            c->transform.position = setup.placeAt(i);
        }
        SetPlayerCharacter(characters[1].get());
        for (const auto& character : characters)
            WorldEntityManager::EnterEntity(world.manager(), character.get());
        WorldEntityManager::Update(world.manager());  // entered characters are no longer pending
    }
    ~VariantDWorld() {
        owner->eventTracker = nullptr;
        SetPlayerCharacter(nullptr);
        for (const auto& character : characters)
            WorldEntityManager::RemoveEntity(world.manager(), character.get());
        TeamRelations::Reset(TeamRelations::GetTable());
    }

    VariantDWorld(const VariantDWorld&) = delete;
    VariantDWorld& operator=(const VariantDWorld&) = delete;

    BenchWorld world;
    EntityClock clock;
    EventTracker tracker;
    CharacterVariantD* owner = nullptr;
    std::vector<std::unique_ptr<Character>> characters;
};
