/*
 * Maps a pair of definition and surface key to an effect, with the map and its mutex created
 * together on first use.
 */
#include "engine/effects/effect_key.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

struct Keys {
    std::mutex lock;
    std::map<std::pair<uint64_t, uint64_t>, uint64_t> effects;
};

Keys& GetKeys() {
    static Keys keys;
    return keys;
}

}  // namespace

namespace EffectKey {

void File(uint64_t definition, uint64_t surfaceKey, uint64_t effect) {
    Keys& keys = GetKeys();
    const std::lock_guard hold(keys.lock);
    // Because 0 removes the entry, it is not stored, and a 0 from Resolve can only mean that
    // nothing is filed for the pair.
    if (effect == 0) {
        keys.effects.erase({definition, surfaceKey});
        return;
    }
    keys.effects[{definition, surfaceKey}] = effect;
}

uint64_t Resolve(uint64_t definition, uint64_t surfaceKey) {
    Keys& keys = GetKeys();
    const std::lock_guard hold(keys.lock);
    const auto found = keys.effects.find({definition, surfaceKey});
    return found != keys.effects.end() ? found->second : 0;
}

void Reset() {
    Keys& keys = GetKeys();
    const std::lock_guard hold(keys.lock);
    keys.effects.clear();
}

}  // namespace EffectKey
