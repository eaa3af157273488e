/*
 * One mutex guards the pair, so a reader gets a copy whose values and count belong to the same
 * call.
 */
#include "engine/core/app_second_interface.h"

#include <mutex>

namespace {

std::mutex g_lock;
SecondInterfacePair g_pair{};

}  // namespace

void NoteSecondInterfacePair(uint64_t a, uint64_t b) {
    const std::lock_guard hold(g_lock);
    g_pair.a = a;
    g_pair.b = b;
    ++g_pair.count;
}

SecondInterfacePair GetSecondInterfacePair() {
    const std::lock_guard hold(g_lock);
    return g_pair;
}
