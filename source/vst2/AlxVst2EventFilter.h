#pragma once

#include "vst2/AlxVst2Abi.h"

/*  The events a host hands over with effProcessEvents, checked before the framework reads them.

        host's VstEvents ──► well-formed events, in order ──► chunks of up to chunkSize ──► JUCE's
                              (the rest is dropped)            (a list on the stack)        dispatcher

    JUCE 7.0.5's wrapper trusts every event: a SysEx without data (sysexDump null, dumpBytes 0)
    makes it read through the null pointer, and a null list makes it read the list's size. What
    passes:
      - a MIDI event (kVstMidiType), whatever its byteSize says: its layout is fixed, hosts fill
        byteSize inconsistently, and the framework reads only the fixed fields (deltaFrames,
        midiData);
      - a SysEx event (kVstSysExType) with a dump and 0 < dumpBytes <= maxSysExBytes, the most that
        one event of a juce::MidiBuffer can hold;
    and nothing else: no null event, no other event type, nothing of a list that is null or has a
    negative count.

    Threads: the host's audio thread (or whichever thread sends effProcessEvents). Allocates
    nothing, takes no lock, makes no system call.
*/
namespace AlxVst2EventFilter
{
/** The most events handed to the framework in one call; longer lists go in several calls. */
constexpr int chunkSize = 64;

/** The largest SysEx dump that passes. */
constexpr Vst2::VstInt32 maxSysExBytes = 65535;

/** Any thread. True for an event that the framework can read safely. */
bool isWellFormed (const Vst2::VstEvent* event) noexcept;

/** Audio thread. Sends the well-formed events of the list (ptr, a VstEvents*, possibly null) to
    next as effProcessEvents calls with index, value and opt unchanged, in order, at most chunkSize
    at a time; a list with nothing that passes still makes one call, with no events. Returns the
    last call's answer.
*/
Vst2::VstIntPtr processEvents (Vst2::AEffect* effect, Vst2::AEffectDispatcherProc next, Vst2::VstInt32 index,
                               Vst2::VstIntPtr value, void* ptr, float opt) noexcept;
} // namespace AlxVst2EventFilter
