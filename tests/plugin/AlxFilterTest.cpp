/*
 * Drives the processor through the deprecated index-based host interface, with a TestRoot that
 * adds FixtureModule, a module of known parameters, under the real root. makeFilter initialises a
 * TestFilter and pumps messages, so start-up work queued for the message thread is done before a
 * test looks. HostRecorder stands in for the host as a listener: it records value changes and
 * gesture begins and ends as events, and counts display-refresh requests. The tests cover how host
 * ids map to parameters, which changes are sent back to the host, program selection from the host
 * and from another thread, suspension around state loads, and start-up and teardown edge cases.
 */
#include "plugin/AlxFilter.h"
#include "plugin/AlxProgramModule.h"
#include "plugin/AlxQuorvantineModule.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using alxtest::pumpMessages;

// The host calls used throughout (setParameter, getParameter, getNumParameters and the like) are
// deprecated in the framework; their warnings are silenced up to the end of the file.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
/** Four named values. */
class FourDomain : public AlxRealDomain
{
public:
    // Values are added in the order a, b, c, d; finishList closes the list before the first value
    // becomes the default.
    explicit FourDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
    {
        for (auto* text : { "a", "b", "c", "d" })
            addValue (new AlxValue (this, 0.0f, 0.0, text, {}, {}));

        finishList();
        setDefaultValue (values.front());
    }

    juce::String getName() const override { return "Four"; }
};

/** A module with two per-program parameters (host ids) and one global one. */
class FixtureModule : public AlxModule
{
public:
    explicit FixtureModule (AlxModuleContainer* c) : AlxModule (c, 424242, {}) {}

    // Removes the parameter sink only for an initialised module, so a fixture that was never
    // initialised is destroyed without touching it.
    ~FixtureModule() override
    {
        if (isInitialised())
            removeParameterSink (this, false);
    }

    void initialise() override
    {
        // Inside initialiseModule: registers the module, gives it a domain set holding one
        // FourDomain, then adds two program parameters (kept for the tests) and one global
        // parameter, all over the same four values.
        initialiseModule ([this]
                          {
                              registerInModuleMap();
                              auto* set = setDomainSet (new AlxDomainSet());
                              auto* four = set->addDomain<FourDomain>();
                              first = addProgramParameter (four, "First");
                              second = addProgramParameter (four, "Second");
                              addGlobalParameter (four, "Global");
                          });
    }

    AlxParameter* first = nullptr;
    AlxParameter* second = nullptr;
};

/** The real root plus the fixture module. */
class TestRoot : public AlxQuorvantineModule
{
public:
    using AlxQuorvantineModule::AlxQuorvantineModule;

    // The real root is built first; the fixture is then added as its child and initialised, so its
    // parameters get host ids alongside the real ones.
    void initialise() override
    {
        AlxQuorvantineModule::initialise();
        fixture = addChild (new FixtureModule (container));
        fixture->initialise();
    }

    FixtureModule* fixture = nullptr;
};

class TestFilter : public AlxFilter
{
public:
    // Builds a TestRoot as the root and has no editor.
    AlxModule* createRootModule() override { return new TestRoot (getModuleContainer()); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    // Valid only after initialise has created the root.
    TestRoot& root() { return *static_cast<TestRoot*> (getModuleContainer()->getRootModule()); }
};

/** Stands in for the host: records value changes and gestures. */
struct HostRecorder : public juce::AudioProcessorListener
{
    struct Event
    {
        // 'v' for a value change, 'b' for a gesture begin, 'e' for a gesture end; value is 0 for
        // gestures.
        char what;
        int index;
        float value;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { events.push_back ({ 'v', index, value }); }
    // Counts display-refresh requests without keeping their details.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', index, 0 }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', index, 0 }); }

    std::vector<Event> events;
    int changes = 0;
};

std::unique_ptr<TestFilter> makeFilter()
{
    auto filter = std::make_unique<TestFilter>();
    // Pumping after initialise delivers what start-up queued, so tests begin from a settled
    // filter.
    filter->initialise();
    pumpMessages();
    return filter;
}
} // namespace

TEST (AlxFilter, HostParametersReachEveryValueOfEveryParameter)
{
    auto filter = makeFilter();
    // Host ids run from 0 to count - 1, and each must reach a parameter in the map.
    const int count = filter->getNumParameters();
    ASSERT_GE (count, 2);

    auto* map = filter->getModuleContainer()->getParameterMap();

    for (int id = 0; id < count; ++id)
    {
        auto* p = map->getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        auto* domain = p->getDomain();

        EXPECT_EQ (filter->getParameterName (id), p->getDisplayName());

        // Setting a value's position must select exactly that value, read back the same position
        // and show that value's text.
        for (auto* v : domain->getValues())
        {
            filter->setParameter (id, v->getPosition());
            EXPECT_EQ (p->getValue(), v) << "id " << id << " value " << v->getText();
            EXPECT_EQ (filter->getParameter (id), v->getPosition());
            EXPECT_EQ (filter->getParameterText (id), v->getText());
        }
    }

    // Ids from count upwards are reserved: they carry a placeholder name and text, read 0 and
    // ignore writes.
    EXPECT_EQ (filter->getParameterName (count), "Rsrvd" + juce::String (count));
    EXPECT_EQ (filter->getParameterText (count), "Reserved");
    EXPECT_EQ (filter->getParameter (count), 0.0f);
    filter->setParameter (count, 0.5f); // nothing to reach, nothing happens
}

TEST (AlxFilter, RefusedHostValuesLeaveTheParameterUnchangedAndPostNothing)
{
    auto filter = makeFilter();
    auto* p = filter->root().fixture->first;
    // Starts from a known value and delivers its messages before the sink is attached, so the sink
    // sees only what follows.
    filter->setParameter (p->getId(), 0.5f);
    pumpMessages();

    alxtest::RecordingSink sink;
    p->addSink (&sink);
    auto* before = p->getValue();

    // A below-range value, NaN and -1 are each refused without changing the value.
    for (float bad : { -0.01f, std::numeric_limits<float>::quiet_NaN(), -1.0f })
    {
        filter->setParameter (p->getId(), bad);
        EXPECT_EQ (p->getValue(), before);
    }

    // Setting the value it already holds is no change either; after pumping, the sink must have
    // received nothing at all.
    filter->setParameter (p->getId(), 0.5f); // the value it already has
    pumpMessages();
    EXPECT_TRUE (sink.received.empty());
    p->removeSink (&sink);
}

TEST (AlxFilter, OnlyChangesNotMadeByTheHostAreSentToTheHost)
{
    auto filter = makeFilter();
    HostRecorder host;
    filter->addListener (&host);

    auto& fixture = *filter->root().fixture;
    auto* domain = fixture.first->getDomain();

    // From the host: not echoed.
    filter->setParameter (fixture.first->getId(), domain->getValueAt (2)->getPosition());
    // A value set by the host is not sent back to it.
    pumpMessages();
    EXPECT_TRUE (host.events.empty());

    // From the editor: exactly one notification with the host value.
    fixture.second->setValue (domain->getValueAt (3), AlxChangeSource::userInterface, false, true);
    // A change from the user interface reaches the host once, after pumping, with the parameter's
    // host id and the value's position.
    pumpMessages();
    ASSERT_EQ (host.events.size(), 1u);
    EXPECT_EQ (host.events[0].what, 'v');
    EXPECT_EQ (host.events[0].index, fixture.second->getId());
    EXPECT_EQ (host.events[0].value, domain->getValueAt (3)->getPosition());

    // Global parameters (negative ids) never reach the host, whatever the source.
    host.events.clear();
    // Global parameters have negative ids, outside the host range, so even a user-interface change
    // sends nothing.
    auto* global = fixture.getGlobalParameterSet()->getParameterByIndex (0);
    ASSERT_LT (global->getId(), 0);
    global->setValue (domain->getValueAt (1), AlxChangeSource::userInterface, false, true);
    pumpMessages();
    EXPECT_TRUE (host.events.empty());

    filter->removeListener (&host);
}

TEST (AlxFilter, GesturesReachTheHostBalancedEvenWhenBothFlipsComeBeforeDelivery)
{
    auto filter = makeFilter();
    HostRecorder host;
    filter->addListener (&host);
    auto* p = filter->root().fixture->first;

    // A quick click: both flips happen before any delivery.
    p->setGestureActive (true);
    p->setGestureActive (false);
    pumpMessages();

    // A slow drag.
    p->setGestureActive (true);
    pumpMessages();
    p->setGestureActive (false);
    pumpMessages();

    // open counts begins minus ends. A begin must find it at 0, an end must find it at 1, and it
    // must be back at 0 at the end; at least one event shows that gestures were sent at all.
    int open = 0;
    for (auto& e : host.events)
    {
        if (e.what == 'b')
        {
            EXPECT_EQ (open++, 0) << "a begin while a gesture is open";
        }
        else if (e.what == 'e')
        {
            EXPECT_EQ (open--, 1) << "an end without a begin";
        }
    }

    EXPECT_EQ (open, 0);
    EXPECT_FALSE (host.events.empty());
    filter->removeListener (&host);
}

TEST (AlxFilter, StateLoadsRestoreTheSuspendedStateTheyFound)
{
    auto filter = makeFilter();
    juce::MemoryBlock bank, program;
    filter->getStateInformation (bank);
    filter->getCurrentProgramStateInformation (program);
    const char garbage[] = "not a state";

    // Runs once from running and once from suspended. Each load, including a refused garbage
    // chunk, and each write must leave both the filter's flag and the framework's flag as they
    // were found.
    for (bool startSuspended : { false, true })
    {
        filter->setSuspended (startSuspended);

        filter->setStateInformation (bank.getData(), (int) bank.getSize());
        EXPECT_EQ (filter->isSuspended(), startSuspended);
        EXPECT_EQ (filter->juce::AudioProcessor::isSuspended(), startSuspended);

        filter->setCurrentProgramStateInformation (program.getData(), (int) program.getSize());
        EXPECT_EQ (filter->isSuspended(), startSuspended);

        filter->setStateInformation (garbage, (int) sizeof (garbage));
        EXPECT_EQ (filter->isSuspended(), startSuspended);

        juce::MemoryBlock written;
        filter->getStateInformation (written);
        EXPECT_EQ (filter->isSuspended(), startSuspended);
        EXPECT_GT (written.getSize(), 1u);
    }

    filter->setSuspended (false);
}

TEST (AlxFilter, HostProgramChangesAreAppliedAtOnceAndNotReportedBack)
{
    auto filter = makeFilter();
    HostRecorder host;
    filter->addListener (&host);
    auto& fixture = *filter->root().fixture;

    // Give program 5 a value of its own, then select it from the host.
    auto* domain = fixture.first->getDomain();
    // Only program 5's own first parameter gets the fourth value, set directly with an internal
    // source, so the host id can be checked against it.
    fixture.getProgramParameterSets()[5]->getParameterByIndex (0)->setValue (domain->getValueAt (3), AlxChangeSource::internal, false, false);

    // Selection is synchronous: the program index, every module's selection and the host id's
    // mapping are all in place when setCurrentProgram returns.
    filter->setCurrentProgram (5);
    EXPECT_EQ (filter->getCurrentProgram(), 5);
    EXPECT_EQ (fixture.getProgramIndex(), 5) << "every module is selected before the call returns";
    EXPECT_EQ (filter->getModuleContainer()->getParameterMap()->getParameter (fixture.first->getId())->getValue(), domain->getValueAt (3))
        << "the host id reaches program 5's parameter";

    // The selection itself is not sent back; the new program's values are announced again.
    pumpMessages();
    // Any value announced after the switch must match what the host would now read for that id,
    // and the selection must ask for no display refresh.
    for (auto& e : host.events)
    {
        if (e.what == 'v')
        {
            EXPECT_EQ (e.value, filter->getParameter (e.index)) << "id " << e.index;
        }
    }
    EXPECT_EQ (host.changes, 0) << "no display refresh is asked for a change the host made";

    filter->changeProgramName (5, "Stabs");
    EXPECT_EQ (filter->getProgramName (5), "Stabs");

    // Out-of-range program numbers are ignored: the selection stays at 5, renaming does nothing
    // and the name reads empty.
    for (int bad : { -1, 128, 100000 })
    {
        filter->setCurrentProgram (bad);
        filter->changeProgramName (bad, "x");
        EXPECT_EQ (filter->getProgramName (bad), "");
    }

    EXPECT_EQ (filter->getCurrentProgram(), 5);
    EXPECT_EQ (filter->getNumPrograms(), 128);
    filter->removeListener (&host);
}

TEST (AlxFilter, ProgramChangesOnTheHostsThreadLeaveEveryProgramsValuesWhileChangesReachTheHost)
{
    auto filter = makeFilter();
    HostRecorder host;
    filter->addListener (&host);

    // Programs 3 and 7 with host values of their own, 7 current.
    for (int program : { 3, 7 })
    {
        // Each program gets its own host values, ((program * 5 + i) % 11) / 10: id 0 gets 0.4 in
        // program 3 and 0.2 in program 7. Program 7 is selected last.
        filter->setCurrentProgram (program);

        for (int i = 0; i < filter->getNumParameters(); ++i)
            filter->setParameter (i, (float) ((program * 5 + i) % 11) / 10.0f);
    }

    pumpMessages();
    juce::MemoryBlock before, after;
    // The full state of both programs, compared byte for byte once the racing selections are over.
    filter->getStateInformation (before);
    host.events.clear();

    // Each selection announces the new program's values to the host, as the message thread gets
    // to them; the host's thread meanwhile selects the other program. Ends with 7 current.
    constexpr int changes = 400;
    std::atomic<bool> changing { true };

    // 400 alternating selections on another thread. The last one, i = 399, selects 7, so the
    // current program matches the snapshot.
    std::thread hostThread ([&]
                            {
                                for (int i = 0; i < changes; ++i)
                                    filter->setCurrentProgram (i % 2 == 0 ? 3 : 7);

                                changing = false;
                            });

    // Meanwhile this thread dispatches messages in 1 ms slices, so the announcements race with the
    // next selections.
    while (changing)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    hostThread.join();
    pumpMessages();

    filter->getStateInformation (after);
    EXPECT_TRUE (after == before) << "no program took another's values";
    EXPECT_FALSE (host.events.empty()) << "the selections' values reached the host";
    filter->removeListener (&host);
}

TEST (AlxFilter, BlocksBeforePreparationAnswerSilenceInsteadOfEchoingTheInput)
{
    auto filter = makeFilter();
    juce::AudioBuffer<float> audio (2, 64);
    audio.clear();
    // A non-zero input sample and a note-on: a block before preparation must clear both buffers
    // and render nothing.
    audio.setSample (0, 3, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    filter->processBlock (audio, midi);

    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (audio.getMagnitude (0, 64), 0.0f);
    EXPECT_EQ (filter->root().getNumRenderedBlocks(), 0);
}

TEST (AlxFilter, SurvivesPrepareBlocksReleaseAndDestructionWithMessagesQueued)
{
    for (bool prepare : { true, false })
    {
        auto filter = makeFilter();

        if (prepare)
        {
            juce::AudioBuffer<float> audio (2, 256);
            juce::MidiBuffer midi;

            // Four blocks at one rate, a release, then one block at another rate: five rendered in
            // all. The host MIDI cable holds no object once the block returns.
            filter->prepareToPlay (44100.0, 256);
            for (int i = 0; i < 4; ++i)
                filter->processBlock (audio, midi);
            filter->releaseResources();
            filter->prepareToPlay (48000.0, 512);
            filter->processBlock (audio, midi);
            EXPECT_EQ (filter->root().getNumRenderedBlocks(), 5);
            EXPECT_EQ (filter->root().getHostMidiCable().getObject(), nullptr) << "host cables carry nothing between blocks";
        }

        // Leave messages in the queue for sinks that are about to go.
        filter->root().fixture->first->setValue (filter->root().fixture->first->getDomain()->getValueAt (1), AlxChangeSource::userInterface, true, true);
        // The setValue just above queued messages for sinks. The filter is destroyed before they
        // are delivered, and pumping afterwards must not reach the destroyed sinks; this runs both
        // with and without preparation.
        filter.reset();
        pumpMessages();
    }
}

TEST (AlxFilter, AFailedStartUpIsDestroyedCleanly)
{
    struct NoRootFilter : public AlxFilter
    {
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    };

    // A filter that was never initialised, and one whose initialise found no root, must both be
    // destroyed without trouble; the rootless one exposes no parameters.
    auto unstarted = std::make_unique<NoRootFilter>();
    unstarted.reset();

    auto rootless = std::make_unique<NoRootFilter>();
    rootless->initialise(); // createRootModule answers null here
    EXPECT_EQ (rootless->getNumParameters(), 0);
    rootless.reset();
}

TEST (AlxFilter, TheRealPlugInIsNamedAfterItsRootAndHasTheBankOfPrograms)
{
    // The real plug-in: its name, program count, factory bank names (program 0 authored, 127
    // untitled), MIDI in and out, no tail, and channel names built from the index.
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    EXPECT_EQ (plugin->getName(), "quorvantine");
    EXPECT_EQ (plugin->getNumPrograms(), 128);
    EXPECT_EQ (plugin->getProgramName (0), "Quarter Stabs") << "the factory bank is loaded";
    EXPECT_EQ (plugin->getProgramName (127), "Untitled 127");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (plugin->getInputChannelName (1), "in1");
    EXPECT_EQ (plugin->getOutputChannelName (0), "out0");
    plugin.reset();
    pumpMessages();
}

namespace
{
/** The real processor, telling when a state load is between its suspend and its resume. */
class LoadWatchingFilter : public AlxQuorvantineFilter
{
public:
    // Order matters: the flag is set only after the base has suspended, and cleared before it
    // resumes. So loading is true only while processing is suspended, and any block that sees it
    // has run inside a load.
    void setSuspended (bool shouldBeSuspended) override
    {
        if (shouldBeSuspended)
        {
            AlxQuorvantineFilter::setSuspended (true);
            loading = true;
        }
        else
        {
            loading = false;
            AlxQuorvantineFilter::setSuspended (false);
        }
    }

    std::atomic<bool> loading { false };
};
} // namespace

TEST (AlxFilterFiles, LoadsRunWithProcessingSuspendedWhileTheAudioThreadPlays)
{
    LoadWatchingFilter filter;
    filter.initialise();
    filter.prepareToPlay (44100.0, 256);
    pumpMessages();

    // A unique temporary path, made into a folder for the bank and program files.
    const auto folder = juce::File::createTempFile ("filterfiles");
    ASSERT_TRUE (folder.createDirectory());
    const auto bankFile = folder.getChildFile ("bank.fxb");
    const auto programFile = folder.getChildFile ("program.fxp");

    // Program 4 is saved as "Saved" and then renamed, so a loaded bank must bring the saved name
    // back; the program file loaded into slot 9 gives it that name too.
    filter.changeProgramName (4, "Saved");
    ASSERT_TRUE (filter.saveBankToFile (bankFile));
    ASSERT_TRUE (filter.saveProgramToFile (4, programFile));
    filter.changeProgramName (4, "Changed");

    // The audio thread as the host's wrapper runs it: under the callback lock, no block while
    // processing is suspended.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, suspendedPasses { 0 }, blocksDuringLoads { 0 };

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 256);
                           juce::MidiBuffer midi;

                           while (! stop)
                           {
                               {
                                   // As a host wrapper does: under the callback lock, skip the
                                   // block while the framework reports suspension, and count that
                                   // pass instead.
                                   const juce::ScopedLock sl (filter.getCallbackLock());

                                   if (filter.juce::AudioProcessor::isSuspended())
                                   {
                                       ++suspendedPasses;
                                   }
                                   else
                                   {
                                       // A block that runs while loading is set has run inside a
                                       // load, outside the suspension.
                                       if (filter.loading)
                                           ++blocksDuringLoads;

                                       filter.processBlock (buffer, midi);
                                       ++blocks;
                                   }
                               }

                               // Yielding outside the lock lets the main thread's loads take the
                               // callback lock.
                               std::this_thread::yield();
                           }
                       });

    for (int i = 0; i < 10; ++i)
    {
        EXPECT_TRUE (filter.loadBankFromFile (bankFile));
        EXPECT_TRUE (filter.loadProgramFromFile (9, programFile));
        // A missing file fails to load, and processing must still end up resumed, as checked after
        // the loop.
        EXPECT_FALSE (filter.loadBankFromFile (folder.getChildFile ("missing.fxb")));
        EXPECT_TRUE (filter.saveBankToFile (bankFile));
    }

    stop = true;
    audio.join();

    EXPECT_EQ (blocksDuringLoads.load(), 0);
    EXPECT_GT (suspendedPasses.load(), 0) << "the audio thread found processing suspended";
    EXPECT_GT (blocks.load(), 0);
    EXPECT_FALSE (filter.isSuspended());
    EXPECT_EQ (filter.getProgramName (4), "Saved");
    EXPECT_EQ (filter.getProgramName (9), "Saved");

    filter.releaseResources();
    pumpMessages();
    // Resources are released and queued messages delivered before the temporary folder is removed.
    folder.deleteRecursively();
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
