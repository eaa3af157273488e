/*
 * Looks up a stat key by index in a fixed table, range-checking the index before the read.
 */
#include "gameplay/progress_stat_keys.h"

uint64_t* GetProgressStatKey(uint64_t* out, int32_t index) {
    static constexpr uint64_t kKeys[5] = {0x6b267c7232cbb1fc, 0x537956c196aada3d, 0x8bdfdcc8b8aba5d4,
                                          0x9ba10aa8b8abb298, 0x6b267c7232cbb1fc};
    *out = index >= 0 && index < 5 ? kKeys[index] : 0;
    return out;
}
