/*
 * Keeps the lines that text targets write, in one global store per kind plus a separate one for
 * the frame's target. Drawing appends to a store and Show moves its lines to the shown copy. Two
 * locks divide the work: lineLock guards each single access, and blockLock lets cooperating
 * writers keep a run of lines together.
 */
#include "engine/render/text_target.h"

#include <cstdio>
#include <cstring>

#include "engine/render/debug_draw.h"

namespace {

TextLineStore g_stores[TextTarget::kKindCount];
TextLineStore g_frameStore;
TextTarget g_frameTarget = {4, &g_frameStore};

// Shared by both draw calls. A full store counts the line as dropped and keeps the earlier ones;
// the check and the append sit under one hold, so parallel writers cannot claim the same slot.
void Add(TextTarget* target, const TextLine& line) {
    TextLineStore* store = target->store;
    SpinHold hold(&store->lineLock);
    if (store->count >= TextLineStore::kCapacity) {
        ++store->dropped;
        return;
    }
    store->lines[store->count++] = line;
}

}  // namespace

TextLineStore* GetTextLineStore(int32_t kind) {
    // Falls back to store 0 for a bad kind, so the result is never null. Kind 42 gives store 0.
    return &g_stores[kind >= 0 && kind < TextTarget::kKindCount ? kind : 0];
}

TextTarget* GetFrameTextTarget() {
    return &g_frameTarget;
}

TextTarget* TextTarget::Make(TextTarget* out, int32_t kind, const TextTarget* on) {
    // The kind is stored as given, even when it is out of range and the store is kind 0's.
    out->kind = on != nullptr ? on->kind : kind;
    out->store = on != nullptr ? on->store : GetTextLineStore(kind);
    return out;
}

void TextTarget::Destroy(TextTarget* target) {
    // Every other call reads through the store pointer, so the target must be made again before
    // further use.
    target->store = nullptr;
}

// The mode is ignored. DrawText and DrawEdge do not take blockLock, so the holder can draw freely,
// and only writers that also call Lock are kept out.
void TextTarget::Lock(TextTarget* target, int32_t) {
    target->store->blockLock.Lock();
}

void TextTarget::Unlock(TextTarget* target) {
    target->store->blockLock.Unlock();
}

void TextTarget::DrawText(TextTarget* target, float x, float y, float scale, uint32_t colour,
                          const char* text) {
    TextLine line = {x, y, scale, colour, 0.0f, 0.0f, {}};
    // Cuts the text to 127 characters and a terminator; a null text becomes an empty line.
    std::snprintf(line.text, sizeof(line.text), "%s", text != nullptr ? text : "");
    Add(target, line);
}

void TextTarget::DrawEdge(TextTarget* target, float x, float y, float width, float height, uint32_t colour) {
    Add(target, TextLine{x, y, 0.0f, colour, width, height, {}});
}

// Copying and emptying happen under one hold, so a line added by another thread lands wholly in
// this draw or in the next.
void TextTarget::Show(TextTarget* target) {
    TextLineStore* store = target->store;
    SpinHold hold(&store->lineLock);
    // Only the first count lines are copied. Entries of shown past shownCount may hold older lines
    // and must not be read.
    std::memcpy(store->shown, store->lines, sizeof(TextLine) * static_cast<size_t>(store->count));
    store->shownCount = store->count;
    store->count = 0;
    store->dropped = 0;
    ++store->draws;
}

int32_t TextTarget::LineCount(const TextTarget* target) {
    SpinHold hold(&target->store->lineLock);
    // Other writers may add lines once the lock is released, so the count is a snapshot.
    return target->store->count;
}

// Returns a copy made under the lock, so it stays valid after the store is shown or refilled.
TextLine TextTarget::LineAt(const TextTarget* target, int32_t index) {
    SpinHold hold(&target->store->lineLock);
    if (index < 0 || index >= target->store->count) return TextLine{};
    return target->store->lines[index];
}

float TextLineHeight(float scale) {
    return DebugDraw::TextHeight(DebugDraw::kDefaultFont, scale);
}

float TextWidthAt(const char* text, float scale) {
    return DebugDraw::TextWidth(DebugDraw::kDefaultFont, text, scale);
}

void ResetTextTargetsForTests() {
    // Resets only the counters; the old line data stays in the arrays until it is overwritten.
    auto reset = [](TextLineStore* store) {
        SpinHold hold(&store->lineLock);
        store->count = 0;
        store->dropped = 0;
        store->shownCount = 0;
        store->draws = 0;
    };
    for (TextLineStore& store : g_stores) reset(&store);
    reset(&g_frameStore);
}
