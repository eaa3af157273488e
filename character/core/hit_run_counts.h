#pragma once

// What the characters' hits and facts did over a run, for its end-of-run line: the fact
// refreshes that wrote, the event messages handled, the hits among them that counted, the
// points they took, the reactions they started, the allies told of an attack, the event facts
// written and the characters brought down. They run on the frame's jobs, so the counts are
// atomic and only ever added to.

#include <cstdint>
#include <string>

namespace HitRunCounts {

struct Counts {
    uint64_t factWrites = 0;
    uint64_t eventMessages = 0;
    uint64_t downs = 0;
    uint64_t hitsTaken = 0;
    uint64_t pointsApplied = 0;
    uint64_t reactions = 0;
    uint64_t alliesAlerted = 0;
    uint64_t eventFacts = 0;
    uint64_t impactEffectsQueued = 0;
    uint64_t groupAlerts = 0;
    uint64_t groupKnowledgeFacts = 0;
};

void NoteFactWrite();
void NoteEventMessage(bool down);
// A direct, impact or area hit that passed the gates of the hit computation.
void NoteHitTaken();
void NotePointsApplied(int32_t points);
void NoteReaction();
void NoteAllyAlerted();
void NoteEventFacts();
void NoteImpactEffectQueued();
// An attack event raised for the victim's group.
void NoteGroupAlertRaised();
// The world's fact that a group member knows the subject of a character's primary record.
void NoteGroupKnowledgeFact();
Counts Read();
void Reset();

}  // namespace HitRunCounts

// "<n> characters at fact frame <f> of frame <F>, <w> fact refreshes wrote; <e> event
// messages, <h> hits taken, <p> points applied, <r> reactions started, <a> allies alerted (<g> group alerts
// raised), <x> event facts written, <q> impact effects queued, <d> characters down, <k> group-knowledge
// facts": the frames read over the world's characters at the end (the lowest fact frame of them); empty
// without characters.
std::string DescribeHits();
