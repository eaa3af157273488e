// The attachments a character owns: the keyed attachment its spawn makes, and those its
// variants add. They are released with the character.

#include "character/class/character.h"
#include "engine/actors/entity_attachment.h"
#include "engine/core/log.h"

void Character::CreateKeyedAttachments(SpawnResult* out) {
    *out = SpawnResult{};
    EntityAttachment* attachment = EntityAttachment::Create();
    // A failed create leaves the character without the keyed attachment; `out` is already reset,
    // so the result looks the same either way.
    if (attachment == nullptr) return;
    EntityAttachment::Bind(attachment, this, kKeyedAttachmentKey);
    AddAttachment(attachment);
}

// Takes ownership: the attachment is stored or, when the array is full, released here, so a caller
// can't count on its pointer afterwards.
void Character::AddAttachment(EntityAttachment* attachment) {
    if (attachment == nullptr) return;
    if (attachmentCount == kAttachmentCapacity) {
        LogWarning("%s: no room for another attachment; attachment 0x%016llx released", GetDisplayName(),
                   static_cast<unsigned long long>(attachment->key));
        EntityAttachment::Release(attachment);
        return;
    }
    attachments[attachmentCount++] = attachment;
}

void Character::ReleaseAttachments(Character* character) {
    for (int32_t i = 0; i < character->attachmentCount; ++i) {
        EntityAttachment::Release(character->attachments[i]);
        character->attachments[i] = nullptr;
    }
    // With the count at zero a second call releases nothing, and new attachments fill the array
    // from slot 0.
    character->attachmentCount = 0;
}
