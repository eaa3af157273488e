#pragma once

// Objects that follow one character from the side through a weak handle: the plain
// attachment (kind 3), and the surface attachment (kind 5) that snaps itself to the surface
// point nearest a named point of its character and keeps that point in the character's frame.

#include <cstdint>

#include "engine/actors/attachment_base.h"
#include "engine/core/game_time.h"

class Character;

class CharacterAttachment : public AttachmentBase {
public:
    static constexpr int32_t kKind = 3;

    CharacterAttachment(uint64_t a, uint64_t b);
    ~CharacterAttachment() override;

    // The live linked entity, marked touched; null otherwise.
    WorldEntity* GetLinkedEntity() const;
    // The live linked entity, untouched.
    WorldEntity* ResolveLink() const;
    // The object's position with the anchor's fixed offset.
    Vec4 GetAnchorPoint() const;
    // Detaches from the live linked entity, then the base removal.
    void OnRemove(uint64_t value) override;
    // Links the entity (null: nothing); answers the link's id.
    int32_t SetLink(const WorldEntity* entity);

    EntityHandle link;
};

// What a surface attachment snaps with: the surface it looks for, how far it searches, and
// a value its users read.
struct SurfaceAttachmentConfig {
    uint64_t resource;
    int32_t steps;
    uint64_t value;
};

class CharacterSurfaceAttachment : public AttachmentBase {
public:
    static constexpr int32_t kKind = 5;
    // A character is placed only once it has been in the world this long.
    static constexpr GameTime kSettleTime = SecondsToWorldTime(60);

    CharacterSurfaceAttachment(uint64_t a, uint64_t b);
    // Linked to the handle's character and placed at once when it lives.
    CharacterSurfaceAttachment(const EntityHandle& handle, const SurfaceAttachmentConfig* configuration);
    ~CharacterSurfaceAttachment() override = default;

    uint64_t GetConfigValue() const { return surfaceConfig != nullptr ? surfaceConfig->value : 0; }
    // The other object's entity must carry the configured surface; then the base answer.
    bool AcceptsQuery(const AttachmentBase* other) const override;
    // Snaps to the surface point nearest the character's named point; pending (needsPlacement)
    // without a character, while its second flag byte's bit 4 is set, or while it is younger
    // than kSettleTime.
    void Place(Character* character);
    void ClearPlacement() { needsPlacement = 0; }
    // The surface point in the character's frame.
    Vec4& Offset() { return memberArea[0]; }

    EntityHandle link;
    const SurfaceAttachmentConfig* surfaceConfig = nullptr;
    uint8_t needsPlacement = 0;
};
