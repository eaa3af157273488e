#pragma once

// The developer menu's task launch item: fifteen commands, one current, each starting one
// task type on the selected character with mode 0. Its buttons clear the character's tasks
// (16), run the current command (32) and step to the previous (64) or next (128) command that
// accepts the character.

#include <cstdint>

#include "engine/menu/menu.h"
#include "engine/world/transform.h"

class Character;
class WorldEntity;
class FixedString;

// The group state the launch commands hand their movement tasks.
extern uint64_t LaunchGroupStateHash;

class TaskLaunchCommand {
public:
    explicit TaskLaunchCommand(const char* name) : name(name) {}
    virtual ~TaskLaunchCommand() = default;

    virtual bool Accepts(const Character* character) const;
    virtual void Execute(Character* character, WorldEntity* target, const Vec4& position) const;
    virtual const char* Label() const { return name; }
    // The alternative mode's button; nothing for most commands.
    virtual void ExtraButton(int32_t button, Character* character, WorldEntity* target,
                             const Vec4& position) const;

    const char* name;
};

class TaskLaunchItem : public MenuCustomItem {
public:
    static constexpr int32_t kCommandCount = 15;
    static constexpr int32_t kClearButton = 16;
    static constexpr int32_t kRunButton = 32;
    static constexpr int32_t kPreviousButton = 64;
    static constexpr int32_t kNextButton = 128;

    TaskLaunchItem();

    void OnButton(int32_t button, Character* character, WorldEntity* target, const Vec4& position);
    // Appends the button's label, never past the text's capacity less one.
    void GetLabel(int32_t button, FixedString* text) const;

    const TaskLaunchCommand* const* commands;
    int32_t current = 0;
    int32_t count = kCommandCount;

private:
    void Step(const Character* character, int32_t delta);
};
