#include "entities/types/door/door_ticks.h"

#include <cmath>

#include "engine/animation/anim_graph_player.h"
#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/data/named_ref.h"
#include "engine/navigation/link_object.h"
#include "engine/spatial/physics_body.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/types/door/door_components.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/door/door_registry.h"
#include "entities/types/door/door_settings.h"

namespace {

constexpr uint8_t kLinkKeepBits = 0x01 | 0x08;

float HingeLimitValue(const SwingDoorEntity* door) {
    const BodyPart* hinge = door->FindHingePart();
    return hinge != nullptr && hinge->physics != nullptr ? hinge->physics->limitValue : 0.0f;
}

void NotifyWhenFast(SwingDoorEntity* door) {
    if (door->pathNotificationArmed == 0 || HingeLimitValue(door) != 0.0f) return;
    if (!(std::fabs(door->GetSwingSpeed()) > SwingDoorEntity::kNotificationSpeed)) return;
    door->NotifySwingPath();
    door->pathNotificationArmed = 0;
}

void RunOut(SwingDoorEntity* door) {
    DoorRegistry::NoteReady(GetDoorRegistry());
    TypedValue out;
    SendNamedMessage(&out, EntityHandle{}, SwingDoorEntity::kReadyMessage, door->GetHandle(),
                     TypedValue::MakeKey(SwingDoorEntity::kHingeName));
    if ((door->stateFlags & kDoorKeepOpen) == 0) return;
    door->Open(true, kDefaultDoorAnimation, true);
    if (door->physicsParts != nullptr)
        BodyPartList::ResetPart(door->physicsParts,
                                BodyPartList::FindByName(door->physicsParts, SwingDoorEntity::kHingeName));
}

void SteerOrStart(SwingDoorEntity* door) {
    if (door->swinging != 0) {
        if (door->enabled == 0 && door->pathCrossing == 0)
            door->StopSwing(0.0f, false);
        else
            door->UpdateSwingDirection();
        return;
    }
    if (door->enabled == 0) return;
    NotifyWhenFast(door);
    if (door->pathCrossing != 0) return;
    if (std::fabs(door->GetSwingSpeed()) > SwingDoorEntity::kSwingStartSpeed && door->swingStarted == 0)
        door->StartSwing(SwingDoorEntity::kDefaultSwingLimit);
    if (door->swinging == 0 && door->AutomaticSwingTest() && GetDoorSettings().automaticSwing != 0)
        door->StartSwing(SwingDoorEntity::kDefaultSwingLimit);
}

void CloseWhenLeftAlone(SwingDoorEntity* door) {
    if (GetDoorSettings().alternativeMode == 0) return;
    const bool alone = door->heldByMessage == 0 && door->someoneNear == 0 && door->presenceThisFrame == 0 &&
                       door->pathCrossing == 0;
    if (door->IsAutomatic() && (door->stateFlags & kDoorOpen) != 0 && !door->UserTest() &&
        (door->stateFlags & kDoorKeepOpen) == 0 && door->enabled != 0 && alone)
        door->Close(false, false);
    door->presenceThisFrame = 0;
}

bool LinkAsksForUpdates(const SwingDoorEntity* door) {
    if (door->navigationLink == ObjectId::kNone) return false;
    const LinkObject* link = LinkObject::Of(ObjectId::Resolve(door->navigationLink));
    return link != nullptr && (link->linkFlags & kLinkKeepBits) != 0;
}

}  // namespace

namespace DoorTicks {

void MainTick(SwingDoorEntity* door, LogicComponent* component) {
    door->UpdateLinkMode();
    EntityTicker::Step(component);
    if (door->animationDriven != 0) {
        door->UpdateAnimationDriven();
        return;
    }
    door->SensingPass();
    if (door->countdown > 0) --door->countdown;
    if (door->pendingCounter > 0) {
        if (--door->pendingCounter == 0) RunOut(door);
        return;
    }
    SteerOrStart(door);
    CloseWhenLeftAlone(door);
    if (door->IsAnimated() && LinkAsksForUpdates(door)) door->UpdateNavigationLinks();
    door->swingStarted = 0;
}

// A bisection over the keys; an empty table has an upper index of -1 and finds nothing.
const DoorFollowEntry* FindFollowEntry(const DoorFollowTable* table, uint64_t key) {
    if (table == nullptr || table->count <= 0) return nullptr;
    int32_t lower = 0;
    int32_t upper = table->count - 1;
    while (lower <= upper) {
        const int32_t middle = (lower + upper) / 2;
        const uint64_t at = table->keys[middle];
        if (at == key) return table->entries != nullptr ? &table->entries[middle] : nullptr;
        if (at < key)
            lower = middle + 1;
        else
            upper = middle - 1;
    }
    return nullptr;
}

void FollowTick(SwingDoorEntity* door, DoorFollowTicker* component) {
    AnimationComponent* animation = Entity::GetAnimationComponent(door);
    AnimParameter* parameter =
        animation != nullptr ? AnimationComponent::FindParameter(animation, SwingDoorEntity::kClipParameter)
                             : nullptr;
    AnimSource* source = GetAnimSource(parameter);
    EntityTicker::Step(component);
    NotifyWhenFast(door);
    door->SensingPass();
    const bool finished = source != nullptr && source->normalisedTime >= 1.0f;
    const auto* table = static_cast<const DoorFollowTable*>(NamedRef::Get(&door->followTable));
    const WorldEntity* bound = door->boundUser.Resolve();
    if (table != nullptr && bound != nullptr) {
        const DoorFollowEntry* entry = FindFollowEntry(table, Entity::GetAnimStateKey(bound));
        const AnimGraphPlayer* player =
            AnimGraph::GetCurrentPlayer(AnimationComponent::GetGraph(Entity::GetAnimationComponent(bound)));
        if (entry != nullptr && player != nullptr) {
            component->following = 1;
            DoorRegistry::NoteFollowStep(GetDoorRegistry());
            if (source != nullptr && source->clip == entry->clip) {
                AnimSource::SetTime(source, player->time);
                source->rate = player->rate;
            } else if (parameter != nullptr) {
                AnimPlaySettings settings;
                AnimPlaySettings::Init(&settings, player->rate, player->second, player->time);
                PlayAnimParameter(parameter, entry->clip, settings);
            }
            return;
        }
    }
    if (!finished || component->following == 0) return;
    door->boundUser.Clear();
    if (door->animationDriven != 0) {
        door->UpdateAnimationDriven();
        return;
    }
    if (door->IsAnimated())
        door->PlayClosingRequest(true);
    else
        door->PlayOpeningRequest(true, kDefaultDoorAnimation);
    Entity::NotifyChanged(door);
}

}  // namespace DoorTicks
