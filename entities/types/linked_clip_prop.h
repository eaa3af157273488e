#pragma once

// A prop whose animation follows a clip a linked entity plays. The progress parameter of its
// animation drives one of its value channels; the first frame the progress passes the trigger
// level the prop marks its navigation node and asks the linked entity's clip to play on itself;
// once the linked clip has run out it sends the linked entity two variant messages; when both
// the progress and the linked clip are complete the prop leaves.

#include <cstdint>

#include "engine/world/entity.h"
#include "entities/base/component_base.h"
#include "entities/base/entity_base.h"

struct AnimParameter;
struct AnimLayer;

class LinkedClipProp : public PropEntity {
public:
    static constexpr uint64_t kTypeHash = 0x82415ae434ad0f26;
    static ClassDescriptor descriptor;

    // Spawn parameters.
    static constexpr uint64_t kReversedKey = 0xb288741d400c337a;
    static constexpr uint64_t kKeepClipKey = 0xa7c4eb2c85038eee;
    static constexpr uint64_t kNavigationIdKey = 0x20086a221a69e25;
    // Messages.
    static constexpr uint64_t kStartMessage = 0x176758053b69d957;
    static constexpr uint64_t kResetMessage = 0x18b6a71f67796395;
    static constexpr uint64_t kLinkMessage = 0x2c77a18cb9757737;
    static constexpr uint64_t kRelinkMessage = 0xff71c69be2aaaa98;
    static constexpr uint64_t kFirstVariantMessage = 0xd94be760d3c69c2f;
    static constexpr uint64_t kSecondVariantMessage = 0x2e766a5039bc0c04;
    // The animation's progress parameter and the named value the prop hands it.
    static constexpr uint64_t kProgressParameter = 0x9a7ce19baa54c278;
    static constexpr uint64_t kStartValue = 0x8467cdb09b3d8474;
    // A clip of this name plays without the request's second flag.
    static constexpr uint64_t kPlainClip = 0x6f83b404a4a5d3b5;
    static constexpr uint32_t kPlayFlagBit7 = 0x80;
    static constexpr uint32_t kPlaySecondFlag = 0x100;
    // The channel the progress drives and the bit of a navigation node's flags it marks.
    static constexpr int32_t kChannel = 4;
    static constexpr uint8_t kNavigationMark = 0x04;
    // Class constants.
    static constexpr float kChannelPair[2] = {0.0f, 1.0f};
    static constexpr float kReversedChannelPair[2] = {1.0f, 0.0f};
    static constexpr float kTriggerLevel = 0.5f;
    static constexpr float kRewindStep = 0.05f;
    static constexpr uint64_t kDefaultNavigationId = 0;

    // The states the prop's component runs.
    enum State : uint8_t { kStart, kPrime, kHold, kRun, kFinish, kChannelEnd, kDone };

    LinkedClipProp();
    ~LinkedClipProp() override;
    static LinkedClipProp* Cast(WorldEntity* entity);

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    // The class's static record: its descriptor.
    void* StaticLookup(void* argument) override;

    // x mapped linearly from [a, b] onto [c, d], held at c and d beyond the ends (b < a reverses
    // the range); c for a range of no length.
    static float Remap(float a, float b, float c, float d, float x);
    void MarkNavigation(bool value) const;
    void SetChannel(float value) const;
    // The variant messages to the linked entity, at most once per prop.
    void SendVariantMessagesOnce();
    // Asks the linked entity's clip to play on the prop; false without the entity.
    bool PlayLinkedClip(float weight) const;
    AnimParameter* GetProgressParameter() const;
    // The linked entity's layer of the clip while it is active, or null.
    AnimLayer* FindLinkedLayer() const;

    uint8_t reversed = 0;
    uint8_t keepClip = 0;
    uint64_t navigationId = 0;
    uint64_t linkedName = 0;
    uint64_t clipName = 0;
    float channelStart = 0.0f;
    float channelEnd = 0.0f;
    uint8_t rewinding = 0;
    uint8_t started = 0;
    float threshold = 0.2f;
    float rewindPosition = 1.0f;
    uint8_t messagesSent = 0;
};

// The prop's states, one a tick: start, prime and hold as it waits, the timed update once
// started, the finish and the channel end. The last progress is the handler's own.
class LinkedClipComponent : public ComponentBase {
public:
    void Tick() override;

    void StartState(LinkedClipProp* prop);
    void PrimeState(LinkedClipProp* prop);
    void HoldState(LinkedClipProp* prop);
    void RunState(LinkedClipProp* prop);
    void FinishState(LinkedClipProp* prop);
    void ChannelEndState(LinkedClipProp* prop);

    LinkedClipProp::State state = LinkedClipProp::kStart;
    float lastProgress = 0.0f;
};

struct LinkedClipCounts {
    int32_t props;
    int32_t crossings;
    int32_t plays;
    int32_t variantMessages;
    int32_t removed;
};
LinkedClipCounts GetLinkedClipCounts();
void ResetLinkedClipCounts();
