#pragma once

#include "core/AlxModule.h"
#include "ui/AlxAppMenu.h"
#include "ui/AlxUiServices.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_opengl/juce_opengl.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

/*  The main window of the standalone application: the framework's standalone filter window
    (the plug-in holder with processor, audio devices and settings store, and the editor as its
    content) with a native title bar, a 20 pixel menu bar ("File", "Settings", "Help", see
    AlxAppMenu), an "Audio Settings" dialog, a confirmed "Restore Defaults", and an OpenGL
    renderer that can be attached.

    Closing the window and File > Exit both store the plug-in's state ("filterState" in the
    settings store) before the application quits, so no preset edited in the session is lost.
    So does a change of a stored parameter, program or program name, a short while after the
    changes stop (storeDelayMs; storeDelayMaxMs at the latest while they go on) and only when
    the state differs from the one last written: the settings file then holds the session's
    edits however the application ends.

    Starting the transport while no audio device is open (it would not move) shows a message
    that points to Settings > Audio Settings.

    Dialogs, boxes and quitting go through the window's AlxUiServices (JUCE's asynchronous
    forms; tests put a recording fake there). The plug-in library never creates this window.

    Threads: message thread only.
*/
class AlxAppWindow : public juce::StandaloneFilterWindow,
                     public juce::MenuBarModel,
                     private AlxAppMenu::Actions,
                     private AlxMessageSink,
                     private juce::Timer
{
public:
    static constexpr int menuBarHeight = 20;
    static constexpr int storeDelayMs = 1000;
    static constexpr int storeDelayMaxMs = 5000;

    /** The arguments go to the framework's standalone window unchanged. */
    AlxAppWindow (const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settings,
                  bool takeOwnershipOfSettings, const juce::String& preferredDefaultDeviceName = {},
                  const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                  const juce::Array<PluginInOuts>& constrainToConfiguration = {});
    ~AlxAppWindow() override;

    //==============================================================================
    /** Stores the plug-in's state ("filterState") and writes the settings file at once. */
    void storeState();

    /** Whether changes wait for their delay to pass before the state is compared and stored. */
    bool isStorePending() const { return isTimerRunning(); }

    /** Stores the plug-in's state, then quits. */
    void closeButtonPressed() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** The audio device dialog (nothing without a processor). */
    void showAudioSettings() override;

    /** Asks "   Yes   " / "   No   " first; yes brings back a new processor with the factory
        bank and the MIDI settings of a new plug-in.
    */
    void resetToDefaults() override;

    /** Attaches the OpenGL renderer to the window, or detaches it. */
    void setUsingOpenGL (bool shouldUseOpenGL);
    bool isUsingOpenGL() const { return openGLContext.isAttached(); }

    /** The window's menus, boxes and quitting (the production services until replaced). */
    AlxUiServices& getUiServices() const { return *uiServices; }
    void setUiServices (std::unique_ptr<AlxUiServices> services);

    /** The editor shown, or null. */
    juce::AudioProcessorEditor* getEditor() const;

private:
    /** Puts the window where the settings say it was closed, kept on that screen; the first
        time in the middle of the main screen.
    */
    void restorePlace();

    /** Follows the processor's parameters (changes to store, transport starts), or stops. */
    void watchProcessor (bool shouldWatch);

    /** watchProcessor (true) once the messages queued now have been delivered. */
    void watchProcessorSoon();

    /** The message pointing to the audio settings, unless a device is open or it is shown. */
    void warnIfNoAudioDevice();

    /** Message thread: changes of stored values start or restart the store's delay; the
        transport's start commands check the audio device.
    */
    void messageReceived (void* sender, int kind, int ticks) override;

    /** The store's delay has passed: the state is stored when it changed. */
    void timerCallback() override;

    /** Stores the state and writes the settings file; with onlyWhenChanged, nothing when the
        state equals the one last written.
    */
    void writeState (bool onlyWhenChanged);

    void exitApplication() override;
    bool chooseRenderer (int index) override;
    void refreshMenuBar() override;

    /** The framework window's options button: shows nothing. */
    void buttonClicked (juce::Button*) override {}

    juce::OpenGLContext openGLContext;
    std::unique_ptr<AlxUiServices> uiServices;

    AlxModule* watchedRoot = nullptr;
    AlxParameter* watchedTransportState = nullptr;
    juce::MemoryBlock lastWrittenState;    // or the state the processor had when watching began
    juce::uint32 firstUnstoredChange = 0; // ms counter: when the pending store's first change came
    bool deviceMessageShown = false;

    JUCE_DECLARE_NON_COPYABLE (AlxAppWindow)
};
