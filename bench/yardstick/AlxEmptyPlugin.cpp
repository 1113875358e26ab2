// The yardstick of the block benchmarks: a JUCE VST 2 instrument that does nothing but what every
// JUCE plug-in pays for. It has 33 host parameters, takes MIDI in and gives MIDI out, and in each
// block reads the host's play head and clears its stereo output.
//
// Built with ALX_YARDSTICK_PLAYS_PATTERN=1 it is the pattern floor: the same plug-in doing the
// least a JUCE plug-in can do to send the notes of the benchmarks' busy pattern to the host. Every
// "1/64" step it strikes the held keys and the octave below them, velocity 100, and releases them
// half a step later; nothing is modulated or looked up.

#include <juce_audio_processors/juce_audio_processors.h>

#include <bitset>
#include <cmath>

#ifndef ALX_YARDSTICK_PLAYS_PATTERN
 #define ALX_YARDSTICK_PLAYS_PATTERN 0
#endif

namespace
{
class EmptyProcessor final : public juce::AudioProcessor
{
public:
    static constexpr int numParameters = 33;

    EmptyProcessor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        for (int i = 0; i < numParameters; ++i)
            addParameter (new juce::AudioParameterFloat (juce::ParameterID { "p" + juce::String (i), 1 },
                                                         "Parameter " + juce::String (i), 0.0f, 1.0f, 0.5f));
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        double bpm = 120.0;

        if (auto* head = getPlayHead())
            if (auto position = head->getPosition())
            {
                lastQuarterNote = position->getPpqPosition().orFallback (0.0);

                // The yardstick reads the position only; the floor also its tempo.
                if constexpr (ALX_YARDSTICK_PLAYS_PATTERN)
                    bpm = position->getBpm().orFallback (120.0);
            }

        buffer.clear();

        if constexpr (ALX_YARDSTICK_PLAYS_PATTERN)
            playPattern (midi, bpm, buffer.getNumSamples());
        else
            juce::ignoreUnused (midi, bpm);
    }

    void prepareToPlay (double newSampleRate, int) override { sampleRate = newSampleRate; }
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    const juce::String getName() const override { return "alx empty"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    static constexpr double quartersPerStep = 1.0 / 16.0;

    /** Keys held by the host's MIDI in; the notes of the steps that fall in this block, and the
        release of the last one when it falls in this block, in its place.
    */
    void playPattern (juce::MidiBuffer& midi, double bpm, int numSamples)
    {
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();

            if (message.isNoteOn())
                heldKeys.set ((size_t) message.getNoteNumber());
            else if (message.isNoteOff())
                heldKeys.reset ((size_t) message.getNoteNumber());
        }

        midi.clear();

        if (! (bpm > 0.0) || ! (sampleRate > 0.0))
            return;

        const double samplesPerStep = sampleRate * 60.0 / bpm * quartersPerStep;
        const double firstStep = std::ceil (lastQuarterNote / quartersPerStep);
        const double offsetOfFirst = (firstStep * quartersPerStep - lastQuarterNote) / quartersPerStep * samplesPerStep;

        for (double offset = offsetOfFirst; offset < numSamples; offset += samplesPerStep)
        {
            if (releaseAt <= offset)
                release (midi, releaseAt);

            for (int key = 12; key < 128; ++key)
                if (heldKeys[(size_t) key])
                {
                    midi.addEvent (juce::MidiMessage::noteOn (1, key - 12, (juce::uint8) 100), (int) offset);
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), (int) offset);
                    sounding.set ((size_t) key);
                }

            releaseAt = offset + samplesPerStep / 2.0;
        }

        if (releaseAt < numSamples)
            release (midi, releaseAt);

        releaseAt -= numSamples; // from the next block's start
    }

    void release (juce::MidiBuffer& midi, double offset)
    {
        for (int key = 12; key < 128; ++key)
            if (sounding[(size_t) key])
            {
                midi.addEvent (juce::MidiMessage::noteOff (1, key - 12), juce::jmax (0, (int) offset));
                midi.addEvent (juce::MidiMessage::noteOff (1, key), juce::jmax (0, (int) offset));
            }

        sounding.reset();
    }

    double lastQuarterNote = 0.0;
    double sampleRate = 48000.0;
    std::bitset<128> heldKeys, sounding;
    double releaseAt = 0.0; // samples from the block's start
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new EmptyProcessor();
}
