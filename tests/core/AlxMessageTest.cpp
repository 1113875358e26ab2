/*
 * Checks the fixed message codes and the message source's two delivery paths. The first path
 * covers posts from any thread: they reach registered sinks only later, on the message thread,
 * once each. That must hold while sinks are added or removed during delivery, and nothing may
 * arrive once the source is gone. The second path covers postMessage from inside an
 * AlxAudioThreadScope, which goes into a bounded deferred queue. alxDeliverDeferredMessages drains
 * that queue in order, it drops and counts posts when full, and periodic delivery starts with
 * alxStartDeferredDelivery. pumpMessages and RecordingSink come from the shared test support.
 */
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

using alxtest::pumpMessages;
using alxtest::RecordingSink;

namespace
{
// A constant tick source makes the ticks stamped on a delivered message predictable.
int fixedTicks() { return 4242; }

/** Runs an action when it receives a message, then records like any sink. */
struct ActingSink : public RecordingSink
{
    std::function<void()> action;

    void messageReceived (void* sender, int kind, int ticks) override
    {
        // Recording comes before the action, so a sink that removes itself has still logged the
        // message.
        RecordingSink::messageReceived (sender, kind, ticks);
        if (action)
            action();
    }
};
} // namespace

TEST (AlxMessageKind, TableHoldsTheFixedCodes)
{
    const std::map<int, int> table {
        { AlxMessageKind::none, 0x0000 },
        { AlxMessageKind::valueChanged, 0x0100 },
        { AlxMessageKind::enabledChanged, 0x0200 },
        { AlxMessageKind::gestureChanged, 0x0400 },
        { AlxMessageKind::valueTextsChanged, 0x0500 },
        { AlxMessageKind::domainValuesChanged, 0x0600 },
        { AlxMessageKind::domainListChanged, 0x0704 },
        { AlxMessageKind::showMidiSettings, 0x0A06 },
        { AlxMessageKind::showAbout, 0x0B06 },
        { AlxMessageKind::showHelp, 0x0C06 },
        { AlxMessageKind::savePreset, 0x0D06 },
        { AlxMessageKind::loadPreset, 0x0E06 },
        { AlxMessageKind::saveBank, 0x0F06 },
        { AlxMessageKind::loadBank, 0x1006 },
        { AlxMessageKind::renamePreset, 0x1106 },
        { AlxMessageKind::openProductHome, 0x1306 },
        { AlxMessageKind::openOnlineManual, 0x1406 },
        { AlxMessageKind::openLatestUpdates, 0x1506 },
        { AlxMessageKind::reservedHelpCommand, 0x1606 },
        { AlxMessageKind::transportArmOrStart, 0x1706 },
        { AlxMessageKind::transportStart, 0x1806 },
        { AlxMessageKind::transportRewind, 0x1906 },
        { AlxMessageKind::transportStop, 0x1A06 },
        { AlxMessageKind::reset, 0x1C06 },
        { AlxMessageKind::wheelTargetChanged, 0x1D05 },
        { AlxMessageKind::barChanged, 0x1E01 },
        { AlxMessageKind::beatChanged, 0x1F01 },
        { AlxMessageKind::triggerStep, 0x2101 },
        { AlxMessageKind::programSelect, 0x2403 },
        { AlxMessageKind::transportTick, 0x2507 },
    };

    for (const auto& [kind, code] : table)
        EXPECT_EQ (kind, code);

    // Commands are (code << 8) | 6, and the low byte of a change kind is its source.
    EXPECT_EQ (AlxMessageKind::command (0x0A), AlxMessageKind::showMidiSettings);
    EXPECT_EQ (AlxMessageKind::command (0x1C), AlxMessageKind::reset);
    // programSelect is 0x2403, whose low byte 3 is the host source.
    EXPECT_EQ (AlxMessageKind::source (AlxMessageKind::programSelect), AlxChangeSource::host);
    // 0x0100 | 2 is 0x0102; event keeps the high byte, 0x01.
    EXPECT_EQ (AlxMessageKind::event (AlxMessageKind::valueChanged | AlxChangeSource::userInterface), 0x01);

    EXPECT_EQ (AlxChangeSource::processing, 1);
    EXPECT_EQ (AlxChangeSource::userInterface, 2);
    EXPECT_EQ (AlxChangeSource::host, 3);
    EXPECT_EQ (AlxChangeSource::domain, 4);
    EXPECT_EQ (AlxChangeSource::internal, 5);
    EXPECT_EQ (AlxChangeSource::command, 6);
    EXPECT_EQ (AlxChangeSource::timer, 7);
    EXPECT_EQ (AlxChangeSource::silent, 8);
}

TEST (AlxMessageSource, PostWithoutSinksQueuesNothing)
{
    AlxMessageSource source;
    RecordingSink late;

    source.post (&source, AlxMessageKind::valueChanged);
    // The sink joins after the post but before delivery, and must still get nothing.
    source.addSink (&late);
    pumpMessages();

    EXPECT_TRUE (late.received.empty());
    source.removeSink (&late);
}

TEST (AlxMessageSource, DeliversLaterOnTheMessageThreadWithKindSenderAndTicks)
{
    alxSetTickSource (&fixedTicks);

    AlxMessageSource source;
    RecordingSink sink;
    source.addSink (&sink);

    int senderObject = 0;
    source.post (&senderObject, AlxMessageKind::valueChanged | AlxChangeSource::host);
    EXPECT_TRUE (sink.received.empty()) << "a post never calls a sink directly";

    pumpMessages();
    // The tick source is cleared again so later tests stamp real ticks.
    alxSetTickSource (nullptr);

    ASSERT_EQ (sink.received.size(), 1u);
    EXPECT_EQ (sink.received[0].sender, &senderObject);
    // valueChanged 0x0100 combined with host 3.
    EXPECT_EQ (sink.received[0].kind, 0x0103);
    EXPECT_EQ (sink.received[0].ticks, 4242);
    source.removeSink (&sink);
}

TEST (AlxMessageSource, AddingTwiceRegistersOnceAndNullIsIgnored)
{
    AlxMessageSource source;
    RecordingSink sink;

    source.addSink (&sink);
    source.addSink (&sink);
    source.addSink (nullptr);
    EXPECT_EQ (source.getNumSinks(), 1);

    source.post (&source, 1);
    pumpMessages();
    EXPECT_EQ (sink.received.size(), 1u);

    source.removeSink (&sink);
    EXPECT_EQ (source.getNumSinks(), 0);
}

TEST (AlxMessageSource, PostsFromManyThreadsAreEachDeliveredOnceOnTheMessageThread)
{
    struct ThreadCheckingSink : public AlxMessageSink
    {
        // Kinds are t * 1000 + i, all distinct for 4 threads of 250, so 1000 counts of one each
        // prove that no post was lost or doubled.
        void messageReceived (void*, int kind, int) override
        {
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                offThread++;
            counts[kind]++;
        }

        std::map<int, int> counts;
        int offThread = 0;
    };

    AlxMessageSource source;
    ThreadCheckingSink sink;
    source.addSink (&sink);

    constexpr int threads = 4, postsPerThread = 250;
    std::vector<std::thread> posters;

    for (int t = 0; t < threads; ++t)
        posters.emplace_back ([&source, t]
                              {
                                  for (int i = 0; i < postsPerThread; ++i)
                                      source.post (&source, t * 1000 + i);
                              });

    for (auto& p : posters)
        p.join();

    pumpMessages();

    EXPECT_EQ (sink.offThread, 0);
    ASSERT_EQ ((int) sink.counts.size(), threads * postsPerThread);
    for (const auto& [kind, count] : sink.counts)
        EXPECT_EQ (count, 1) << "kind " << kind;

    source.removeSink (&sink);
}

TEST (AlxMessageSinkList, EverySinkStillRegisteredIsCalledOnceWhateverTheSinksChangeDuringDelivery)
{
    enum class Change
    {
        removeItself,
        removeTheSinkBelow,
        removeTheSinkAbove,
        addASink
    };

    for (auto change : { Change::removeItself, Change::removeTheSinkBelow, Change::removeTheSinkAbove, Change::addASink })
    {
        SCOPED_TRACE ((int) change);

        AlxMessageSource source;
        // Delivery runs from sinks[2] down to sinks[0], so the middle sink acts after sinks[2] has
        // received and before sinks[0] has.
        ActingSink sinks[3]; // addresses ascend: delivery walks 2, 1, 0
        RecordingSink added;

        for (auto& s : sinks)
            source.addSink (&s);

        auto& middle = sinks[1];

        switch (change)
        {
            case Change::removeItself:
                middle.action = [&] { source.removeSink (&middle); };
                break;
            case Change::removeTheSinkBelow:
                middle.action = [&] { source.removeSink (&sinks[0]); };
                break;
            case Change::removeTheSinkAbove:
                middle.action = [&] { source.removeSink (&sinks[2]); };
                break;
            case Change::addASink:
                middle.action = [&] { source.addSink (&added); };
                break;
        }

        source.post (&source, 7);
        pumpMessages();

        EXPECT_EQ (sinks[2].received.size(), 1u);
        EXPECT_EQ (sinks[1].received.size(), 1u);
        // Only removing the sink not yet reached stops its delivery; a sink already served keeps
        // its one message.
        EXPECT_EQ (sinks[0].received.size(), change == Change::removeTheSinkBelow ? 0u : 1u);
        EXPECT_TRUE (added.received.empty()) << "a sink added during delivery waits for the next message";

        // Removes every sink, including ones the action already removed.
        for (auto& s : sinks)
            source.removeSink (&s);
        source.removeSink (&added);
    }
}

TEST (AlxMessageSource, MessagesOfADestroyedSourceReachNoSink)
{
    RecordingSink sink;

    {
        // The source is destroyed with two posts pending and its sink still attached.
        AlxMessageSource source;
        source.addSink (&sink);
        source.post (&source, 1);
        source.post (&source, 2);
    }

    pumpMessages();
    EXPECT_TRUE (sink.received.empty());
}

TEST (AlxMessageSource, PostingFromTwoThreadsWhileSinksComeAndGoIsSafe)
{
    AlxMessageSource source;
    RecordingSink steady;
    std::vector<std::unique_ptr<RecordingSink>> transient;
    source.addSink (&steady);

    constexpr int postsPerThread = 5000;
    std::atomic<int> finished { 0 };

    auto poster = [&]
    {
        for (int i = 0; i < postsPerThread; ++i)
        {
            source.post (&source, 1);
            // Yielding every 64 posts lets the main thread add and remove sinks in between.
            if ((i & 63) == 0)
                std::this_thread::yield();
        }

        ++finished;
    };

    std::thread a (poster), b (poster);

    // Sinks come and go on the message thread while both threads post.
    while (finished.load() < 2)
    {
        // Each transient sink stays alive in the vector until the test ends, even after removal.
        transient.push_back (std::make_unique<RecordingSink>());
        source.addSink (transient.back().get());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        source.removeSink (transient.back().get());
    }

    a.join();
    b.join();
    pumpMessages();

    const int posted = 2 * postsPerThread;
    // The sink registered throughout receives every one of the 10000 posts.
    EXPECT_EQ ((int) steady.received.size(), posted);
    source.removeSink (&steady);
}

//==============================================================================
TEST (AlxAudioThreadMessages, ArriveInOrderWithKindSenderAndTicksAndOnlyWhenDelivered)
{
    AlxMessageSource first, second;
    RecordingSink sink;
    first.addSink (&sink);
    second.addSink (&sink);
    int senders[2] {};

    std::thread audio ([&]
                       {
                           // The scope marks this thread as an audio thread for its lifetime, so
                           // postMessage goes to the deferred queue.
                           const AlxAudioThreadScope scope;
                           EXPECT_TRUE (AlxAudioThreadScope::isActive());

                           for (int i = 0; i < 100; ++i)
                               (i % 2 == 0 ? first : second).postMessage (&senders[i % 2], 0x0100 + i, 1000 + i);
                       });
    audio.join();
    EXPECT_FALSE (AlxAudioThreadScope::isActive());

    // Nothing reaches a sink before the message thread delivers the queue.
    EXPECT_TRUE (sink.received.empty());
    // The return value is the number delivered; messages from both sources come out in post order,
    // carrying the ticks passed to postMessage.
    EXPECT_EQ (alxDeliverDeferredMessages(), 100);

    ASSERT_EQ (sink.received.size(), 100u);

    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (sink.received[(size_t) i].sender, &senders[i % 2]);
        EXPECT_EQ (sink.received[(size_t) i].kind, 0x0100 + i);
        EXPECT_EQ (sink.received[(size_t) i].ticks, 1000 + i);
    }

    first.removeSink (&sink);
    second.removeSink (&sink);
}

TEST (AlxAudioThreadMessages, AreDroppedWhenTheirSourceIsGoneOrNobodyListens)
{
    RecordingSink sink;
    auto doomed = std::make_unique<AlxMessageSource>();
    AlxMessageSource unheard;
    doomed->addSink (&sink);

    {
        const AlxAudioThreadScope scope;
        // doomed has a sink, so this post is queued; unheard has none, so its post is not.
        doomed->postMessage (nullptr, AlxMessageKind::triggerStep, 1);
        unheard.postMessage (nullptr, AlxMessageKind::triggerStep, 2);
    }

    // Destroying the source after queuing leaves one entry that delivery counts but hands to no
    // sink.
    doomed.reset();
    EXPECT_EQ (alxDeliverDeferredMessages(), 1); // queued once, for the source that had a sink
    EXPECT_TRUE (sink.received.empty());
}

TEST (AlxAudioThreadMessages, AFullQueueDropsAndCountsInsteadOfWaiting)
{
    AlxMessageSource source;
    RecordingSink sink;
    source.addSink (&sink);

    // The dropped counter is cumulative, so only the increase is checked.
    const auto droppedBefore = alxDroppedDeferredMessages();
    const int capacity = alxDeferredMessageCapacity();

    {
        const AlxAudioThreadScope scope;

        for (int i = 0; i < capacity + 10; ++i)
            source.postMessage (nullptr, AlxMessageKind::beatChanged, i);
    }

    EXPECT_EQ (alxDroppedDeferredMessages() - droppedBefore, 10);
    EXPECT_EQ (alxDeliverDeferredMessages(), capacity);
    ASSERT_EQ ((int) sink.received.size(), capacity);
    // The earliest posts are kept: the last delivered carries ticks capacity - 1, and the 10 later
    // ones were dropped.
    EXPECT_EQ (sink.received.back().ticks, capacity - 1);

    // Room again.
    {
        const AlxAudioThreadScope scope;
        source.postMessage (nullptr, AlxMessageKind::beatChanged, -1);
    }

    // After the queue is drained, a new post fits again.
    EXPECT_EQ (alxDeliverDeferredMessages(), 1);
    source.removeSink (&sink);
}

TEST (AlxAudioThreadMessages, AreDeliveredByTheMessageThreadOnItsOwn)
{
    // Starts periodic delivery on the message thread, so no explicit alxDeliverDeferredMessages
    // call is needed.
    alxStartDeferredDelivery();

    AlxMessageSource source;
    RecordingSink sink;
    source.addSink (&sink);

    std::thread ([&]
                 {
                     const AlxAudioThreadScope scope;
                     source.postMessage (nullptr, AlxMessageKind::triggerStep, 7);
                 }).join();

    // No explicit delivery: the periodic one picks it up.
    const auto start = juce::Time::getMillisecondCounter();

    // Runs the dispatch loop in 2 ms slices, for up to 5000 ms, until the message arrives.
    while (sink.received.empty() && juce::Time::getMillisecondCounter() - start < 5000)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

    ASSERT_EQ (sink.received.size(), 1u);
    EXPECT_EQ (sink.received[0].ticks, 7);
    source.removeSink (&sink);
}
