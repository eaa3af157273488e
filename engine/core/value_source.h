#pragma once

// A value drawn from a range each time it is asked for: the minimum plus one draw of the
// shared random sequence across the span. An empty or reversed range gives the minimum
// without a draw.

struct ValueSource {
    float minimum = 0.0f;
    float maximum = 0.0f;

    static float Sample(const ValueSource* source);
};
