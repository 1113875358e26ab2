#pragma once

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

    Dialogs, boxes and quitting go through the window's AlxUiServices (JUCE's asynchronous
    forms; tests put a recording fake there). The plug-in library never creates this window.

    Threads: message thread only.
*/
class AlxAppWindow : public juce::StandaloneFilterWindow,
                     public juce::MenuBarModel,
                     private AlxAppMenu::Actions
{
public:
    static constexpr int menuBarHeight = 20;

    /** The arguments go to the framework's standalone window unchanged. */
    AlxAppWindow (const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settings,
                  bool takeOwnershipOfSettings, const juce::String& preferredDefaultDeviceName = {},
                  const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                  const juce::Array<PluginInOuts>& constrainToConfiguration = {});
    ~AlxAppWindow() override;

    //==============================================================================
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
    void exitApplication() override;
    bool chooseRenderer (int index) override;
    void refreshMenuBar() override;

    /** The framework window's options button: shows nothing. */
    void buttonClicked (juce::Button*) override {}

    juce::OpenGLContext openGLContext;
    std::unique_ptr<AlxUiServices> uiServices;

    JUCE_DECLARE_NON_COPYABLE (AlxAppWindow)
};
