// The yardstick of the block benchmarks: a JUCE VST 2 instrument that does nothing but what every
// JUCE plug-in pays for. It has 33 host parameters, takes MIDI in and gives MIDI out, and in each
// block reads the host's play head and clears its stereo output.

#include <juce_audio_processors/juce_audio_processors.h>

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

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        if (auto* playHead = getPlayHead())
            if (auto position = playHead->getPosition())
                lastQuarterNote = position->getPpqPosition().orFallback (0.0);

        buffer.clear();
    }

    void prepareToPlay (double, int) override {}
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
    double lastQuarterNote = 0.0;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new EmptyProcessor();
}
