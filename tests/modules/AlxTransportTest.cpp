#include "modules/AlxTransportModule.h"
#include "core/AlxModuleId.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace
{
//==============================================================================
/** A host play head whose position the test sets; nullopt means "the host reports nothing". */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void set (double bpm, int numerator, int denominator, double ppq, bool playing, bool recording = false)
    {
        PositionInfo p;
        p.setBpm (bpm);
        p.setTimeSignature (TimeSignature { numerator, denominator });
        p.setPpqPosition (ppq);
        p.setIsPlaying (playing);
        p.setIsRecording (recording);
        position = p;
    }

    juce::Optional<PositionInfo> position;
};

int countKind (const alxtest::RecordingSink& sink, int kind)
{
    int n = 0;

    for (auto& r : sink.received)
        if (r.kind == kind)
            ++n;

    return n;
}

/** The kinds a sink received, without the timer's ticks. */
std::vector<int> kindsWithoutTicks (const alxtest::RecordingSink& sink)
{
    std::vector<int> kinds;

    for (auto& r : sink.received)
        if (r.kind != AlxMessageKind::transportTick)
            kinds.push_back (r.kind);

    return kinds;
}
} // namespace

//==============================================================================
/** A transport on a bare container, prepared at 48 kHz, with recording sinks on its state
    parameter and on the broadcast parameter. Blocks are run as the root runs them: the block
    update, then the counter advances.
*/
class AlxTransport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        transport = std::make_unique<AlxTransportModule> (&container);
        transport->initialise();
        transport->stopTimer();
        transport->getStateParameter()->addSink (&stateSink);
        container.getBroadcastParameter()->addSink (&broadcastSink);
        transport->prepareToPlay (48000.0, 512);
        settle();
    }

    void TearDown() override
    {
        container.getBroadcastParameter()->removeSink (&broadcastSink);
        transport->getStateParameter()->removeSink (&stateSink);
        transport.reset();
        alxtest::pumpMessages();
    }

    /** Delivers everything queued, then forgets what the sinks saw. */
    void settle()
    {
        alxtest::pumpMessages();
        stateSink.received.clear();
        broadcastSink.received.clear();
    }

    void block (int numSamples = 512)
    {
        transport->processBlock (numSamples);
        transport->samplePosition += numSamples;
    }

    AlxTransportStateDomain* states() const { return transport->getDomainSet()->getTransportStateDomain(); }

    void setState (AlxValue* state) { transport->getStateParameter()->setValue (state, 0, false, false); }

    AlxValue* state() const { return transport->getStateParameter()->getValue(); }

    struct Stored
    {
        juce::AudioPlayHead::CurrentPositionInfo info;
        int bar = 0, beat = 0;
        bool hostSynced = false;
    };

    Stored stored() const
    {
        Stored s;
        transport->getPositionInfo (s.info, s.bar, s.beat, s.hostSynced);
        return s;
    }

    AlxModuleContainer container;
    alxtest::RecordingSink stateSink, broadcastSink;
    FakePlayHead playHead;
    std::unique_ptr<AlxTransportModule> transport;
};

//==============================================================================
TEST_F (AlxTransport, CreatesItsParametersInOrderAndStartsArmedAtTempo90)
{
    auto* globals = transport->getGlobalParameterSet();
    ASSERT_EQ (globals->size(), 3);
    EXPECT_EQ (globals->getParameterByIndex (0), transport->getBpmParameter());
    EXPECT_EQ (globals->getParameterByIndex (1), transport->getTimeSigNumeratorParameter());
    EXPECT_EQ (globals->getParameterByIndex (2), transport->getTimeSigDenominatorParameter());
    EXPECT_EQ (transport->getBpmParameter()->getDomain(), transport->getDomainSet()->getBpmDomain());

    // Global ids come from the container's sequence in this order (-2, -3, -4 after the program module).
    const int firstId = transport->getBpmParameter()->getId();
    EXPECT_LT (firstId, 0);
    EXPECT_EQ (transport->getTimeSigNumeratorParameter()->getId(), firstId - 1);
    EXPECT_EQ (transport->getTimeSigDenominatorParameter()->getId(), firstId - 2);
    EXPECT_EQ (container.getParameterMap()->getParameter (firstId - 2), transport->getTimeSigDenominatorParameter());

    auto* stateParameter = transport->getStateParameter();
    EXPECT_EQ (transport->getRuntimeParameterSet()->getParameterByIndex (1), stateParameter);
    EXPECT_EQ (stateParameter->getId(), -1);
    EXPECT_EQ (stateParameter->getDomain(), states());
    EXPECT_EQ (container.findModule (AlxModuleId::transport), transport.get());

    EXPECT_TRUE (transport->isArmed());
    EXPECT_FALSE (transport->isPlaying());
    EXPECT_FALSE (transport->isStopped());

    // 90 holds until the tempo parameter first notifies; the parameter itself starts at its default.
    EXPECT_EQ (stored().info.bpm, 90.0);
    EXPECT_EQ (transport->getBpmParameter()->getFloatValue(), 120.0f);
    EXPECT_EQ (transport->getTimeSigNumerator(), 4);
    EXPECT_EQ (transport->getTimeSigDenominator(), 4);

    transport->timerCallback();
    alxtest::pumpMessages();
    EXPECT_EQ (countKind (stateSink, AlxMessageKind::transportTick), 1);
}

TEST_F (AlxTransport, NumberDomainsAcceptOnlyTheirRange)
{
    struct Row
    {
        AlxDomain* domain;
        const char* name;
        float minimum, maximum;
        const char* placeholder;
    };

    auto* set = transport->getDomainSet();
    const Row rows[] = {
        { set->getBpmDomain(), "Bpm", 20.0f, 999.0f, "120.00" },
        { set->getTimeSigNumeratorDomain(), "../4", 1.0f, 99.0f, "4" },
        { set->getTimeSigDenominatorDomain(), "4/..", 1.0f, 16.0f, "4" },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.domain->getName(), row.name);
        EXPECT_EQ (row.domain->getKind(), AlxDomainKind::number);
        EXPECT_TRUE (row.domain->isContinuous());
        ASSERT_EQ (row.domain->getNumValues(), 1);
        EXPECT_EQ (row.domain->getDefaultValue()->getText(), row.placeholder);

        EXPECT_TRUE (row.domain->isValidNumber (row.minimum));
        EXPECT_TRUE (row.domain->isValidNumber (row.maximum));
        EXPECT_FALSE (row.domain->isValidNumber (row.minimum - 0.5f));
        EXPECT_FALSE (row.domain->isValidNumber (row.maximum + 0.5f));
        EXPECT_FALSE (row.domain->isValidNumber (std::numeric_limits<float>::quiet_NaN()));
    }

    // The state values share the number 0 and differ by identity only.
    EXPECT_EQ (states()->getNumValues(), 3);
    EXPECT_EQ (states()->getDefaultValue(), states()->stopped);
    EXPECT_EQ (states()->armed->getText(), "Armed");
    EXPECT_EQ (states()->playing->getNumber(), states()->stopped->getNumber());
    EXPECT_EQ (set->getTimeUnitDomain()->getValueAt (2)->getText(), "1/4");
}

//==============================================================================
TEST_F (AlxTransport, FollowsTheHostTempoSignatureAndPositionWithFixUps)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    struct Row
    {
        double bpm;
        int numerator, denominator;
        double ppq;
        double expectedBpm;
        int expectedNumerator, expectedDenominator, expectedBar, expectedBeat;
    };

    const Row rows[] = {
        { 140.0, 4, 4, 7.5, 140.0, 4, 4, 1, 3 },
        { 120.0, 6, 8, 7.5, 120.0, 6, 8, 2, 3 },  // beats of half a quarter, bars of three quarters
        { 120.0, 4, 4, -1.0, 120.0, 4, 4, -1, 3 }, // before the song start
        { -1.0, 4, 4, 0.0, 120.0, 4, 4, 0, 0 },
        { 0.0, 4, 4, 0.0, 0.0, 4, 4, 0, 0 },       // time stands still
        { nan, 4, 4, 0.0, 120.0, 4, 4, 0, 0 },
        { inf, 4, 4, 0.0, 120.0, 4, 4, 0, 0 },
        { -inf, 4, 4, 0.0, 120.0, 4, 4, 0, 0 },
        { 10.0, 4, 4, 7.5, 10.0, 4, 4, 1, 3 },     // slower and faster than the tempo parameter
        { 1500.0, 4, 4, 7.5, 1500.0, 4, 4, 1, 3 },
        { 120.0, 7, 32, 7.5, 120.0, 7, 32, 8, 4 }, // beats of an eighth of a quarter, bars of 7/8
        { 100.0, std::numeric_limits<int>::max(), 4, 4.0, 100.0, std::numeric_limits<int>::max(), 4, 0, 4 },
        { 100.0, 0, 0, 4.0, 100.0, 4, 4, 1, 0 },
        { 100.0, -3, -8, 4.0, 100.0, 4, 4, 1, 0 },
        { 100.0, 3, 4, 1e300, 100.0, 3, 4, std::numeric_limits<int>::max(), 0 },
    };

    transport->setDetachedPlayHead (&playHead);
    setState (states()->playing);

    for (auto& row : rows)
    {
        SCOPED_TRACE ("host bpm " + juce::String (row.bpm) + ", " + juce::String (row.numerator) + "/"
                      + juce::String (row.denominator) + ", ppq " + juce::String (row.ppq));

        playHead.set (row.bpm, row.numerator, row.denominator, row.ppq, true);
        block();

        const auto s = stored();
        EXPECT_TRUE (s.hostSynced);
        EXPECT_EQ (s.info.bpm, row.expectedBpm);
        EXPECT_EQ (s.info.timeSigNumerator, row.expectedNumerator);
        EXPECT_EQ (s.info.timeSigDenominator, row.expectedDenominator);
        EXPECT_EQ (s.info.ppqPosition, row.ppq);
        EXPECT_EQ (s.bar, row.expectedBar);

        if (std::abs (row.ppq) < 1e9)
        {
            EXPECT_EQ (s.beat, row.expectedBeat);
        }

        EXPECT_EQ (transport->getTimeSigNumerator(), row.expectedNumerator);
        EXPECT_EQ (transport->getTimeSigDenominator(), row.expectedDenominator);
    }
}

TEST_F (AlxTransport, HandsValidHostTempoAndSignatureToTheParameters)
{
    transport->setDetachedPlayHead (&playHead);
    playHead.set (140.0, 3, 8, 0.0, true);
    block();
    settle();

    EXPECT_EQ (transport->getBpmParameter()->getFloatValue(), 140.0f);
    EXPECT_EQ (transport->getTimeSigNumeratorParameter()->getFloatValue(), 3.0f);
    EXPECT_EQ (transport->getTimeSigDenominatorParameter()->getFloatValue(), 8.0f);

    // The parameters' notifications come back as the host's own values.
    const auto s = stored();
    EXPECT_EQ (s.info.bpm, 140.0);
    EXPECT_EQ (s.info.timeSigNumerator, 3);
    EXPECT_EQ (s.info.timeSigDenominator, 8);
}

TEST_F (AlxTransport, KeepsTheHostsTempoAndTimeSignatureWhileOnlyTheParametersRefuseWhatIsOutOfRange)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr int big = std::numeric_limits<int>::max() / 4;

    struct Row
    {
        const char* name;
        double bpm;
        int numerator, denominator;
        double expectedBpm;
        int expectedNumerator, expectedDenominator;
    };

    // Before each row the host plays at 100 bpm in 3/4; a parameter that refuses the row's
    // value keeps that one.
    const Row rows[] = {
        { "slower than the slowest tempo, 7/32", 10.0, 7, 32, 10.0, 7, 32 },
        { "faster than the fastest tempo", 1500.0, 4, 4, 1500.0, 4, 4 },
        { "a tempo of a billion", 1.0e9, 4, 4, 1.0e9, 4, 4 },
        { "a numerator beyond any bar", 100.0, big, 4, 100.0, big, 4 },
        { "no time signature", 140.0, 0, 0, 140.0, 4, 4 },
        { "a tempo that is not a number", nan, 3, 4, 120.0, 3, 4 },
        { "a tempo of 0", 0.0, 3, 4, 0.0, 3, 4 },
        { "a negative tempo", -1.0, 6, 8, 120.0, 6, 8 },
        { "an infinite tempo", inf, 6, 8, 120.0, 6, 8 },
        { "in range", 123.5, 5, 8, 123.5, 5, 8 },
    };

    transport->setDetachedPlayHead (&playHead);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        playHead.set (100.0, 3, 4, 3.0, true);
        block();
        settle();

        playHead.set (row.bpm, row.numerator, row.denominator, 3.0, true);
        block();
        settle();

        // The position keeps the host's values: the pattern follows the host's own clock.
        const auto s = stored();
        EXPECT_EQ (s.info.bpm, row.expectedBpm);
        EXPECT_EQ (s.info.timeSigNumerator, row.expectedNumerator);
        EXPECT_EQ (s.info.timeSigDenominator, row.expectedDenominator);
        EXPECT_EQ (transport->getTimeSigNumerator(), row.expectedNumerator);
        EXPECT_EQ (transport->getTimeSigDenominator(), row.expectedDenominator);

        // The parameters take only what their domains hold.
        auto expectedParameter = [] (AlxParameter* parameter, double hostValue, float before)
        {
            const auto x = (float) hostValue;
            return parameter->getDomain()->isValidNumber (x) ? x : before;
        };

        EXPECT_EQ (transport->getBpmParameter()->getFloatValue(), expectedParameter (transport->getBpmParameter(), row.expectedBpm, 100.0f));
        EXPECT_EQ (transport->getTimeSigNumeratorParameter()->getFloatValue(),
                   expectedParameter (transport->getTimeSigNumeratorParameter(), row.expectedNumerator, 3.0f));
        EXPECT_EQ (transport->getTimeSigDenominatorParameter()->getFloatValue(),
                   expectedParameter (transport->getTimeSigDenominatorParameter(), row.expectedDenominator, 4.0f));
    }
}

TEST_F (AlxTransport, AHostTempoWrittenBackLaterDoesNotMoveTheClock)
{
    // The host stands still at 30 bpm while the transport plays on its own clock; the
    // parameter's notification of the host's tempo arrives whenever the message thread runs and
    // must not rewind the counter.
    transport->setDetachedPlayHead (&playHead);
    setState (states()->playing);
    playHead.set (30.0, 4, 4, 0.0, false);
    block();
    transport->samplePosition = 0.0;

    // Blocks of a tenth of a second at 30 bpm: a twentieth of a quarter note each.
    for (int i = 0; i < 20; ++i)
    {
        block (4800);
        alxtest::pumpMessages();
        EXPECT_NEAR (stored().info.ppqPosition, i / 20.0, 1e-12) << "block " << i;
    }

    EXPECT_EQ (transport->getBpmParameter()->getFloatValue(), 30.0f);
}

//==============================================================================
TEST_F (AlxTransport, RunsOnTheInternalClockWithoutAHostPosition)
{
    transport->setBpm (120.0f);

    // No play head at all, then a play head that reports nothing: both use the counter.
    for (bool withSilentPlayHead : { false, true })
    {
        SCOPED_TRACE (withSilentPlayHead ? "silent play head" : "no play head");
        playHead.position.reset();
        transport->setDetachedPlayHead (withSilentPlayHead ? &playHead : nullptr);

        transport->samplePosition = 96000.0;
        block (0);

        auto s = stored();
        EXPECT_FALSE (s.hostSynced);
        EXPECT_EQ (s.info.ppqPosition, 4.0);
        EXPECT_EQ (s.bar, 1);
        EXPECT_EQ (s.beat, 0);
        EXPECT_FALSE (s.info.isPlaying); // Armed

        // Blocks of a tenth of a second advance it by a fifth of a quarter note each.
        for (int i = 1; i <= 5; ++i)
        {
            block (4800);
            block (0);
            EXPECT_NEAR (stored().info.ppqPosition, 4.0 + 0.2 * i, 1e-12);
        }
    }

    setState (states()->playing);
    block (0);
    EXPECT_TRUE (stored().info.isPlaying);
}

TEST_F (AlxTransport, UsesTheInternalClockAtTheHostTempoWhileTheHostStandsStill)
{
    transport->setDetachedPlayHead (&playHead);
    playHead.set (60.0, 4, 4, 10.0, false);

    // Armed: the host's own position.
    transport->samplePosition = 48000.0;
    block (0);
    EXPECT_EQ (stored().info.ppqPosition, 10.0);

    // Playing: one second of samples at 60 bpm is one quarter note.
    setState (states()->playing);
    block (0);
    EXPECT_EQ (stored().info.ppqPosition, 1.0);
    EXPECT_TRUE (stored().hostSynced);

    // The host plays: its position again.
    transport->positionInfo.isPlaying = true;
    playHead.set (60.0, 4, 4, 10.0, true);
    block (0);
    EXPECT_EQ (stored().info.ppqPosition, 10.0);
}

TEST_F (AlxTransport, FollowsTheHostPlayState)
{
    struct Row
    {
        const char* name;
        AlxValue* AlxTransportStateDomain::*before;
        bool hostWasPlaying, hostPlaying, hostRecording;
        AlxValue* AlxTransportStateDomain::*after;
        bool counterZeroedInTheBlock, resetInTheBlock;
    };

    using D = AlxTransportStateDomain;
    const Row rows[] = {
        { "host starts while Armed", &D::armed, false, true, false, &D::playing, true, false },
        { "host records while Armed", &D::armed, false, false, true, &D::playing, true, false },
        { "host starts while Stopped", &D::stopped, false, true, false, &D::stopped, false, false },
        { "host starts while Playing", &D::playing, false, true, false, &D::playing, false, false },
        { "host stops while Playing", &D::playing, true, false, false, &D::armed, false, true },
        { "host stops while Armed", &D::armed, true, false, false, &D::armed, false, false },
        { "host stops while Stopped", &D::stopped, true, false, false, &D::stopped, false, false },
        { "host keeps playing while Armed", &D::armed, true, true, false, &D::armed, false, false },
    };

    // Another module, so that the modules a host stop resets can be seen.
    AlxModule other (&container, 4242, {});
    container.getModuleMap()->addModule (&other, 4242);
    auto& root = other;
    transport->setDetachedPlayHead (&playHead);

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        root.setResetPending (false);
        setState (states()->*row.before);
        transport->positionInfo.isPlaying = row.hostWasPlaying;
        transport->positionInfo.isRecording = false;
        transport->positionInfo.bpm = 120.0;
        settle();

        playHead.set (120.0, 4, 4, 0.0, row.hostPlaying, row.hostRecording);
        transport->samplePosition = 1000.0;
        transport->processBlock (512);
        EXPECT_EQ (transport->samplePosition == 0.0, row.counterZeroedInTheBlock);

        // The pattern follows the host in this very block; the modules are reset in it too.
        EXPECT_EQ (transport->isRolling(), states()->*row.after == states()->playing);
        EXPECT_EQ (root.isResetPending(), row.resetInTheBlock);

        // The state parameter follows when the message thread delivers; the reset is not sent again.
        alxtest::pumpMessages();
        EXPECT_EQ (state(), states()->*row.after);
        EXPECT_EQ (transport->isRolling(), states()->*row.after == states()->playing);
        EXPECT_EQ (countKind (broadcastSink, AlxMessageKind::reset), 0);
    }
}

TEST_F (AlxTransport, TheHostsStartAndStopPlayInTheirOwnBlockWhateverTheMessageThreadDoes)
{
    AlxModule other (&container, 4242, {});
    container.getModuleMap()->addModule (&other, 4242);
    transport->setDetachedPlayHead (&playHead);

    // Start, stop, start again, all before the message thread runs.
    playHead.set (120.0, 4, 4, 0.0, true);
    block();
    EXPECT_TRUE (transport->isRolling());
    EXPECT_EQ (state(), states()->armed); // the parameter is behind

    playHead.set (120.0, 4, 4, 0.25, false);
    block();
    EXPECT_FALSE (transport->isRolling());
    EXPECT_TRUE (other.isResetPending());

    playHead.set (120.0, 4, 4, 0.0, true);
    block();
    EXPECT_TRUE (transport->isRolling());

    // Meanwhile the user pressed stop in the editor: it arrives after the host's commands and
    // steps down from where they left the state.
    transport->postStop (false);
    alxtest::pumpMessages();
    EXPECT_EQ (state(), states()->armed);
    EXPECT_FALSE (transport->isRolling());
    EXPECT_EQ (countKind (broadcastSink, AlxMessageKind::reset), 1); // the editor's stop only
}

TEST_F (AlxTransport, ANoticeLostInAFullQueueOnlyLeavesTheDisplayBehind)
{
    // A stalled message thread: the audio thread's queue is full, so the notices of the host's
    // start and stop are dropped.
    AlxMessageSource filler;
    alxtest::RecordingSink fillerSink;
    filler.addSink (&fillerSink);

    auto fillQueue = [&]
    {
        const AlxAudioThreadScope scope;

        for (int i = 0; i < alxDeferredMessageCapacity(); ++i)
            filler.postMessage (nullptr, AlxMessageKind::beatChanged, i);
    };

    auto audioBlock = [&]
    {
        const AlxAudioThreadScope scope;
        block();
    };

    auto catchUp = [&]
    {
        alxDeliverDeferredMessages();
        alxtest::pumpMessages();
    };

    transport->setDetachedPlayHead (&playHead);
    AlxModule other (&container, 4242, {});
    container.getModuleMap()->addModule (&other, 4242);

    // The host starts: Armed -> Playing in its block; the display follows at the next tick.
    fillQueue();
    const auto droppedBefore = alxDroppedDeferredMessages();
    playHead.set (120.0, 4, 4, 0.0, true);
    audioBlock();
    EXPECT_TRUE (transport->isRolling());
    EXPECT_GT (alxDroppedDeferredMessages(), droppedBefore) << "the notice was lost";

    catchUp();
    EXPECT_EQ (state(), states()->armed) << "the display is behind";
    transport->timerCallback();
    alxtest::pumpMessages();
    EXPECT_EQ (state(), states()->playing);

    // The host stops: Playing -> Armed, and the modules reset, in its block.
    fillQueue();
    playHead.set (120.0, 4, 4, 0.25, false);
    audioBlock();
    EXPECT_FALSE (transport->isRolling());
    EXPECT_TRUE (other.isResetPending());
    catchUp();

    // The editor's stop steps down from Armed to Stopped, as the table says.
    transport->postStop (false);
    alxtest::pumpMessages();
    EXPECT_EQ (state(), states()->stopped);
    EXPECT_TRUE (transport->isRollingStopped());

    // A stopped transport ignores the host's next start.
    playHead.set (120.0, 4, 4, 0.0, true);
    audioBlock();
    catchUp();
    EXPECT_FALSE (transport->isRolling());
    EXPECT_EQ (state(), states()->stopped);

    filler.removeSink (&fillerSink);
}

//==============================================================================
TEST_F (AlxTransport, CommandsActOnTheStateAsTheirTableSays)
{
    enum Command
    {
        armOrStart,
        start,
        rewind,
        stop
    };

    struct Row
    {
        Command command;
        AlxValue* AlxTransportStateDomain::*before;
        AlxValue* AlxTransportStateDomain::*after;
        bool counterZeroed, reset;
    };

    using D = AlxTransportStateDomain;
    const Row rows[] = {
        { armOrStart, &D::stopped, &D::armed, false, false },
        { armOrStart, &D::armed, &D::playing, false, false },
        { armOrStart, &D::playing, &D::playing, false, false },
        { start, &D::stopped, &D::armed, false, true },
        { start, &D::armed, &D::playing, true, true },
        { start, &D::playing, &D::playing, true, true },
        { rewind, &D::stopped, &D::stopped, false, true },
        { rewind, &D::armed, &D::armed, false, true },
        { rewind, &D::playing, &D::playing, true, true },
        { stop, &D::stopped, &D::stopped, false, true },
        { stop, &D::armed, &D::stopped, false, true },
        { stop, &D::playing, &D::armed, false, true },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE ("command " + juce::String ((int) row.command) + " from " + (states()->*row.before)->getText());
        setState (states()->*row.before);
        transport->samplePosition = 1000.0;
        settle();

        switch (row.command)
        {
            case armOrStart: transport->postArmOrStart(); break;
            case start: transport->postStart(); break;
            case rewind: transport->postRewind(); break;
            case stop: transport->postStop (false); break;
        }

        EXPECT_EQ (state(), states()->*row.before) << "a command acts only when delivered";
        alxtest::pumpMessages();

        EXPECT_EQ (state(), states()->*row.after);
        EXPECT_EQ (transport->samplePosition == 0.0, row.counterZeroed);
        EXPECT_EQ (countKind (broadcastSink, AlxMessageKind::reset), row.reset ? 1 : 0);

        // A changed state is announced once, with the internal source.
        const bool changed = row.before != row.after;
        EXPECT_EQ (countKind (stateSink, AlxMessageKind::valueChanged | AlxChangeSource::internal), changed ? 1 : 0);
    }

    // Queued commands see the state the previous one left.
    setState (states()->stopped);
    transport->postStart();
    transport->postStart();
    alxtest::pumpMessages();
    EXPECT_TRUE (transport->isPlaying());

    transport->postStop (false);
    transport->postStop (false);
    alxtest::pumpMessages();
    EXPECT_TRUE (transport->isStopped());
}

TEST_F (AlxTransport, ResetBroadcastReachesEveryModuleUntilItsNextBlock)
{
    AlxModule other (&container, 77, {});
    other.initialise();

    transport->postStop (false);
    alxtest::pumpMessages();

    EXPECT_TRUE (other.isResetPending());
    EXPECT_TRUE (transport->isResetPending());

    other.processBlock (512);
    EXPECT_FALSE (other.isResetPending());

    // prepareToPlay runs one block, which clears the transport's own.
    transport->prepareToPlay (44100.0, 256);
    EXPECT_FALSE (transport->isResetPending());
}

TEST_F (AlxTransport, CommandWaitsForTheCallbackLockBeforeTouchingTheCounter)
{
    setState (states()->playing);
    settle();

    std::atomic<bool> holding { false };

    // Stands in for the audio thread: inside a block it advances the counter under the lock.
    std::thread audio ([&]
                       {
                           const juce::ScopedLock callbackLock (container.getCallbackLock());
                           holding = true;
                           std::this_thread::sleep_for (std::chrono::milliseconds (200));
                           transport->samplePosition += 512.0;
                       });

    while (! holding)
        std::this_thread::yield();

    transport->postRewind();
    alxtest::pumpMessages();
    audio.join();

    // The rewind came after the block, not in the middle of it.
    EXPECT_EQ (transport->samplePosition, 0.0);
}

//==============================================================================
TEST_F (AlxTransport, PostsBarAndBeatMessagesOnlyWhenTheyChange)
{
    transport->setBpm (120.0f); // 24000 samples per quarter note at 48 kHz

    struct Row
    {
        double samples;
        int bars, beats;
    };

    const Row rows[] = {
        { 6000.0, 0, 0 },   // already stored
        { 12000.0, 0, 0 },  // half a beat
        { 24000.0, 0, 1 },  // beat 1
        { 24000.0, 0, 0 },  // the same position again
        { 96000.0, 1, 1 },  // bar 1, beat 0
        { 100000.0, 0, 0 },
        { 0.0, 1, 0 },      // back to the start: the beat within the bar is 0 again
        { 72000.0, 0, 1 },
    };

    transport->samplePosition = 6000.0;
    block (0);
    settle();
    ASSERT_EQ (stored().bar, 0);
    ASSERT_EQ (stored().beat, 0);

    for (auto& row : rows)
    {
        SCOPED_TRACE ("samples " + juce::String (row.samples));
        transport->samplePosition = row.samples;
        block (0);
        alxtest::pumpMessages();

        EXPECT_EQ (countKind (stateSink, AlxMessageKind::barChanged), row.bars);
        EXPECT_EQ (countKind (stateSink, AlxMessageKind::beatChanged), row.beats);

        if (row.bars == 1 && row.beats == 1) // in this order
        {
            EXPECT_EQ (kindsWithoutTicks (stateSink), (std::vector<int> { AlxMessageKind::barChanged, AlxMessageKind::beatChanged }));
        }

        stateSink.received.clear();
    }
}

TEST_F (AlxTransport, TempoEditResetsTheInternalPositionUntilTheHostOverridesIt)
{
    transport->samplePosition = 5000.0;
    transport->getBpmParameter()->setFloatValue (150.0f, AlxChangeSource::userInterface, false, true);
    alxtest::pumpMessages();

    EXPECT_EQ (stored().info.bpm, 150.0);
    EXPECT_EQ (transport->samplePosition, 0.0);
    EXPECT_EQ (countKind (stateSink, AlxMessageKind::beatChanged), 1);
    settle();

    transport->samplePosition = 5000.0;
    transport->getTimeSigNumeratorParameter()->setFloatValue (3.0f, AlxChangeSource::userInterface, false, true);
    alxtest::pumpMessages();
    EXPECT_EQ (transport->getTimeSigNumerator(), 3);
    EXPECT_EQ (transport->samplePosition, 0.0);
    settle();

    // Notices other than value changes leave the song where it is.
    transport->samplePosition = 5000.0;
    transport->getBpmParameter()->setWheelTarget (true);
    alxtest::pumpMessages();
    EXPECT_EQ (transport->samplePosition, 5000.0);
    EXPECT_EQ (countKind (stateSink, AlxMessageKind::beatChanged), 0);

    // A state load re-sends the values, which also rewinds the internal position: at the load.
    transport->notifyParameterValues();
    EXPECT_EQ (transport->samplePosition, 0.0);
    alxtest::pumpMessages();
    EXPECT_EQ (transport->samplePosition, 0.0);

    // With a play head the host's tempo replaces the edit in the next block.
    transport->setDetachedPlayHead (&playHead);
    playHead.set (100.0, 4, 4, 0.0, false);
    block();
    EXPECT_EQ (stored().info.bpm, 100.0);
    alxtest::pumpMessages();
    EXPECT_EQ (transport->getBpmParameter()->getFloatValue(), 100.0f);
}

TEST_F (AlxTransport, ATempoEditOrStateLoadPlaysFromZeroInTheNextBlockWheneverItsNoticesArrive)
{
    // The transport plays on its own clock. Between two blocks the tempo is edited, or a state
    // load resends the values it had; the notices reach the message thread before the next
    // block or only a few blocks later. The song plays the same either way.
    enum Change
    {
        tempoEdit,
        stateLoad
    };

    struct Row
    {
        Change change;
        int noticesBeforeBlock;
    };

    const Row rows[] = { { tempoEdit, 0 }, { tempoEdit, 1 }, { tempoEdit, 3 },
                         { stateLoad, 0 }, { stateLoad, 1 }, { stateLoad, 3 } };
    float tempo = 100.0f;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.change == tempoEdit ? "tempo edit" : "state load") + ", notices before block "
                      + juce::String (row.noticesBeforeBlock));
        setState (states()->playing);
        settle();
        transport->samplePosition = 5000.0;
        block();

        if (row.change == tempoEdit)
            transport->getBpmParameter()->setFloatValue (tempo += 10.0f, AlxChangeSource::userInterface, false, true);
        else
            transport->notifyParameterValues();

        for (int b = 0; b < 5; ++b)
        {
            if (b == row.noticesBeforeBlock)
                alxtest::pumpMessages();

            block();
            EXPECT_EQ (transport->samplePosition, 512.0 * (b + 1)) << "after block " << b;
        }

        EXPECT_EQ (stored().info.bpm, (double) tempo);
    }
}

TEST_F (AlxTransport, PrepareToPlayStoresTheHostPositionAtOnce)
{
    transport->setDetachedPlayHead (&playHead);
    playHead.set (130.0, 5, 4, 2.0, true);
    transport->samplePosition = 999.0;

    transport->prepareToPlay (44100.0, 256);

    EXPECT_EQ (transport->sampleRate, 44100.0);
    EXPECT_EQ (transport->samplePosition, 0.0);
    EXPECT_EQ (stored().info.bpm, 130.0);
    EXPECT_EQ (stored().info.ppqPosition, 2.0);
    EXPECT_EQ (stored().info.timeSigNumerator, 5);
}
