// The handlers of the named events clips raise on entities: one per playing entity, made on
// its first event with the cue set the playback names, released with the playback.

#include <cinttypes>
#include <cstdio>
#include <string>

#include "engine/animation/clip_events.h"
#include "engine/core/run_summary.h"
#include "engine/core/services.h"
#include "engine/render/effect_service.h"
#include "engine/world/world.h"
#include "entities/events/named_event_handler.h"

namespace {

constexpr int32_t kCueServiceId = 11;

void RaiseClipEvent(WorldEntity* entity, const NamedEventSource* source, uint64_t cueSetKey, void** host) {
    // The slot behind host is null on the first event and holds the handler afterwards, so the cue
    // set key matters on the first call alone.
    if (*host == nullptr) {
        auto* handler = new NamedEventHandler();
        // A key without a registered set still leaves a handler, one with no cue set added.
        if (const CueSet* set = FindRegisteredCueSet(cueSetKey))
            NamedEventHandler::AddCueSet(handler, set, 0);
        *host = handler;
    }
    auto* handler = static_cast<NamedEventHandler*>(*host);
    NamedEvent event;
    NamedEvent::Init(nullptr, &event, source, entity, nullptr, 0, 0);
    // HandleEvent needs a place for its result, which is dropped here.
    EntityHandle result;
    NamedEventHandler::HandleEvent(handler, &result, &event);
}

void ReleaseHandler(void* host) {
    // The cast must name the type RaiseClipEvent created, or delete would not run the right
    // destructor.
    delete static_cast<NamedEventHandler*>(host);
}

const bool kRaiserSet = [] {
    // Both functions are set together because one frees what the other allocates.
    ClipEvents::SetRaiser(&RaiseClipEvent, &ReleaseHandler);
    return true;
}();

std::string DescribeNamedEvents() {
    const auto* service = ServiceLocator::GetAs<EffectService>(kCueServiceId);
    // Adds cues played by name and by descriptor; 0 while there is no effect service.
    const uint64_t cues = service != nullptr ? service->cues.played + service->cues.descriptors : 0;
    char line[192];
    std::snprintf(line, sizeof(line),
                  "%" PRIu64 " raised, %" PRIu64 " cues played, %" PRIu64
                  " held back, %d forwarded copies live",
                  ClipEvents::RaisedCount(), cues, EventThrottle::TotalHeld(),
                  NamedEventHandler::LiveForwardedCopies());
    return line;
}

const RunSummary::Registration kNamedEventSummary{"named events", &DescribeNamedEvents};

}  // namespace
