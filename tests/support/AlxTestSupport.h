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
