/*
 * Gets an entity's modifier and attachment from the application at spawn and deletes both on
 * release. The modifier pointer sits in the entity itself, while attachments live in a side table
 * keyed by entity address and guarded by a mutex. Attach can fill both places, Release empties
 * both, and DeliverToModifier passes messages on in between. Two relaxed counters tally the
 * objects the application really made.
 */
#include "engine/world/spawn_attachments.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "engine/world/app_questions.h"
#include "engine/world/attachment_object.h"
#include "engine/world/modifier_base.h"
#include "engine/world/world.h"

namespace {

std::atomic<uint64_t> g_modifiersMade{0};
std::atomic<uint64_t> g_attachmentsMade{0};

// Few entities ask for an attachment, so they are kept aside rather than in every entity.
struct Attachments {
    // Guards byEntity only; the entity's own modifier field is read and written without it.
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, AttachmentObject*> byEntity;
};
Attachments& Table() {
    // Allocated once and never deleted, so the table stays usable while other static objects are
    // destroyed at exit.
    static Attachments* const table = new Attachments;
    return *table;
}

void AttachModifier(AppInterface* app, WorldEntity* entity, const SpawnParameterSet* params) {
    // Noted before the call, so a null answer counts as asked but not as made.
    AppQuestions::NoteAsked();
    ModifierBase* modifier = app->CreateEntityModifier(entity);
    if (modifier == nullptr) return;
    g_modifiersMade.fetch_add(1, std::memory_order_relaxed);
    // Stored before SpawnInit runs, so code reached from there already finds the modifier on the
    // entity.
    entity->modifier = modifier;
    SpawnResult result;
    modifier->SpawnInit(&result, entity, params);
}

void AttachObject(AppInterface* app, WorldEntity* entity, const SpawnParameterSet* params) {
    const uint64_t key = SpawnParameterSet::GetU64(params, kSpawnAttachmentKey, 0);
    // Zero is also the fallback passed above, so a missing key and a stored 0 both end here
    // without asking the application.
    if (key == 0) return;
    AppQuestions::NoteAsked();
    AttachmentObject* object = app->CreateAttachment(entity, key);
    if (object == nullptr) return;
    g_attachmentsMade.fetch_add(1, std::memory_order_relaxed);
    // Taken only after CreateAttachment has returned, so application code never runs under this
    // mutex and may itself call GetAttachment.
    const std::lock_guard hold(Table().mutex);
    Table().byEntity[entity] = object;
}

}  // namespace

namespace SpawnAttachments {

void Attach(WorldEntity* entity, const SpawnParameterSet* params) {
    AppInterface* app = GetAppInterface();
    if (app == nullptr || entity == nullptr) return;
    AttachModifier(app, entity, params);
    AttachObject(app, entity, params);
}

void Release(WorldEntity* entity) {
    if (ModifierBase* modifier = entity->modifier) {
        // Cleared first, so a message delivered while RemoveFromOwner runs finds no modifier and
        // is ignored.
        entity->modifier = nullptr;
        modifier->RemoveFromOwner(entity);
        delete modifier;
    }
    AttachmentObject* object = nullptr;
    {
        // The inner scope drops the lock before the delete below; a destructor that calls
        // GetAttachment or SetAttachment would otherwise lock the same non-recursive mutex twice.
        const std::lock_guard hold(Table().mutex);
        const auto found = Table().byEntity.find(entity);
        if (found == Table().byEntity.end()) return;
        object = found->second;
        Table().byEntity.erase(found);
    }
    delete object;
}

void DeliverToModifier(WorldEntity* entity, NamedMessage* message) {
    if (entity->modifier == nullptr) return;
    entity->modifier->HandleMessage(message->sender.Resolve(), message);
}

AttachmentObject* GetAttachment(const WorldEntity* entity) {
    const std::lock_guard hold(Table().mutex);
    const auto found = Table().byEntity.find(entity);
    return found != Table().byEntity.end() ? found->second : nullptr;
}

void SetAttachment(const WorldEntity* entity, AttachmentObject* object) {
    const std::lock_guard hold(Table().mutex);
    if (object == nullptr) {
        Table().byEntity.erase(entity);
    } else {
        Table().byEntity[entity] = object;
    }
}

uint64_t ModifiersMade() {
    return g_modifiersMade.load(std::memory_order_relaxed);
}

uint64_t AttachmentsMade() {
    return g_attachmentsMade.load(std::memory_order_relaxed);
}

void ResetCounts() {
    g_modifiersMade.store(0, std::memory_order_relaxed);
    g_attachmentsMade.store(0, std::memory_order_relaxed);
}

}  // namespace SpawnAttachments
