#pragma once

// The object through which an entity's named events are handled: it filters an event (its
// suppression parameter, the throttle, a quiet actor), fixes where it happens and dispatches
// on its type: most types play a cue through service 11 under a name the cue tables build;
// others send named messages or forward the event to a group of entities.

#include <cstddef>
#include <cstdint>

#include "engine/bodies/entity_parts.h"
#include "engine/effects/effect_system.h"
#include "engine/events/event_throttle.h"
#include "engine/world/entity.h"
#include "entities/events/cue_names.h"
#include "entities/events/named_event.h"

struct BodyPart;

class NamedEventHandler {
public:
    virtual ~NamedEventHandler() = default;
    // The handler family's own filter: true leaves the event out.
    virtual bool IsEventSuppressed(const NamedEvent* /*event*/) const { return false; }
    // The family's cue name for (key, third key); 0 for none.
    virtual uint64_t* ResolveCueName(uint64_t* out, WorldEntity* /*entity*/, uint64_t /*key*/,
                                     uint64_t /*thirdKey*/, int32_t /*zero*/, uint32_t /*flags*/) {
        *out = 0;
        return out;
    }
    // The event operation another handler hands an event to.
    virtual EntityHandle* HandleEventOperation(EntityHandle* out, NamedEvent* event) {
        return HandleEvent(this, out, event);
    }
    // The family's playback level; a negative level stands for the default one.
    virtual void SetLevel(float level) {
        this->level = level < 0.0f ? kDefaultLevel : level;
        levelChanged = 1;
    }
    // Forgets the key the family keeps of the last event it was handed.
    virtual void ClearKey() { key = 0; }

    static constexpr float kDefaultLevel = 1.0f;

    EventThrottle throttle{};
    CueSetList cueSets{};
    EffectHandle value{};  // the effect the last effect event started
    float level = kDefaultLevel;
    uint8_t levelChanged = 0;
    uint64_t key = 0;

    // out := the cue or entity the event started, else empty.
    static EntityHandle* HandleEvent(NamedEventHandler* handler, EntityHandle* out, NamedEvent* event);
    static EntityHandle* PlayCue(EntityHandle* out, uint64_t name, NamedEvent* event,
                                 const EntityHandle& entity, const Vec4* position, uint32_t flags);
    static EntityHandle* PlayLimbCue(NamedEventHandler* handler, EntityHandle* out, NamedEvent* event,
                                     const Vec4* position, bool fixedSurface, const LimbRecord* limb,
                                     const LimbSurface* extra);
    // Remaps the type and sends a copy of the event to each member of its world list; the
    // copy is freed once the (synchronous) walk is done.
    static void ForwardEvent(NamedEvent* event);
    static EffectHandle* GetHandlerValue(const NamedEventHandler* handler, EffectHandle* out);
    // Starts the effect an effect event names at the point (then rotation) of its entity: free,
    // attached to a bone (keeping its own copy of the parameter list), or none; out := the
    // event's entity when an effect form was chosen, else empty.
    static EntityHandle* SpawnEventEffect(NamedEventHandler* handler, EntityHandle* out, NamedEvent* event,
                                          const Vec4* position);

    // The handler of an object that is no entity (a held item) and the handle events handed to
    // it carry; a null handler unregisters the object.
    static void RegisterObjectHandler(const void* object, NamedEventHandler* handler,
                                      const EntityHandle& handle);
    static NamedEventHandler* FindObjectHandler(const void* object, EntityHandle* handle);
    // Whether an effect event is for the item its actor holds.
    static bool NamesHeldItem(const NamedEvent* event);
    // Hands the event to the held item's handler under a renamed list, freed once it returns.
    static EntityHandle* DeliverToHeldItem(EntityHandle* out, NamedEvent* event);

    static void AddCueSet(NamedEventHandler* handler, const CueSet* set, int32_t state);
    // After a change of the entity's parts: the registry's cue set of each named part joins the
    // list (state 2) unless a set of that id is there or the list is full.
    static void AttachPartCueSets(NamedEventHandler* handler, const WorldEntity* entity,
                                  const ModelChange* change);
    // The sets of the entity's named parts leave the list; the last entry fills each gap.
    static void DetachPartCueSets(NamedEventHandler* handler, const WorldEntity* entity,
                                  const ModelChange* change);
    // Removes the entries in `state` whose set's flags all lie inside `mask`; the rest keep order.
    static void RemoveCueSets(NamedEventHandler* handler, int32_t state, uint16_t mask);
    static void ClearCueSets(NamedEventHandler* handler);
    static void SetSkipCurrent(NamedEventHandler* handler, uint8_t value);
    static void RelocateCueSets(NamedEventHandler* handler, ptrdiff_t delta, const void* begin,
                                const void* end);

    // Forwarded copies alive now (each lives only through its walk).
    static int32_t LiveForwardedCopies();
};

// The engine's cue flag: while set, a body event's cue goes to the actors that accept it.
extern uint8_t BodyCueAcceptFlag;
// Set by developers: effect events of the suppressed asset keys start nothing.
extern uint8_t EventEffectSuppression;

// A record that names two condition sets, with the four values they are evaluated against.
struct EventConditionRecord {
    uint64_t firstSetName;
    uint64_t secondSetName;
    uint64_t words[2];
    const NamedTextRecord* named[2];  // their texts are the third and fourth values
};
// True when the first set is missing or fails, or the second passes.
bool EvaluateEventConditions(void* context, const EventConditionRecord* record);
// Exposes the cue system's developer switch to the named-value service, turned on; out := 0.
int32_t* RegisterCueDebugFlag(int32_t* out);

// The entity a body part belongs to while that entity's handle resolves (touched), else null.
WorldEntity* ResolveOwnerEntity(const BodyPart* part);

// Whether the event's entity has a property tree and one of the event's value parameters is
// not among the tree's allowed values; such an event is not handled.
bool EventHasDisallowedValue(void* context, const NamedEvent* event);

// Message ids the handler sends.
constexpr uint64_t kForwardedEventMessage = 0x10926e89c881444c;
