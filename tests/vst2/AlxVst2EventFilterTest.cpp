/*
 * Checks that AlxVst2EventFilter::processEvents hands the framework's dispatcher only the events
 * it can read. It also checks that events keep the host's order, that long lists are split into
 * chunks of at most chunkSize, and that filtering allocates nothing. EventList builds a host's
 * VstEvents block over events that stay where they are. forward points the global received at a
 * fresh Received record, calls processEvents with index 7, value 9 and opt 0.5 through
 * recordingDispatcher, and returns what was recorded. Because of that global, one forward must
 * finish before the next starts.
 */
#include "vst2/AlxVst2EventFilter.h"

#include "support/AlxAllocationCounter.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <optional>
#include <vector>

namespace
{
/** What the framework's dispatcher received: one entry per call, the event pointers of its list. */
struct Received
{
    // One entry per dispatcher call, holding the event addresses of its list. The tests compare
    // them with the addresses EventList returned, so a passed event must be the host's own event,
    // not a copy.
    std::vector<std::vector<const Vst2::VstEvent*>> calls;
    std::vector<Vst2::VstInt32> opcodes;
    // Unlike calls and opcodes, index, value and opt keep only the last call's arguments.
    Vst2::VstInt32 index = 0;
    Vst2::VstIntPtr value = 0;
    float opt = 0.0f;
};

// Must point at a live Received whenever recordingDispatcher runs, because that dispatcher writes
// through it without a check; forward sets and clears it around each call.
Received* received = nullptr;

Vst2::VstIntPtr recordingDispatcher (Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32 index, Vst2::VstIntPtr value,
                                     void* ptr, float opt)
{
    // ptr is the list the filter built, and only its first numEvents slots are read.
    auto* list = static_cast<const Vst2::VstEvents*> (ptr);
    received->opcodes.push_back (opcode);
    received->index = index;
    received->value = value;
    received->opt = opt;

    std::vector<const Vst2::VstEvent*> events;

    for (int i = 0; i < list->numEvents; ++i)
        events.push_back (list->events[i]);

    received->calls.push_back (events);
    // forward expects processEvents to return this 1 as its own answer.
    return 1;
}

/** A host's event list, built event by event; the events stay where they are while it lives. */
class EventList
{
public:
    // The default byteSize is the struct's real size; PassesOnly… passes other sizes to show that
    // a MIDI event is kept whatever byteSize says.
    Vst2::VstEvent* midi (Vst2::VstInt32 byteSize = (Vst2::VstInt32) sizeof (Vst2::VstMidiEvent))
    {
        // A deque keeps earlier elements in place as more are added, so the addresses stored in
        // pointers stay valid.
        auto& e = midiEvents.emplace_back();
        e.type = Vst2::kVstMidiType;
        e.byteSize = byteSize;
        e.midiData[0] = (char) 0x90;
        e.midiData[1] = 60;
        e.midiData[2] = 100;
        return add (reinterpret_cast<Vst2::VstEvent*> (&e));
    }

    Vst2::VstEvent* sysEx (char* dump, Vst2::VstInt32 dumpBytes)
    {
        auto& e = sysExEvents.emplace_back();
        e.type = Vst2::kVstSysExType;
        e.byteSize = (Vst2::VstInt32) sizeof (Vst2::VstMidiSysexEvent);
        e.sysexDump = dump;
        e.dumpBytes = dumpBytes;
        return add (reinterpret_cast<Vst2::VstEvent*> (&e));
    }

    // Stored in the MIDI deque with only the type changed, so the event is fully sized whatever
    // type it claims.
    Vst2::VstEvent* other (Vst2::VstInt32 type)
    {
        auto& e = midiEvents.emplace_back();
        e.type = type;
        e.byteSize = (Vst2::VstInt32) sizeof (Vst2::VstMidiEvent);
        return add (reinterpret_cast<Vst2::VstEvent*> (&e));
    }

    Vst2::VstEvent* add (Vst2::VstEvent* event)
    {
        pointers.push_back (event);
        return event;
    }

    /** The list as the host passes it; numEvents is the number of events added unless given. */
    Vst2::VstEvents* get (std::optional<int> numEvents = {})
    {
        const auto bytes = sizeof (Vst2::VstEvents) + pointers.size() * sizeof (Vst2::VstEvent*);
        // Rounds bytes up to whole max_align_t elements, zero-filled and suitably aligned; for
        // example, 60 bytes with a 16-byte max_align_t gives 4 elements.
        storage.assign ((bytes + sizeof (std::max_align_t) - 1) / sizeof (std::max_align_t), {});
        auto* list = reinterpret_cast<Vst2::VstEvents*> (storage.data());
        // A numEvents other than the count of added events imitates a host whose count disagrees
        // with its slots.
        list->numEvents = numEvents.value_or ((int) pointers.size());
        auto** slots = list->events;

        for (size_t i = 0; i < pointers.size(); ++i)
            slots[i] = pointers[i];

        return list;
    }

private:
    std::deque<Vst2::VstMidiEvent> midiEvents;
    std::deque<Vst2::VstMidiSysexEvent> sysExEvents;
    std::vector<Vst2::VstEvent*> pointers;
    std::vector<std::max_align_t> storage;
};

Received forward (void* list)
{
    Received r;
    received = &r;
    // 7, 9 and 0.5 are arbitrary and are checked to arrive at the dispatcher unchanged.
    const auto answer = AlxVst2EventFilter::processEvents (nullptr, recordingDispatcher, 7, 9, list, 0.5f);
    received = nullptr;
    EXPECT_EQ (answer, 1) << "the framework's answer";
    return r;
}
} // namespace

TEST (AlxVst2EventFilter, PassesOnlyEventsTheFrameworkCanReadInTheHostsOrder)
{
    char dump[] = { (char) 0xf0, 0x7e, 0x7f, (char) 0xf7 };
    // Exactly maxSysExBytes long, the largest dump the filter keeps; one byte more is dropped.
    std::vector<char> biggest ((size_t) AlxVst2EventFilter::maxSysExBytes, 0);

    EventList host;
    std::vector<const Vst2::VstEvent*> expected;

    expected.push_back (host.midi());
    // Each SysEx below has no data, a size of zero or less, or a size beyond maxSysExBytes, and
    // must not reach the framework.
    host.sysEx (nullptr, 0);                                                                       // no data
    host.sysEx (nullptr, 4);                                                                       // no data, a size
    host.sysEx (dump, 0);                                                                          // data, no size
    host.sysEx (dump, -4);
    host.sysEx (dump, AlxVst2EventFilter::maxSysExBytes + 1);                                      // more than a buffer event holds
    host.sysEx (dump, INT_MAX);
    expected.push_back (host.sysEx (dump, 4));
    expected.push_back (host.sysEx (biggest.data(), AlxVst2EventFilter::maxSysExBytes));
    // A null slot in the host's list is skipped, not dereferenced.
    host.add (nullptr);
    for (const auto byteSize : { 0, 16, -1, (int) sizeof (Vst2::VstMidiEvent) + 8,                 // any byteSize: the
                                 (int) sizeof (Vst2::VstMidiEvent) - 8, INT_MIN, INT_MAX })         // layout is fixed
        expected.push_back (host.midi ((Vst2::VstInt32) byteSize));
    host.other (0);                                                                                // other event types
    host.other (2);
    host.other (-1);
    expected.push_back (host.midi());

    const auto r = forward (host.get());

    // Fewer than chunkSize readable events, so all of them arrive in a single call.
    ASSERT_EQ (r.calls.size(), 1u);
    EXPECT_EQ (r.calls[0], expected);
    EXPECT_EQ (r.opcodes, std::vector<Vst2::VstInt32> { Vst2::effProcessEvents });
    EXPECT_EQ (r.index, 7);
    EXPECT_EQ (r.value, 9);
    EXPECT_EQ (r.opt, 0.5f);
}

TEST (AlxVst2EventFilter, ListsWithNothingToReadStillReachTheFrameworkEmpty)
{
    EventList onlyBad;
    onlyBad.sysEx (nullptr, 0);
    onlyBad.add (nullptr);

    EventList claimsMore;
    claimsMore.midi();

    // claimsMore holds one event, but its list claims -1, INT_MIN or 0 events; a null list is also
    // given, and every case must still give exactly one call with an empty list.
    for (void* list : { (void*) nullptr, (void*) onlyBad.get(), (void*) claimsMore.get (-1), (void*) claimsMore.get (INT_MIN),
                        (void*) claimsMore.get (0) })
    {
        const auto r = forward (list);
        ASSERT_EQ (r.calls.size(), 1u);
        EXPECT_TRUE (r.calls[0].empty());
    }
}

TEST (AlxVst2EventFilter, LongListsReachTheFrameworkInChunksInOrder)
{
    // Counts just below, at and above one chunk, and several chunks with a remainder.
    for (int count : { AlxVst2EventFilter::chunkSize - 1, AlxVst2EventFilter::chunkSize, AlxVst2EventFilter::chunkSize + 1,
                       5 * AlxVst2EventFilter::chunkSize + 3 })
    {
        EventList host;
        std::vector<const Vst2::VstEvent*> expected;

        for (int i = 0; i < count; ++i)
        {
            expected.push_back (host.midi());
            // A dropped SysEx after each MIDI event makes the host's list twice as long as what
            // arrives, so chunks count readable events, not host slots.
            host.sysEx (nullptr, 0);
        }

        const auto r = forward (host.get());
        std::vector<const Vst2::VstEvent*> all;

        for (auto& call : r.calls)
        {
            EXPECT_LE ((int) call.size(), AlxVst2EventFilter::chunkSize);
            EXPECT_FALSE (call.empty());
            all.insert (all.end(), call.begin(), call.end());
        }

        EXPECT_EQ (all, expected) << count << " events";
        // Calls are the readable count divided by chunkSize, rounded up; for example, 5 *
        // chunkSize + 3 events give 6 calls.
        EXPECT_EQ ((int) r.calls.size(), (count + AlxVst2EventFilter::chunkSize - 1) / AlxVst2EventFilter::chunkSize);
    }
}

TEST (AlxVst2EventFilter, FilteringAllocatesNothing)
{
    ASSERT_TRUE (alxtest::allocationCountingWorks());

    // Static so that the lambda captures nothing and converts to the plain function pointer
    // processEvents takes.
    static int eventsSeen = 0;
    auto countingDispatcher = [] (Vst2::AEffect*, Vst2::VstInt32, Vst2::VstInt32, Vst2::VstIntPtr, void* ptr, float) -> Vst2::VstIntPtr
    {
        eventsSeen += static_cast<const Vst2::VstEvents*> (ptr)->numEvents;
        return 1;
    };

    EventList host;

    for (int i = 0; i < 300; ++i)
    {
        host.midi();
        host.sysEx (nullptr, 0);
    }

    // The list is built before counting starts, so the host's own allocations are not counted.
    auto* list = host.get();
    eventsSeen = 0;

    alxtest::AllocationCounter counter (2);
    AlxVst2EventFilter::processEvents (nullptr, countingDispatcher, 0, 0, list, 0.0f);
    const auto report = counter.stop();

    EXPECT_EQ (report.count, 0) << report.describe();
    // Only the 300 MIDI events of the 600 slots are readable.
    EXPECT_EQ (eventsSeen, 300);
}
