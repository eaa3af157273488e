// Developer drawing of the awareness states and their entry's meter.

#include <cinttypes>
#include <cstdio>

#include "character/character_fwd.h"
#include "character/class/debug_drawing.h"
#include "engine/render/debug_draw.h"
#include "engine/render/debug_rings.h"
#include "knowledge/character_reads.h"
#include "knowledge/entries/awareness_meter.h"
#include "knowledge/entries/awareness_states.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_switches.h"
#include "knowledge/entries/knowledge_time.h"
#include "options/tier_record4.h"
#include "targeting/damage/debug_text.h"

namespace {

// These colours use the layout of PackColour, with alpha in the top byte and red in the lowest, so
// 0xff0000ff is opaque red and the near ring's 0xffff0000 is opaque blue.
constexpr uint32_t kMarkerColour = 0xff0000ffu;
constexpr uint32_t kSuspectMarkerColour = 0xff7f7f7fu;
constexpr float kMarkerRadius = 0.25f;
constexpr Vec4 kLabelOffset{0.0f, 2.2f, 0.0f, 0.0f};
// Stacked 0.1 apart just below the label's 2.2, so the three bars and the name don't overlap.
constexpr Vec4 kBarOffsets[3] = {
    {0.0f, 2.0f, 0.0f, 0.0f}, {0.0f, 1.9f, 0.0f, 0.0f}, {0.0f, 1.8f, 0.0f, 0.0f}};
constexpr float kBarAlphaFactor = 0.75f;
constexpr int32_t kBarSize = 10;
constexpr GameTime kRecentDescriptorWindow = Units(75);
constexpr uint32_t kNearRingColour = 0xffff0000u;
constexpr uint32_t kFarRingColour = 0xff7f7f7fu;
constexpr float kCrossHalfSize = 0.5f;

// Clamping comes first because converting a float outside the byte's range is undefined. The cast
// truncates: 0.5 gives 127.5, stored as 127.
uint8_t ColourByte(float value) {
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint8_t>(clamped * 255.0f);
}

// Alpha in the top byte, then blue, green and red.
uint32_t PackColour(const float colour[4]) {
    // Each byte is widened to 32 unsigned bits before its shift; a plain uint8_t would promote to
    // signed int, and 255 << 24 doesn't fit there.
    return static_cast<uint32_t>(ColourByte(colour[3])) << 24 |
           static_cast<uint32_t>(ColourByte(colour[2])) << 16 |
           static_cast<uint32_t>(ColourByte(colour[1])) << 8 | ColourByte(colour[0]);
}

void DrawBar(const char* label, float value, const Vec4& at, uint32_t colour) {
    char text[64];
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    // Adding 0.5 rounds to the nearest cell: 0.44 gives 4.9 and fills 4, 0.46 gives 5.1 and fills
    // 5. The clamp keeps the count within 0 to 10.
    const int32_t filled = static_cast<int32_t>(clamped * static_cast<float>(kBarSize) + 0.5f);
    char bar[kBarSize + 1];
    for (int32_t i = 0; i < kBarSize; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kBarSize] = '\0';
    // The number printed is the unclamped value, so a meter at 1.3 shows a full bar beside 1.30.
    std::snprintf(text, sizeof(text), "%s [%s] %.2f", label, bar, static_cast<double>(value));
    DebugDraw::Text(at, text, colour);
}

// Three strokes through the point, one along each axis.
void DrawCross(const Vec4& at, uint32_t colour) {
    const Vec4 axes[3] = {{kCrossHalfSize, 0.0f, 0.0f, 0.0f},
                          {0.0f, kCrossHalfSize, 0.0f, 0.0f},
                          {0.0f, 0.0f, kCrossHalfSize, 0.0f}};
    for (const Vec4& axis : axes) DebugDraw::Line(at - axis, at + axis, colour);
}

// Callers test the stamp against kEarliestValidTime before asking for its age.
double SecondsSince(GameTime stamp, GameTime now) {
    return static_cast<double>(now - stamp) * kClockToSeconds;
}

}  // namespace

void AwarenessMeter::DrawBars(const float colour[4], const Vec4& p) const {
    // Fades a copy, since the caller's colour is const; an alpha of 1 becomes 0.75, packed as 191.
    const float faded[4] = {colour[0], colour[1], colour[2], colour[3] * kBarAlphaFactor};
    const uint32_t packed = PackColour(faded);
    DrawBar("sight", SightMaximum(), p + kBarOffsets[0], packed);
    DrawBar("hearing", HearingValue, p + kBarOffsets[1], packed);
    DrawBar("status", StatusValue, p + kBarOffsets[2], packed);
}

// Without a subject the marker and label are skipped, but the camera-dependent drawing and the
// bars still run.
void AwarenessState::DebugDraw(DebugText* /*cursor*/, const float colour[4], const Vec4& p) {
    const KnowledgeEntry* entry = Entry();
    if (entry->GetSubjectEntity() != nullptr) {
        const uint32_t marker = GetLevel() == 1 ? kSuspectMarkerColour : kMarkerColour;
        DebugDraw::Sphere(entry->Perception.reportedPosition.transform.position, kMarkerRadius, marker);
        DebugDraw::Text(p + kLabelOffset, entry->GetDebugName("?"), PackColour(colour));
    }
    DebugDrawIfNearCamera(p, DebugColour{colour[0], colour[1], colour[2], colour[3]}, kDefaultMarkerRadius);
    entry->Awareness.DrawBars(colour, p);
}

void SuspectState::DebugDraw(DebugText* cursor, const float colour[4], const Vec4& p) {
    if (cursor != nullptr)
        DebugText::Printf(cursor, colour, "countdown %.2f", static_cast<double>(Countdown));
    // The cross uses the subject's actual position while the common marker uses the reported one,
    // so a gap between them shows how far the report is off.
    if (const WorldEntity* subject = Entry()->GetSubjectEntity())
        DrawCross(subject->transform.position, PackColour(colour));
    // The qualified name calls the base version directly; an unqualified call would dispatch back
    // here and recurse without end.
    AwarenessState::DebugDraw(cursor, colour, p);
    const uint32_t packed = PackColour(colour);
    for (int32_t i = 0; i < queryResult.count; ++i) {
        AreaQueryArea area;
        // An area whose lookup returns false is skipped, and the rest are still drawn.
        if (AreaQuery::AreaAt(queryResult.areas[i], &area))
            DebugDraw::Sphere(area.centre, area.radius, packed);
    }
}

void AlertState::DebugDraw(DebugText* cursor, const float colour[4], const Vec4& p) {
    const KnowledgeEntry* entry = Entry();
    const Character* subject = CastToCharacter(entry->GetSubjectEntity());
    if (KnowledgeSwitches::rangeDrawing != 0 && entry->HasPosition() && subject != nullptr) {
        const WorldEntity* owner = entry->Owner.Resolve();
        // With no resolvable owner the rings are still drawn, using the ranges for team 0.
        const uint8_t team = owner != nullptr ? owner->team : 0;
        const float factor = GetTierRecord4()->distanceFactor;
        DebugDraw::Ring(entry->Perception.reportedPosition.transform.position,
                        NearRangeFor(subject, team) * factor, kNearRingColour);
        // Centred on the subject itself, unlike the near ring, which is centred on the reported
        // position; the two are concentric only while the report matches.
        DebugDraw::Ring(EntityOf(subject)->transform.position, FarRangeFor(subject, team) * factor,
                        kFarRingColour);
    }
    AwarenessState::DebugDraw(cursor, colour, p);
    // Only the text lines below need a cursor, so the rings and common drawing come before this
    // return.
    if (cursor == nullptr) return;
    const GameTime now = Entry()->Now();
    // The line disappears once the descriptor is 75 units old: an age of 74 prints, 75 doesn't.
    if (LastDescriptorAt > kEarliestValidTime && now - LastDescriptorAt < kRecentDescriptorWindow)
        DebugText::Printf(cursor, colour, "descriptor %.2f s ago", SecondsSince(LastDescriptorAt, now));
    // This has no age limit, so the line stays for as long as LostSince holds a valid stamp.
    if (LostSince > kEarliestValidTime)
        DebugText::Printf(cursor, colour, "lost %.2f s ago", SecondsSince(LostSince, now));
}
