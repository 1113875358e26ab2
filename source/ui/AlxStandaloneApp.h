#pragma once

#include "ui/AlxAppWindow.h"
#include "ui/AlxQuitSignals.h"
#include "ui/AlxSingleInstance.h"

#include <memory>

/*  The standalone application: one AlxAppWindow with the plug-in's processor, its settings
    (audio devices, window position and the plug-in's state) kept in
    ~/.config/quorvantine.settings.

    One instance runs per settings file (AlxSingleInstance): a second start brings the running
    window to the front and ends with status 0. SIGTERM, SIGINT and SIGHUP store the state and
    quit as the close button does (AlxQuitSignals). A lost X connection ends the process inside
    the toolkit, with no way back here: what the window stored after the last edits is kept.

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

    /** True: the framework's own check would take a lock for every user of the machine and
        cannot reach the running instance on Linux; initialise makes its own.
    */
    bool moreThanOneInstanceAllowed() override;

    /** Another start of the application: the window comes to the front. */
    void anotherInstanceStarted (const juce::String&) override;

    /** Quits with status 0 when another instance runs (which comes to the front); otherwise
        creates and shows the window, and without a display says so on the standard error and
        quits with status 1.
    */
    void initialise (const juce::String& commandLine) override;

    /** Deletes the window and writes the settings file; ends the signal handling. */
    void shutdown() override;

    /** The desktop or a quit signal asks to quit: the state is stored as the close button does,
        then quit.
    */
    void systemRequestedQuit() override;

    /** The window, or null before initialise and after shutdown. */
    AlxAppWindow* getWindow() const { return window.get(); }

    /** The settings store of the window. */
    juce::PropertiesFile* getSettings();

private:
    juce::ApplicationProperties settings;
    std::unique_ptr<AlxSingleInstance> instance;
    std::unique_ptr<AlxAppWindow> window;
    std::unique_ptr<AlxQuitSignals> quitSignals;

    JUCE_DECLARE_NON_COPYABLE (AlxStandaloneApp)
};
