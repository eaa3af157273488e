/*
 * Runs a native with a prepared slot and context, then turns what it left behind into a
 * ScriptCallRecord. Call and CallFrom both end in CallIn, the first without a script and the
 * second with one built on its stack. ScriptTestValues supplies boxed arguments and must outlive
 * the calls that use them.
 */
#include "engine/script/script_harness.h"

#include <atomic>
#include <cstring>

#include "engine/script/script_native.h"
#include "engine/script/script_values.h"

namespace {

std::atomic<uint64_t> g_callSerial{0};

ScriptCallRecord CallIn(ScriptContext* script, uint64_t hash, const std::vector<uint64_t>& arguments,
                        void* self, bool messagesBlocked) {
    // Set even when script is null, so a call without a caller never sees an outer script.
    ScriptContextScope running(script);
    ScriptCallRecord record;
    uint64_t slot = ScriptHarness::kUnwrittenSlot;
    ScriptCallContext context;
    context.result = &slot;
    context.self = self;
    context.messagesBlocked = messagesBlocked;
    const uint64_t passed = arguments.size();
    record.found = CallScriptNative(hash, &slot, passed, arguments.empty() ? nullptr : arguments.data(),
                                    ScriptCallContext::ToValue(&context));
    record.result = slot;
    // Detected by comparison, so a native that writes exactly the marker value counts as not
    // having written.
    record.resultWritten = slot != ScriptHarness::kUnwrittenSlot;
    record.opens = context.opens;
    record.closes = context.closes;
    record.declaredCount = context.opens > 0 ? context.declaredCount : -1;
    record.optionEnds = context.optionEnds;
    // The value seen at the close must equal the final slot; a result changed after the close
    // gives false.
    record.closedAfterResult = context.closes > 0 && record.resultWritten && context.resultAtClose == slot;
    record.reports = std::move(context.reports);
    for (const ScriptAdoptedValue& value : context.adopted) {
        const auto* bytes = static_cast<const uint8_t*>(value.object);
        // The bytes are copied out before Release, since the object may not be used after it.
        record.values.emplace_back(bytes, bytes + value.size);
        ScriptValues::Release(value.object);
    }
    if (script != nullptr) {
        record.wait = script->wait;
        record.suspended = script->suspended;
    }
    return record;
}

}  // namespace

namespace ScriptHarness {

ScriptCallRecord Call(uint64_t hash, const std::vector<uint64_t>& arguments, void* self,
                      bool messagesBlocked) {
    return CallIn(nullptr, hash, arguments, self, messagesBlocked);
}

ScriptCallRecord CallFrom(const ScriptCaller& caller, uint64_t hash, const std::vector<uint64_t>& arguments,
                          void* self) {
    // These records live on this stack frame, so the script's pointers to them are good only until
    // CallIn returns.
    ScriptProgramHeader header{caller.programIndex};
    ScriptProgram program{&header};
    ScriptThread thread{caller.threadId};
    ScriptContext script;
    script.threadId = caller.threadId;
    script.thread = caller.hasThread ? &thread : nullptr;
    script.program = caller.hasProgram ? &program : nullptr;
    // Incremented before use, so the first serial is 1 and 0 stays free for no call.
    script.call = ++g_callSerial;
    return CallIn(&script, hash, arguments, self, false);
}

// Puts the float's bit pattern in the low 32 bits with the upper half zero: 1.0f becomes
// 0x3f800000.
uint64_t Float(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

uint64_t Bool(bool value) {
    return value ? 1 : 0;
}

uint64_t Int(int32_t value) {
    // Going through uint32_t prevents sign extension: -1 becomes 0x00000000ffffffff.
    return static_cast<uint32_t>(value);
}

float ResultFloat(uint64_t slot) {
    const uint32_t bits = static_cast<uint32_t>(slot);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

}  // namespace ScriptHarness

ScriptTestValues::~ScriptTestValues() {
    for (void* object : objects_) ScriptValues::Release(object);
}

uint64_t ScriptTestValues::Vector(const Vec4& vector) {
    return Box(&vector, sizeof(vector));
}

uint64_t ScriptTestValues::Box(const void* bytes, size_t size) {
    void* box = ScriptValues::AllocateBox(size);
    if (box == nullptr) return 0;
    std::memcpy(box, bytes, size);
    if (!ScriptValues::Adopt(box, ScriptValueKind::Box, size)) {
        // A box that was not adopted is freed directly; once adopted, it is given back through
        // Release in the destructor.
        ScriptValues::FreeBox(box, size);
        return 0;
    }
    objects_.push_back(box);
    return reinterpret_cast<uintptr_t>(box);
}
