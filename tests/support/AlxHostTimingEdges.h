#pragma once

/*  Host tempos and time signatures beyond what the tempo and signature parameters hold, for the
    trigger's tests and the same through the built plug-in: "1/32" steps (an eighth of a quarter
    note) of one held key. Slow and fast tempos play every step once, on the grid; with the groove
    pulling the first beat of every bar late, 7/32 shows its bars of 7/8 of a quarter note: eight
    note-ons off the grid in seven quarter notes.
*/
namespace alxtest
{
struct HostTimingEdge
{
    const char* name;
    double bpm;
    int numerator, denominator;
    bool grooved;
    double quarters;        // how long it plays
    int expectedOffTheGrid; // note-ons the groove moves
};

constexpr double hostTimingEdgeStep = 0.125; // quarter notes: "1/32"

constexpr HostTimingEdge hostTimingEdges[] = {
    { "10 bpm", 10.0, 4, 4, false, 2.0, 0 },
    { "1200 bpm", 1200.0, 4, 4, false, 16.0, 0 },
    { "1500 bpm", 1500.0, 4, 4, false, 16.0, 0 },
    { "7/32 at 120 bpm", 120.0, 7, 32, true, 7.0, 8 },
};
} // namespace alxtest
