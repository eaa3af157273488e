#pragma once

// The base of every behaviour module: its name and id, its place in the owner's table, its
// activation-request flags and the state runner its states tick on. Each kind overrides the
// operations below; the base module never activates.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/core/object_base.h"
#include "engine/tick/state_runner.h"
#include "engine/world/entity.h"

class Character;
struct NamedMessage;

class BehaviourModule : public ObjectBase {
public:
    static constexpr int16_t kNoTableIndex = 63;
    // Bits of flags.
    static constexpr uint8_t kRequestA = 0x01;
    static constexpr uint8_t kRequestB = 0x02;
    static constexpr uint8_t kRequestADefault = 0x04;
    static constexpr uint8_t kSelectionRequested = 0x08;

    ~BehaviourModule() override = default;

    // In slot order.
    virtual bool CanActivate(Character* character, uint64_t* outValue) {
        (void)character;
        *outValue = 0;
        return false;
    }
    // True while the module stays active.
    virtual bool Update(Character* character) {
        (void)character;
        return false;
    }
    virtual void Activate(Character* character, uint64_t value) { (void)character, (void)value; }
    virtual void End(Character* character) { (void)character; }
    // Asked to give way to another module.
    virtual void RequestSwitch(Character* character, const char* name, const char* otherName) {
        (void)character, (void)name, (void)otherName;
    }
    // May write the message's result.
    virtual void HandleMessage(Character* character, NamedMessage* message) { (void)character, (void)message; }
    // False while the module is active keeps full-body hit reactions from playing.
    virtual bool AllowsHitReaction(Character* character) {
        (void)character;
        return true;
    }
    // The equip mode and item the module asked for are in place.
    virtual void OnRequestsReached(Character* character) { (void)character; }

    // When the runner has a current state it is stopped; the runner's current-object word is
    // cleared either way.
    static void StopRunner(BehaviourModule* module);
    // False clears the request; true sets it only when the owner's type lists the module as
    // opt-in, since only opt-in entries run on a request.
    static void SetActivationRequestA(BehaviourModule* module, bool on);
    static void SetActivationRequestB(BehaviourModule* module, bool on);

    Character* owner = nullptr;
    const char* name = nullptr;
    uint64_t nameId = 0;
    int16_t index = kNoTableIndex;
    uint8_t flags = 0;
    GameTime stamp = kNeverTime;
    EntityHandle heldHandle;  // the entity the module holds on to, when it holds one
    StateRunner runner;
};
