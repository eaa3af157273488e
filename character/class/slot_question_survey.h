#pragma once

// What the characters' questions about their slot components answer, asked of each character
// through its own operations: the ride component of slot 15 (holding the character back,
// engaged from the front seat, holding the active module's actions back), the step-aside
// component of slot 17 (the words forwarded to it) and the use point component of slot 19
// (whether the character is kept from the next use). The end-of-run line asks every character
// in the world.

#include <cstdint>
#include <string>

class Character;

struct SlotQuestionSurvey {
    int32_t characters = 0;
    int32_t rides = 0;
    int32_t ridesHolding = 0;    // the ride's block test, mounting and riding states counted
    int32_t frontSeatRides = 0;  // engaged in the ride from seat 0, mounting and dismounting counted
    int32_t rideVetoes = 0;      // the active module may not act for the ride
    int32_t stepAsides = 0;
    uint64_t forwardedWords = 0;  // words forwarded to the step-aside components
    int32_t usePoints = 0;
    int32_t usesHeldOff = 0;  // kept from the next use: its module not ready or a use under way
};

SlotQuestionSurvey SurveySlotQuestions(const Character* const* characters, int32_t count);

// "<n> characters asked; slot 15: <r> ride components, <h> holding their character, <f>
// engaged from the front seat, <v> holding the module's actions back; slot 17: <s> step-aside
// components, <w> words forwarded; slot 19: <u> use point components, <k> kept from the next
// use", over the world's characters; empty without any.
std::string DescribeSlotQuestions();
