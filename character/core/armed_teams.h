#pragma once

// The armed-controller queries answer from one walk of the world a frame
// (AnyTeamControllerArmedA and B, declared with the character).

// Forgets this frame's walk, so the next query walks again: for tests that change the world's
// controllers within one frame.
void ForgetArmedControllerWalk();
