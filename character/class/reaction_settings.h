#pragma once

// The settings a character's reactions to what it knows are paced by: how close two known
// subjects may lie before the nearer one crowds the other out, and the window (seconds) in
// which a recent level counts.

struct ReactionSettings {
    float crowdingDistance;
    float levelWindow;
};
