#pragma once

/** Module ids. A group member's id is the group id * 100 + 100 + the member's index. */
namespace AlxModuleId
{
enum : int
{
    root = 4,
    program = 1000,
    transport = 2000,
    midiInputGroup = 3000,
    midiOutputGroup = 3100,
    trigger = 4000,
    groove = 5000,
    arpeggiator = 6000,
    lfoGroup = 7000,
    synth = 8000,
    help = 9000,
    midiInput = 300100,
    midiOutput = 310100,
    lfo1 = 700100,
    lfo2 = 700101
};

constexpr int member (int groupId, int index) noexcept { return groupId * 100 + 100 + index; }
} // namespace AlxModuleId
