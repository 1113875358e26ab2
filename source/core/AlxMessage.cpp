#include "core/AlxMessage.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace
{
//==============================================================================
// The per-thread flags below use the initial-exec model: read with one instruction, without a
// call into the dynamic loader that a plug-in loaded at run time otherwise makes (and that
// allocates on a thread's first use). The few bytes come from the loader's reserve for this.
#define ALX_FAST_THREAD_LOCAL thread_local __attribute__ ((tls_model ("initial-exec")))

ALX_FAST_THREAD_LOCAL bool onAudioThread = false;

/** The audio thread's messages: a bounded multi-producer queue (several plug-in instances may
    process on different host threads) with one consumer, the message thread. Every slot carries
    a sequence number that says whose turn it is; positions only grow.
*/
class DeferredQueue
{
public:
    static constexpr std::size_t capacity = 16384; // a power of two

    DeferredQueue() noexcept
    {
        for (std::size_t i = 0; i < capacity; ++i)
            slots[i].sequence.store (i, std::memory_order_relaxed);
    }

    /** Any thread; allocates nothing (the weak reference only gains a count). */
    bool push (const juce::WeakReference<juce::MessageListener>& target, void* sender, int kind, int ticks) noexcept
    {
        auto position = writePosition.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& slot = slots[position & (capacity - 1)];
            const auto sequence = slot.sequence.load (std::memory_order_acquire);
            const auto difference = (std::intptr_t) sequence - (std::intptr_t) position;

            if (difference == 0)
            {
                if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    slot.target = target;
                    slot.sender = sender;
                    slot.kind = kind;
                    slot.ticks = ticks;
                    slot.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                dropped.fetch_add (1, std::memory_order_relaxed);
                return false; // full
            }
            else
            {
                position = writePosition.load (std::memory_order_relaxed);
            }
        }
    }

    struct Entry
    {
        juce::WeakReference<juce::MessageListener> target;
        void* sender = nullptr;
        int kind = 0;
        int ticks = 0;
    };

    /** Message thread only. */
    bool pop (Entry& entry) noexcept
    {
        auto& slot = slots[readPosition & (capacity - 1)];
        const auto sequence = slot.sequence.load (std::memory_order_acquire);

        if ((std::intptr_t) sequence - (std::intptr_t) (readPosition + 1) < 0)
            return false; // empty, or the next slot is still being written

        // Moving leaves the slot without a reference, so a producer's later copy into it never
        // has to release one.
        entry.target = std::move (slot.target);
        entry.sender = slot.sender;
        entry.kind = slot.kind;
        entry.ticks = slot.ticks;
        slot.sequence.store (readPosition + capacity, std::memory_order_release);
        ++readPosition;
        return true;
    }

    juce::int64 getDropped() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    struct Slot
    {
        std::atomic<std::size_t> sequence { 0 };
        juce::WeakReference<juce::MessageListener> target;
        void* sender = nullptr;
        int kind = 0;
        int ticks = 0;
    };

    Slot slots[capacity];
    alignas (64) std::atomic<std::size_t> writePosition { 0 };
    alignas (64) std::size_t readPosition = 0;
    std::atomic<juce::int64> dropped { 0 };
};

DeferredQueue deferredQueue;

/** The posts an AlxPostsAfterUnlock keeps on this thread, in order, as the audio thread's are. */
using KeptPost = DeferredQueue::Entry;

// The list is only touched off the audio thread (its first use on a thread registers its
// destruction, which allocates); the plain counters may be read anywhere.
ALX_FAST_THREAD_LOCAL int keepingDepth = 0;
ALX_FAST_THREAD_LOCAL std::size_t numKeptPosts = 0;
thread_local std::vector<KeptPost> keptPosts;

// Room made before the lock is taken, so that keeping a post under it only copies.
constexpr std::size_t keptPostsRoom = 64;

/** Empties the audio thread's queue every few milliseconds on the message thread. */
class DeferredDelivery final : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    ~DeferredDelivery() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    void start()
    {
        if (! isTimerRunning())
            startTimer (periodMs);
    }

    JUCE_DECLARE_SINGLETON (DeferredDelivery, false)

private:
    static constexpr int periodMs = 5;

    void timerCallback() override { alxDeliverDeferredMessages(); }
};

JUCE_IMPLEMENT_SINGLETON (DeferredDelivery)

int defaultTicks()
{
    return (int) juce::Time::getMillisecondCounter();
}

std::atomic<int (*)()> tickSource { &defaultTicks };
std::atomic<void (*)()> postHook { nullptr };
} // namespace

int alxTicks()
{
    return tickSource.load (std::memory_order_relaxed)();
}

void alxSetTickSource (int (*source)())
{
    tickSource.store (source != nullptr ? source : &defaultTicks, std::memory_order_relaxed);
}

void alxSetPostHook (void (*hook)())
{
    postHook.store (hook);
}

//==============================================================================
AlxAudioThreadScope::AlxAudioThreadScope() noexcept : wasActive (onAudioThread)
{
    onAudioThread = true;
}

AlxAudioThreadScope::~AlxAudioThreadScope()
{
    onAudioThread = wasActive;
}

bool AlxAudioThreadScope::isActive() noexcept
{
    return onAudioThread;
}

//==============================================================================
AlxPostsAfterUnlock::AlxPostsAfterUnlock()
{
    if (keepingDepth++ == 0 && ! onAudioThread && keptPosts.capacity() < keptPostsRoom)
        keptPosts.reserve (keptPostsRoom);
}

AlxPostsAfterUnlock::~AlxPostsAfterUnlock()
{
    if (--keepingDepth > 0 || numKeptPosts == 0)
        return;

    // Making a post keeps nothing (the depth is 0 again), so the list does not change meanwhile.
    for (auto& kept : keptPosts)
        if (auto* listener = kept.target.get())
            static_cast<AlxMessageSinkList*> (listener)->postNow (kept.sender, kept.kind, kept.ticks);

    keptPosts.clear();
    numKeptPosts = 0;
}

//==============================================================================
int alxDeliverDeferredMessages()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Only what was queued before this call: a burst arriving meanwhile waits for the next one.
    int delivered = 0;
    DeferredQueue::Entry entry;

    for (std::size_t n = 0; n < DeferredQueue::capacity && deferredQueue.pop (entry); ++n)
    {
        if (auto* listener = entry.target.get())
            static_cast<AlxMessageSinkList*> (listener)->dispatch (entry.sender, entry.kind, entry.ticks);

        entry.target = nullptr;
        ++delivered;
    }

    return delivered;
}

void alxStartDeferredDelivery()
{
    jassert (! AlxAudioThreadScope::isActive());

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        DeferredDelivery::getInstance()->start();
}

juce::int64 alxDroppedDeferredMessages()
{
    return deferredQueue.getDropped();
}

int alxDeferredMessageCapacity()
{
    return (int) DeferredQueue::capacity;
}

//==============================================================================
AlxMessageSinkList::AlxMessageSinkList() : self (this)
{
}

AlxMessageSinkList::~AlxMessageSinkList()
{
    const std::lock_guard<std::mutex> sl (lock);
    sinks.clear();
    numSinks.store (0, std::memory_order_release);
}

void AlxMessageSinkList::postMessage (void* sender, int kind, int ticks)
{
    if (AlxAudioThreadScope::isActive())
    {
        // No lock and no allocation: a sink added meanwhile may miss this message, one removed
        // meanwhile is not called (the delivery walk checks again).
        if (numSinks.load (std::memory_order_acquire) > 0)
            deferredQueue.push (self, sender, kind, ticks);

        return;
    }

    if (keepingDepth > 0)
    {
        // Only a copy: the post is made when the outermost AlxPostsAfterUnlock ends.
        if (numSinks.load (std::memory_order_acquire) > 0)
        {
            keptPosts.push_back ({ self, sender, kind, ticks });
            ++numKeptPosts;
        }

        return;
    }

    postNow (sender, kind, ticks);
}

void AlxMessageSinkList::postNow (void* sender, int kind, int ticks)
{
    if (auto* hook = postHook.load())
        hook();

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
    numSinks.store (sinks.size(), std::memory_order_release);
}

void AlxMessageSinkList::remove (AlxMessageSink* sink)
{
    const std::lock_guard<std::mutex> sl (lock);
    sinks.removeValue (sink);
    numSinks.store (sinks.size(), std::memory_order_release);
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
