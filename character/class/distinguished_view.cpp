#include "character/class/distinguished_view.h"

#include "character/class/character.h"
#include "engine/render/view_prediction.h"
#include "engine/world/world.h"

bool PassesDistinguishedViewTest(const Character* character) {
    float time = DistinguishedView::kDefaultViewTime;
    if (GetPlayerCharacter() == nullptr || !Character::HasDistinguishedLookupEntry(character))
        return time <= DistinguishedView::kMaximumHiddenTime;
    const bool inView = ViewPrediction::PredictVisibilityChange(Character::GetMarkedPoint(character), &time);
    if (inView) return time >= DistinguishedView::kMinimumVisibleTime;
    return time <= DistinguishedView::kMaximumHiddenTime;
}
