#pragma once

// The tiered records' settings: the current tier (0 to 4) of each tier mode, and the status
// text the per-frame step formats from them for the services that show it.

#include <atomic>
#include <cstdint>

namespace TieredRecords {

constexpr int32_t kModeCount = 5;
constexpr int32_t kMaxTier = 4;
constexpr int32_t kStatusTextCapacity = 64;

// The current tier of the mode; 0 for a mode outside 0 to kModeCount - 1.
int32_t CurrentTier(int32_t mode);
// False, and nothing changes, for a mode or tier out of range.
bool SetCurrentTier(int32_t mode, int32_t tier);
// Formats the status text from the current tiers; the render frame begin runs it.
void FrameStep();
// The text of the last FrameStep, empty before the first.
const char* StatusText();
void Reset();

// One kind of tier record: each tier may be given its own by the data; a tier without one
// reads the kind's default. The tier mode picks which current tier applies.
template <typename Record>
class RecordSlots {
public:
    constexpr RecordSlots(int32_t mode, const Record& fallback) : mode_(mode), default_(fallback) {}

    const Record* Current() const {
        const Record* record = records_[CurrentTier(mode_)].load(std::memory_order_acquire);
        return record != nullptr ? record : &default_;
    }
    // Null puts the tier back to the default; tiers outside 0 to kMaxTier are ignored.
    void Set(int32_t tier, const Record* record) {
        if (tier < 0 || tier > kMaxTier) return;
        records_[tier].store(record, std::memory_order_release);
    }

private:
    int32_t mode_;
    Record default_;
    std::atomic<const Record*> records_[kMaxTier + 1] = {};
};

}  // namespace TieredRecords
