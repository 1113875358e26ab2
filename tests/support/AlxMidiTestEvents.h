#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <ostream>
#include <tuple>
#include <vector>

namespace alxtest
{
/** One event of a MIDI buffer: its bytes and its sample position, comparable and printable. */
struct MidiEvent
{
    std::vector<juce::uint8> bytes;
    int position;

    bool operator== (const MidiEvent& other) const { return bytes == other.bytes && position == other.position; }
    bool operator< (const MidiEvent& other) const { return std::tie (position, bytes) < std::tie (other.position, other.bytes); }
};

inline std::ostream& operator<< (std::ostream& os, const MidiEvent& e)
{
    os << "{";

    for (auto b : e.bytes)
        os << juce::String::toHexString ((int) b) << " ";

    return os << "@" << e.position << "}";
}

/** The events of a buffer, in buffer order. */
inline std::vector<MidiEvent> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<MidiEvent> events;

    for (const auto meta : buffer)
        events.push_back ({ { meta.data, meta.data + meta.numBytes }, meta.samplePosition });

    return events;
}
} // namespace alxtest
