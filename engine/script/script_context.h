#pragma once

// The running script as a native sees it: the calling script thread, its program and the
// call's wait. The script machine keeps one context per thread on which it runs natives; a
// native fetches it through the global holder. Only the calling level (-1) is kept.

#include <cstdint>

// The record a program record points to; it carries the program's 16-bit index.
struct ScriptProgramHeader {
    uint16_t programIndex;
};

struct ScriptProgram {
    const ScriptProgramHeader* header;
};

struct ScriptThread {
    uint64_t id;
};

// A 16-byte reference to a calling script, kept by requests that report back later.
struct ScriptCallerRef {
    uint64_t threadId;
    uint64_t call;  // the serial of the native call that made the reference
};
static_assert(sizeof(ScriptCallerRef) == 16);

// What a waiting native tells the script machine about its wait (shown in diagnostics).
struct ScriptWaitDescriptor {
    const char* name;
};

class ScriptContext;

// The global holder natives pass to ScriptContext::Get.
struct ScriptContextHolder {
    int32_t unused;
};
extern ScriptContextHolder g_scriptContextHolder;

class ScriptContext {
public:
    uint64_t threadId = 0;           // 0: the call has no script thread behind it
    ScriptThread* thread = nullptr;  // null when the machine has no thread record
    ScriptProgram* program = nullptr;
    uint64_t call = 0;                           // serial of the running native call
    const ScriptWaitDescriptor* wait = nullptr;  // set by BeginWait
    const uint64_t* suspendedValues = nullptr;   // the argument values of the suspended call
    bool suspended = false;

    // The context of the script running on this thread, or null when none runs.
    static ScriptContext* Get(const ScriptContextHolder* holder);
    // Level -1 is the calling script; every other level gives 0 or null.
    static uint64_t GetThreadId(const ScriptContext* context, int32_t level);
    static ScriptThread* GetThread(const ScriptContext* context, int32_t level);
    static ScriptProgram* GetProgram(const ScriptContext* context, int32_t level);
    // The program index of a program record (0 without one).
    static uint16_t GetProgramIndex(const ScriptProgram* program);
    // out := a reference to the calling script (zero when no script runs); returns out.
    static ScriptCallerRef* GetCallerRef(ScriptCallerRef* out);
    // The running native is about to wait; ScriptNative::SuspendCall then suspends it.
    static void BeginWait(const ScriptWaitDescriptor* descriptor);
};

// Makes `context` the running script of this thread for the scope (the script machine's
// part; the harness uses it around each call).
class ScriptContextScope {
public:
    explicit ScriptContextScope(ScriptContext* context);
    ~ScriptContextScope();
    ScriptContextScope(const ScriptContextScope&) = delete;
    ScriptContextScope& operator=(const ScriptContextScope&) = delete;

private:
    ScriptContext* previous_;
};

// The script machine's register of waiting script threads. A request registers the calling
// thread when it is made with the wait flag; the native then suspends the call; releasing
// the registration lets the thread go on. A release that comes before the suspension makes
// the suspension end at once.
namespace ScriptWaits {

void Register(uint64_t threadId, uint16_t programIndex);
// The call of `threadId` is suspended: true when it now waits, false when nothing is
// registered for it (it goes on at once).
bool Suspend(uint64_t threadId);
void Release(uint64_t threadId);
bool IsRegistered(uint64_t threadId);
bool IsSuspended(uint64_t threadId);
// How many registrations were released since the last Reset.
int32_t ReleaseCount();
void Reset();

}  // namespace ScriptWaits
