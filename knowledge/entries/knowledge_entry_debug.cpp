// The entry's developer text: what it knows about its subject, line by line, on the screen
// cursor and mirrored to the knowledge log channel.

#include <cinttypes>

#include "engine/core/fixed_string.h"
#include "engine/core/log.h"
#include "knowledge/entries/history_log.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_switches.h"
#include "knowledge/entries/knowledge_time.h"
#include "targeting/damage/debug_text.h"

namespace {

// Builds a knowledge entry's developer text one line at a time and sends it to a screen cursor, to
// the knowledge log channel, to both or to neither. DebugText creates a single writer that settles
// both outputs from the global switches, then gathers the subject, the owner and the four display
// values before it formats anything. Those display values also become the colour bytes in front of
// the first mirrored line.
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr uint8_t kGreenBytes[4] = {0x00, 0xff, 0x00, 0xff};
constexpr uint8_t kRedBytes[4] = {0xff, 0x00, 0x00, 0xff};
constexpr const char* kNoName = "<unnamed>";
constexpr const char* kNone = "none";
constexpr const char* kKindNames[15] = {
    "kind 0: unset", "kind 1", "kind 2",  "kind 3",  "kind 4",  "kind 5",  "kind 6",  "kind 7",
    "kind 8",        "kind 9", "kind 10", "kind 11", "kind 12", "kind 13", "kind 14",
};
constexpr const char* kOtherKind = "kind: other";

// Negative kinds and kinds from 15 up share the fallback text, so the table is never indexed out
// of range: 14 gives "kind 14", 15 gives "kind: other".
const char* KindName(int32_t kind) {
    return kind >= 0 && kind < 15 ? kKindNames[kind] : kOtherKind;
}

// Clamps first, because converting a float outside the byte range to uint8_t is undefined. The
// cast drops the fraction, so 0.5 becomes 127.5 and then 127.
uint8_t ColourByte(float value) {
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint8_t>(clamped * 255.0f);
}

// One line: to the cursor when text goes to the screen, and to the log when mirrored.
class EntryTextWriter {
public:
    // A null cursor and a cleared textToScreen both leave cursor_ null, so the other methods need
    // just the one pointer test. The switches are read once here, so changing them midway does not
    // split an entry's text.
    explicit EntryTextWriter(::DebugText* cursor)
        : cursor_(KnowledgeSwitches::textToScreen != 0 ? cursor : nullptr),
          mirror_(KnowledgeSwitches::logMirror != 0) {}

    void Line(const float colour[4], const FixedString128& text) const {
        // The text goes in as an argument and not as the format, so a percent sign in an entity's
        // name is printed as it is.
        if (cursor_ != nullptr) ::DebugText::Printf(cursor_, colour, "%s", text.Text());
        if (mirror_) LogToChannel(HistoryLog::kChannel, "%s", text.Text());
    }
    // The colour rides in front of the mirrored line, as the log has no colours of its own; so
    // no colour carries over to the next line and none needs a reset.
    void ColouredLine(const float colour[4], const uint8_t rgba[4], const FixedString128& text,
                      bool separated = true) const {
        if (cursor_ != nullptr) ::DebugText::Printf(cursor_, colour, "%s", text.Text());
        if (!mirror_) return;
        // The log shows rgba while the screen uses colour, and the two may differ: the entry's
        // first line is white on screen but carries its display values in the log.
        LogToChannel(HistoryLog::kChannel, "[%02x%02x%02x%02x] %s", rgba[0], rgba[1], rgba[2], rgba[3],
                     text.Text());
        if (separated) LogToChannel(HistoryLog::kChannel, "----");
    }
    // Screen only; the log gets no blank line from this.
    void Break() const {
        if (cursor_ != nullptr) ::DebugText::Printf(cursor_, kWhite, " ");
    }
    void End() const {
        if (mirror_) LogToChannel(HistoryLog::kChannel, "==== end of entry");
    }

private:
    ::DebugText* cursor_;
    bool mirror_;
};

double Seconds(GameTime elapsed) {
    return static_cast<double>(elapsed) * kClockToSeconds;
}

// "<label>: <seconds> s" since `stamp`, or the none text for an unset stamp.
FixedString128 SinceLine(const char* label, GameTime stamp, GameTime now) {
    // Tested before the subtraction, so an unset stamp is not shown as an age.
    if (stamp <= kEarliestValidTime) return FixedString128("%s: %s", label, kNone);
    return FixedString128("%s: %.2f s", label, Seconds(now - stamp));
}

}  // namespace

// The order matters to DebugText, which writes the four values out as colour bytes in this same
// sequence. Level also reports a reason, which is dropped here.
void KnowledgeEntry::GetDisplayValues(float out[4]) const {
    out[0] = Awareness.SightMaximum();
    out[1] = Awareness.HearingValue;
    out[2] = Awareness.StatusValue;
    int32_t reason = 0;
    out[3] = Awareness.Level(&reason);
}

void KnowledgeEntry::DebugText(::DebugText* cursor) const {
    const EntryTextWriter writer(cursor);
    const WorldEntity* subject = GetSubjectEntity();
    const WorldEntity* owner = Owner.Resolve();
    const char* subjectDebugName = subject != nullptr ? subject->GetDebugName() : nullptr;
    // A missing subject and a subject without a debug name both end up as kNoName, since a null
    // must not reach "%s". The owner is handled differently: without a name its whole line is left
    // out.
    const char* subjectName = subjectDebugName != nullptr ? subjectDebugName : kNoName;
    const char* ownerName = owner != nullptr ? owner->GetDebugName() : nullptr;
    float values[4];
    GetDisplayValues(values);
    GameTime since;
    TimeSince(&since);
    const GameTime now = Now();

    const uint8_t rgba[4] = {ColourByte(values[0]), ColourByte(values[1]), ColourByte(values[2]),
                             ColourByte(values[3])};
    writer.ColouredLine(
        kWhite, rgba, FixedString128("%s %s %.2f s", GetDebugName("no state"), subjectName, Seconds(since)));
    const bool ignores = IgnoresDistance();
    writer.ColouredLine(ignores ? kGreen : kRed, ignores ? kGreenBytes : kRedBytes,
                        FixedString128("%s", ignores ? "distance ignored" : "distance counts"), false);
    if (ownerName != nullptr) writer.Line(kWhite, FixedString128("owner %s", ownerName));
    GameTime stamp;
    // The same local serves both shared stamps, because SinceLine takes its stamp by value and is
    // done with it before the next call overwrites it.
    writer.Line(kWhite, SinceLine("shared A", *GetSharedStampA(&stamp), now));
    writer.Line(kWhite, SinceLine("shared B", *GetSharedStampB(&stamp), now));
    writer.Line(kWhite, FixedString128("%s", KindName(Kind)));
    writer.Line(kWhite, FixedString128("----"));
    writer.Break();
    if (KnowledgeSwitches::extraStamps != 0) {
        writer.Line(kWhite, FixedString128("may pursue: %s", MayPursue() ? "yes" : "no"));
        writer.Line(kWhite, SinceLine("visible 1", VisibilityStamps[0], now));
        writer.Line(kWhite, SinceLine("visible 2", VisibilityStamps[1], now));
        writer.Break();
    }
    writer.End();
}
