#include "ui/AlxStandaloneApp.h"

#include <iostream>

juce::PropertiesFile::Options AlxStandaloneApp::defaultSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    return options;
}

AlxStandaloneApp::AlxStandaloneApp() : AlxStandaloneApp (defaultSettingsOptions()) {}

AlxStandaloneApp::AlxStandaloneApp (const juce::PropertiesFile::Options& settingsOptions)
{
    settings.setStorageParameters (settingsOptions);
}

AlxStandaloneApp::~AlxStandaloneApp() = default;

const juce::String AlxStandaloneApp::getApplicationName() { return JucePlugin_Name; }
const juce::String AlxStandaloneApp::getApplicationVersion() { return JucePlugin_VersionString; }
bool AlxStandaloneApp::moreThanOneInstanceAllowed() { return true; }

juce::PropertiesFile* AlxStandaloneApp::getSettings() { return settings.getUserSettings(); }

void AlxStandaloneApp::initialise (const juce::String&)
{
    // Without a display the window cannot exist: say so, instead of failing inside the toolkit.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << getApplicationName() << ": no display to show the window on (is DISPLAY set?)" << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

   #ifdef JucePlugin_PreferredChannelConfigurations
    const juce::StandalonePluginHolder::PluginInOuts channels[] = { JucePlugin_PreferredChannelConfigurations };
    const juce::Array<juce::StandalonePluginHolder::PluginInOuts> configurations (channels, juce::numElementsInArray (channels));
   #else
    const juce::Array<juce::StandalonePluginHolder::PluginInOuts> configurations;
   #endif

    window = std::make_unique<AlxAppWindow> (getApplicationName(),
                                             juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                             settings.getUserSettings(), false, juce::String(), nullptr, configurations);
}

void AlxStandaloneApp::shutdown()
{
    window.reset();
    settings.saveIfNeeded();
}

void AlxStandaloneApp::systemRequestedQuit()
{
    if (window != nullptr)
        window->pluginHolder->savePluginState();

    quit();
}
