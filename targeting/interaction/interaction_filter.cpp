/*
 * Decides which interaction points one character may use, by testing a point's class against a bit
 * mask and its user against the character, and thins out a bit set of points with that test.
 */
#include "targeting/interaction/interaction_filter.h"

#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"

namespace {

constexpr int32_t kSetWords = 135;  // 8640 points
constexpr uint8_t kClassBits = 31;

}  // namespace

void InteractionFilter::Init(InteractionFilter* filter, const EntityHandle& character,
                             const InteractionKindDef* definition) {
    filter->character = character;
    filter->user = character.Resolve();
    // Without a definition the mask is 0, so no point passes Test.
    filter->classMask = definition != nullptr ? definition->classMask : 0;
    filter->kind = definition != nullptr ? definition->kind : -1;
}

bool InteractionFilter::Test(const InteractionFilter* filter, uint16_t pointId, int32_t /*flag*/) {
    InteractionRecord placed;
    if (!InteractionPoints::Find(pointId, &placed)) return false;
    if ((filter->classMask & (uint32_t{1} << (InteractionRecord::GetType(&placed) & kClassBits))) == 0)
        return false;
    const void* user = InteractionPoints::GetUser(pointId);
    // Users are compared by address. If the character did not resolve, only unclaimed points pass.
    return user == nullptr || user == filter->user;
}

void InteractionFilter::Apply(const InteractionFilter* filter, uint64_t* set, int32_t flag) {
    for (int32_t word = 0; word < kSetWords; ++word) {
        // Walks a copy of the word, dropping its lowest set bit each round, so clearing bits in
        // the set does not disturb the loop. Word 1, bit 2 is point 66.
        for (uint64_t bits = set[word]; bits != 0; bits &= bits - 1) {
            const int32_t bit = __builtin_ctzll(bits);
            const uint16_t id = static_cast<uint16_t>(word * 64 + bit);
            if (!Test(filter, id, flag)) set[word] &= ~(uint64_t{1} << bit);
        }
    }
}
