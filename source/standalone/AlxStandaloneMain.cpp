// The standalone application's entry: the framework's standalone wrapper (built with
// JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP) asks for our application class here.
#include "ui/AlxStandaloneApp.h"

juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new AlxStandaloneApp();
}
