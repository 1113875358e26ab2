#pragma once

#include "ui/AlxAppWindow.h"

#include <memory>

/*  The standalone application: one AlxAppWindow with the plug-in's processor, its settings
    (audio devices, window position and the plug-in's state) kept in
    ~/.config/quorvantine.settings.

    The standalone target creates it through juce_CreateApplication; tests construct it with a
    settings folder of their own.

    Threads: message thread only.
*/
class AlxStandaloneApp : public juce::JUCEApplication
{
public:
    /** Where the settings are kept: "quorvantine.settings" in ~/.config. */
    static juce::PropertiesFile::Options defaultSettingsOptions();

    AlxStandaloneApp();
    explicit AlxStandaloneApp (const juce::PropertiesFile::Options& settingsOptions);
    ~AlxStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String&) override {}

    /** Creates and shows the window; without a display says so on the standard error and quits
        with status 1.
    */
    void initialise (const juce::String& commandLine) override;

    /** Deletes the window and writes the settings file. */
    void shutdown() override;

    /** The desktop asks to quit: the state is stored as the close button does, then quit. */
    void systemRequestedQuit() override;

    /** The window, or null before initialise and after shutdown. */
    AlxAppWindow* getWindow() const { return window.get(); }

    /** The settings store of the window. */
    juce::PropertiesFile* getSettings();

private:
    juce::ApplicationProperties settings;
    std::unique_ptr<AlxAppWindow> window;

    JUCE_DECLARE_NON_COPYABLE (AlxStandaloneApp)
};
