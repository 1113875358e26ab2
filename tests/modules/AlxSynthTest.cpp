/*
 * Tests the synth module, its gain domain, the sampler voice and sound, and voice stealing, mostly
 * by rendering known input and comparing samples against values worked out by hand. Sounds are
 * built through an in-memory 32-bit float WAV so their samples round-trip exactly, and voices are
 * driven through a plain juce::Synthesiser. SynthModuleTest wires the module like the root does:
 * initialise, pump messages, connect the output and MIDI pins to cables, prepare, then swap in a
 * stereo DC sound. Each block() call refills the MIDI cable and runs processBlock into the shared
 * output buffer. The stealing tests ask AlxSynth and juce::Synthesiser which voice they would
 * steal after the same scripted notes, and check the two agree.
 */
#include "core/AlxModuleContainer.h"
#include "modules/AlxSynthModule.h"
#include "core/AlxModuleId.h"
#include "support/AlxAllocationCounter.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

juce::BigInteger allNotes()
{
    juce::BigInteger notes;
    // Sets bits 0 to 127, one for each MIDI note, so a sound built with this set answers for every
    // note.
    notes.setRange (0, 128, true);
    return notes;
}

/** A sound read from the channels through an in-memory 32-bit float WAV file, so the samples
    arrive exactly. Attack and release are in seconds of the source rate.
*/
AlxSamplerSound::Ptr makeSound (const Channels& channels, double rate, int rootNote, double attack, double release,
                                bool looping, const juce::BigInteger& notes = allNotes())
{
    // The length comes from the first channel and every channel is indexed up to it, so the caller
    // must pass at least one channel, all of the same length.
    const int numChannels = (int) channels.size();
    const int length = (int) channels.front().size();
    juce::MemoryBlock wavData;
    juce::WavAudioFormat wav;

    {
        // The writer lives only in this inner scope. Destroying it finishes the WAV data in
        // wavData before the reader below opens it.
        auto* stream = new juce::MemoryOutputStream (wavData, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, rate, (unsigned int) numChannels, 32, {}, 0));

        juce::AudioBuffer<float> buffer (numChannels, length);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, channels[(size_t) c][(size_t) i]);

        // Copies all channels, sample 0 to length, into the file in one call.
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
    }

    // The stream reads wavData in place, and both are locals here. The reader is destroyed when
    // this function returns, so the sound can use it only during its own construction.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (wavData, false), true));
    return new AlxSamplerSound ("test", *reader, notes, rootNote, attack, release, 0.0, looping);
}

// Copies one channel into a vector so whole blocks can be compared with ==, or sample by sample
// with a tolerance.
std::vector<float> samplesOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* p = buffer.getReadPointer (channel);
    return { p, p + buffer.getNumSamples() };
}

// Builds n values f(0) to f(n-1). The tests use it for gain ramps and interpolated positions.
std::vector<float> ramp (int n, std::function<float (int)> f)
{
    std::vector<float> v ((size_t) n);

    for (int i = 0; i < n; ++i)
        v[(size_t) i] = f (i);

    return v;
}

void expectSamplesNear (const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 1.0e-6f)
{
    // ASSERT_EQ returns only from this helper. On a size mismatch the per-sample checks are
    // skipped, but the calling test carries on.
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], tolerance) << "sample " << i;
}

//==============================================================================
/** A bare synthesiser with sampler voices, for the voice's own maths. */
struct VoiceRig
{
    // The synth owns the voices added here. The playback rate set last is the output rate each
    // voice uses to work out its playback ratio. Sounds are added by each test.
    explicit VoiceRig (double outputRate, int numVoices = 1)
    {
        for (int i = 0; i < numVoices; ++i)
            synth.addVoice (new AlxSamplerVoice());

        synth.setCurrentPlaybackSampleRate (outputRate);
    }

    // The static_cast holds because the constructor adds only AlxSamplerVoice objects.
    AlxSamplerVoice& voice (int index = 0) { return *static_cast<AlxSamplerVoice*> (synth.getVoice (index)); }

    // The buffer is cleared first and no MIDI is passed. Whatever the render leaves in it
    // therefore comes only from voices already started through synth.noteOn.
    juce::AudioBuffer<float> render (int numSamples, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();
        synth.renderNextBlock (buffer, juce::MidiBuffer(), 0, numSamples);
        return buffer;
    }

    juce::Synthesiser synth;
};

//==============================================================================
/** The module on a bare container, wired as the root wires it, playing a stereo DC sound
    (left 0.5, right -0.25, root note 60 at the output rate, no attack, release 0.5 s).
*/
class SynthModuleTest : public ::testing::Test
{
protected:
    static constexpr int blockSize = 64;
    static constexpr double rate = 44100.0;

    // Order matters: initialise runs before the message pump, and prepareToPlay runs after both
    // cables are connected, as the root does it. Sounds are replaced last so the test sound is the
    // only one.
    void SetUp() override
    {
        module = std::make_unique<AlxSynthModule> (&container);
        module->initialise();
        alxtest::pumpMessages();

        module->getAudioOutputPin()->connect (&audioCable);
        module->getMidiInputPin()->connect (&midiCable);
        module->prepareToPlay (rate, blockSize);

        auto* synth = module->getSynth();
        synth->clearSounds();
        // One second of DC at the output rate with root 60, so note 60 plays at ratio 1. The synth
        // keeps its own reference, so the temporary Ptr may go out of scope after the call.
        synth->addSound (makeSound ({ std::vector<float> (44100, 0.5f), std::vector<float> (44100, -0.25f) },
                                    rate, 60, 0.0, 0.5, true).get());
    }

    void TearDown() override
    {
        // The module is destroyed before the fixture's container member. Pumping afterwards drains
        // the message queue before the next test starts.
        module.reset();
        alxtest::pumpMessages();
    }

    /** One block as the root runs it, with note-ons (velocity 1) at sample 0. */
    juce::AudioBuffer<float>& block (std::initializer_list<int> notesOn = {})
    {
        // The MIDI buffer is cleared on every call, so note-ons from an earlier block are not sent
        // again.
        auto& midi = *midiCable.getObject();
        midi.clear();

        for (int note : notesOn)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);

        // The module reads the MIDI cable and writes through the audio cable. That is this
        // fixture's output unless a test has pointed the cable elsewhere.
        module->processBlock (output.getNumSamples());
        return output;
    }

    void setGain (int index)
    {
        auto* parameter = module->getGainParameter();
        // The value is set while the parameter's lock is held, with the host as its change source.
        const juce::ScopedLock sl (parameter->getLock());
        parameter->setValue (parameter->getDomain()->getValueAt (index), AlxChangeSource::host, false, false);
    }

    // Expected linear gain of a domain index, scaled by 0.65. For example, index 69 is -4 dB:
    // 10^(-4/20) = 0.630957, times 0.65 = 0.410122, which is the default gain checked after
    // initialise. Index 77 (0 dB) gives 0.65.
    static float gainOf (int index) { return (float) std::pow (10.0, AlxGainDomain::decibelsOfIndex (index) / 20.0) * 0.65f; }

    int countActiveVoices() const
    {
        int active = 0;

        for (auto* voice : voices())
            active += voice->isVoiceActive() ? 1 : 0;

        return active;
    }

    // The casts assume that the module's synth holds only AlxSamplerVoice objects.
    std::vector<AlxSamplerVoice*> voices() const
    {
        std::vector<AlxSamplerVoice*> result;
        auto* synth = module->getSynth();

        for (int i = 0; i < synth->getNumVoices(); ++i)
            result.push_back (static_cast<AlxSamplerVoice*> (synth->getVoice (i)));

        return result;
    }

    // Declared before module, so if TearDown is skipped the module is still destroyed before the
    // container it was built on.
    AlxModuleContainer container;
    std::unique_ptr<AlxSynthModule> module;
    juce::AudioBuffer<float> output { 2, blockSize };
    // The audio cable points at the output member; tests may repoint it with setObject.
    AlxAudioCable audioCable { &output, false };
    AlxMidiCable midiCable { new juce::MidiBuffer(), true };
};
} // namespace

//==============================================================================
TEST (AlxGainDomain, ListsSilenceThenMinus38To0DecibelsInHalfDecibelSteps)
{
    // The set holds exactly one domain, gain, as the size check below confirms.
    AlxSynthDomainSet set;
    auto* domain = set.getGainDomain();

    ASSERT_EQ (set.getDomains().size(), 1u);
    EXPECT_EQ (domain->getName(), "Gain");
    EXPECT_EQ (domain->getLongName(), "Synth Gain");
    EXPECT_EQ (domain->getDescription(), "Output volume level of built-in test synth");
    EXPECT_EQ (domain->getKind(), AlxDomainKind::rotary);
    EXPECT_TRUE (domain->hasIndexValues());
    EXPECT_FALSE (domain->hasDisplayValues());
    // 78 values: silence at index 0, then 77 steps from -38 dB to 0 dB in 0.5 dB steps.
    ASSERT_EQ (domain->getNumValues(), 78);

    struct Case
    {
        int index;
        const char* text;
        double number;
    };

    // The number is the linear amplitude 10^(dB/20). Silence is 0, not a tiny value.
    const Case cases[] = {
        { 0, "-oo dB", 0.0 },
        { 1, "-38.0 dB", 0.0125892541 },
        { 2, "-37.5 dB", 0.0133352143 },
        { 69, "-4.0 dB", 0.6309573445 },
        { 76, "-0.5 dB", 0.9440608763 },
        { 77, "0.0 dB", 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto* value = domain->getValueAt (c.index);
        EXPECT_EQ (value->getText(), c.text);
        EXPECT_NEAR (value->getNumber(), c.number, 1.0e-9);
        EXPECT_EQ (value->getId(), c.index);
        // Positions are index / 78, so the last value, 77, sits at about 0.987 and never reaches
        // 1.
        EXPECT_NEAR (value->getPosition(), (float) c.index / 78.0f, 1.0e-5f);
        EXPECT_TRUE (value->getListText() == value->getText());
        EXPECT_TRUE (value->getDescription().isEmpty());
    }

    // Index k maps to -38 + 0.5 (k - 1) dB. For example, k = 69 gives -38 + 34 = -4 dB, the
    // default checked below.
    for (int k = 1; k < 78; ++k)
        EXPECT_DOUBLE_EQ (domain->getValueAt (k)->getNumber(), std::pow (10.0, (-38.0 + 0.5 * (k - 1)) / 20.0)) << k;

    EXPECT_EQ (domain->getDefaultValue(), domain->getValueAt (69));
}

//==============================================================================
TEST_F (SynthModuleTest, InitialiseBuildsTwoPinsAndOneGainParameterPerProgram)
{
    // The audio output pin comes first and the MIDI input pin second, and each pin is one
    // direction only.
    const auto& pins = module->getPins();
    ASSERT_EQ (pins.size(), 2u);
    EXPECT_NE (dynamic_cast<AlxAudioPin*> (pins[0]), nullptr);
    EXPECT_TRUE (pins[0]->isOutput());
    EXPECT_FALSE (pins[0]->isInput());
    EXPECT_NE (dynamic_cast<AlxMidiPin*> (pins[1]), nullptr);
    EXPECT_TRUE (pins[1]->isInput());
    EXPECT_FALSE (pins[1]->isOutput());

    EXPECT_EQ (module->getId(), AlxModuleId::synth);
    EXPECT_EQ (container.findModule (AlxModuleId::synth), module.get());
    EXPECT_EQ (module->getGlobalParameterSet()->size(), 0);

    // One per-program id, the same in every program (32 in the plug-in's tree; 0 here).
    const int id = module->getProgramParameterSets().front()->getParameterByIndex (0)->getId();
    // The container's next program id sits one past the gain id. So the module drew a single id
    // and reuses it in every program set.
    EXPECT_EQ (container.getProgramParameterIds()->peek(), id + 1);

    for (auto* set : module->getProgramParameterSets())
    {
        ASSERT_EQ (set->size(), 1);
        auto* parameter = set->getParameterByIndex (0);
        EXPECT_EQ (parameter->getId(), id);
        EXPECT_EQ (parameter->getDomain(), module->getDomainSet()->getGainDomain());
        EXPECT_EQ (parameter->getShortName(), "Gain"); // none of its own: the domain's texts
        EXPECT_EQ (parameter->getHelpText(), "Output volume level of built-in test synth");
    }

    EXPECT_EQ (module->getGainParameter()->getValueIndex(), 69);
    // The output gain equals gainOf (69). The last-applied gain starts at 0, which is why the
    // first block ramps up from silence.
    EXPECT_NEAR (module->getOutputGain(), 0.410122f, 1.0e-6f);
    EXPECT_EQ (module->getLastGain(), 0.0f);
    EXPECT_EQ (module->getSynth()->getNumVoices(), AlxSynth::numVoices);
}

TEST_F (SynthModuleTest, RampsFromZeroAfterInitialiseAndOverExactlyOneBlockOnAGainChange)
{
    const int n = blockSize;
    const float g = gainOf (69);

    // The first block ramps from 0 to the default gain.
    block ({ 60 });
    // Sample i gets last + i (target - last) / n, so sample 0 is the old gain and the target is
    // reached only at the next block's first sample. For example, left sample 32 is 0.5 × 32 ×
    // 0.410122 / 64 ≈ 0.1025.
    expectSamplesNear (samplesOf (output, 0), ramp (n, [&] (int i) { return 0.5f * (float) i * g / (float) n; }));
    expectSamplesNear (samplesOf (output, 1), ramp (n, [&] (int i) { return -0.25f * (float) i * g / (float) n; }));

    // Then flat.
    block();
    expectSamplesNear (samplesOf (output, 0), std::vector<float> ((size_t) n, 0.5f * g));

    // A change ramps over exactly the next block; the one after is flat at the new gain.
    setGain (77);
    const float g2 = gainOf (77);
    block();
    // Ramps from g = 0.410122 up to g2 = 0.65 over the 64 samples of this block.
    expectSamplesNear (samplesOf (output, 0), ramp (n, [&] (int i) { return 0.5f * (g + (float) i * (g2 - g) / (float) n); }));
    block();
    expectSamplesNear (samplesOf (output, 1), std::vector<float> ((size_t) n, -0.25f * g2));
    // After the flat block, the last-applied gain is the new target.
    EXPECT_FLOAT_EQ (module->getLastGain(), g2);
}

TEST_F (SynthModuleTest, MinusInfinityGivesSilenceButForTheSingleAvoidSilenceSample)
{
    block ({ 60 });
    // Index 0 is the -oo dB value, whose number is 0.
    setGain (0);
    block(); // the ramp down to 0

    for (int round = 0; round < 2; ++round)
    {
        // At gain 0 every rendered sample is 0, and only the single avoid-silence value is
        // written, at left sample 0. The note is not stopped, because the looping sound keeps its
        // voice active.
        block();
        auto expectedLeft = std::vector<float> ((size_t) blockSize, 0.0f);
        expectedLeft[0] = 0.0001f;
        EXPECT_EQ (samplesOf (output, 0), expectedLeft);
        EXPECT_EQ (samplesOf (output, 1), std::vector<float> ((size_t) blockSize, 0.0f));
    }

    EXPECT_EQ (countActiveVoices(), 1);
}

TEST_F (SynthModuleTest, ABlockWithoutVoicesHoldsOnlyTheAvoidSilenceSampleAndNoGain)
{
    // The module must overwrite this stale value; the expectations below require the whole right
    // channel to be zero.
    output.setSample (1, 5, 0.75f); // stale content from the host

    block();

    auto expectedLeft = std::vector<float> ((size_t) blockSize, 0.0f);
    // The avoid-silence value is written after the gain stage: it is not scaled by the default
    // gain of 0.41.
    expectedLeft[0] = AlxSynthModule::silenceSample;
    EXPECT_EQ (samplesOf (output, 0), expectedLeft);
    EXPECT_EQ (samplesOf (output, 1), std::vector<float> ((size_t) blockSize, 0.0f));
    // The avoid-silence write leaves the buffer flagged as not cleared.
    EXPECT_FALSE (output.hasBeenCleared());
}

TEST_F (SynthModuleTest, AZeroSampleBlockWritesNothingButStillTakesItsNotes)
{
    // Host memory behind a buffer of 0 samples: nothing may land in it.
    float left[4] = { 7.0f, 7.0f, 7.0f, 7.0f }, right[4] = { 7.0f, 7.0f, 7.0f, 7.0f };
    float* channels[] = { left, right };
    // The buffer wraps the arrays with 0 samples, so any write into them would show as a changed
    // 7.0.
    juce::AudioBuffer<float> empty (channels, 2, 0);
    // Repointed back to the fixture's output before the arrays go out of scope.
    audioCable.setObject (&empty, false);

    // Added straight to the cable, because block() would render the full 64 samples.
    midiCable.getObject()->addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    module->processBlock (0);

    for (float x : left)
        EXPECT_EQ (x, 7.0f);
    for (float x : right)
        EXPECT_EQ (x, 7.0f);

    // With no samples there is no ramp, so the last gain stays 0 and the next block still ramps
    // from 0.
    EXPECT_EQ (module->getLastGain(), 0.0f);
    EXPECT_EQ (countActiveVoices(), 1);

    // The note sounds from the next block on, which ramps from the gain last applied.
    audioCable.setObject (&output, false);
    block();
    const float g = gainOf (69);
    expectSamplesNear (samplesOf (output, 0), ramp (blockSize, [&] (int i) { return 0.5f * (float) i * g / (float) blockSize; }));
}

TEST_F (SynthModuleTest, AResetReleasesTheVoicesAfterTheBlockIsRendered)
{
    // Note 67 reads the same DC sound at a higher ratio, so both voices add 0.5 each on the left
    // channel.
    block ({ 60, 67 });
    block();
    module->setResetPending (true);

    // The reset block is still rendered at full level. The release starts only after it, so the
    // voices remain active while they tail off.
    block();
    const float g = gainOf (69);
    expectSamplesNear (samplesOf (output, 0), std::vector<float> ((size_t) blockSize, 2 * 0.5f * g));
    EXPECT_FALSE (module->isResetPending());

    for (auto* voice : voices())
    {
        if (voice->isVoiceActive())
        {
            EXPECT_TRUE (voice->isInRelease());
        }
    }

    EXPECT_EQ (countActiveVoices(), 2);

    block();
    EXPECT_FLOAT_EQ (output.getSample (0, 0), 2 * 0.5f * g);
    // The release is 0.5 s of source samples, so within one block the level drops only slightly
    // below full, hence a comparison rather than an exact value.
    EXPECT_LT (output.getSample (0, blockSize - 1), output.getSample (0, 0));
}

TEST_F (SynthModuleTest, HostEventsEndNotesAtOnce)
{
    struct Case
    {
        const char* name;
        std::function<void (AlxSynthModule&)> event;
        int voicesLeft;
    };

    const Case cases[] = {
        { "the same sample rate again", [] (AlxSynthModule& m) { m.prepareToPlay (rate, blockSize); }, 3 },
        { "a new sample rate", [] (AlxSynthModule& m) { m.prepareToPlay (48000.0, blockSize); }, 0 },
        { "releaseResources", [] (AlxSynthModule& m) { m.releaseResources(); }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case re-prepares at 44100 first, so the previous case's new rate or released
        // resources do not carry over.
        module->prepareToPlay (rate, blockSize);
        block ({ 60, 64, 67 });
        ASSERT_EQ (countActiveVoices(), 3);

        // Preparing again at the same rate keeps the three notes. A new rate or releaseResources
        // stops them at once, with no tail.
        c.event (*module);
        EXPECT_EQ (countActiveVoices(), c.voicesLeft);
        EXPECT_FALSE (module->isPrepared()); // the module never sets its own prepared flag

        // Clears any voices left by the same-rate case without a tail, so the next case starts
        // with none active.
        module->getSynth()->allNotesOff (0, false);
    }
}

TEST_F (SynthModuleTest, TheSixtyFifthNoteStealsAVoice)
{
    auto& midi = *midiCable.getObject();
    midi.clear();

    // Notes 0 to 64 arrive at the same sample, one more than the 64 voices the expectation below
    // counts, so note 64 can only sound by stealing.
    for (int note = 0; note < 65; ++note)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.5f), 0);

    module->processBlock (blockSize);

    EXPECT_EQ (countActiveVoices(), 64);

    bool lastNotePlays = false;

    for (auto* voice : voices())
        lastNotePlays = lastNotePlays || voice->getCurrentlyPlayingNote() == 64;

    EXPECT_TRUE (lastNotePlays);
}

TEST_F (SynthModuleTest, RendersOnTopOfTheOutputWhenAskedToAdd)
{
    block ({ 60 });
    block();

    auto& synth = *module->getSynth();

    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (output.getWritePointer (c), 0.125f, blockSize);

    // With both gain arguments at 1 the sound is added unscaled: left 0.125 + 0.5 = 0.625, right
    // 0.125 - 0.25 = -0.125.
    module->renderSynth (synth, output, juce::MidiBuffer(), 1.0f, 1.0f, true);
    expectSamplesNear (samplesOf (output, 0), std::vector<float> ((size_t) blockSize, 0.625f));
    expectSamplesNear (samplesOf (output, 1), std::vector<float> ((size_t) blockSize, -0.125f));
}

TEST_F (SynthModuleTest, AvoidSilenceMarksOnlyBuffersWithoutSound)
{
    struct Case
    {
        const char* name;
        int channels, samples;
        std::function<void (juce::AudioBuffer<float>&)> fill;
        float expectedResult;
        float expectedFirst;
    };

    const Case cases[] = {
        { "flagged clear", 2, 8, [] (juce::AudioBuffer<float>& b) { b.clear(); }, 0.0001f, 0.0001f },
        { "zeros, not flagged clear", 2, 8, [] (juce::AudioBuffer<float>& b) { b.clear(); b.getWritePointer (0); }, 0.0001f, 0.0001f },
        { "a negative peak on channel 1", 2, 8, [] (juce::AudioBuffer<float>& b) { b.clear(); b.setSample (1, 3, -0.5f); }, 0.5f, 0.0f },
        { "no samples", 2, 0, [] (juce::AudioBuffer<float>&) {}, 0.0f, 0.0f },
        { "no channels", 0, 8, [] (juce::AudioBuffer<float>&) {}, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> buffer (c.channels, c.samples);
        c.fill (buffer);

        EXPECT_FLOAT_EQ (module->avoidSilence (buffer), c.expectedResult);

        // Buffers with no channels or no samples have no sample 0 to check. They only return 0.
        if (c.channels > 0 && c.samples > 0)
        {
            EXPECT_FLOAT_EQ (buffer.getSample (0, 0), c.expectedFirst);
            EXPECT_FALSE (buffer.hasBeenCleared());
        }
    }
}

//==============================================================================
TEST (AlxSamplerVoice, FollowsTheSourceWithVelocityChannelsAndInterpolation)
{
    const std::vector<float> left { 0.1f, 0.2f, 0.4f, 0.8f, -0.6f, -0.2f, 0.3f, 0.5f };
    const std::vector<float> right { -0.3f, 0.6f, 0.1f, -0.1f, 0.2f, 0.9f, -0.4f, 0.0f };
    const int n = 6;

    struct Case
    {
        const char* name;
        Channels source;
        double sourceRate;
        int outputChannels;
        float velocity;
        std::function<float (int channel, int i)> expected;
    };

    // The output rate is 1000 Hz, so a source at 1000 Hz plays at ratio 1 and one at 500 Hz at
    // ratio 0.5.
    const Case cases[] = {
        { "ratio 1 reproduces the source", { left, right }, 1000.0, 2, 1.0f,
          [&] (int c, int i) { return (c == 0 ? left : right)[(size_t) i]; } },
        { "velocity 0.5 halves both channels", { left, right }, 1000.0, 2, 0.5f,
          [&] (int c, int i) { return 0.5f * (c == 0 ? left : right)[(size_t) i]; } },
        { "a mono sound feeds both outputs", { left }, 1000.0, 2, 1.0f,
          [&] (int, int i) { return left[(size_t) i]; } },
        { "one output channel gets the average", { left, right }, 1000.0, 1, 1.0f,
          [&] (int, int i) { return (left[(size_t) i] + right[(size_t) i]) * 0.5f; } },
        { "half speed interpolates linearly", { left, right }, 500.0, 2, 1.0f,
          [&] (int c, int i)
          {
              const auto& s = c == 0 ? left : right;
              const size_t p = (size_t) (i / 2);
              // At ratio 0.5, odd outputs fall halfway between two source samples. For example,
              // left i = 3 reads positions 1 and 2: 0.2 × 0.5 + 0.4 × 0.5 = 0.3.
              return i % 2 == 0 ? s[p] : s[p] * 0.5f + s[p + 1] * 0.5f;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceRig rig (1000.0);
        // Attack and release are 0 and the sound is not looping, so the envelope does not shape
        // the six samples checked.
        rig.synth.addSound (makeSound (c.source, c.sourceRate, 60, 0.0, 0.0, false).get());
        rig.synth.noteOn (1, 60, c.velocity);

        const auto out = rig.render (n, c.outputChannels);

        for (int ch = 0; ch < c.outputChannels; ++ch)
            for (int i = 0; i < n; ++i)
                EXPECT_FLOAT_EQ (out.getSample (ch, i), c.expected (ch, i)) << "channel " << ch << " sample " << i;
    }
}

TEST (AlxSamplerVoice, PlaysAtTheRatioOfNoteToRootAndOfTheRates)
{
    VoiceRig rig (48000.0);
    rig.synth.addSound (makeSound ({ std::vector<float> (64, 0.0f) }, 44100.0, 57, 0.0, 0.0, true).get());

    rig.synth.noteOn (1, 64, 1.0f);
    // Note 64 over root 57 is 7 semitones. 2^(7/12) × 44100 / 48000 ≈ 1.49831 × 0.91875 ≈ 1.3766.
    EXPECT_NEAR (rig.voice().getPlaybackRatio(), std::pow (2.0, 7.0 / 12.0) * 44100.0 / 48000.0, 1.0e-12);
}

TEST (AlxSamplerVoice, AttackRisesToOneAfterAttackSamplesOverTheRatio)
{
    // DC 1.0 at 1000 Hz; attack 8 samples. At ratio 2 (an octave up) the attack takes 4 samples.
    for (const int octaves : { 0, 1 })
    {
        SCOPED_TRACE (octaves);
        VoiceRig rig (1000.0);
        rig.synth.addSound (makeSound ({ std::vector<float> (100, 1.0f) }, 1000.0, 60, 0.008, 0.0, true).get());
        rig.synth.noteOn (1, 60 + 12 * octaves, 1.0f);

        // The 8-sample attack is counted in source samples. One octave up, the ratio of 2 covers
        // it in 8 >> 1 = 4 output samples: 0, 0.25, 0.5, 0.75, then 1.
        const int attack = 8 >> octaves;
        const auto out = samplesOf (rig.render (12), 0);

        for (int i = 0; i < 12; ++i)
            EXPECT_FLOAT_EQ (out[(size_t) i], i < attack ? (float) i / (float) attack : 1.0f) << i;

        EXPECT_FALSE (rig.voice().isInAttack());
    }
}

TEST (AlxSamplerVoice, ReleaseDuringTheAttackFallsFromTheCurrentLevelAndEndsBeforeWritingZero)
{
    // Attack 8 samples (step 1/8), release 4 samples (step -1/4).
    VoiceRig rig (1000.0);
    rig.synth.addSound (makeSound ({ std::vector<float> (100, 1.0f) }, 1000.0, 60, 0.008, 0.004, true).get());
    rig.synth.noteOn (1, 60, 1.0f);

    // Four attack steps of 1/8 each. The level about to be written next is 0.5.
    EXPECT_EQ (samplesOf (rig.render (4), 0), (std::vector<float> { 0.0f, 0.125f, 0.25f, 0.375f }));
    EXPECT_TRUE (rig.voice().isInAttack());

    // The note-off allows a tail, so the voice moves to release from its current level instead of
    // stopping.
    rig.synth.noteOff (1, 60, 0.0f, true);
    EXPECT_TRUE (rig.voice().isInRelease());
    EXPECT_FALSE (rig.voice().isInAttack());

    // 0.5 is written (the level falls to 0.25); at the next sample it falls to 0, and that
    // sample (0.25) is not written.
    EXPECT_EQ (samplesOf (rig.render (4), 0), (std::vector<float> { 0.5f, 0.0f, 0.0f, 0.0f }));
    EXPECT_FALSE (rig.voice().isVoiceActive());
}

TEST (AlxSamplerVoice, AReleaseOfZeroHoldsTheLevelUntilTheSoundEndsOrTheNoteIsCut)
{
    VoiceRig rig (1000.0);
    // The sound is 16 samples long. The 6 samples rendered here stay inside it, so only the
    // note-off or a cut could end the voice.
    rig.synth.addSound (makeSound ({ std::vector<float> (16, 1.0f) }, 1000.0, 60, 0.0, 0.0, false).get());
    rig.synth.noteOn (1, 60, 1.0f);
    rig.render (2);
    rig.synth.noteOff (1, 60, 0.0f, true);

    // With release 0 the note-off keeps the level at 1 and the voice active.
    EXPECT_EQ (samplesOf (rig.render (4), 0), std::vector<float> (4, 1.0f));
    EXPECT_TRUE (rig.voice().isVoiceActive());

    // Cutting without a tail stops the voice even though its release is 0.
    rig.synth.allNotesOff (0, false);
    EXPECT_FALSE (rig.voice().isVoiceActive());
}

TEST (AlxSamplerVoice, ANonLoopingSoundEndsPastItsLengthAndALoopingOneWrapsToExactlyZero)
{
    const std::vector<float> source { 0.5f, 0.25f, 0.75f, 1.0f };

    {
        SCOPED_TRACE ("not looping");
        VoiceRig rig (1000.0);
        rig.synth.addSound (makeSound ({ source }, 1000.0, 60, 0.0, 0.0, false).get());
        rig.synth.noteOn (1, 60, 1.0f);

        // Positions 0 .. 4 are played (4 reads the first guard sample, 0), then the voice ends.
        EXPECT_EQ (samplesOf (rig.render (7), 0), (std::vector<float> { 0.5f, 0.25f, 0.75f, 1.0f, 0.0f, 0.0f, 0.0f }));
        EXPECT_FALSE (rig.voice().isVoiceActive());
    }

    {
        SCOPED_TRACE ("looping");
        VoiceRig rig (1000.0);
        rig.synth.addSound (makeSound ({ source }, 750.0, 60, 0.0, 0.0, true).get()); // ratio 0.75
        rig.synth.noteOn (1, 60, 1.0f);

        // Positions 0, 0.75, 1.5, 2.25, 3.0 (not past 4), 3.75, then 4.5 > 4 wraps to 0.
        rig.render (6);
        // The wrap sets the position to exactly 0, not to 4.5 - 4 = 0.5, so the next sample reads
        // the source's first sample, 0.5.
        EXPECT_EQ (rig.voice().getReadPosition(), 0.0);
        EXPECT_EQ (samplesOf (rig.render (1), 0), std::vector<float> { 0.5f });
        EXPECT_TRUE (rig.voice().isVoiceActive());
    }
}

TEST (AlxSamplerVoice, RendersABlockToTheBitAsOneSampleAtATime)
{
    // Seeded sounds short enough that blocks pass their end: one or two channels, any rates and
    // notes, with and without attack, release and looping, a note-off within the block, into one
    // or two output channels that already hold sound, from a start sample on. A whole block must
    // equal the same block rendered one sample per call.
    juce::Random random (20261213);
    // Counts non-looping, release-0 cases whose voice ended by running past the sound. The check
    // at the end requires that this path is actually exercised.
    int casesPassingTheEnd = 0;

    for (int run = 0; run < 400; ++run)
    {
        SCOPED_TRACE ("run " + std::to_string (run));
        const int length = 1 + random.nextInt (120);
        Channels channels ((size_t) (1 + random.nextInt (2)), std::vector<float> ((size_t) length));

        for (auto& channel : channels)
            for (auto& sample : channel)
                sample = random.nextFloat() * 2.0f - 1.0f;

        // Source rates run from 8000 to 95999 Hz. Attack and release are each either 0 or 0 to 39
        // source samples, given in seconds.
        const double sourceRate = 8000.0 + random.nextInt (88000);
        const double attack = random.nextBool() ? 0.0 : random.nextInt (40) / sourceRate;
        const double release = random.nextBool() ? 0.0 : random.nextInt (40) / sourceRate;
        const auto sound = makeSound (channels, sourceRate, random.nextInt (128), attack, release, random.nextBool());
        const int note = random.nextInt (128);
        const float velocity = random.nextFloat();
        const int outputChannels = random.nextInt (8) == 0 ? 1 : 2;
        const int start = random.nextInt (5);
        const int numSamples = random.nextInt (300);
        // The note-off falls anywhere in the block, including its first or last sample, or at the
        // end when none happens inside it.
        const int noteOffAt = random.nextBool() ? random.nextInt (numSamples + 1) : numSamples;
        const double outputRate = random.nextBool() ? 44100.0 : 48000.0;

        // The buffer is prefilled with values in [-0.5, 0.5), so both ways must treat existing
        // sound identically.
        juce::AudioBuffer<float> prefilled (outputChannels, start + numSamples);

        for (int c = 0; c < outputChannels; ++c)
            for (int i = 0; i < prefilled.getNumSamples(); ++i)
                prefilled.setSample (c, i, random.nextFloat() - 0.5f);

        // The same block rendered whole (up to and from the note-off) and one sample per call.
        juce::AudioBuffer<float> outputs[2] { prefilled, prefilled };

        for (int way = 0; way < 2; ++way)
        {
            // Each way gets a fresh synth and voice but shares the same sound, so any difference
            // comes only from how the block is split.
            VoiceRig rig (outputRate);
            rig.synth.addSound (sound.get());
            rig.synth.noteOn (1, note, velocity);

            // Calls the voice's renderNextBlock directly, bypassing the synth: in one call for way
            // 0, or one sample per call for way 1, always offset by start.
            const auto render = [&] (int from, int to)
            {
                if (way == 0)
                    rig.voice().renderNextBlock (outputs[way], start + from, to - from);
                else
                    for (int i = from; i < to; ++i)
                        rig.voice().renderNextBlock (outputs[way], start + i, 1);
            };

            render (0, noteOffAt);
            rig.synth.noteOff (1, note, 0.0f, true);
            render (noteOffAt, numSamples);

            if (way == 0 && ! sound->isLooping() && ! rig.voice().isVoiceActive() && release == 0.0)
                ++casesPassingTheEnd;
        }

        for (int c = 0; c < outputChannels; ++c)
            ASSERT_EQ (std::memcmp (outputs[0].getReadPointer (c), outputs[1].getReadPointer (c),
                                    sizeof (float) * (size_t) prefilled.getNumSamples()), 0)
                << "channel " << c << ", " << length << " source samples at " << sourceRate << " Hz, note " << note;
    }

    EXPECT_GT (casesPassingTheEnd, 20);
}

TEST (AlxSamplerVoice, NeverPlaysASoundWithoutData)
{
    VoiceRig rig (1000.0);

    // A reader with no stream whose readSamples always fails. Its length is left at the reader's
    // default of 0.
    struct Empty : public juce::AudioFormatReader
    {
        Empty() : juce::AudioFormatReader (nullptr, "empty")
        {
            sampleRate = 1000.0;
            numChannels = 2;
            bitsPerSample = 32;
            usesFloatingPointData = true;
        }

        bool readSamples (int* const*, int, int, juce::int64, int) override { return false; }
    };

    Empty empty;
    AlxSamplerSound::Ptr sound = new AlxSamplerSound ("empty", empty, allNotes(), 60, 0.1, 0.1, 0.0, true);
    // No data is kept, and the 0.1 s attack comes out as 0 samples because nothing can be played.
    ASSERT_EQ (sound->getSampleData(), nullptr);
    EXPECT_EQ (sound->getLengthInSamples(), 0);
    EXPECT_EQ (sound->getAttackInSamples(), 0);

    rig.synth.addSound (sound.get());
    rig.synth.noteOn (1, 60, 1.0f);
    // The note-on does not start the voice, so rendering leaves the buffer flagged as cleared.
    EXPECT_FALSE (rig.voice().isVoiceActive());
    EXPECT_TRUE (rig.render (8).hasBeenCleared());
}

TEST (AlxSamplerSound, AppliesToTheNotesOfItsSetOnEveryChannel)
{
    juce::BigInteger notes;
    // Sets notes 60, 61 and 62 only.
    notes.setRange (60, 3, true);
    const auto sound = makeSound ({ std::vector<float> (4, 0.0f) }, 1000.0, 61, 0.0, 0.0, false, notes);

    for (int note : { -1, 0, 59, 63, 127, 500 })
        EXPECT_FALSE (sound->appliesToNote (note)) << note;

    for (int note : { 60, 61, 62 })
        EXPECT_TRUE (sound->appliesToNote (note)) << note;

    EXPECT_TRUE (sound->appliesToChannel (1));
    EXPECT_TRUE (sound->appliesToChannel (16));
    // An empty note set gives a sound that answers false for note 0.
    EXPECT_FALSE (makeSound ({ { 0.0f } }, 1000.0, 61, 0.0, 0.0, false, {})->appliesToNote (0));
}

//==============================================================================
namespace
{
/** A synthesiser with a few sampler voices and one looping sound on every note, that can be asked
    which voice it would steal for a new note.
*/
template <typename Synth>
struct StealingRig : public Synth
{
    template <typename... Args>
    StealingRig (int voicesWanted, Args&&... args) : Synth (std::forward<Args> (args)...)
    {
        while (this->getNumVoices() > voicesWanted)
            this->removeVoice (this->getNumVoices() - 1);

        while (this->getNumVoices() < voicesWanted)
            this->addVoice (new AlxSamplerVoice());

        this->setCurrentPlaybackSampleRate (44100.0);
        this->clearSounds();
        // The release of 0.5 s means a note-off with tail leaves the voice active in release. The
        // tests rely on this so that every voice stays busy.
        this->addSound (makeSound ({ std::vector<float> (64, 0.5f) }, 44100.0, 60, 0.0, 0.5, true).get());
    }

    /** The index of the voice that would be stolen for the note, or -1. */
    int voiceToStealFor (int note)
    {
        // Deriving from the synth gives access to its lock, sounds, voices and findVoiceToSteal.
        // The search runs under the lock for channel 1 with the first sound, and indexOf gives -1
        // when no voice is returned.
        const juce::ScopedLock sl (this->lock);
        auto* voice = this->findVoiceToSteal (this->sounds.getFirst().get(), 1, note);
        return this->voices.indexOf (voice);
    }
};

/** The juce::Synthesiser's own rule, for comparison. */
using ReferenceRig = StealingRig<juce::Synthesiser>;

// Wraps a zero-length memory stream.
struct EmptySoundBank
{
    juce::MemoryInputStream stream { nullptr, 0, false };
};

/** AlxSynth, without the compiled-in sounds. */
struct AlxRig : private EmptySoundBank, public StealingRig<AlxSynth>
{
    explicit AlxRig (int voicesWanted) : StealingRig<AlxSynth> (voicesWanted, EmptySoundBank::stream) {}
};

/** Plays a script on a synthesiser: "+60" note on, "-60" note off with tail-off (a released
    voice), "S" / "s" sustain pedal down / up.
*/
template <typename Synth>
void playScript (Synth& synth, const std::vector<std::string>& script)
{
    for (auto& step : script)
    {
        if (step == "S" || step == "s")
            synth.handleSustainPedal (1, step == "S");
        else if (step[0] == '+')
            synth.noteOn (1, std::stoi (step.substr (1)), 1.0f);
        else
            synth.noteOff (1, std::stoi (step.substr (1)), 1.0f, true);
    }
}
} // namespace

TEST (AlxSynth, StealsTheVoiceThatTheFrameworksOwnRuleChooses)
{
    struct Case
    {
        const char* what;
        int numVoices;
        std::vector<std::string> script;
        int newNote;
        int expectedVoice;
    };

    // Each script fills every voice before the query, so the query always has to steal. The
    // expected index is checked against both the fixed value and the juce::Synthesiser answer.
    const Case cases[] = {
        { "the voice already playing the new note", 4, { "+60", "+62", "+64", "+65" }, 62, 1 },
        { "the oldest released voice", 4, { "+60", "+62", "+64", "+65", "-64", "-62" }, 70, 1 },
        { "a released lowest note is not kept", 4, { "+60", "-60", "+62", "+64", "+65" }, 70, 0 },
        { "the oldest voice held only by the pedal", 4, { "S", "+60", "+62", "+64", "+65", "-64" }, 70, 2 },
        { "the oldest voice neither lowest nor highest", 4, { "+65", "+60", "+62", "+64" }, 70, 2 },
        { "only the lowest and highest: the highest goes", 2, { "+60", "+72" }, 50, 1 },
        { "one held note", 1, { "+60" }, 62, 0 },
    };

    for (const auto& c : cases)
    {
        ReferenceRig reference (c.numVoices);
        AlxRig ours (c.numVoices);
        playScript (reference, c.script);
        playScript (ours, c.script);

        ASSERT_EQ (reference.getNumVoices(), ours.getNumVoices());

        // If any voice were free, findVoiceToSteal would not be exercising the stealing rule.
        for (int i = 0; i < ours.getNumVoices(); ++i)
            ASSERT_TRUE (ours.getVoice (i)->isVoiceActive()) << c.what << ": every voice is busy";

        EXPECT_EQ (ours.voiceToStealFor (c.newNote), reference.voiceToStealFor (c.newNote)) << c.what;
        EXPECT_EQ (ours.voiceToStealFor (c.newNote), c.expectedVoice) << c.what;
    }
}

TEST (AlxSynth, StealingVoicesForThousandsOfNotesAllocatesNothing)
{
    // Proves the counter can see allocations, so a count of 0 below means nothing was allocated
    // rather than nothing was counted.
    ASSERT_TRUE (alxtest::allocationCountingWorks());

    AlxRig synth (AlxSynth::numVoices);
    juce::AudioBuffer<float> buffer (2, 64);
    const juce::MidiBuffer noEvents;

    // Every voice is taken before counting starts, so each later note-on has to steal.
    for (int note = 0; note < AlxSynth::numVoices; ++note)
        synth.noteOn (1, note, 1.0f);

    alxtest::AllocationCounter counter (4);

    for (int i = 0; i < 4000; ++i)
    {
        // Stepping by 7, which shares no factor with 128, cycles through all 128 notes. Every
        // third step also releases a note, with a tail.
        synth.noteOn (1, (i * 7) % 128, 1.0f);

        if (i % 3 == 0)
            synth.noteOff (1, (i * 5) % 128, 1.0f, true);

        // A block is rendered every 50 notes, so rendering is also inside the counted span.
        if (i % 50 == 0)
            synth.renderNextBlock (buffer, noEvents, 0, buffer.getNumSamples());
    }

    const auto report = counter.stop();
    EXPECT_EQ (report.count, 0) << report.describe();

    int active = 0;

    for (int i = 0; i < synth.getNumVoices(); ++i)
        active += synth.getVoice (i)->isVoiceActive() ? 1 : 0;

    // Every voice is still active at the end, which is the count the message refers to.
    EXPECT_EQ (active, AlxSynth::numVoices) << "the notes took voices from each other";
}
