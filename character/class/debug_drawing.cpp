/*
 * Draws debug markers for characters and the entities they know, and supplies colours, slot texts
 * and preset vectors from small tables. The link and point calls all end in DrawAnchored, which
 * takes its label decision from the main camera's distance. Selecting a character marks its aim
 * centre, then walks its knowledge entries and links it to each subject found. Callers' draw
 * parameters are copied before a colour is set, so one set can serve many calls.
 */
#include "character/class/debug_drawing.h"

#include <algorithm>

#include "character/class/character.h"
#include "engine/render/camera.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

uint8_t g_attachmentCandidateDraw = 0;

namespace {

constexpr float kByteScale = 255.0f;
constexpr Vec4 kAnchorAxisScale{0.0f, 0.0f, 0.5f, 0.0f};
constexpr Vec4 kLabelRaise{0.0f, 0.3f, 0.0f, 0.0f};
constexpr uint32_t kColourTable[8] = {0xffb268ff, 0xffff00ff, 0xffff0000, 0xff00ff00,
                                      0xff00ffff, 0xffffffff, 0xff007fff, 0xff0000ff};
constexpr uint32_t kColourDefault = 0xffffffff;
constexpr const char* kSlotTexts[8] = {"slot 0", "slot 1", "slot 2", "slot 3",
                                       "slot 4", "slot 5", "slot 6", "slot 7"};
constexpr const char* kSlotDefault = "slot ?";
constexpr Vec4 kPresetVectors[4][2] = {
    {{0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 1.5f, 0.0f, 0.0f}},
    {{0.0f, 0.5f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}},
    {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f, 0.0f}},
    {{0.0f, 2.0f, 0.0f, 0.0f}, {0.0f, 2.5f, 0.0f, 0.0f}},
};
constexpr DebugColour kSelectedColour{1.0f, 1.0f, 0.0f, 1.0f};
constexpr DebugColour kKnownColour{0.0f, 1.0f, 1.0f, 1.0f};

uint8_t ChannelByte(float value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * kByteScale);
}

const char* NameOf(const WorldEntity* entity) {
    if (entity == nullptr) return "";
    if (const Character* character = Character::CastAny(const_cast<WorldEntity*>(entity)))
        return character->GetDisplayName();
    return entity->GetDebugName();
}

// Without a main camera the origin stands in, so distances are then measured from there.
Vec4 MainCameraPosition() {
    const Camera* camera = Camera::Get(0);
    return camera != nullptr ? camera->position : Vec4{};
}

// Texts appear only when the camera is near the anchor; the line and circle are drawn at any
// distance. A null entity gives an empty name and a line of no length, from the anchor to itself.
void DrawAnchored(const WorldEntity* entity, const Vec4& anchor, const DebugColour& colour, float radius,
                  const char* text, const DebugDrawParams& params) {
    DebugDrawParams drawn = params;
    SetDrawColour(&drawn, colour);
    DebugDrawInterface* draw = DebugDrawInterface::Get();
    // Both sides are squared distances, which spares the square root.
    if (DistanceSquared3(MainCameraPosition(), anchor) < kDebugNearDistanceSquared) {
        draw->DrawText(drawn, anchor, NameOf(entity));
        if (text != nullptr) draw->DrawText(drawn, anchor + kLabelRaise, text);
    }
    const Vec4 from = entity != nullptr ? entity->transform.position : anchor;
    draw->DrawLine(drawn, from, anchor);
    draw->DrawCircle(drawn, anchor, radius);
}

}  // namespace

void SetDrawColour(DebugDrawParams* params, const DebugColour& colour) {
    params->colour[0] = ChannelByte(colour.r);
    params->colour[1] = ChannelByte(colour.g);
    params->colour[2] = ChannelByte(colour.b);
    params->colour[3] = ChannelByte(colour.a);
}

// The anchor sits off the object's position by half the z component of its forward axis: at z = 10
// with forward (0, 0, 1) it lands at z = 9.5, and with forward (1, 0, 0) it doesn't move. A null
// object draws nothing, while a null entity is still drawn.
void DrawEntityLinkDebug(const WorldEntity* entity, const WorldEntity* object, const DebugColour& colour,
                         float radius, const char* text, const DebugDrawParams& params) {
    if (object == nullptr) return;
    const Vec4 axis = Transform::Forward(&object->transform);
    const Vec4 scaled{axis.x * kAnchorAxisScale.x, axis.y * kAnchorAxisScale.y, axis.z * kAnchorAxisScale.z,
                      0.0f};
    DrawAnchored(entity, object->transform.position - scaled, colour, radius, text, params);
}

void DrawEntityLinkDebugDefault(const WorldEntity* entity, const WorldEntity* object,
                                const DebugColour& colour, const char* text, const DebugDrawParams& params) {
    DrawEntityLinkDebug(entity, object, colour, kDefaultMarkerRadius, text, params);
}

void DrawEntityPointDebug(const WorldEntity* entity, const Vec4& point, const DebugColour& colour,
                          float radius, const char* text, const DebugDrawParams& params) {
    DrawAnchored(entity, point, colour, radius, text, params);
}

void DrawEntityPointDebugDefault(const WorldEntity* entity, const Vec4& point, const DebugColour& colour,
                                 const char* text, const DebugDrawParams& params) {
    DrawEntityPointDebug(entity, point, colour, kDefaultMarkerRadius, text, params);
}

// Draws at any distance, despite the name. The camera's height is dropped before measuring, so the
// marker's size follows the distance from the spot at height 0 beneath or above the camera.
void DebugDrawIfNearCamera(const Vec4& point, const DebugColour& colour, float size) {
    Vec4 camera = MainCameraPosition();
    camera.y = 0.0f;
    DrawCameraDistanceMarker(point, camera, colour, size);
}

void DrawCameraDistanceMarker(const Vec4& point, const Vec4& cameraPoint, const DebugColour& colour,
                              float size) {
    DebugDrawParams params;
    DebugDraw::InitParams(&params);
    SetDrawColour(&params, colour);
    params.size = size;
    // The strokes grow with the distance, so the marker reads the same size on screen.
    const float half = size * std::max(1.0f, Distance3(point, cameraPoint) * 0.05f);
    const Vec4 ends[4] = {{half, 0.0f, 0.0f, 0.0f},
                          {-half, 0.0f, 0.0f, 0.0f},
                          {0.0f, 0.0f, half, 0.0f},
                          {0.0f, 0.0f, -half, 0.0f}};
    DebugDrawInterface* draw = DebugDrawInterface::Get();
    // Four strokes from the point form a flat cross along x and z.
    for (const Vec4& end : ends) draw->DrawLine(params, point, point + end);
}

// The index is unsigned, so one comparison covers the whole range; 8 and above give white.
uint32_t* GetDebugColour(uint32_t* out, uint32_t index) {
    *out = index < 8 ? kColourTable[index] : kColourDefault;
    return out;
}

const char* GetDebugSlotValue(int32_t index) {
    // A signed index needs the lower check too, or a negative one would read before the table.
    return index >= 0 && index < 8 ? kSlotTexts[index] : kSlotDefault;
}

Vec4* GetPresetVector(Vec4* out, int32_t type, uint8_t index) {
    // Types 2, 1 and -1 have rows of their own, and other types share row 2. Any nonzero index
    // picks the second column: type -1 with index 5 gives (0, 2.5, 0).
    const int32_t row = type == 2 ? 0 : type == 1 ? 1 : type == -1 ? 3 : 2;
    *out = kPresetVectors[row][index != 0 ? 1 : 0];
    return out;
}

void DrawSelectedCharacter(const Character* character) {
    DebugDrawParams params;
    DebugDraw::InitParams(&params);
    Vec4 centre;
    character->GetAimCentre(&centre);
    DrawEntityPointDebugDefault(character, centre, kSelectedColour, "selected", params);
    const ActorKnowledge* knowledge = character->knowledge;
    // A character without knowledge still gets its own marker, drawn above.
    if (knowledge == nullptr) return;
    for (KnowledgeEntryBase* entry = knowledge->Begin(); entry != knowledge->End(); entry = entry->Next) {
        const WorldEntity* subject = entry->GetSubjectEntity();
        // Entries whose subject doesn't resolve are skipped. The null text leaves just the name
        // label, which is the selected character's, not the subject's.
        if (subject != nullptr) DrawEntityLinkDebugDefault(character, subject, kKnownColour, nullptr, params);
    }
}

void Character::OnDebugSelected() {
    DrawSelectedCharacter(this);
}
