#pragma once

// Module 58: carries out the behaviour reference scripts set: while the character has no
// primary record and the reference names a route of the navigation graph, it walks the route
// with a patrol task and keeps its override id and selection up to date. A variant-C character
// linked to a variant-A one lately in touch with it first turns to face it. A change of the
// reference restarts the task and ends the module, so selection starts it again.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

class Character;
class CharacterVariantA;
struct EngineObject;
struct NamedMessage;
struct StateDescriptor;

class BehaviourModule58 : public BehaviourModule {
public:
    static constexpr const char* kName = "behaviour reference";
    static constexpr uint64_t kReferenceChanged = 0x26529d7496dedb8e;
    static constexpr uint64_t kNearRouteQuery = 0x82ea04a5cb6dc99a;
    static constexpr uint64_t kRouteTask = 0x259cefc1e29d44fd;
    static constexpr uint64_t kFaceTask = 0xfc99cc6c4987f4f0;
    static constexpr uint64_t kLookController = 0x91dad8e488ad7ddd;
    static constexpr uint32_t kRecordRan = 0x02;            // bit 1 of the behaviour record's flag byte
    static constexpr GameTime kLinkRecent = 0x4b000000000;  // 1200 s
    static constexpr uint64_t kFaceRequestValue = 0x10000;
    static constexpr uint8_t kFaceOptions = 0x01;
    // Within this distance of the route (in the route's units) the query counts as handled.
    static constexpr float kNearRoute = 0.5f;
    static constexpr float kLookSeconds = 0.5f;
    static constexpr uint32_t kChangedTextColour = 0xff0000ff;
    static constexpr GameTime kChangedTextLifetime = 0x12c00000000;  // 300 s
    // Set: a reference that changes under a running task is shown over the character.
    static uint8_t developerDisplay;

    BehaviourModule58() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    // The second boolean override: the same test.
    bool PermitsAction() override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    void OnMessage(Character* character, NamedMessage* message) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kUseReferenceState;
    static const StateDescriptor kFaceLinkedState;
    static bool HasRouteReference(const Character* character);
    // The variant-A character a variant-C one is linked to, or null.
    static CharacterVariantA* GetLinkedCharacter(Character* character);
    void EnterUseReferenceState();
    void EnterFaceLinkedState();
    void PushUseTask(Character* character);

    uint8_t stopRequested = 0;
    const EngineObject* startedReference = nullptr;
};
