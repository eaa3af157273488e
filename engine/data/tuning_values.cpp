/*
 * Keeps one process-wide table of floats under a mutex, which Find, Set and Reset each take for
 * their whole body.
 */
#include "engine/data/tuning_values.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_lock;
std::unordered_map<uint64_t, float> g_values;

}  // namespace

bool TuningValues::Find(uint64_t name, float* out) {
    const std::lock_guard<std::mutex> hold(g_lock);
    const auto found = g_values.find(name);
    if (found == g_values.end()) return false;
    *out = found->second;
    return true;
}

float TuningValues::Get(uint64_t name, float fallback) {
    // Find leaves its output untouched on a miss, so the fallback survives. Get takes no lock
    // itself, because Find locks the non-recursive mutex.
    float value = fallback;
    Find(name, &value);
    return value;
}

void TuningValues::Set(uint64_t name, float value) {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_values[name] = value;
}

void TuningValues::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_values.clear();
}
