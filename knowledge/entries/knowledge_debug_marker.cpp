/*
 * Builds and releases the developer marker of a knowledge entry and fills its small fixed array of
 * text lines. BuildDebugMarker sets the position and the perception copy before it looks at the
 * text record, so a marker that got no text still carries both.
 */
#include "knowledge/entries/knowledge_debug_marker.h"

#include <cstdio>

#include "engine/memory/made_object.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"

float g_knowledgeMarkerTextScale = 1.0f;

namespace {

// The marker floats this far above the entry's anchor.
constexpr Vec4 kMarkerOffset{0.0f, 2.5f, 0.0f, 0.0f};
constexpr const char* kNoLabel = "<unnamed subject>";

}  // namespace

void MarkerText::Print(MarkerText* text, const char* line) {
    // lineCount is also the index of the next free line, so this test keeps the write below inside
    // lines[0] to lines[3].
    if (text->lineCount >= kLineCapacity) return;
    // Going through "%s" prints a percent sign in a label as it stands; 63 characters fit beside
    // the terminator.
    std::snprintf(text->lines[text->lineCount], kLineLength, "%s", line != nullptr ? line : "");
    ++text->lineCount;
}

void MarkerText::ScrollStep(MarkerText* text) {
    const EntityClock* clock = GetEntityClock();
    const float step =
        text->speed * static_cast<float>(static_cast<double>(clock->elapsed) * kClockToSeconds);
    text->offset += text->scrollsDown != 0 ? step : -step;
    text->resetCounter = 0;
}

void BuildDebugMarker(KnowledgeDebugMarker* out, const KnowledgeEntry* entry) {
    const WorldEntity* subject = entry->GetSubjectEntity();
    Vec4 anchor;
    out->position = *entry->GetAimPosition(&anchor) + kMarkerOffset;
    // Print relies on lineCount starting at 0 here.
    out->text = MakeZeroed<MarkerText>();
    PerceptionRecord::Assign(&out->perception, entry->GetPerception());
    MarkerText* text = out->text;
    if (text == nullptr) return;
    DebugDrawStyle defaults;
    DebugDraw::InitParams(&defaults);
    text->colour = defaults.colour;
    text->lineStep = 1.0f;
    text->visible = 1;
    text->scale = g_knowledgeMarkerTextScale;
    const char* label = subject != nullptr ? subject->GetDebugName() : nullptr;
    MarkerText::Print(text, label != nullptr ? label : kNoLabel);
    MarkerText::Print(text, "knowledge entry");
    MarkerText::Print(text, "what the owner knows of it");
}

void ReleaseDebugMarker(KnowledgeDebugMarker* marker) {
    FreeMade(marker->text);
    marker->text = nullptr;
}
