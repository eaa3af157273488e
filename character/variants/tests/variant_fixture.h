#pragma once

// What the variant tests share: the skeletons the classes check at spawn, and a fixture that
// spawns a class as the engine does and owns what it spawned.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "character/class/tests/spawn_fixture.h"
#include "character/variants/character_variants.h"
#include "engine/animation/animation.h"
#include "engine/core/name_hash.h"
#include "engine/data/tests/json_data.h"
#include "engine/world/engine_state_record.h"
#include "world/tests/population_fixture.h"

// One bone: enough for a class that checks only that a skeleton is there.
struct OneBoneSkeleton {
    uint64_t name = 0x1;
    Skeleton skeleton{1, &name, nullptr};
};

// Every bone variant A's rigs name and the reference bone; `missing` (when given) is left out.
class RigSkeleton {
public:
    explicit RigSkeleton(uint64_t missing = 0) {
        for (const auto& list : CharacterVariantA::kRigBones)
            for (uint64_t name : list)
                if (name != missing) names_.push_back(name);
        if (missing != CharacterVariantA::kReferenceBone) names_.push_back(CharacterVariantA::kReferenceBone);
        skeleton_.boneCount = static_cast<int32_t>(names_.size());
        skeleton_.boneNames = names_.data();
        skeleton_.boneTransforms = nullptr;
    }
    const Skeleton* Get() const { return &skeleton_; }

private:
    std::vector<uint64_t> names_;
    Skeleton skeleton_{};
};

// What the engine gives a character before its spawn: its clock, its animation component (when
// the data names one), its state record and its skeleton.
inline void PrepareForSpawn(Character* character, EntityClock* clock, const Skeleton* skeleton,
                            bool animationComponent = true) {
    character->clock = clock;
    if (animationComponent) Entity::CreateAnimationComponent(character);
    Entity::CreateEngineStateRecord(character);
    character->GetAnimationDriver()->skeleton = skeleton;
}

class VariantFixture : public PopulationFixture {
public:
    void SetUp() override {
        PopulationFixture::SetUp();
        params_ = SpawnParams{};
        clock_ = EntityClock{0, Units(1000), 0};
    }
    void TearDown() override {
        owned_.clear();
        PopulationFixture::TearDown();
    }

    // A fresh character the fixture owns, not yet prepared or spawned.
    template <typename T>
    T* Own() {
        auto owned = std::make_unique<T>();
        T* character = owned.get();
        owned_.push_back(std::move(owned));
        return character;
    }
    template <typename T>
    T* SpawnOne(SpawnResult* result, const Skeleton* skeleton) {
        T* character = Own<T>();
        PrepareForSpawn(character, &clock_, skeleton, params_.parameters.animationComponent != 0);
        character->SpawnInit(result, &params_.parameters);
        return character;
    }
    template <typename T>
    T* Spawned(const Skeleton* skeleton) {
        SpawnResult result;
        T* character = SpawnOne<T>(&result, skeleton);
        EXPECT_EQ(result.code, 0);
        return character;
    }

    SpawnDataFixture data_;
    SpawnParams params_;
    EntityClock clock_{};
    std::vector<std::unique_ptr<Character>> owned_;
};
