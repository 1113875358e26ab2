#include "core/AlxMessage.h"

#include <atomic>

namespace
{
int defaultTicks()
{
    return (int) juce::Time::getMillisecondCounter();
}

std::atomic<int (*)()> tickSource { &defaultTicks };
} // namespace

int alxTicks()
{
    return tickSource.load (std::memory_order_relaxed)();
}

void alxSetTickSource (int (*source)())
{
    tickSource.store (source != nullptr ? source : &defaultTicks, std::memory_order_relaxed);
}

//==============================================================================
AlxMessageSinkList::~AlxMessageSinkList()
{
    const std::lock_guard<std::mutex> sl (lock);
    sinks.clear();
}

void AlxMessageSinkList::postMessage (void* sender, int kind, int ticks)
{
    const std::lock_guard<std::mutex> sl (lock);

    if (sinks.size() > 0)
        juce::MessageListener::postMessage (new AlxMessage (kind, ticks, sender));
}

void AlxMessageSinkList::add (AlxMessageSink* sink)
{
    if (sink == nullptr)
        return;

    const std::lock_guard<std::mutex> sl (lock);
    sinks.add (sink);
}

void AlxMessageSinkList::remove (AlxMessageSink* sink)
{
    const std::lock_guard<std::mutex> sl (lock);
    sinks.removeValue (sink);
}

bool AlxMessageSinkList::contains (AlxMessageSink* sink) const
{
    const std::lock_guard<std::mutex> sl (lock);
    return sinks.contains (sink);
}

int AlxMessageSinkList::size() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return sinks.size();
}

void AlxMessageSinkList::handleMessage (const juce::Message& message)
{
    if (auto* m = dynamic_cast<const AlxMessage*> (&message))
        dispatch (m->sender, m->kind, m->ticks);
}

void AlxMessageSinkList::dispatch (void* sender, int kind, int ticks)
{
    // Walk a snapshot, so that sinks added or removed during delivery neither shift the walk nor
    // get called twice; each sink is checked again just before its call.
    juce::Array<AlxMessageSink*> snapshot;
    {
        const std::lock_guard<std::mutex> sl (lock);
        snapshot.addArray (sinks.begin(), sinks.size());
    }

    for (int i = snapshot.size(); --i >= 0;)
    {
        auto* sink = snapshot.getUnchecked (i);

        {
            const std::lock_guard<std::mutex> sl (lock);

            if (! sinks.contains (sink))
                continue;
        }

        sink->messageReceived (sender, kind, ticks);
    }
}
