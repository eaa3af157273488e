#pragma once

// A spawned variant-E character over the shared variant fixture: its registry entry, and a
// class whose action gate can be opened, as the entry-object rules need.

#include <vector>

#include "character/variants/tests/variant_fixture.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/item_launch.h"
#include "engine/interaction/object_carrier.h"

class GatedVariantE : public CharacterVariantE {
public:
    bool ActionGate() const override { return gateOpen; }
    bool gateOpen = false;
};

class VariantEFixture : public VariantFixture {
public:
    static constexpr uint64_t kEntryKey = 0x5eed0e0e0e0e0e02;
    void SetUp() override {
        VariantFixture::SetUp();
        entry_ = VariantEEntry{};
        NameRegistry::Register(kEntryKey, &entry_);
        SpawnDataFixture::Describe(&params_, CharacterVariantE::kTypeHash, 0);
        SpawnParameterSet::Set(&params_.parameters, CharacterVariantE::kEntryKeyParameter,
                               TypedValue::MakeKey(kEntryKey));
    }
    void TearDown() override {
        DestroySpawned();
        VariantFixture::TearDown();
        NameRegistry::Unregister(kEntryKey);
    }
    // What the character's operations spawned through the engine (the fixture owns the rest).
    static void DestroySpawned() {
        std::vector<EntityHandle> spawned;
        ForEachEntity(
            [](WorldEntity* entity, void* context) {
                if (ObjectCarrier::Cast(entity) != nullptr || LaunchedItem::Cast(entity) != nullptr ||
                    ItemEntity::Cast(entity) != nullptr)
                    static_cast<std::vector<EntityHandle>*>(context)->push_back(entity->GetHandle());
                return true;
            },
            &spawned);
        for (const EntityHandle& handle : spawned) Entity::Destroy(handle.Resolve());
    }
    GatedVariantE* SpawnE(const Skeleton* skeleton = nullptr) {
        return Spawned<GatedVariantE>(skeleton != nullptr ? skeleton : &noBones_.skeleton);
    }

    VariantEEntry entry_;
    OneBoneSkeleton noBones_;
};
