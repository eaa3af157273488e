#pragma once

// Modules 48 and 49: a carrier walks to a free interaction point of kind 0 and holds it while
// the module's condition lasts. Module 48 holds while it stands within reach of the nearest
// sphere volume (and, carrying a controlled occupant, once its link is 105 s old) and keeps a
// keyed request on the character; module 49 holds while the carrier is ready. Neither has
// states: the move-to task lives in the carrier's task controller and is replaced only when
// the free point changes.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/interaction/interaction.h"

class Character;
class CharacterVariantB;

// What both kinds share: the chosen point, the block and the walk to a free point.
class CarrierPointModule : public BehaviourModule {
public:
    static constexpr int32_t kPointKind = 0;

    explicit CarrierPointModule(const char* nameText);

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;

    // The module's condition; false for a character that is not a carrier.
    virtual bool HoldsCondition(Character* character) = 0;
    // The move's integer mode option and parameter type.
    virtual int32_t GetMoveMode() const = 0;
    virtual uint64_t GetMoveType() const = 0;
    // What the continuation test does besides the walk; nothing by default.
    virtual void OnHeld(Character* character) { (void)character; }

    // Hands a move to the first free point unless it is the one already chosen; false without
    // a valid free point or for a chosen point whose place is no usable location.
    static bool GoToFreePoint(CarrierPointModule* module, Character* carrier);
    // The point the search gives now, or the empty record.
    static InteractionRecord* GetFreePoint(InteractionRecord* out, Character* character);
    static CharacterVariantB* GetCarrier(const CarrierPointModule* module);
    static void Block(CarrierPointModule* module) { module->blocked = 1; }
    static void Unblock(CarrierPointModule* module) { module->blocked = 0; }

    InteractionRecord pointRecord;
    uint8_t blocked = 0;
};

class BehaviourModule48 : public CarrierPointModule {
public:
    static constexpr const char* kName = "BehaviourModule48";
    static constexpr uint64_t kMoveType = 0x7a0c4a3e5b9d1f48;
    static constexpr int32_t kMoveModeOption = 2;
    // Carrying a controlled occupant, the carrier holds off until its link is this old.
    static constexpr GameTime kOccupiedHoldOff = GameTime{105} << 32;
    static constexpr float kVolumeMargin = 2.0f;
    static constexpr uint64_t kRequestKey = 0x14f99267294fcd6a;
    static constexpr float kRequestValue = 1.0f;

    BehaviourModule48() : CarrierPointModule(kName) {}

    bool HoldsCondition(Character* character) override { return IsNearVolume(this, character); }
    int32_t GetMoveMode() const override { return kMoveModeOption; }
    uint64_t GetMoveType() const override { return kMoveType; }
    void OnHeld(Character* character) override { SetKeyedRequest(character); }

    static bool IsNearVolume(const BehaviourModule48* module, Character* character);
    // Writes the request into the character's holder; nothing without one.
    static void SetKeyedRequest(Character* character);
};
