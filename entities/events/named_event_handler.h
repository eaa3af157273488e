#pragma once

// The object through which an entity's named events are handled: it filters an event (its
// suppression parameter, the throttle, a quiet actor), fixes where it happens and dispatches
// on its type: most types play a cue through service 11 under a name the cue tables build;
// others send named messages or forward the event to a group of entities.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/event_throttle.h"
#include "entities/events/cue_names.h"
#include "entities/events/named_event.h"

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

    EventThrottle throttle{};
    CueSetList cueSets{};
    EntityHandle value{};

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
    static EntityHandle* GetHandlerValue(const NamedEventHandler* handler, EntityHandle* out);

    static void AddCueSet(NamedEventHandler* handler, const CueSet* set, int32_t state);
    // Removes the entries in `state` whose set's flags all lie inside `mask`; the rest keep order.
    static void RemoveCueSets(NamedEventHandler* handler, int32_t state, uint16_t mask);
    static void ClearCueSets(NamedEventHandler* handler);
    static void SetSkipCurrent(NamedEventHandler* handler, uint8_t value);
    static void RelocateCueSets(NamedEventHandler* handler, ptrdiff_t delta, const void* begin,
                                const void* end);

    // Forwarded copies alive now (each lives only through its walk).
    static int32_t LiveForwardedCopies();
};

// Message ids the handler sends.
constexpr uint64_t kForwardedEventMessage = 0x10926e89c881444c;
