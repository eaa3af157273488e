/*
 * Keeps the last block's address, never its contents, and a count; the address is stored first, so
 * a risen count means it is already there.
 */
#include "engine/script/script_machine.h"

#include <atomic>

namespace {

std::atomic<uint32_t> g_blocks{0};
std::atomic<const uint64_t*> g_last{nullptr};

}  // namespace

namespace ScriptMachine {

void OnArgumentBlock(const uint64_t* values) {
    g_last.store(values);
    g_blocks.fetch_add(1);
}

uint32_t ArgumentBlocks() {
    return g_blocks.load();
}

const uint64_t* LastArgumentBlock() {
    return g_last.load();
}

void Reset() {
    g_blocks.store(0);
    g_last.store(nullptr);
}

}  // namespace ScriptMachine
