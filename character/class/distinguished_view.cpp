/*
 * Judges a character by one predicted time read two ways, and recomputes its lookup entry from the
 * player's table on each call.
 */
#include "character/class/distinguished_view.h"

#include "character/class/character.h"
#include "engine/players/player_lookup_table.h"
#include "engine/render/view_prediction.h"
#include "engine/world/world.h"

bool PassesDistinguishedViewTest(const Character* character) {
    float time = DistinguishedView::kDefaultViewTime;
    if (GetPlayerCharacter() == nullptr || !Character::HasDistinguishedLookupEntry(character))
        return time <= DistinguishedView::kMaximumHiddenTime;
    const bool inView = ViewPrediction::PredictVisibilityChange(Character::GetMarkedPoint(character), &time);
    // A time of 0.7 fails either way: in view it is below 1.0, out of view it is above 0.5.
    if (inView) return time >= DistinguishedView::kMinimumVisibleTime;
    return time <= DistinguishedView::kMaximumHiddenTime;
}

void RefreshDistinguishedLookupEntry(Character* character) {
    uint8_t flags = 0;
    uint32_t value = 0;
    const WorldEntity* player = GetPlayerCharacter();
    const bool listed =
        player != nullptr && PlayerLookupTable::GetMark(player, character->scriptId, &flags, &value);
    // Both parts are needed: bit 0 set with a zero value still leaves the entry held.
    const bool finished = (flags & 0x01) != 0 && value != 0;
    character->lookupEntry = listed && !finished ? 1 : 0;
}
