#include "vst2/AlxVst2EventFilter.h"

namespace
{
/** A VstEvents with room for chunkSize event pointers (the interface declares two and lets the
    sender allocate the rest right after them).
*/
struct EventChunk
{
    Vst2::VstEvents list;
    Vst2::VstEvent* more[AlxVst2EventFilter::chunkSize - 2];
};

static_assert (offsetof (EventChunk, more) == offsetof (Vst2::VstEvents, events) + 2 * sizeof (Vst2::VstEvent*),
               "the extra slots continue the list's own array");
} // namespace

namespace AlxVst2EventFilter
{
bool isWellFormed (const Vst2::VstEvent* event) noexcept
{
    if (event == nullptr)
        return false;

    // A MIDI event has one fixed layout, and hosts fill its byteSize inconsistently: the framework
    // reads only its fixed fields, whatever byteSize says.
    if (event->type == Vst2::kVstMidiType)
        return true;

    if (event->type == Vst2::kVstSysExType)
    {
        const auto* sysEx = reinterpret_cast<const Vst2::VstMidiSysexEvent*> (event);
        return sysEx->sysexDump != nullptr && sysEx->dumpBytes > 0 && sysEx->dumpBytes <= maxSysExBytes;
    }

    return false;
}

Vst2::VstIntPtr processEvents (Vst2::AEffect* effect, Vst2::AEffectDispatcherProc next, Vst2::VstInt32 index,
                               Vst2::VstIntPtr value, void* ptr, float opt) noexcept
{
    EventChunk chunk {};
    auto** slots = chunk.list.events; // chunkSize slots: the list's own two, then chunk.more

    auto send = [&]
    {
        const auto result = next (effect, Vst2::effProcessEvents, index, value, &chunk.list, opt);
        chunk.list.numEvents = 0;
        return result;
    };

    const auto* events = static_cast<const Vst2::VstEvents*> (ptr);
    const int count = events != nullptr && events->numEvents > 0 ? events->numEvents : 0;
    Vst2::VstIntPtr result = 0;
    bool sentAny = false;

    for (int i = 0; i < count; ++i)
    {
        auto* event = events->events[i];

        if (! isWellFormed (event))
            continue;

        slots[chunk.list.numEvents++] = event;

        if (chunk.list.numEvents == chunkSize)
        {
            result = send();
            sentAny = true;
        }
    }

    if (chunk.list.numEvents > 0 || ! sentAny)
        result = send();

    return result;
}
} // namespace AlxVst2EventFilter
