#pragma once

// The engine's base class of a store platform layer: the state the engine keeps for the
// layer (the user's name and id texts, the language, the authentication ticket and its
// progress) and the operations the engine drives through service 31. Fields that the
// layer's threads share (the dispatch thread, its ticket workers, the frame) are atomic.

#include <atomic>
#include <cstdint>

// A request handed to the engine's request operation.
struct PlatformRequest {
    int32_t kind;
    int32_t code;
    uint64_t keyA;
    uint64_t keyB;
    uint64_t further[4];
};

class PlatformBase {
public:
    static constexpr int32_t kDisplayNameCapacity = 129;
    static constexpr int32_t kUserIdTextCapacity = 21;
    static constexpr int32_t kTicketCapacity = 1024;
    // Two hexadecimal digits a byte and a terminator: a whole ticket's text is never cut.
    static constexpr int32_t kTicketTextCapacity = 2 * kTicketCapacity + 1;

    static constexpr int32_t kTicketNone = 0;
    static constexpr int32_t kTicketPending = 1;
    static constexpr int32_t kTicketSubmitted = 2;
    static constexpr int32_t kTicketFailed = 3;

    PlatformBase() = default;
    virtual ~PlatformBase() = default;
    PlatformBase(const PlatformBase&) = delete;
    PlatformBase& operator=(const PlatformBase&) = delete;

    // What service 31 calls: at start-up Init, then Start when Init succeeded; the update step
    // once per frame; Shutdown at the end.
    virtual bool Init() = 0;
    virtual bool Start() = 0;
    virtual void Shutdown() = 0;
    virtual void UpdateAuthTicket() = 0;

    // The engine's own start step, run by the layer's Start.
    virtual void StartStep();
    // True while the layer is initialised and the store platform runs.
    virtual bool IsAvailable() const;
    virtual bool IsServerTimeKnown() const { return false; }
    // The local clock in seconds since 1970: the answer while no store time is known.
    virtual int64_t GenericServerTime() const;
    // Has the layer format the ticket text (FormatAuthTicket hands it back through
    // SetAuthTicketText) and submits it; the submission's answer.
    virtual bool SubmitAuthTicket();
    virtual void FormatAuthTicket() {}
    // Copies the text, cut to kTicketTextCapacity - 1 characters.
    virtual void SetAuthTicketText(const char* text);
    virtual void PostRequest(const PlatformRequest& request, int32_t argument);

    int32_t StartSteps() const { return startSteps_.load(); }
    PlatformRequest LastRequest() const { return lastRequest_; }
    int32_t RequestCount() const { return requestCount_; }
    // The text last handed to SetAuthTicketText; read it once the ticket's worker is joined.
    const char* AuthTicketText() const { return ticketText_; }

    char displayName[kDisplayNameCapacity] = {};
    char userIdText[kUserIdTextCapacity] = {};
    int32_t languageId = 0;
    uint8_t initialised = 0;
    uint8_t startRefused = 0;
    std::atomic<uint8_t> overlayActive{0};
    std::atomic<int32_t> ticketMode{0};
    std::atomic<int32_t> ticketState{kTicketNone};
    uint8_t ticketBytes[kTicketCapacity] = {};
    std::atomic<uint8_t> ticketFinished{0};
    std::atomic<uint8_t> ticketAttempts{0};

private:
    std::atomic<int32_t> startSteps_{0};
    PlatformRequest lastRequest_ = {};
    int32_t requestCount_ = 0;
    char ticketText_[kTicketTextCapacity] = {};
};
