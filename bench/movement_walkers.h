/*
 * Builds a crowd of characters that share one clock and one set of locomotion data, then steps
 * their movement components a frame at a time. The constructor gives a character its path, data
 * and animation component before creating the movement component, and submits a move request
 * unless the crowd stands. Frame advances the shared clock first, then runs Tick and LateTick on
 * one component after another. Characters point into this object's members, so it can't be copied.
 */
#pragma once

// Characters with their movement components for the movement benchmarks: standing, or each
// on a long path of its own (a pass-through move, or an arrival with a stride clip), so every
// frame runs the movement's steps through the idle or move state.

#include <memory>
#include <vector>

#include "character/class/character.h"
#include "components/character_component0.h"
#include "engine/animation/animation.h"
#include "engine/animation/locomotion_data.h"
#include "engine/core/time.h"
#include "engine/interaction/support_object.h"
#include "engine/world/entity_state.h"

struct MovementWalkers {
    enum class Start { kStanding, kMoving, kArriving };

    MovementWalkers(int32_t count, Start start) {
        SetFrameDeltaTime(1.0f / 30.0f);
        clock.now = GameTime{1000} << 32;
        // Each mode gets a list of one usable entry with a clip word of its own: 0x100, 0x101 and
        // 0x102.
        for (int32_t mode = 0; mode < 3; ++mode) {
            entries[mode].words[LocomotionSetEntry::kClipWord] = 0x100 + static_cast<uint64_t>(mode);
            entries[mode].usable = 1;
            data.modes[mode].entries[0] = &entries[mode];
            data.modes[mode].count = 1;
        }
        for (int32_t i = 0; i < count; ++i) {
            auto c = std::make_unique<Character>();
            c->clock = &clock;
            const float x = static_cast<float>(i);
            c->transform.position = {x, 0.0f, 0.0f, 1.0f};
            // Character i walks 500 units along z at x = i, so the paths run side by side, one
            // unit apart, and don't cross.
            c->path.points[0] = {x, 0.0f, 0.0f, 1.0f};
            c->path.points[1] = {x, 0.0f, 500.0f, 1.0f};
            c->path.count = 2;
            c->path.flags = PathObject::kProducedFlag;
            Entity::SetLocomotionData(c.get(), &data);
            Entity::CreateAnimationComponent(c.get());
            CharacterComponent0* component = CharacterComponent0::Create(c.get());
            if (start != Start::kStanding) {
                MovementRequest request;
                request.kind = MovementRequest::kMove;
                request.mode = 1;
                if (start == Start::kArriving) request.endMode = 1;
                request.followOwnerPath = 1;
                CharacterComponent0::SubmitRequest(component, request);
            }
            // An arriving walker takes one Tick and LateTick with its request before strideClip is
            // set, so the timed frames start with the clip already in place.
            if (start == Start::kArriving) {
                CharacterComponent0::Tick(component);
                CharacterComponent0::LateTick(component);
                component->strideClip = 0x57de;
            }
            components.push_back(component);
            characters.push_back(std::move(c));
        }
    }
    ~MovementWalkers() {
        // The components are deleted while their characters still exist; the characters themselves
        // are freed after this body, once their locomotion data and state are let go.
        for (CharacterComponent0* component : components) delete component;
        for (auto& c : characters) {
            Entity::SetLocomotionData(c.get(), nullptr);
            Entity::ForgetState(c.get());
        }
        SupportObject::Reset();
    }
    MovementWalkers(const MovementWalkers&) = delete;
    MovementWalkers& operator=(const MovementWalkers&) = delete;

    // One frame of both movement steps on every walker.
    void Frame() {
        // 1 << 27 is 1/32 of the 1 << 32 unit the start time is set in, so a frame moves the clock
        // by 0.03125 of that unit.
        clock.now += GameTime{1} << 27;
        for (CharacterComponent0* component : components) {
            CharacterComponent0::Tick(component);
            CharacterComponent0::LateTick(component);
        }
    }

    // The clock, entries and data are declared ahead of characters because members are destroyed
    // in reverse order, and the characters point at them.
    EntityClock clock{};
    LocomotionSetEntry entries[3]{};
    LocomotionData data{};
    std::vector<std::unique_ptr<Character>> characters;
    std::vector<CharacterComponent0*> components;
};
