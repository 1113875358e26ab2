#include "ui/AlxQuorvantineEditor.h"

#include "plugin/AlxFilter.h"

AlxQuorvantineEditor::AlxQuorvantineEditor (AlxFilter& filter) : juce::AudioProcessorEditor (filter)
{
    setSize (640, 400);
}

void AlxQuorvantineEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::darkgrey);
}
