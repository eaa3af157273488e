#pragma once

// What a character's spawn needs of the data, for tests that spawn characters: a type record
// under the type text "test.type", the default tick profile, and a description naming them,
// a behaviour root and an animation component.

#include "behaviour/character_type_records.h"
#include "engine/core/name_hash.h"
#include "engine/world/world.h"
#include "navigation/tick_profiles.h"
#include "navigation/tuning_record.h"

class SpawnDataFixture {
public:
    static constexpr const char* kTypeText = "test.type";

    explicit SpawnDataFixture(int32_t typeCode = 9) {
        CharacterTypeRecord record;
        record.modules = &kModuleList;
        record.typeCode = typeCode;
        record.poseScale = 0.75f;
        CharacterTypeRecords::Add(HashName64(kTypeText), record);
        TickProfiles::Add(kDefaultTickProfileKey, EventFlagDefinition{{1, 0, 1, 0, 1}});
    }
    ~SpawnDataFixture() {
        CharacterTypeRecords::Reset();
        TickProfiles::Reset();
    }
    SpawnDataFixture(const SpawnDataFixture&) = delete;
    SpawnDataFixture& operator=(const SpawnDataFixture&) = delete;

    // A request for the type that the spawn accepts; the script id is 0 unless given.
    static void Describe(SpawnParams* params, uint64_t typeHash, uint64_t scriptId = 0) {
        SpawnParams::Construct(params, typeHash, 0, nullptr, nullptr);
        SpawnParams::Init(params, 0);
        SpawnParameterSet* d = &params->parameters;
        SpawnParameterSet::Set(d, TuningKeys::kTypeDefinition, TypedValue::MakeKey(HashName64(kTypeText)));
        d->scriptId = scriptId;
        d->behaviourRoot = HashName64("test.behaviour");
        d->animationComponent = 1;
        d->spawnTransform = &params->transform;
    }

private:
    static constexpr TypeModuleEntry kModules[1] = {{0, {}, 0, 0}};
    static constexpr TypeModuleList kModuleList{kModules, 1};
};
