/*
 * Default behaviour of a store platform layer: it counts start steps, keeps the last request and
 * passes the ticket text on to the engine's platform interface.
 */
#include "engine/platform/platform_base.h"

#include <cstdio>
#include <ctime>

#include "engine/platform/platform_interface.h"
#include "engine/platform/store_api.h"

void PlatformBase::StartStep() {
    startSteps_.fetch_add(1);
}

bool PlatformBase::IsAvailable() const {
    return initialised != 0 && StoreApi::IsRunning();
}

int64_t PlatformBase::GenericServerTime() const {
    return static_cast<int64_t>(std::time(nullptr));
}

bool PlatformBase::SubmitAuthTicket() {
    // Must come first: it refreshes ticketText_, and without it the previous text would be
    // submitted.
    FormatAuthTicket();
    return GetEnginePlatformInterface()->SubmitTicketText(ticketText_);
}

void PlatformBase::SetAuthTicketText(const char* text) {
    std::snprintf(ticketText_, sizeof(ticketText_), "%s", text != nullptr ? text : "");
}

void PlatformBase::PostRequest(const PlatformRequest& request, int32_t) {
    lastRequest_ = request;
    ++requestCount_;
}
