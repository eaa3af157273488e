/*
 * Moves a selected stance profile into a character's stance block through a fixed word map, and
 * supplies the item class used to select that profile.
 */
#include "character/variants/presence_stamping.h"

#include "character/class/character.h"
#include "character/class/item_records.h"

namespace {

// Profile word -> stance-profile block word, as the animation reads the block.
struct ProfileWord {
    int32_t from;
    int32_t to;
};
// Profile word 9 lands in block word 0, for example; targets are distinct and omit 22, which the
// flags fill.
constexpr ProfileWord kProfileWords[] = {{9, 0},   {10, 1}, {7, 5},   {8, 6},   {5, 9},   {6, 10},
                                         {1, 13},  {2, 14}, {15, 16}, {16, 17}, {17, 18}, {18, 19},
                                         {19, 20}, {3, 24}, {13, 25}, {12, 28}};
constexpr int32_t kProfileFlagsWord = 22;

}  // namespace

void CopyStanceProfileWords(const StanceProfile& profile, Character* character) {
    for (const ProfileWord& word : kProfileWords)
        character->stanceProfile[word.to] = profile.words[word.from];
    character->stanceProfile[kProfileFlagsWord] = profile.flags;
}

int32_t CurrentItemClass(const Character* character, int32_t stance) {
    if (stance != 1) return 0;
    uint64_t item = 0;
    Character::GetCurrentItemId(character, &item);
    const ItemDefinitionRecord* record = ItemDefinition::FindByKey(item);
    // An item without a record gives 0, the same result as any stance other than 1.
    return record != nullptr ? record->typeCode : 0;
}
