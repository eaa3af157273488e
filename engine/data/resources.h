#pragma once

// Engine resources requested by 64-bit key: a resource exists when the content declares it,
// is ready while requests hold it, and is let go by releases. The stand-in keeps every
// request and release with its arguments, so callers' traffic can be counted.

#include <cstdint>

namespace Resource {

struct RequestFlags {
    uint32_t flag;
    int32_t priority;
};

enum class CallKind : uint8_t { Request, RequestDefault, RequestFlagged, Release };

struct Call {
    CallKind kind;
    uint64_t key;
    int32_t priority;  // requests
    int32_t flag;      // releases: the first flag; flagged requests: their flag
    int32_t last;      // releases: the second flag
};

bool Exists(uint64_t key);
void Request(uint64_t key, int32_t priority, uint64_t a, uint64_t b, int32_t one);
void RequestDefault(uint64_t key, int32_t priority);
void RequestFlagged(uint64_t key, const RequestFlags& flags, uint64_t a, uint64_t b);
void Release(uint64_t key, int32_t flag, int32_t last);
// True while requests of an existing resource outnumber its releases.
bool IsReady(uint64_t key);

// ---- the stand-in's content and record ----
// Declares the resource to the content (it exists from now on).
void Declare(uint64_t key);
// Readiness as the content has it now: ready holds the resource once, not ready lets it go.
void SetReady(uint64_t key, bool ready);
// The calls since the last reset, oldest first.
int32_t CallCount();
const Call& CallAt(int32_t index);
// Calls of the kind for the key.
int32_t CountCalls(CallKind kind, uint64_t key);
void ResetForTests();

}  // namespace Resource

// Groups of resource keys that load together.
namespace ResourceGroup {

void Reserve(uint64_t group, int32_t count, int32_t zero);
void Add(uint64_t key, uint64_t group);
// The keys added since the group's last reserve, and the room it reserved.
int32_t Size(uint64_t group);
int32_t Reserved(uint64_t group);
void ResetForTests();

}  // namespace ResourceGroup

// The engine's current content mode index.
namespace ModeIndex {

int32_t Get();
void Set(int32_t index);

}  // namespace ModeIndex

// The 64-bit name hash of the text, continued from the seed hash.
uint64_t HashCombine(uint64_t seed, const char* text);
