#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class AlxFilter;

/** The editor window of the plug-in. */
class AlxQuorvantineEditor : public juce::AudioProcessorEditor
{
public:
    explicit AlxQuorvantineEditor (AlxFilter& filter);
    ~AlxQuorvantineEditor() override = default;

    void paint (juce::Graphics& g) override;
};
