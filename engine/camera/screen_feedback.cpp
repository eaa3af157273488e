/*
 * Keeps the latest eight requests in one ring shared by the whole process; the running count picks
 * the slot to write and tells how many can be read back.
 */
#include "engine/camera/screen_feedback.h"

namespace {

struct Kept {
    ScreenFeedbackRequest requests[ScreenFeedback::kKept];
    uint64_t count = 0;
};

Kept& State() {
    static Kept kept;
    return kept;
}

}  // namespace

void ScreenFeedback::Add(int32_t view, float strength, uint64_t channel, int32_t kind) {
    Kept& kept = State();
    kept.requests[kept.count % kKept] = {view, strength, channel, kind};
    ++kept.count;
}

const ScreenFeedbackRequest* ScreenFeedback::GetRecent(int32_t back) {
    const Kept& kept = State();
    if (back < 0 || back >= kKept || static_cast<uint64_t>(back) >= kept.count) return nullptr;
    // With a count of 10, back 0 reads slot 9 % 8 = 1 and back 7 reads slot 2, the oldest one
    // kept.
    return &kept.requests[(kept.count - 1 - static_cast<uint64_t>(back)) % kKept];
}

uint64_t ScreenFeedback::Count() {
    return State().count;
}

void ScreenFeedback::Clear() {
    State() = Kept{};
}
