// Script arguments: any native the game files, called with any values a script can pass, some
// of them boxed vectors. Byte 0 picks the native, byte 1 which arguments are boxes, and each
// further 8 bytes are an argument (16 for a box).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/script/script_harness.h"
#include "engine/script/script_native.h"

namespace {

constexpr size_t kMaxArguments = 8;

const std::vector<uint64_t>& NativeHashes() {
    static const std::vector<uint64_t> hashes = [] {
        SetLogQuiet(true);
        CheckScriptNatives();
        std::vector<uint64_t> found;
        for (const NameRegistryNode* node = NameRegistry::First(); node != nullptr; node = node->next)
            found.push_back(node->hash);
        return found;
    }();
    return hashes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint64_t>& hashes = NativeHashes();
    if (size < 2 || hashes.empty()) return 0;
    const uint64_t hash = hashes[data[0] % hashes.size()];
    const uint8_t boxed = data[1];
    ScriptTestValues values;
    std::vector<uint64_t> arguments;
    for (size_t at = 2; arguments.size() < kMaxArguments && at < size;) {
        const bool box = (boxed >> arguments.size()) & 1;
        const size_t width = box ? sizeof(Vec4) : sizeof(uint64_t);
        uint8_t bytes[sizeof(Vec4)] = {};
        std::memcpy(bytes, data + at, std::min(width, size - at));
        at += width;
        uint64_t value = 0;
        std::memcpy(&value, bytes, sizeof(value));
        arguments.push_back(box ? values.Box(bytes, sizeof(Vec4)) : value);
    }
    const ScriptCallRecord call = ScriptHarness::Call(hash, arguments);
    if (!call.found || !call.ReaderClosedProperly()) std::abort();
    return 0;
}
