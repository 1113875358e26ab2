#pragma once

#include <juce_events/juce_events.h>

#include <vector>

namespace alxtest
{
/** Message thread (the test's main thread): delivers everything queued so far, and what that
    delivery queues in turn, for the given number of rounds (links re-post one delivery later).
*/
void pumpMessages (int rounds = 4);

/** A sink that records what it receives. */
struct RecordingSink;

/** Any thread, once before the framework uses the display (the test main calls it). Under a
    bare X server (Xvfb without a window manager) the atoms that every window manager makes do
    not exist, and JUCE 7.0.5 then writes window properties with atom 0 when it creates a
    top-level window of its own (a popup menu, a dialog, the standalone window): X answers
    BadAtom and Xlib ends the process. This makes those atoms, as a window manager would, on a
    connection kept open for the whole run. Nothing without a display; true when the atoms exist.
*/
bool internWindowManagerAtoms();

/** Xlib's own handler ends the process on any error, and a window that has just gone (a closed
    dialog) can still be asked about by the framework's focus handling. Hosts, and the framework
    in its standalone apps, install a handler that lets such errors pass; this installs one that
    prints them and goes on. Call before the framework opens the display.
*/
void ignoreXErrorsAsHostsDo();
} // namespace alxtest

#include "core/AlxMessage.h"

namespace alxtest
{
struct Received
{
    void* sender;
    int kind;
    int ticks;
};

struct RecordingSink : public AlxMessageSink
{
    void messageReceived (void* sender, int kind, int ticks) override
    {
        received.push_back ({ sender, kind, ticks });
    }

    std::vector<int> kinds() const
    {
        std::vector<int> k;
        for (auto& r : received)
            k.push_back (r.kind);
        return k;
    }

    std::vector<Received> received;
};
} // namespace alxtest
