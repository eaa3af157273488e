/*
 * Keeps the threat class bytes in one global atomic table, filled with the default when it is
 * constructed and again by Reset.
 */
#include "engine/actors/threat_classes.h"

#include <atomic>

namespace {

// Read by every situation writer while tests set it: each byte stands alone.
struct Table {
    std::atomic<uint8_t> values[ThreatClasses::kClassIds][2];

    Table() { Fill(); }
    void Fill() {
        for (auto& row : values)
            for (std::atomic<uint8_t>& value : row)
                value.store(ThreatClasses::kDefaultClass, std::memory_order_relaxed);
    }
};

Table g_table;

}  // namespace

// A uint8_t id runs from 0 to 255 and so always fits the 256 rows; no range check is needed.
uint8_t ThreatClasses::Get(uint8_t classId, bool flag) {
    return g_table.values[classId][flag ? 1 : 0].load(std::memory_order_relaxed);
}

// The whole byte is stored unmasked, so Get returns the upper bits too.
void ThreatClasses::Set(uint8_t classId, bool flag, uint8_t value) {
    g_table.values[classId][flag ? 1 : 0].store(value, std::memory_order_relaxed);
}

void ThreatClasses::Reset() {
    g_table.Fill();
}
