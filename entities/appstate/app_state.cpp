/*
 * Builds, registers and ends the application state, and holds its gated option lookup and plain
 * accessors. Create allocates and constructs but does not register; Register makes the state
 * visible to Get, and Destroy undoes both. The accessors work on item values, two running time
 * totals and an event counter inside the state they are given.
 */
#include "entities/appstate/app_state.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/services.h"
#include "engine/memory/memory.h"
#include "options/frame_state.h"

namespace {

// Bits tested by GetItemPriorityBit, most important first.
constexpr int32_t kItemPriorityOrder[6] = {5, 4, 3, 2, 1, 0};

constexpr int32_t kGatedOptionWords[] = {3, 6, 9, 10, 14, 16, 17};

bool IsGatedOptionWord(int32_t index) {
    for (int32_t gated : kGatedOptionWords) {
        if (gated == index) return true;
    }
    return false;
}

// The defaults of the game's option words; index 2 keeps the base value.
constexpr int32_t kOptionWordDefaults[28] = {2, 1, 0, 1, 0, 2, 1, 1, 1, 1, 1, 0, 1, 1,
                                             1, 1, 0, 1, 2, 1, 1, 3, 1, 1, 3, 2, 1, 1};

}  // namespace

AppState::AppState() {
    // Or-ed in, so bits the base constructor has already set survive.
    interfaceFlags |= kSecondInterfacePresent;
    levelSetting = 2;
    baseWordA = 1;
    baseCountA = 4;
    defaultNameA = 0xb2ee94d62a016d5full;
    baseTextA[0] = 0;
    defaultNameB = 0xbe6463f4eded4cc7ull;
    baseTextB[0] = 0;
    for (int32_t i = 0; i < kOptionWordCount; ++i) {
        if (i == 2) continue;
        // Words past the 28-entry table start at 0: index 27 takes 1, index 28 takes 0.
        optionWords[i] = i < 28 ? kOptionWordDefaults[i] : 0;
    }
    optionsEnabled = 1;
    optionsRestricted = 0;
    baseWordB = 2;
    baseWordC = 0;

    menuBytes[0] = menuBytes[1] = menuBytes[2] = menuBytes[3] = 0;
    menuBytes[5] = 0;
}

AppState* AppState::Construct(void* block) {
    return new (block) AppState();
}

AppState* AppState::Create(const HeapTag* tag) {
    void* block = MemAllocTaggedAligned(sizeof(AppState), tag, 16);
    if (!block) return nullptr;
    std::memset(block, 0, sizeof(AppState));
    return Construct(block);
}

// Registered as the engine's application interface, which is how the engine reads it back.
void AppState::Register(AppState* state) {
    // A base can sit at another address than the whole object, so this cast and the one in Get
    // must name the same base type.
    ServiceLocator::Register(kServiceId, static_cast<AppInterface*>(state), state ? sizeof(AppState) : 0);
}

AppState* AppState::Get() {
    return static_cast<AppState*>(ServiceLocator::GetAs<AppInterface>(kServiceId));
}

void AppState::Destroy(AppState* state, const HeapTag* tag) {
    if (!state) return;
    // Unregistered before the destructor runs, so Get stops handing out a state being torn down.
    // If another state is registered, it stays.
    if (Get() == state) ServiceLocator::Register(kServiceId, nullptr, 0);
    state->~AppState();
    MemFreeTagged(state, sizeof(AppState), tag, 16);
}

int32_t AppState::CopyStartText(AppState* state, const char* text) {
    // The "%s" format keeps percent signs in the text literal, and snprintf ends the cut text with
    // a zero.
    std::snprintf(state->identityText, sizeof(state->identityText), "%s", text != nullptr ? text : "");
    return 0;
}

void AppState::BeginBuild(AppState* state) {
    state->buildStarted = 1;
    state->built = 0;
}

void AppState::ApplyStartNames(AppState* state, int32_t mode) {
    ++state->startNamesCalls;
    state->startNamesMode = mode;
}

int32_t AppState::GetGatedOption(int32_t index) const {
    if (index < 0 || index >= kOptionWordCount) return 0;
    if (!IsGatedOptionWord(index)) return optionWords[index];
    // Gated words collapse to 0 or 1, whatever they store. With the gate open and level setting 5,
    // word 9 holding 1 answers 0 and word 14 holding 1 answers 1; ungated word 21 answers its
    // stored 3.
    if (optionWords[index] == 0 || !IsOptionGateOpen()) return 0;
    if ((index == 9 || index == 10) && levelSetting == 5) return 0;
    return 1;
}

uint32_t* GetItemValueSlot(AppState* state, const int32_t* index) {
    return &state->itemValues[*index];
}

bool TestItemBit(const AppState* state, uint32_t bit, const int32_t* index) {
    // The bit must be below 32, the width of the value being shifted.
    return ((state->itemValues[*index] >> bit) & 1u) != 0;
}

int32_t GetItemPriorityBit(const AppState* state, const int32_t* index) {
    uint32_t value = state->itemValues[*index];
    // The highest of bits 5 to 0 wins: 0x16 has bits 4, 2 and 1 set and answers 4. Higher bits are
    // ignored, so 0x40 answers -1.
    for (int32_t bit : kItemPriorityOrder) {
        if ((value >> bit) & 1u) return bit;
    }
    return -1;
}

int64_t GetScaledClockValue(const AppState* state) {
    // The product is cast, not the seconds, so milliseconds survive: 1.25 gives 1250.
    return static_cast<int64_t>(state->elapsedA * kScaledClockFactor);
}

int64_t GetScaledClockValueB(const AppState* state) {
    return static_cast<int64_t>(state->elapsedB * kScaledClockFactor);
}

void AddElapsedA(AppState* state, float seconds) {
    state->elapsedA += static_cast<double>(seconds);
}

void AddScaledElapsedB(AppState* state, float seconds) {
    const FrameState* clock = GetFrameState();
    float scale = clock ? clock->timeScale : 1.0f;
    // A zero or negative scale would put an infinity into the total.
    if (scale > 0.0f) {
        // At scale 0.25, a step of 0.5 seconds adds 2.0.
        state->elapsedB += static_cast<double>(seconds / scale);
        return;
    }
    state->elapsedB += static_cast<double>(seconds);
}

void ResetElapsedA(AppState* state) {
    state->elapsedA = 0.0;
}
void ResetElapsedB(AppState* state) {
    state->elapsedB = 0.0;
}

int32_t GetEventCounter(const AppState* state) {
    return state->eventCounter;
}
// Unbounded: the counter wraps rather than overflow.
void AddEventCounter(AppState* state, int32_t delta) {
    // Signed overflow is undefined, so the sum is done unsigned: 2147483647 plus 1 becomes
    // -2147483648.
    state->eventCounter =
        static_cast<int32_t>(static_cast<uint32_t>(state->eventCounter) + static_cast<uint32_t>(delta));
}
// Like its neighbours, this reads the state without a null test; Get can answer null, so a caller
// has to check first.
uint8_t GetOptionByteLast(const AppState* state) {
    return state->optionByteLast;
}
int32_t GetInfoWord(const AppState* state) {
    return state->infoWord;
}
int32_t GetDebugChoice(const AppState* state) {
    return state->debugChoice;
}
