#include "modules/AlxArpModule.h"
#include "modules/AlxGrooveModule.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxMidiInputGroupModule.h"
#include "modules/AlxMidiInputModule.h"
#include "modules/AlxMidiOutputGroupModule.h"
#include "modules/AlxMidiOutputModule.h"
#include "modules/AlxSynthModule.h"
#include "modules/AlxTransportModule.h"
#include "modules/AlxTriggerModule.h"
#include "core/AlxModuleId.h"
#include "plugin/AlxHelpModule.h"
#include "plugin/AlxQuorvantineModule.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using alxtest::pumpMessages;

namespace
{
/** A whole module tree on a bare container, without a processor. */
struct RootFixture
{
    RootFixture()
    {
        container.setRootModule (&root);
        root.initialise();
    }

    ~RootFixture()
    {
        root.releaseResources();
        pumpMessages();
    }

    AlxModuleContainer container;
    AlxQuorvantineModule root { &container };
};

/** A play head whose position the test sets. */
struct FakePlayHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

struct IdRow
{
    int moduleId;
    bool global;
    int index;
    int id;
};

/** Every host and global parameter id and where it lives, in creation order. */
const IdRow idTable[] = {
    { AlxModuleId::program, true, 0, -1 },
    { AlxModuleId::transport, true, 0, -2 },
    { AlxModuleId::transport, true, 1, -3 },
    { AlxModuleId::transport, true, 2, -4 },
    { AlxModuleId::midiInput, true, 0, -5 },
    { AlxModuleId::midiInput, true, 1, -6 },
    { AlxModuleId::midiInput, true, 2, -7 },
    { AlxModuleId::midiOutput, true, 0, -8 },
    { AlxModuleId::midiOutput, true, 1, -9 },
    { AlxModuleId::trigger, false, 0, 0 },
    { AlxModuleId::trigger, false, 1, 1 },
    { AlxModuleId::trigger, false, 2, 2 },
    { AlxModuleId::trigger, false, 3, 3 },
    { AlxModuleId::trigger, false, 4, 4 },
    { AlxModuleId::trigger, false, 5, 5 },
    { AlxModuleId::groove, false, 0, 6 },
    { AlxModuleId::groove, false, 1, 7 },
    { AlxModuleId::groove, false, 2, 8 },
    { AlxModuleId::groove, false, 3, 9 },
    { AlxModuleId::groove, false, 4, 10 },
    { AlxModuleId::groove, false, 5, 11 },
    { AlxModuleId::arpeggiator, false, 0, 12 },
    { AlxModuleId::arpeggiator, false, 1, 13 },
    { AlxModuleId::arpeggiator, false, 2, 14 },
    { AlxModuleId::arpeggiator, false, 3, 15 },
    { AlxModuleId::lfoGroup, true, 0, -10 },
    { AlxModuleId::lfo1, false, 0, 16 },
    { AlxModuleId::lfo1, false, 7, 23 },
    { AlxModuleId::lfo2, false, 0, 24 },
    { AlxModuleId::lfo2, false, 7, 31 },
    { AlxModuleId::synth, false, 0, 32 },
};

/** Per-program parameters of each module that has them, in creation order. */
const std::pair<int, int> programParameterCounts[] = {
    { AlxModuleId::trigger, 6 },
    { AlxModuleId::groove, 6 },
    { AlxModuleId::arpeggiator, 4 },
    { AlxModuleId::lfo1, 8 },
    { AlxModuleId::lfo2, 8 },
    { AlxModuleId::synth, 1 },
};
} // namespace

TEST (AlxRootModule, GivesEveryParameterItsFixedId)
{
    RootFixture f;
    auto* map = f.container.getParameterMap();

    for (const auto& row : idTable)
    {
        SCOPED_TRACE (juce::String (row.moduleId) + (row.global ? " global " : " program ") + juce::String (row.index));
        auto* module = f.container.findModule (row.moduleId);
        ASSERT_NE (module, nullptr);

        auto* set = row.global ? module->getGlobalParameterSet() : module->getProgramParameterSets()[0];
        auto* parameter = set->getParameterByIndex (row.index);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getId(), row.id);

        auto* registered = map->getParameter (row.id);
        ASSERT_NE (registered, nullptr);
        EXPECT_EQ (registered->getValue(), parameter->getValue());
    }

    int hostParameters = 0;
    for (auto [id, count] : programParameterCounts)
        hostParameters += count;

    EXPECT_EQ (hostParameters, 33);
    EXPECT_EQ (map->getNumParameters(), 33);
    EXPECT_EQ (map->getNumEntries(), 33 + 10);
}

TEST (AlxRootModule, CreatesTheModulesInTheirFixedOrderWithTheirIds)
{
    RootFixture f;
    const std::vector<int> order = { AlxModuleId::program, AlxModuleId::transport, AlxModuleId::midiInputGroup,
                                     AlxModuleId::midiOutputGroup, AlxModuleId::trigger, AlxModuleId::groove,
                                     AlxModuleId::arpeggiator, AlxModuleId::lfoGroup, AlxModuleId::synth, AlxModuleId::help };

    std::vector<int> created;
    for (auto* child : f.root.getChildModules())
        created.push_back (child->getId());

    EXPECT_EQ (created, order);
    EXPECT_EQ (f.root.getHelpModule(), f.container.findModule (AlxModuleId::help));
    EXPECT_NE (f.root.getHelpModule(), nullptr);
    EXPECT_EQ (f.container.findModule (AlxModuleId::root), &f.root);
    EXPECT_NE (f.container.findModule (AlxModuleId::midiInput), nullptr);
    EXPECT_NE (f.container.findModule (AlxModuleId::midiOutput), nullptr);
    EXPECT_EQ (f.root.getTypeName(), "quorvantine");
    EXPECT_EQ (f.root.getVersionText(), "1.9.20220726.1");
    EXPECT_EQ ((juce::uint32) f.root.getTypeCode(), 0x5A4B3034u); // "ZK04"

    for (auto* child : f.root.getChildModules())
        EXPECT_EQ (child->getProgramIndex() >= 0 ? 0 : -1, 0) << child->getId();
}

TEST (AlxRootModule, WiresOnPrepareAndUnwiresOnReleaseOnce)
{
    RootFixture f;
    auto* input = f.root.getMidiInputGroupModule()->getInput (0);
    auto* output = f.root.getMidiOutputGroupModule()->getOutput (0);

    f.root.releaseResources(); // before any prepare: nothing happens
    EXPECT_FALSE (f.root.isPrepared());
    EXPECT_TRUE (input->getHostMidiPin()->getCables().empty());

    f.root.prepareToPlay (44100.0, 512);
    f.root.prepareToPlay (44100.0, 512);
    ASSERT_TRUE (f.root.isPrepared());
    EXPECT_EQ (input->getHostMidiPin()->getCables().size(), 1u) << "a second prepare wires nothing again";
    EXPECT_EQ (input->getKeyboardPin()->getCables().front(), &f.root.getKeyboardCable());
    EXPECT_EQ (input->getMidiOutputPin()->getCables().front(), &f.root.getInputMidiCable());
    EXPECT_TRUE (input->isConnected());

    const std::vector<AlxCableBase*> outputCables = { &f.root.getTriggerMidiCable(), &f.root.getHostMidiCable(), &f.root.getSynthMidiCable() };
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_EQ (output->getPins()[i]->getCables().size(), 1u);
        EXPECT_EQ (output->getPins()[i]->getCables().front(), outputCables[i]);
    }

    f.root.releaseResources();
    f.root.releaseResources();
    EXPECT_FALSE (f.root.isPrepared());
    EXPECT_FALSE (input->isConnected());
    EXPECT_TRUE (input->getHostMidiPin()->getCables().empty());
    for (auto* pin : output->getPins())
        EXPECT_TRUE (pin->getCables().empty());
}

TEST (AlxRootModule, AsksForTheBlockPathAtTheStartOfABlockOnceItIsPrepared)
{
    RootFixture f;
    const auto& prefetch = f.root.getBlockPrefetch();
    auto* transport = f.root.getTransportModule();
    auto* trigger = f.root.getTriggerModule();
    auto* output = f.root.getMidiOutputGroupModule()->getOutput (0);

    EXPECT_FALSE (prefetch.asksFor (&f.root, 1, true));

    f.root.prepareToPlay (48000.0, 512);

    // Every block: the root and the transport (with its pins).
    EXPECT_TRUE (prefetch.asksFor (&f.root, sizeof (AlxQuorvantineModule), false));
    EXPECT_TRUE (prefetch.asksFor (transport, sizeof (AlxTransportModule), false));

    // A playing block: the other modules of its path, their pins and the root's MIDI buffers.
    EXPECT_FALSE (prefetch.asksFor (trigger, sizeof (AlxTriggerModule), false));
    EXPECT_TRUE (prefetch.asksFor (trigger, sizeof (AlxTriggerModule), true));
    EXPECT_TRUE (prefetch.asksFor (trigger->getMidiOutputPin(), sizeof (AlxMidiPin), true));
    EXPECT_TRUE (prefetch.asksFor (f.root.getMidiInputGroupModule()->getInput (0), sizeof (AlxMidiInputModule), true));
    EXPECT_TRUE (prefetch.asksFor (f.root.getLFOGroupModule(), sizeof (AlxLFOGroupModule), true));
    EXPECT_TRUE (prefetch.asksFor (f.root.getGrooveModule(), sizeof (AlxGrooveModule), true));
    EXPECT_TRUE (prefetch.asksFor (f.root.getArpModule(), sizeof (AlxArpModule), true));
    EXPECT_TRUE (prefetch.asksFor (output, sizeof (AlxMidiOutputModule), true));
    EXPECT_TRUE (prefetch.asksFor (f.root.getSynthModule(), sizeof (AlxSynthModule), true));
    EXPECT_TRUE (prefetch.asksFor (f.root.getTriggerMidiCable().getObject()->data.begin(), 1, true));

    f.root.releaseResources();
    EXPECT_FALSE (prefetch.asksFor (&f.root, 1, true));
}

TEST (AlxRootModule, RunsHostBlocksAndLeavesTheHostCablesEmptyBetweenThem)
{
    RootFixture f;
    auto* transport = f.root.getTransportModule();
    f.root.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> audio (2, 512), unused;
    juce::MidiBuffer midi;

    const double before = transport->samplePosition;
    f.root.processHostBlock (unused, audio, midi);
    EXPECT_EQ (transport->samplePosition, before + 512.0);

    juce::AudioBuffer<float> empty (2, 0);
    f.root.processHostBlock (unused, empty, midi);
    EXPECT_EQ (transport->samplePosition, before + 512.0) << "a 0-sample block advances by 0";
    EXPECT_EQ (f.root.getNumRenderedBlocks(), 2);

    EXPECT_EQ (f.root.getHostMidiCable().getObject(), nullptr);
    EXPECT_EQ (f.root.getHostAudioCable().getObject(), nullptr);
}

TEST (AlxRootModule, SkipsBlocksWhoseSongPositionWouldOverflowAndRecovers)
{
    struct Case
    {
        double bpm, sampleRate, ppq;
        bool skipped;
    };

    const Case cases[] = {
        { 120.0, 48000.0, 0.0, false },
        { 120.0, 48000.0, 1000.0, false },
        { 120.0, 48000.0, 1000000.0, true }, // 24,000,000,000 samples
        { 120.0, 48000.0, std::numeric_limits<double>::quiet_NaN(), true },
        { 120.0, 48000.0, std::numeric_limits<double>::infinity(), true },
        { 120.0, 48000.0, -1.0e12, true },
        { 120.0, 48000.0, -4.0, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AlxQuorvantineModule::isPositionOutOfRange (c.sampleRate, c.bpm, c.ppq, 512), c.skipped) << c.ppq;

    // Through the tree: a far-out host position is skipped and silenced, a sane one plays again.
    RootFixture f;
    FakePlayHead playHead;
    auto* transport = f.root.getTransportModule();
    transport->setDetachedPlayHead (&playHead);
    f.root.prepareToPlay (48000.0, 512);

    playHead.info.setBpm (120.0);
    playHead.info.setIsPlaying (true);

    juce::AudioBuffer<float> audio (2, 512), unused;
    juce::MidiBuffer midi;

    auto runBlock = [&] (double ppq)
    {
        playHead.info.setPpqPosition (ppq);
        audio.clear();
        audio.setSample (0, 7, 0.25f);
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 3);
        f.root.processHostBlock (unused, audio, midi);
    };

    runBlock (1.0e9); // the transport learns the far-out position
    const auto rendered = f.root.getNumRenderedBlocks();
    runBlock (1.0e9);
    EXPECT_EQ (f.root.getNumRenderedBlocks(), rendered) << "skipped";
    EXPECT_TRUE (midi.isEmpty()) << "a skipped block echoes nothing";
    EXPECT_EQ (audio.getMagnitude (0, 512), 0.0f);

    runBlock (8.0); // the transport reads the sane position while skipping
    runBlock (8.0);
    EXPECT_GT (f.root.getNumRenderedBlocks(), rendered) << "the guard does not latch";

    transport->setDetachedPlayHead (nullptr);
}
