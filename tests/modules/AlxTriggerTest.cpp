#include "core/AlxModuleContainer.h"
#include "modules/AlxArpModule.h"
#include "modules/AlxGrooveModule.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxLFOModule.h"
#include "modules/AlxMidiOutputGroupModule.h"
#include "modules/AlxMidiOutputModule.h"
#include "modules/AlxTransportModule.h"
#include "modules/AlxTriggerModule.h"
#include "core/AlxModuleId.h"
#include "support/AlxHostTimingEdges.h"
#include "support/AlxTestSupport.h"
#include "modules/AlxMidiOutputFakeDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace
{
//==============================================================================
/** A host play head whose position the test sets. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! present)
            return {};

        PositionInfo p;
        p.setBpm (bpm);
        p.setTimeSignature (TimeSignature { numerator, denominator });
        p.setPpqPosition (ppq);
        p.setIsPlaying (playing);
        return p;
    }

    bool present = true;
    bool playing = true;
    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    double ppq = 0.0;
};

/** Selects the value with this text, as the host would. */
void set (AlxParameter* parameter, const juce::String& text)
{
    ASSERT_NE (parameter, nullptr);
    const juce::ScopedLock sl (parameter->getLock());
    auto* value = parameter->getDomain()->findByText (text);
    ASSERT_NE (value, nullptr) << text;
    parameter->setValue (value, AlxChangeSource::host, false, true);
}

/** One note as it leaves: absolute sample times of its note-on and note-off. */
struct Note
{
    juce::int64 on;
    juce::int64 off;
    int note;
    int velocity;
};

std::ostream& operator<< (std::ostream& os, const Note& n)
{
    return os << "{" << n.note << " v" << n.velocity << " " << n.on << ".." << n.off << "}";
}

//==============================================================================
/** The modules of the pattern path on a bare container, created in the root's order (transport,
    MIDI output group when asked for, trigger, groove, arpeggiator, LFO group), cables plugged by
    hand and a fake host play head on the transport. Blocks run as the root runs them.
*/
class TriggerRig
{
public:
    explicit TriggerRig (bool withOutput = false)
    {
        transport = std::make_unique<AlxTransportModule> (&container);
        transport->initialise();
        transport->stopTimer();

        if (withOutput)
        {
            outputGroup = std::make_unique<AlxMidiOutputGroupModule> (
                &container, AlxMidiOutputGroupModule::Setup { std::make_unique<alxtest::FakeMidiOutputBackend>(), juce::AudioProcessor::wrapperType_VST });
            outputGroup->initialise();
        }

        trigger = std::make_unique<AlxTriggerModule> (&container);
        trigger->initialise();
        groove = std::make_unique<AlxGrooveModule> (&container);
        groove->initialise();
        arp = std::make_unique<AlxArpModule> (&container);
        arp->initialise();
        lfos = std::make_unique<AlxLFOGroupModule> (&container);
        lfos->initialise();

        trigger->getKeyboardPin()->connect (&keyboardCable);
        trigger->getMidiInputPin()->connect (&inputMidiCable);
        trigger->getMidiOutputPin()->connect (&triggerMidiCable);

        if (auto* out = getOutput())
        {
            out->getPins()[AlxMidiOutputModule::inputPin]->connect (&triggerMidiCable);
            out->getPins()[AlxMidiOutputModule::hostPin]->connect (&hostMidiCable);
            out->getPins()[AlxMidiOutputModule::synthPin]->connect (&synthMidiCable);
            set (out->getDestinationParameter(), "VST host");
        }

        transport->setDetachedPlayHead (&playHead);
        transport->getStateParameter()->addSink (&stateSink);
        alxtest::pumpMessages();
    }

    ~TriggerRig()
    {
        transport->getStateParameter()->removeSink (&stateSink);
        transport->setDetachedPlayHead (nullptr);
        alxtest::pumpMessages();
        lfos.reset();
        arp.reset();
        groove.reset();
        trigger.reset();
        outputGroup.reset();
        transport.reset();
        alxtest::pumpMessages();
    }

    AlxMidiOutputModule* getOutput() const { return outputGroup != nullptr ? outputGroup->getOutput (0) : nullptr; }

    double samplesPerBeat() const { return sampleRate * 60.0 / playHead.bpm; }

    /** Prepares at the rate with the host playing from ppq; the transport starts playing. */
    void start (double rate, double bpm, double ppq)
    {
        sampleRate = rate;
        playHead.bpm = bpm;
        playHead.playing = true;
        hostSample = (juce::int64) std::llround (ppq * samplesPerBeat());
        playHead.ppq = ppq;

        {
            const juce::ScopedLock sl (container.getCallbackLock());
            transport->prepareToPlay (rate, 4096);
            trigger->prepareToPlay (rate, 4096);

            if (outputGroup != nullptr)
                outputGroup->prepareToPlay (rate, 4096);
        }

        alxtest::pumpMessages();
        EXPECT_TRUE (transport->isPlaying());
        stateSink.received.clear();
    }

    /** One block with the host at hostSample (ppq = hostSample / samples per quarter note unless
        ppq is given); notes are recorded at absolute sample times, then the host moves on.
    */
    void runBlock (int numSamples, double ppq = -1.0)
    {
        playHead.ppq = ppq >= 0.0 ? ppq : (double) hostSample / samplesPerBeat();
        const juce::int64 blockStart = hostSample;

        {
            const juce::ScopedLock sl (container.getCallbackLock());
            transport->processBlock (numSamples);
            trigger->processBlock (numSamples);

            if (auto* out = getOutput())
                out->processBlock (numSamples);

            transport->samplePosition += numSamples;
        }

        recordTriggerOutput (blockStart);

        if (getOutput() != nullptr)
            recordHostOutput (blockStart);

        hostSample += numSamples;
    }

    /** Blocks of blockSize until the host reaches endSample. */
    void runUntil (juce::int64 endSample, int blockSize)
    {
        while (hostSample < endSample)
            runBlock (blockSize);
    }

    juce::MidiKeyboardState& keys() { return *keyboardCable.getObject(); }
    const juce::MidiBuffer& triggerOutput() const { return *triggerMidiCable.getObject(); }

    int countTriggerSteps() const
    {
        alxtest::pumpMessages();
        return (int) std::count_if (stateSink.received.begin(), stateSink.received.end(),
                                    [] (const alxtest::Received& r) { return r.kind == AlxMessageKind::triggerStep; });
    }

    AlxModuleContainer container;
    FakePlayHead playHead;
    std::unique_ptr<AlxTransportModule> transport;
    std::unique_ptr<AlxMidiOutputGroupModule> outputGroup;
    std::unique_ptr<AlxTriggerModule> trigger;
    std::unique_ptr<AlxGrooveModule> groove;
    std::unique_ptr<AlxArpModule> arp;
    std::unique_ptr<AlxLFOGroupModule> lfos;

    AlxMidiKeyboardCable keyboardCable { new juce::MidiKeyboardState(), true };
    AlxMidiCable inputMidiCable { new juce::MidiBuffer(), true };
    AlxMidiCable triggerMidiCable { new juce::MidiBuffer(), true };
    AlxMidiCable hostMidiCable { new juce::MidiBuffer(), true };
    AlxMidiCable synthMidiCable { new juce::MidiBuffer(), true };
    alxtest::RecordingSink stateSink;

    double sampleRate = 44100.0;
    juce::int64 hostSample = 0;

    /** The trigger's notes, each note-on paired with its own note-off. */
    std::vector<Note> notes;

    /** What left the MIDI output module for the host: per note, how many note-ons are still
        waiting for a note-off (All Notes Off clears them all); and a count of all note-ons.
    */
    std::array<int, 128> sounding {};
    int hostNoteOns = 0;
    int noteOnsWhileSounding = 0; // a note-on of a key whose previous note has not ended
    int allNotesOffs = 0;

private:
    void recordTriggerOutput (juce::int64 blockStart)
    {
        // Within one block a note's note-ons and note-offs come in pairs, in order.
        std::vector<juce::MidiMessageMetadata> offs;

        for (const auto m : triggerOutput())
            if (m.getMessage().isNoteOff())
                offs.push_back (m);

        std::vector<bool> used (offs.size(), false);

        for (const auto m : triggerOutput())
        {
            const auto message = m.getMessage();

            if (! message.isNoteOn())
                continue;

            juce::int64 off = -1;

            for (size_t i = 0; i < offs.size(); ++i)
            {
                if (! used[i] && offs[i].getMessage().getNoteNumber() == message.getNoteNumber() && offs[i].samplePosition >= m.samplePosition)
                {
                    used[i] = true;
                    off = blockStart + offs[i].samplePosition;
                    break;
                }
            }

            notes.push_back ({ blockStart + m.samplePosition, off, message.getNoteNumber(), message.getVelocity() });
        }
    }

    void recordHostOutput (juce::int64)
    {
        for (const auto m : *hostMidiCable.getObject())
        {
            const auto message = m.getMessage();

            if (message.isNoteOn())
            {
                noteOnsWhileSounding += sounding[(size_t) message.getNoteNumber()] > 0 ? 1 : 0;
                ++sounding[(size_t) message.getNoteNumber()];
                ++hostNoteOns;
            }
            else if (message.isNoteOff())
            {
                auto& n = sounding[(size_t) message.getNoteNumber()];
                n = std::max (0, n - 1); // a late note-off of a note already ended by All Notes Off
            }
            else if (message.isAllNotesOff())
            {
                sounding.fill (0);
                ++allNotesOffs;
            }
        }
    }
};

std::vector<double> scan (const AlxTriggerModule& trigger, double from, double to, std::vector<double>* intervals = nullptr)
{
    std::vector<double> times, steps;
    trigger.computeTriggerTimes (from, to, times, steps);

    EXPECT_EQ (times.size(), steps.size());

    if (intervals != nullptr)
        *intervals = steps;

    return times;
}
} // namespace

//==============================================================================
TEST (AlxTriggerDomains, HoldGateVelocityAndStepTablesWithTheirStoredIds)
{
    AlxTriggerDomainSet set;
    ASSERT_EQ (set.getDomains().size(), 3u);

    auto* gate = set.getGateDomain();
    auto* velocity = set.getVelocityDomain();
    auto* interval = set.getIntervalDomain();

    EXPECT_EQ (set.getDomain (0), gate);
    EXPECT_EQ (set.getDomain (1), velocity);
    EXPECT_EQ (set.getDomain (2), interval);

    struct Names
    {
        AlxDomain* domain;
        const char* name;
        const char* longName;
        const char* description;
        int kind;
        int numValues;
        const char* defaultText;
    };

    const Names names[] = {
        { gate, "Gate", "Trigger gate",
          "Trigger gate controls note duration:\n0%=min; 100%=equal to trigger interval; >100%=note is extended after trigger interval",
          AlxDomainKind::rotary, 161, "90 %" },
        { velocity, "Velocity", "Trigger velocity", "Velocity applied to triggered notes", AlxDomainKind::rotary, 100, "100" },
        { interval, "Step", "Trigger step interval", "Trigger interval is the time between two successively triggered notes",
          AlxDomainKind::combo, 13, "1/4" },
    };

    for (const auto& n : names)
    {
        EXPECT_EQ (n.domain->getName(), n.name);
        EXPECT_EQ (n.domain->getLongName(), n.longName);
        EXPECT_EQ (n.domain->getDescription(), n.description);
        EXPECT_EQ (n.domain->getKind(), n.kind) << n.name;
        ASSERT_EQ (n.domain->getNumValues(), n.numValues) << n.name;
        EXPECT_EQ (n.domain->getDefaultValue()->getText(), n.defaultText);

        for (int i = 0; i < n.numValues; ++i)
        {
            auto* v = n.domain->getValueAt (i);
            EXPECT_EQ (v->getId(), i);
            EXPECT_EQ (v->getIndex(), i);
            EXPECT_NEAR (v->getPosition(), (float) i / (float) n.numValues, 1e-5); // summed in floats
        }
    }

    // Gate: 0 .. 99 % in ones, then 100 .. 400 % in fives; the number is the fraction.
    struct Row
    {
        AlxDomain* domain;
        int index;
        const char* text;
        double number;
    };

    const Row rows[] = {
        { gate, 0, "0 %", 0.0 },       { gate, 1, "1 %", 0.01 },      { gate, 99, "99 %", 0.99 },
        { gate, 100, "100 %", 1.0 },   { gate, 101, "105 %", 1.05 },  { gate, 160, "400 %", 4.0 },
        { velocity, 0, "1", 0.01 },    { velocity, 49, "50", 0.5 },   { velocity, 99, "100", 1.0 },
    };

    for (const auto& r : rows)
    {
        auto* v = r.domain->getValueAt (r.index);
        EXPECT_EQ (v->getText(), r.text);
        EXPECT_DOUBLE_EQ (v->getNumber(), r.number) << r.text;
        EXPECT_EQ (v->getDescription(), "");
    }

    // Steps: text = list text, the number in quarter notes, the tooltip with its spacing.
    struct Step
    {
        const char* text;
        double number;
        const char* description;
    };

    const Step steps[] = {
        { "Off", 0.0, "Triggering is disabled (infinite interval)" },
        { "2", 8.0, "Once every 2 whole notes (8 quarter notes)" },
        { "1", 4.0, "Once every whole note  (4 quarter notes)" },
        { "1/2", 2.0, "Once every 1/2 note  (2 quarter notes)" },
        { "1/4", 1.0, "Once every quarter note " },
        { "1/4T", 2.0 / 3.0, "Once every 1/4 note triplet" },
        { "1/8", 0.5, "Once every 1/8 note" },
        { "1/8T", 1.0 / 3.0, "Once every 1/8 note triplet" },
        { "1/16", 0.25, "Once every 1/16 note " },
        { "1/16T", 1.0 / 6.0, "Once every 1/16 note triplet" },
        { "1/32", 0.125, "Once every 1/32 note " },
        { "1/32T", 1.0 / 12.0, "Once every 1/32 note triplet" },
        { "1/64", 0.0625, "Once every 1/64 note" },
    };

    for (int i = 0; i < 13; ++i)
    {
        auto* v = interval->getValueAt (i);
        EXPECT_EQ (v->getText(), steps[i].text);
        EXPECT_EQ (v->getListText(), steps[i].text);
        EXPECT_EQ (v->getNumber(), steps[i].number) << steps[i].text;
        EXPECT_EQ (v->getDescription(), steps[i].description);
    }
}

TEST (AlxTriggerModule, TakesHostIdsZeroToFiveWithModulationPartnersAndThreePins)
{
    TriggerRig rig;
    auto* trigger = rig.trigger.get();

    EXPECT_EQ (trigger->getId(), AlxModuleId::trigger);
    EXPECT_EQ (trigger->getName(), "");
    EXPECT_EQ (rig.container.findModule (AlxModuleId::trigger), trigger);

    auto* domains = trigger->getDomainSet();
    auto* source = rig.container.getGeneralDomainSet()->getDomain (AlxGeneralDomainSet::modulationSource);

    struct Row
    {
        const char* shortName;
        AlxDomain* domain;
        int partner;
    };

    const Row rows[] = {
        { "Step", domains->getIntervalDomain(), 1 },         { "Mod-Step", source, -1 },
        { "Velocity", domains->getVelocityDomain(), 3 },     { "Mod-Velocity", source, -1 },
        { "Gate", domains->getGateDomain(), 5 },             { "Mod-Gate", source, -1 },
    };

    for (auto* set : trigger->getProgramParameterSets())
    {
        ASSERT_EQ (set->size(), 6);

        for (int i = 0; i < 6; ++i)
        {
            auto* p = set->getParameterByIndex (i);
            EXPECT_EQ (p->getId(), i);
            EXPECT_EQ (p->getShortName(), rows[i].shortName);
            EXPECT_EQ (p->getDomain(), rows[i].domain);
            EXPECT_EQ (p->getModulationParameter(), rows[i].partner < 0 ? nullptr : set->getParameterByIndex (rows[i].partner));
        }
    }

    EXPECT_EQ (trigger->getGlobalParameterSet()->size(), 0);
    EXPECT_EQ (trigger->getIntervalParameter()->getId(), 0);
    EXPECT_EQ (trigger->getVelocityParameter()->getId(), 2);
    EXPECT_EQ (trigger->getGateParameter()->getId(), 4);
    EXPECT_EQ (trigger->getIntervalParameter()->getValue()->getText(), "1/4");
    EXPECT_EQ (rig.container.getParameterMap()->getParameter (5), trigger->getCurrentProgramParameterSet()->getParameterByIndex (5));

    ASSERT_EQ (trigger->getPins().size(), 3u);
    EXPECT_TRUE (trigger->getKeyboardPin()->isInput());
    EXPECT_TRUE (trigger->getMidiInputPin()->isInput());
    EXPECT_TRUE (trigger->getMidiOutputPin()->isOutput());
    EXPECT_NE (dynamic_cast<AlxMidiKeyboardPin*> (trigger->getPins()[0]), nullptr);
    EXPECT_NE (dynamic_cast<AlxMidiPin*> (trigger->getPins()[1]), nullptr);
    EXPECT_NE (dynamic_cast<AlxMidiPin*> (trigger->getPins()[2]), nullptr);

    EXPECT_EQ (trigger->getTransportModule(), rig.transport.get());
    EXPECT_EQ (trigger->getGrooveModule(), rig.groove.get());
    EXPECT_EQ (trigger->getArpModule(), rig.arp.get());
    EXPECT_EQ (trigger->getLFOGroupModule(), rig.lfos.get());
    EXPECT_EQ (trigger->getMidiInputGroupModule(), nullptr);
}

//==============================================================================
TEST (AlxTriggerModule, FindsTheGridPointsOfTheStepIntervalInARange)
{
    TriggerRig rig;

    struct Row
    {
        const char* step;
        double from, to;
        std::vector<double> expected;
    };

    const Row rows[] = {
        { "1/4", 0.9375, 1.0625, { 1.0 } },
        { "1/4", 0.0, 1.0, { 0.0 } },                   // the start belongs to the range ...
        { "1/4", 0.75, 1.0, {} },                       // ... the end to the next one
        { "1/4", 1.0, 1.25, { 1.0 } },
        { "1/8", 0.1, 1.1, { 0.5, 1.0 } },
        { "1/4T", 0.0, 2.0, { 0.0, 2.0 / 3.0, 4.0 / 3.0 } },
        { "1/8T", 0.3, 0.7, { 1.0 / 3.0, 2.0 / 3.0 } },
        { "1/64", 0.0, 0.25, { 0.0, 0.0625, 0.125, 0.1875 } },
        { "2", 7.9, 8.1, { 8.0 } },
        { "1", 0.5, 3.9, {} },
        { "1/16", -1.1, -0.4, { -1.0, -0.75, -0.5 } },
        { "Off", 0.0, 16.0, {} },
        { "1/4", 2.0, 2.0, {} },                        // empty range
        { "1/4", 3.0, 2.0, {} },                        // groove ran backwards
    };

    for (const auto& r : rows)
    {
        set (rig.trigger->getIntervalParameter(), r.step);
        std::vector<double> intervals;
        const auto times = scan (*rig.trigger, r.from, r.to, &intervals);

        ASSERT_EQ (times.size(), r.expected.size()) << r.step << " [" << r.from << ", " << r.to << ") " << ::testing::PrintToString (times);

        for (size_t i = 0; i < times.size(); ++i)
        {
            EXPECT_NEAR (times[i], r.expected[i], 1e-12) << r.step;
            EXPECT_EQ (intervals[i], rig.trigger->getIntervalParameter()->getValue()->getNumber());
        }
    }
}

TEST (AlxTriggerModule, FindsEveryGridPointExactlyOnceOverManyConsecutiveBlocks)
{
    // Scan windows that left gaps between them lost about one trigger in a thousand at rates like
    // these (for example 52.25 in the block [52.2421939, 52.2582635)).
    TriggerRig rig;
    std::vector<double> all;

    struct Case
    {
        double rate, bpm;
        int blockSize, numBlocks;
        const char* step;
    };

    const Case cases[] = {
        { 44100.0, 97.3, 437, 20000, "1/16" },
        { 48000.0, 133.0, 333, 20000, "1/64" },
        { 48000.0, 133.0, 333, 8000, "1/16T" },
        { 44100.0, 120.0, 441, 4000, "1/64" }, // every 50th block ends exactly on a quarter note
    };

    for (const auto& c : cases)
    {
        set (rig.trigger->getIntervalParameter(), c.step);
        const double x = rig.trigger->getIntervalParameter()->getValue()->getNumber();
        const double samplesPerBeat = c.rate / (c.bpm / 60.0);
        all.clear();

        for (int k = 0; k < c.numBlocks; ++k)
        {
            // The position of each block as the transport computes it from its sample counter.
            const double from = (double) k * c.blockSize / c.rate * (c.bpm / 60.0);
            const double to = from + c.blockSize / samplesPerBeat;
            const auto times = scan (*rig.trigger, from, to);
            all.insert (all.end(), times.begin(), times.end());
        }

        const double end = (double) c.numBlocks * c.blockSize / samplesPerBeat;
        const auto expected = (size_t) std::ceil (end / x - 1e-9);

        ASSERT_EQ (all.size(), expected) << c.step << " at " << c.bpm;

        for (size_t i = 0; i < all.size(); ++i)
            ASSERT_NEAR (all[i], (double) i * x, 1e-9) << c.step << " at " << c.bpm;
    }
}

TEST (AlxTriggerModule, FollowsAnLfoThatChangesTheStepFromTheStepItIsSeenIn)
{
    // LFO1 rises through the 13 steps once a bar: "1/4" at 1.0, "1/4T" from 1.1875 to 1.42.
    TriggerRig rig;
    auto* lfo = rig.lfos->getLfo (0);
    set (lfo->getWaveformParameter(), "Saw Up");
    set (lfo->getLevelParameter(), "1.30");
    set (rig.trigger->getIntervalParameter(), "1/16");
    set (rig.trigger->getIntervalParameter()->getModulationParameter(), "LFO1");
    alxtest::pumpMessages();

    bool modulated = false;
    EXPECT_EQ (rig.trigger->getModulatedInterval (1.0, &modulated)->getText(), "1/4");
    EXPECT_TRUE (modulated);
    EXPECT_EQ (rig.trigger->getModulatedInterval (1.3, nullptr)->getText(), "1/4T");

    std::vector<double> intervals;
    const auto times = scan (*rig.trigger, 0.95, 1.45, &intervals);

    // The next multiple of 2/3 after the change, not the previous trigger plus 2/3.
    ASSERT_EQ (times.size(), 2u);
    EXPECT_DOUBLE_EQ (times[0], 1.0);
    EXPECT_DOUBLE_EQ (intervals[0], 1.0);
    EXPECT_DOUBLE_EQ (times[1], 4.0 / 3.0);
    EXPECT_DOUBLE_EQ (intervals[1], 2.0 / 3.0);

    // Without modulation the parameter's own value applies.
    set (rig.trigger->getIntervalParameter()->getModulationParameter(), "None");
    EXPECT_EQ (rig.trigger->getModulatedInterval (1.0, &modulated)->getText(), "1/16");
    EXPECT_FALSE (modulated);
}

//==============================================================================
TEST (AlxTriggerModule, PlaysTheTriggerOfABlockAtItsSampleOffsetWithItsGate)
{
    // 32768 Hz at 60 bpm: 32768 samples per quarter note; the block [0.9375, 1.0625) holds 1.0.
    TriggerRig rig;
    set (rig.trigger->getGateParameter(), "100 %");
    rig.keys().noteOn (1, 60, 1.0f);
    rig.start (32768.0, 60.0, 0.9375);

    rig.runBlock (4096);

    std::vector<std::pair<int, juce::MidiMessage>> events;
    for (const auto m : rig.triggerOutput())
        events.emplace_back (m.samplePosition, m.getMessage());

    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].first, 2048);
    EXPECT_TRUE (events[0].second.isNoteOn());
    EXPECT_EQ (events[0].second.getChannel(), 1);
    EXPECT_EQ (events[0].second.getVelocity(), 64); // velocity 100 with no input velocity
    EXPECT_EQ (events[1].first, 2048 + 32768);      // beyond the block, left for later blocks
    EXPECT_EQ (events[1].second.getRawData()[0], 0x80);
    EXPECT_EQ (events[1].second.getRawData()[2], 0);
    EXPECT_DOUBLE_EQ (rig.trigger->getLastTriggerPosition(), 1.0);
    EXPECT_EQ (rig.countTriggerSteps(), 1);

    // The next block starts with an empty output and holds no grid point.
    rig.runBlock (4096);
    EXPECT_TRUE (rig.triggerOutput().isEmpty());
    EXPECT_EQ (rig.countTriggerSteps(), 1);
}

TEST (AlxTriggerModule, TriggersAGridPointOnABlockBoundaryOnceAtTheNextBlocksStart)
{
    TriggerRig rig;
    rig.keys().noteOn (1, 60, 1.0f);
    rig.start (32768.0, 60.0, 0.75);

    rig.runBlock (8192); // [0.75, 1.0)
    EXPECT_TRUE (rig.triggerOutput().isEmpty());
    rig.runBlock (8192); // [1.0, 1.25)

    ASSERT_EQ (rig.notes.size(), 1u);
    EXPECT_EQ (rig.notes[0].on, 32768);
    EXPECT_EQ (rig.countTriggerSteps(), 1);
}

TEST (AlxTriggerModule, StaysSilentWhileStoppedOrOffButEmptiesItsOutputEveryBlock)
{
    TriggerRig rig;
    rig.keys().noteOn (1, 60, 1.0f);
    rig.start (44100.0, 120.0, 0.0);
    const juce::uint8 stale[] = { 0x90, 1, 1 };

    // Interval "Off": no notes and no steps, keys held or not.
    set (rig.trigger->getIntervalParameter(), "Off");
    rig.triggerMidiCable.getObject()->addEvent (stale, 3, 5);
    rig.runUntil (4 * 22050, 512);
    EXPECT_TRUE (rig.notes.empty());
    EXPECT_EQ (rig.countTriggerSteps(), 0);

    // Transport not playing.
    set (rig.trigger->getIntervalParameter(), "1/16");
    rig.transport->postStop (false);
    alxtest::pumpMessages();
    ASSERT_FALSE (rig.transport->isPlaying());
    rig.triggerMidiCable.getObject()->addEvent (stale, 3, 5);
    rig.runBlock (512);
    EXPECT_TRUE (rig.triggerOutput().isEmpty());
    EXPECT_TRUE (rig.notes.empty());
    EXPECT_EQ (rig.countTriggerSteps(), 0);
}

TEST (AlxTriggerModule, ScalesTheStepVelocityByTheInputVelocity)
{
    struct Row
    {
        const char* velocity;
        float inputVelocity;
        int expected;
    };

    const Row rows[] = {
        { "100", 0.0f, 64 }, // 63.5 rounds to even
        { "1", 1.0f, 1 },
        { "100", 1.0f, 127 },
        { "50", 0.5f, 48 },
    };

    TriggerRig rig;
    rig.keys().noteOn (1, 60, 1.0f);
    rig.start (44100.0, 120.0, 0.0);

    for (const auto& r : rows)
    {
        set (rig.trigger->getVelocityParameter(), r.velocity);
        juce::MidiBuffer out;

        const juce::ScopedLock sl (rig.container.getCallbackLock());
        rig.trigger->generateTriggers (rig.keys(), r.inputVelocity, out, 0.0, 512);

        ASSERT_FALSE (out.isEmpty());
        EXPECT_EQ ((*out.begin()).getMessage().getVelocity(), r.expected) << r.velocity << " x " << r.inputVelocity;
    }
}

TEST (AlxTriggerModule, GateSetsTheLengthAndLongGatesOverlapTheNextStep)
{
    TriggerRig rig;
    rig.keys().noteOn (1, 60, 1.0f);
    set (rig.trigger->getIntervalParameter(), "1/16");
    set (rig.trigger->getGateParameter(), "400 %");
    rig.start (44100.0, 120.0, 0.0);
    rig.runUntil (22050, 512);

    // Four steps long (5512.5 samples per step); the next note-on comes before the note-off.
    ASSERT_GE (rig.notes.size(), 4u);
    rig.notes.resize (4); // the block that reached 22050 also played the step there
    for (size_t i = 0; i < rig.notes.size(); ++i)
    {
        EXPECT_NEAR ((double) rig.notes[i].on, i * 5512.5, 1.0);
        EXPECT_NEAR ((double) (rig.notes[i].off - rig.notes[i].on), 4 * 5512.5, 1.0);
    }
    EXPECT_LT (rig.notes[1].on, rig.notes[0].off);

    // Gate 0 %: nothing to hear, but the chord counts as played (no late-key catch-up).
    set (rig.trigger->getGateParameter(), "0 %");
    rig.notes.clear();
    rig.runUntil (2 * 22050, 512);
    EXPECT_TRUE (rig.notes.empty());
    EXPECT_TRUE (rig.trigger->haveNotesBeenEmitted());
}

/** The sample of grid point k of a step (in quarter notes): floor (k * step * samples per quarter
    note), computed exactly enough that a grid point on a whole sample is that sample.
*/
juce::int64 gridSample (juce::int64 k, double step, double rate, double bpm)
{
    const long double exact = (long double) k * (long double) step * (long double) rate * 60.0L / (long double) bpm;
    return (juce::int64) std::floor (exact + 1.0e-6L);
}

TEST (AlxTriggerModule, AtAGateOfAFullStepANoteEndsOnTheSampleWhereItsKeyStrikesAgain)
{
    struct Row
    {
        double rate, bpm;
        int blockSize;
    };

    const Row rows[] = {
        { 44100.0, 120.0, 512 }, { 22050.0, 97.0, 64 },   { 32000.0, 150.0, 1000 }, { 48000.0, 133.0, 100 },
        { 88200.0, 174.0, 441 }, { 96000.0, 60.0, 4096 }, { 176400.0, 128.0, 333 }, { 192000.0, 140.5, 256 },
    };

    const std::pair<const char*, double> steps[] = { { "1/4", 1.0 }, { "1/8T", 1.0 / 3.0 }, { "1/16", 0.25 } };
    constexpr int stepsPlayed = 52;

    for (const auto& row : rows)
    {
        for (const auto& [stepText, step] : steps)
        {
            SCOPED_TRACE (juce::String (row.rate) + " Hz, " + juce::String (row.bpm) + " bpm, blocks of "
                          + juce::String (row.blockSize) + ", step " + stepText);

            TriggerRig rig (true);
            set (rig.trigger->getIntervalParameter(), stepText);
            set (rig.trigger->getGateParameter(), "100 %");
            rig.keys().noteOn (1, 60, 1.0f);
            rig.start (row.rate, row.bpm, 0.0);
            rig.runUntil (gridSample (stepsPlayed, step, row.rate, row.bpm), row.blockSize);

            // No note-on of the key before its previous note-off.
            EXPECT_EQ (rig.noteOnsWhileSounding, 0);
            EXPECT_GE (rig.hostNoteOns, stepsPlayed);

            // Every note-on on its grid point, every note-off on the next one.
            ASSERT_GE (rig.notes.size(), (size_t) stepsPlayed);

            for (juce::int64 k = 0; k < stepsPlayed; ++k)
            {
                const auto& note = rig.notes[(size_t) k];
                ASSERT_EQ (note.on, gridSample (k, step, row.rate, row.bpm)) << "step " << k;
                ASSERT_EQ (note.off, gridSample (k + 1, step, row.rate, row.bpm)) << "step " << k;
            }
        }
    }
}

TEST (AlxTriggerModule, FollowsTheHostsTempoAndTimeSignatureWhereTheParametersCouldNotHoldThem)
{
    constexpr double rate = 44100.0;
    constexpr double step = alxtest::hostTimingEdgeStep;

    for (const auto& row : alxtest::hostTimingEdges)
    {
        SCOPED_TRACE (row.name);
        TriggerRig rig;
        set (rig.trigger->getIntervalParameter(), "1/32");
        set (rig.trigger->getGateParameter(), "50 %");

        if (row.grooved)
        {
            set (rig.groove->getPatternParameter(), "Beat 1");
            set (rig.groove->getAmountParameter(), "1.00");
            set (rig.groove->getWidthParameter(), "1.00");
        }

        rig.keys().noteOn (1, 60, 1.0f);
        rig.playHead.numerator = row.numerator;
        rig.playHead.denominator = row.denominator;
        rig.start (rate, row.bpm, 0.0);

        const auto steps = (juce::int64) (row.quarters / step);
        const auto end = gridSample (steps, step, rate, row.bpm);
        rig.runUntil (end, 512);

        int played = 0, offTheGrid = 0;

        for (const auto& note : rig.notes)
        {
            if (note.on >= end)
                continue;

            const auto k = (juce::int64) std::llround ((double) note.on / (step * rate * 60.0 / row.bpm));
            offTheGrid += note.on != gridSample (k, step, rate, row.bpm) ? 1 : 0;
            ++played;
        }

        EXPECT_EQ (played, (int) steps);
        EXPECT_EQ (offTheGrid, row.expectedOffTheGrid);
    }
}

TEST (AlxTriggerModule, PlaysKeysOfAnyChannelOnChannelOneInAscendingOrder)
{
    TriggerRig rig;
    rig.keys().noteOn (2, 67, 1.0f);
    rig.keys().noteOn (1, 60, 1.0f);
    rig.keys().noteOn (3, 64, 1.0f);
    set (rig.arp->getDoublingParameter(), "Oct");
    rig.start (44100.0, 120.0, 0.0);
    rig.runBlock (512);

    std::vector<int> onNotes;
    for (const auto m : rig.triggerOutput())
    {
        const auto msg = m.getMessage();
        EXPECT_EQ (msg.getChannel(), 1);

        if (msg.isNoteOn())
        {
            EXPECT_EQ (m.samplePosition, 0);
            onNotes.push_back (msg.getNoteNumber());
        }
    }

    EXPECT_EQ (onNotes, (std::vector<int> { 48, 52, 55, 60, 64, 67 }));
}

TEST (AlxTriggerModule, ShortensLongNotesWhereTheGrooveHoldsTimeStill)
{
    // Amount 1.00 over width 1.00 holds grooved time at 0.5 from 0.5 to 1.0, then lets it run at
    // double speed: the step at grooved 0.5 is played where time moves again, and a block that
    // ends one sample after 1.0 sees almost no grooved time pass. Its notes must not last for
    // minutes; the groove shifts by at most half a quarter note, so at most gate * step + 1.
    TriggerRig rig;
    rig.keys().noteOn (1, 60, 1.0f);
    set (rig.trigger->getIntervalParameter(), "1/8");
    set (rig.trigger->getGateParameter(), "100 %");
    set (rig.groove->getPatternParameter(), "Beat 2");
    set (rig.groove->getAmountParameter(), "1.00");
    set (rig.groove->getWidthParameter(), "1.00");

    rig.start (44100.0, 120.0, 35.0 / 22050.0);
    rig.runUntil (2 * 22050, 512); // a block ends at 22051

    ASSERT_FALSE (rig.notes.empty());
    for (const auto& n : rig.notes)
    {
        EXPECT_GT (n.off, n.on) << n;
        EXPECT_LE (n.off - n.on, (juce::int64) (1.5 * 22050)) << n;
    }
}

//==============================================================================
TEST (AlxTriggerModule, CatchesUpAKeyPressedJustAfterAStepThatFoundNone)
{
    // Step "1/4", gate 90 %: 19845 samples. The step at 0 finds no key; a key pressed within a
    // quarter second sounds once, at the next block's start, for the rest of that step's note,
    // with that step's velocity.
    struct Row
    {
        const char* what;
        int channel;
        int blocksBeforeKey;
        double jumpTo;          // host position when the key is pressed (< 0: no jump)
        bool expectCatchUp;
    };

    const Row rows[] = {
        { "key 11 ms late", 1, 1, -1.0, true },
        { "key 0.244 s late", 1, 21, -1.0, true },
        { "key 0.255 s late", 1, 22, -1.0, false },
        { "key on channel 2", 2, 1, -1.0, false },
        { "key after a rewind", 1, 1, 0.3, false },
    };

    for (const auto& r : rows)
    {
        TriggerRig rig;
        set (rig.trigger->getVelocityParameter(), "80");
        rig.start (44100.0, 120.0, 10.0);

        rig.runBlock (512); // the step at 10.0, nothing held
        ASSERT_TRUE (rig.notes.empty());
        ASSERT_FALSE (rig.trigger->haveNotesBeenEmitted());

        for (int i = 1; i < r.blocksBeforeKey; ++i)
            rig.runBlock (512);

        if (r.jumpTo >= 0.0)
            rig.hostSample = (juce::int64) (r.jumpTo * 22050.0);

        rig.keys().noteOn (r.channel, 62, 1.0f);
        const juce::int64 blockStart = rig.hostSample;
        rig.runBlock (512);

        if (! r.expectCatchUp)
        {
            EXPECT_TRUE (rig.notes.empty()) << r.what << ": " << rig.notes.front();
            continue;
        }

        ASSERT_EQ (rig.notes.size(), 1u) << r.what;
        const auto& n = rig.notes.front();
        EXPECT_EQ (n.on, blockStart) << r.what;
        EXPECT_NEAR ((double) n.off, 220500 + 19845, 1.0) << r.what; // where the step's own note ends
        EXPECT_EQ (n.velocity, 51) << r.what;         // 0.8 * 0.5 * 127 = 50.8

        // Once only.
        rig.runBlock (512);
        EXPECT_EQ (rig.notes.size(), 1u) << r.what;
    }
}

//==============================================================================
TEST (AlxTriggerModule, PlaysTheSameNotesWhateverTheBlockSize)
{
    // Eight bars at 120 bpm and 44.1 kHz: "1/16" steps, gate 50 %, doubling an octave below,
    // LFO1 walking the note mask and LFO2 the velocity, a four-note chord held.
    constexpr juce::int64 eightBars = 32 * 22050;

    auto render = [] (int blockSize)
    {
        TriggerRig rig;
        set (rig.trigger->getIntervalParameter(), "1/16");
        set (rig.trigger->getGateParameter(), "50 %");
        set (rig.arp->getDoublingParameter(), "Oct");
        set (rig.arp->getArpeggioParameter()->getModulationParameter(), "LFO1");
        set (rig.trigger->getVelocityParameter()->getModulationParameter(), "LFO2");
        set (rig.lfos->getLfo (0)->getFrequencyParameter(), "4");
        set (rig.lfos->getLfo (1)->getWaveformParameter(), "Tria");
        set (rig.lfos->getLfo (1)->getLevelParameter(), "1.00");

        for (int n : { 60, 64, 67, 71 })
            rig.keys().noteOn (1, n, 1.0f);

        rig.start (44100.0, 120.0, 0.0);
        rig.runUntil (eightBars, blockSize);

        std::vector<Note> notes;
        for (const auto& n : rig.notes)
            if (n.on < eightBars - 2)
                notes.push_back (n);

        std::sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b)
                   { return a.on != b.on ? a.on < b.on : a.note < b.note; });
        return notes;
    };

    const auto reference = render (512);
    ASSERT_GE (reference.size(), 100u);

    for (int blockSize : { 32, 333, 4096 })
    {
        const auto notes = render (blockSize);
        ASSERT_EQ (notes.size(), reference.size()) << blockSize;

        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& a = notes[i];
            const auto& b = reference[i];
            ASSERT_EQ (a.note, b.note) << blockSize << ": " << a << " vs " << b;
            ASSERT_EQ (a.velocity, b.velocity) << blockSize << ": " << a << " vs " << b;
            ASSERT_LE (std::abs (a.on - b.on), 1) << blockSize << ": " << a << " vs " << b;
            ASSERT_LE (std::abs (a.off - b.off), 1) << blockSize << ": " << a << " vs " << b;
        }
    }
}

TEST (AlxTriggerModule, LeavesNoNoteHangingThroughARandomSession)
{
    // Host play and stop, jumps and loops, tempo changes, the internal clock, transport commands,
    // program and parameter changes, keys pressed and released, blocks of every size; every
    // note-on that reaches the host must be ended by a note-off or All Notes Off.
    TriggerRig rig (true);
    juce::Random random (20240611);

    rig.start (44100.0, 120.0, 0.0);

    std::vector<AlxParameter*> parameters;
    for (AlxModule* m : { (AlxModule*) rig.trigger.get(), (AlxModule*) rig.groove.get(), (AlxModule*) rig.arp.get(),
                          (AlxModule*) rig.lfos->getLfo (0), (AlxModule*) rig.lfos->getLfo (1) })
        for (auto* p : m->getCurrentProgramParameterSet()->getParameters())
            parameters.push_back (p);

    const int blockSizes[] = { 1, 17, 64, 256, 333, 512, 1024, 4096 };

    auto setRandomValue = [&random] (AlxParameter* p)
    {
        const juce::ScopedLock sl (p->getLock());
        auto* d = p->getDomain();
        p->setValue (d->getValueAt (random.nextInt (d->getNumValues())),
                     random.nextBool() ? AlxChangeSource::host : AlxChangeSource::userInterface, false, true);
    };

    auto releaseOneKey = [&rig, &random]
    {
        const int from = random.nextInt (128);

        for (int i = 0; i < 128; ++i)
            for (int channel : { 1, 2 })
                if (rig.keys().isNoteOn (channel, (from + i) % 128))
                    return rig.keys().noteOff (channel, (from + i) % 128, 0.0f);
    };

    for (int segment = 0; segment < 1000; ++segment)
    {
        switch (random.nextInt (16))
        {
            case 0:
            case 1:
            case 2: rig.keys().noteOn (1 + random.nextInt (2), 36 + random.nextInt (60), 1.0f); break;
            case 3: releaseOneKey(); break;
            case 4: if (random.nextBool()) rig.keys().allNotesOff (0); break;
            case 5:
            case 6: setRandomValue (parameters[(size_t) random.nextInt ((int) parameters.size())]); break;
            case 7: rig.playHead.playing = ! rig.playHead.playing; break;
            case 8: rig.hostSample = random.nextInt (4 * 44100 * 8); break; // jump
            case 9: rig.hostSample = std::max<juce::int64> (0, rig.hostSample - random.nextInt (88200)); break; // loop back
            case 10: rig.playHead.bpm = 40.0 + random.nextInt (200); break;
            case 11: rig.playHead.present = ! rig.playHead.present; break; // the internal clock
            case 12: (random.nextBool() ? rig.transport->postRewind() : rig.transport->postStop (false)); break;
            case 13: rig.transport->postArmOrStart(); break;
            case 14:
            {
                const int program = random.nextInt (4);
                const juce::ScopedLock sl (rig.container.getCallbackLock());

                for (AlxModule* m : { (AlxModule*) rig.trigger.get(), (AlxModule*) rig.groove.get(),
                                      (AlxModule*) rig.arp.get(), (AlxModule*) rig.lfos.get() })
                    m->selectProgram (program);

                break;
            }
            default: break; // play on
        }

        alxtest::pumpMessages (2);

        const int numBlocks = 1 + random.nextInt (40);
        const int blockSize = blockSizes[random.nextInt (8)];

        for (int b = 0; b < numBlocks; ++b)
            rig.runBlock (blockSize);
    }

    // A last stretch without resets: the transport playing, a chord held for two bars, then
    // every key let go, and play on (delivering no more messages, so no reset can come) until
    // the longest note has ended: 32 quarter notes plus the groove's allowance, at 40 bpm.
    rig.playHead.present = true;
    rig.playHead.playing = true;

    for (int i = 0; i < 3 && ! rig.transport->isPlaying(); ++i)
    {
        rig.transport->postArmOrStart();
        alxtest::pumpMessages();
    }

    ASSERT_TRUE (rig.transport->isPlaying());
    rig.runBlock (512); // a pending reset's All Notes Off
    alxtest::pumpMessages();
    rig.runBlock (512);
    const int allNotesOffsBefore = rig.allNotesOffs;

    for (int n : { 49, 56, 60, 63, 70 })
        rig.keys().noteOn (1, n, 1.0f);

    rig.runUntil (rig.hostSample + 8 * 44100 * 60 / 40, 512);
    rig.keys().allNotesOff (0);
    rig.runUntil (rig.hostSample + (juce::int64) (34 * 44100 * 60 / 40), 4096);

    // Every note the trigger wrote had its own note-off, no later than its longest possible
    // length (32 quarter notes and the groove's allowance at 40 bpm) ...
    int unended = 0;
    for (const auto& n : rig.notes)
        if (n.off < n.on || n.off - n.on > 33 * 66150)
            ++unended;

    EXPECT_EQ (unended, 0);

    // ... and every note-on that reached the host was ended.
    EXPECT_GT (rig.hostNoteOns, 200);
    EXPECT_EQ (rig.allNotesOffs, allNotesOffsBefore); // the notes ended by themselves

    for (int n = 0; n < 128; ++n)
        EXPECT_EQ (rig.sounding[(size_t) n], 0) << "note " << n << " hangs";
}
