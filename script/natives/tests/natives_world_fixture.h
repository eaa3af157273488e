#pragma once

// A world for natives that order characters about: the entity manager filed as a service, a
// 40 by 40 navigation area, two live characters with script ids, and readers of the orders the
// first one was given.

#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/core/services.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/script/script_harness.h"
#include "engine/world/transform.h"
#include "world/tests/world_fixture.h"

class NativesWorldFixture : public WorldFixture {
protected:
    // The ordered character stands at x = `characterX`, the other at x = 6.
    void SetUpCharacters(float characterX) {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        NavMesh::Reset();
        NavMesh::AddArea({-20, -1, -20, 0}, {20, 1, 20, 0});
        character_ = EnterAt(characterX);
        character_->scriptId = 0x4400;
        other_ = EnterAt(6.0f);
        other_->scriptId = 0x4401;
        Settle();
    }
    void TearDown() override {
        NavMesh::Reset();
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }

    uint64_t Id() const { return character_->scriptId; }
    // A transform box at the point, as a script passes one.
    uint64_t At(float x, float y, float z) {
        Transform transform;
        Transform::InitIdentity(&transform);
        transform.position = {x, y, z, 1.0f};
        return values_.Box(&transform, sizeof(transform));
    }
    const CharacterControlRecord& Control() const { return character_->control; }

    Character* character_ = nullptr;
    Character* other_ = nullptr;
    ScriptTestValues values_;
};
