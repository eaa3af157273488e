#pragma once

// The engine's keyed state set: the 64-bit keys of the states that hold now. The engine makes
// it once it loads its state data; until then there is none.

#include <cstdint>
#include <mutex>
#include <vector>

class KeyedStateSet {
public:
    // The set, or null while the engine has made none.
    static KeyedStateSet* Get();
    static KeyedStateSet* Create();
    static void Destroy();

    bool IsSet(uint64_t key) const;
    void Set(uint64_t key, bool on);

private:
    mutable std::mutex mutex_;
    std::vector<uint64_t> keys_;
};
