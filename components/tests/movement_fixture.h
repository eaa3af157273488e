/*
 * Builds the owner and the surroundings that a movement component needs, so that a test can drive
 * it frame by frame with scripted answers. The component is created last, once the owner has its
 * clock, animation, locomotion data and registered set names. Several of these are filed outside
 * the character, in tables and registries that outlive the fixture, so the teardown takes them
 * back before the character goes. Requests enter through the component's own submit call and take
 * effect when a frame is run.
 */
#pragma once

// A character with locomotion data for its three modes and an animation component, and its
// movement component, for the tests of the movement's modes, actions and strides.

#include <gtest/gtest.h>

#include <initializer_list>

#include "character/class/character.h"
#include "components/character_component0.h"
#include "components/movement_states.h"
#include "engine/animation/animation.h"
#include "engine/animation/locomotion_data.h"
#include "engine/core/time.h"
#include "engine/data/name_key_table.h"
#include "engine/interaction/action_report.h"
#include "engine/interaction/support_object.h"
#include "engine/motion/motion_mode.h"
#include "engine/motion/motion_settings.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/world/entity_state.h"
#include "engine/world/kind_names.h"

class MovingCharacter : public Character {
public:
    Vec4* GetVelocity(Vec4* out) const override {
        *out = velocity;
        return out;
    }
    void GetDirectionOverride(DirectionOverrideRecord* out) const override { *out = directionOverride; }
    // One shared bit is enough: postureBits 64 answers true to mask 192 and false to mask 128, and
    // mask 0 is false whatever is held.
    bool TestPosture(uint32_t mask) const override { return (postureBits & mask) != 0; }
    const SupportObject* GetRegisteredObject(int32_t index) const override {
        return index == registeredIndex ? registered : nullptr;
    }
    Vec4 velocity;
    DirectionOverrideRecord directionOverride;
    uint32_t postureBits = 0;
    const SupportObject* registered = nullptr;
    int32_t registeredIndex = -1;
};

class MovementFixture : public ::testing::Test {
protected:
    static constexpr uint64_t kClips[3] = {0x7001, 0x7002, 0x7003};

    void SetUp() override {
        // The frame step is global, so the old one is kept here for the teardown to put back.
        savedStep = GetFrameDeltaTime();
        SetFrameDeltaTime(1.0f / 30.0f);
        clock.now = GameTime{100} << 32;
        character = MakeCharacter();
        character->clock = &clock;
        Entity::SetAnimationComponent(character, &animation);
        // Each mode gets one entry of its own, so a set id or clip tells the mode: mode 2 has id
        // 0x5002 and clip 0x7003. The data are given pointers into entries, which must live as
        // long as they do.
        for (int32_t mode = 0; mode < 3; ++mode) {
            LocomotionSetEntry& entry = entries[mode];
            entry.words[LocomotionSetEntry::kSetIdWord] = 0x5000 + static_cast<uint64_t>(mode);
            entry.words[LocomotionSetEntry::kClipWord] = kClips[mode];
            entry.usable = 1;
            entry.clipBlend = -1.0f;
            data.modes[mode].entries[0] = &entry;
            data.modes[mode].count = 1;
        }
        data.defaultClip = 0x7000;
        Entity::SetLocomotionData(character, &data);
        // The owner's kind names its three locomotion sets, and the registry knows them.
        ASSERT_TRUE(KindNames::SetKey(Character::kTypeHash, kKindKey));
        for (int32_t i = 0; i < 3; ++i) {
            setNames[i] = Entity::NameFor(character, Movement::kSetNameConstants[i]);
            NameRegistry::RegisterTable(setNames[i], &setTable);
        }
        SupportObject::Reset();
        NavMesh::Reset();
        component = CharacterComponent0::Create(character);
        ASSERT_NE(component, nullptr);
    }
    void TearDown() override {
        delete component;
        // The registry was given the address of setTable, a member of this fixture, so each name
        // is cleared before that address goes stale.
        for (uint64_t name : setNames) NameRegistry::RegisterTable(name, nullptr);
        KindNames::Reset();
        Entity::SetLocomotionData(character, nullptr);
        Entity::SetMovementSettings(character, nullptr);
        Entity::SetMotionModeTable(character, nullptr);
        Entity::ForgetActionRecords(character);
        Entity::ForgetState(character);
        SupportObject::Reset();
        NavMesh::Reset();
        delete character;
        SetFrameDeltaTime(savedStep);
    }

    // The owner the fixture builds; a test class gives one with the virtuals it needs.
    virtual MovingCharacter* MakeCharacter() { return new MovingCharacter; }

    void Frame() {
        // Both ticks see the same time, since the clock moves after them; 32 frames add up to one
        // whole step of 1 << 32.
        CharacterComponent0::Tick(component);
        CharacterComponent0::LateTick(component);
        clock.now += GameTime{1} << 27;
    }
    // A move along the owner's path through the points, running after one frame.
    void StartMove(std::initializer_list<Vec4> points, int32_t mode = 1) {
        PathObject path;
        // No bound is tested here, so the list must fit the path's point array.
        for (const Vec4& p : points) path.points[path.count++] = p;
        path.flags = PathObject::kProducedFlag;
        character->path = path;
        MovementRequest request;
        request.kind = MovementRequest::kMove;
        request.mode = mode;
        request.direction = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
        request.followOwnerPath = 1;
        CharacterComponent0::SubmitRequest(component, request);
        Frame();
    }

    static constexpr uint64_t kKindKey = 0x6b1d0c2f9e8a7354;
    float savedStep = 0.0f;
    NameKeyTable setTable{0, nullptr, nullptr};
    uint64_t setNames[3] = {};
    EntityClock clock{};
    AnimationComponent animation{};
    LocomotionSetEntry entries[3]{};
    LocomotionData data{};
    MovingCharacter* character = nullptr;
    CharacterComponent0* component = nullptr;
};
