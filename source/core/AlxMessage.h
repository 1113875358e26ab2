#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>

/*  Change notification.

    An AlxMessageSource posts an AlxMessage {kind, ticks, sender} through JUCE's message queue to
    the sinks registered with it; delivery always happens later, on the message thread, whatever
    thread posted. A post never calls a sink directly.

    Sender identity: a sender is always passed as the pointer to its interface object
    (AlxParameter*, AlxDomain*, ...) converted to void*. Sinks compare it with the objects they
    watch and only cast back after an identity match.

    Lifetimes: a sink must remove itself from every source before it is destroyed. Destroy a
    source on the message thread, never from inside the delivery of its own message.

    The audio thread: while an AlxAudioThreadScope lives on a thread (the processor opens one
    around every block), posts made on it neither allocate nor call into the system. They go
    into a preallocated queue of ours, in order, which the message thread empties every few
    milliseconds (and whenever alxDeliverDeferredMessages is called) into the same delivery walk;
    a message whose source was destroyed meanwhile is dropped, as with the framework's queue. A
    post that finds the queue full is dropped and counted.

    Posting under a lock: a post elsewhere allocates, calls into the system and takes the sink
    list's lock. While an AlxPostsAfterUnlock lives on a thread (opened before a lock that the
    audio thread also takes, see AlxScopedParameterLock), the posts made on that thread are only
    copied into a buffer of the thread; the outermost scope makes them, in order, when it ends,
    after the lock it was opened around is released.
*/

//==============================================================================
/** Who caused a change. Only the low byte of a source argument is used. */
namespace AlxChangeSource
{
enum : int
{
    processing = 1,    // taken from the host while processing: tempo, signature, bar/beat/step notices
    userInterface = 2, // the editor's controls, dialogs and mouse wheel
    host = 3,          // the host: setParameter, program selection and renaming; never sent back
    domain = 4,        // a parameter re-selecting its value after its domain's list was rebuilt
    internal = 5,      // the default (also for 0): resends, state restore, flags, gestures
    command = 6,       // the low byte of every command kind
    timer = 7,         // the transport's timer tick
    silent = 8         // reserved; never posted
};
}

//==============================================================================
/** Message kinds: the high byte names the event. For change events (0x01..0x07) the low byte is
    the AlxChangeSource; commands are (code << 8) | 6; the rest have a fixed low byte.
*/
namespace AlxMessageKind
{
enum : int
{
    none = 0x0000,
    valueChanged = 0x0100,
    enabledChanged = 0x0200,
    gestureChanged = 0x0400,
    valueTextsChanged = 0x0500,
    domainValuesChanged = 0x0600,
    domainListChanged = 0x0704,
    showMidiSettings = 0x0A06,
    showAbout = 0x0B06,
    showHelp = 0x0C06,
    savePreset = 0x0D06,
    loadPreset = 0x0E06,
    saveBank = 0x0F06,
    loadBank = 0x1006,
    renamePreset = 0x1106,
    openProductHome = 0x1306,
    openOnlineManual = 0x1406,
    openLatestUpdates = 0x1506,
    reservedHelpCommand = 0x1606,
    transportArmOrStart = 0x1706,
    transportStart = 0x1806,
    transportRewind = 0x1906,
    transportStop = 0x1A06,
    reset = 0x1C06,
    wheelTargetChanged = 0x1D05,
    barChanged = 0x1E01,
    beatChanged = 0x1F01,
    triggerStep = 0x2101,
    programSelect = 0x2403,
    transportTick = 0x2507
};

/** The event byte of a kind (0x01 for every valueChanged kind, ...). */
constexpr int event (int kind) noexcept { return (kind >> 8) & 0xff; }

/** The low byte of a kind: the change source of change events. */
constexpr int source (int kind) noexcept { return kind & 0xff; }

/** The kind of a command posted on a command parameter or a domain. */
constexpr int command (int code) noexcept { return (code << 8) | AlxChangeSource::command; }
} // namespace AlxMessageKind

//==============================================================================
/** The tick stamp of a post: a monotonic millisecond counter, truncated to int.
    Tests may replace the clock with alxSetTickSource (nullptr restores the default).
*/
int alxTicks();
void alxSetTickSource (int (*source)());

/** Tests: a function that the posting thread calls inside every post made through JUCE's queue
    (never on the audio thread), before it queues; nullptr removes it. A seam to stop a thread
    inside a post.
*/
void alxSetPostHook (void (*hook)());

//==============================================================================
/** Marks the current thread as the audio thread for as long as it lives (not nestable across
    threads; nested scopes on one thread are fine). Audio thread: allocates nothing.
*/
class AlxAudioThreadScope
{
public:
    AlxAudioThreadScope() noexcept;
    ~AlxAudioThreadScope();

    /** Any thread: whether the calling thread is inside a scope. */
    static bool isActive() noexcept;

private:
    bool wasActive;

    JUCE_DECLARE_NON_COPYABLE (AlxAudioThreadScope)
};

/** Message thread: delivers every message queued on audio threads so far, in order; returns
    how many. Called by the periodic delivery and by tests.
*/
int alxDeliverDeferredMessages();

/** Any thread but the audio thread (the processor calls it when it is created): makes sure the
    periodic delivery of the audio thread's messages runs. Idempotent.
*/
void alxStartDeferredDelivery();

/** Any thread: posts dropped because the audio thread's queue was full, since the start. */
juce::int64 alxDroppedDeferredMessages();

/** Any thread: the capacity of the audio thread's queue, in messages. */
int alxDeferredMessageCapacity();

/** Keeps the posts made on the calling thread while it lives and makes them, in order, when the
    outermost one ends. Open it before taking a lock that the audio thread takes too, so that
    the lock is released before the posts are made. On the audio thread (inside an
    AlxAudioThreadScope) posts are queued at once as always: they neither lock nor allocate.
    Any thread; nestable on one thread.
*/
class AlxPostsAfterUnlock
{
public:
    AlxPostsAfterUnlock();
    ~AlxPostsAfterUnlock();

private:
    JUCE_DECLARE_NON_COPYABLE (AlxPostsAfterUnlock)
};

/** A scoped lock of a parameter (its domain's lock, which the host's audio thread takes to set
    a value): the posts made under it are made after it is released. Any thread.
*/
class AlxScopedParameterLock
{
public:
    explicit AlxScopedParameterLock (const juce::CriticalSection& lockToHold) : lock (lockToHold) {}

private:
    // Declared first: the posts are made after the lock is released.
    AlxPostsAfterUnlock posts;
    juce::ScopedLock lock;

    JUCE_DECLARE_NON_COPYABLE (AlxScopedParameterLock)
};

//==============================================================================
/** One posted notification; the queue deletes it after delivery. */
class AlxMessage final : public juce::Message
{
public:
    AlxMessage (int kindToUse, int ticksToUse, void* senderToUse) noexcept
        : kind (kindToUse), ticks (ticksToUse), sender (senderToUse)
    {
    }

    const int kind;
    const int ticks;
    void* const sender;
};

//==============================================================================
/** The receiver interface. Called on the message thread only. */
class AlxMessageSink
{
public:
    virtual ~AlxMessageSink() = default;

    /** Message thread. */
    virtual void messageReceived (void* sender, int kind, int ticks) = 0;
};

//==============================================================================
/** The locked, address-ordered set of sinks of one source; the queue holds it by weak reference,
    so messages of a destroyed source are dropped.
*/
class AlxMessageSinkList final : public juce::MessageListener
{
public:
    AlxMessageSinkList();
    ~AlxMessageSinkList() override;

    /** Any thread. Queues a message when at least one sink is registered; on the audio thread
        (inside an AlxAudioThreadScope) through the preallocated queue, without locking or
        allocating; inside an AlxPostsAfterUnlock when the outermost one ends.
    */
    void postMessage (void* sender, int kind, int ticks);

    /** Any thread. A null sink or one already present is ignored. */
    void add (AlxMessageSink* sink);

    /** Any thread. */
    void remove (AlxMessageSink* sink);

    /** Any thread. */
    bool contains (AlxMessageSink* sink) const;

    /** Any thread. */
    int size() const;

    /** Message thread: JUCE's delivery. */
    void handleMessage (const juce::Message& message) override;

    /** Message thread. Calls every sink registered now, from the highest address to the lowest,
        each once; a sink removed meanwhile is skipped, one added meanwhile waits for the next
        message. The list lock is released around every call.
    */
    void dispatch (void* sender, int kind, int ticks);

private:
    friend class AlxPostsAfterUnlock;

    /** Any thread but the audio thread: queues through JUCE's message queue now. */
    void postNow (void* sender, int kind, int ticks);

    juce::SortedSet<AlxMessageSink*> sinks;

    // The number of sinks, for the audio thread's lock-free "is anyone listening?".
    std::atomic<int> numSinks { 0 };

    // Made once here, so that queueing a message on the audio thread only copies it.
    juce::WeakReference<juce::MessageListener> self;

    // A plain mutex: it is never held while a sink runs and never taken twice by one thread.
    // (JUCE's CriticalSection is a priority-inheritance mutex, which has been seen to stall
    // under heavy contention on some Linux kernels.)
    mutable std::mutex lock;

    JUCE_DECLARE_NON_COPYABLE (AlxMessageSinkList)
};

//==============================================================================
/** The sender side. */
class AlxMessageSource
{
public:
    AlxMessageSource() = default;
    virtual ~AlxMessageSource() = default;

    /** Any thread. */
    void postMessage (void* sender, int kind, int ticks) { sinkList.postMessage (sender, kind, ticks); }

    /** Any thread: postMessage with the current tick stamp. */
    void post (void* sender, int kind) { sinkList.postMessage (sender, kind, alxTicks()); }

    /** Any thread. */
    void addSink (AlxMessageSink* sink) { sinkList.add (sink); }

    /** Any thread. */
    void removeSink (AlxMessageSink* sink) { sinkList.remove (sink); }

    /** Any thread. */
    bool hasSink (AlxMessageSink* sink) const { return sinkList.contains (sink); }

    /** Any thread. */
    int getNumSinks() const { return sinkList.size(); }

private:
    AlxMessageSinkList sinkList;

    JUCE_DECLARE_NON_COPYABLE (AlxMessageSource)
};
