#pragma once

#include "engine/core/aVector2.h"

#include <string>

// Placement of the hint arrow for one port of a room, from "Arrows.ini".
struct ArrowData
{
    // A port's logic item name, or "Closeup" for a close-up's back arrow.
    std::string port;
    // Degrees.
    float angle = 0.0f;
    // Added to the arrow's target point.
    vorn::aVector2 offset;
    // The entry's line in "Arrows.ini", for the log; 0 when not known.
    int line = 0;
};
