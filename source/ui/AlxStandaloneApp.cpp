/*
 * Runs the standalone application around one AlxAppWindow. initialise claims the single-instance
 * lock, then checks for a display, then builds the window on the settings store, and only then
 * installs the quit-signal handling that calls systemRequestedQuit. shutdown tears these down in
 * reverse order, saving the settings once the window is gone.
 */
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

void AlxStandaloneApp::anotherInstanceStarted (const juce::String&)
{
    // Called from the instance's pipe callback as well; before the window exists or after shutdown
    // it does nothing.
    if (window == nullptr)
        return;

    if (window->isMinimised())
        window->setMinimised (false);

    window->toFront (true);
}

void AlxStandaloneApp::initialise (const juce::String&)
{
    instance = std::make_unique<AlxSingleInstance> (getSettings()->getFile());

    // The lambda runs later, on the message thread, each time another start writes into the pipe.
    if (! instance->claim ([this] { anotherInstanceStarted ({}); }))
    {
        std::cerr << getApplicationName() << ": already running; its window was brought to the front" << std::endl;
        // A second start is not an error, so it ends with status 0.
        setApplicationReturnValue (0);
        quit();
        return;
    }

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

    // Created last, so a quit signal can only reach systemRequestedQuit once the window exists.
    quitSignals = std::make_unique<AlxQuitSignals> ([this] { systemRequestedQuit(); });
}

void AlxStandaloneApp::shutdown()
{
    // The window goes before the settings are saved, and the instance goes last, so the lock is
    // held until the settings file has been written and no new start can read it earlier.
    window.reset();
    settings.saveIfNeeded();

    // A signal from here on ends the process as it would have without us.
    quitSignals.reset();
    instance.reset();
}

void AlxStandaloneApp::systemRequestedQuit()
{
    // The state is stored before quitting, as the close button does.
    if (window != nullptr)
        window->storeState();

    quit();
}
