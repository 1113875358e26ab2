#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/*  The menus of the standalone application's window, and what each item does. The window
    (AlxAppWindow) is a thin shell around this: it supplies the actions that need the window
    itself, everything else is a command posted on a module's command parameter, acted on by
    the editor's panels and the help module as if the editor's own menus had sent it.

        File      110 "Load Preset Bank..."    0x1006 on the program module
                  111 "Load Preset..."         0x0E06 on the program module
                  ---
                  120 "Save Preset Bank As..." 0x0F06 on the program module
                  121 "Save Preset As..."      0x0D06 on the program module
                  ---
                  125 "Rename Preset..."       0x1106 on the program module
                  ---
                  130 "Exit"                   store the state as the close button does, quit
        Settings  210 "Audio Settings..."      the window's audio settings dialog
                  220 "Midi Settings..."       0x0A06 on the MIDI input group
                  ---
                  230 "Restore Defaults"       the window's confirmed reset
        Help      310 "Help..."                0x0C06 on the help module
                  ---
                  320 "Product home"           0x1306 on the help module
                  330 "Online manual"          0x1406 on the help module
                  340 "Latest updates"         0x1506 on the help module
                  ---
                  360 "About..."               0x0B06 on the help module
        (no item) 350                          0x1606 on the help module
        (no item) 5001..5009                   renderer choice, index id - 5001

    The web items are shown as they are; every other text passes through juce::translate.
    A module that is not found gets nothing posted. After every choice the menu bar is asked to
    read its menus again, except after a renderer choice that says otherwise; a processor that is
    missing or not ours makes every choice do nothing at all.

    Threads: message thread only.
*/
class AlxAppMenu
{
public:
    enum ItemId
    {
        loadBankItem = 110,
        loadPresetItem = 111,
        saveBankItem = 120,
        savePresetItem = 121,
        renamePresetItem = 125,
        exitItem = 130,
        audioSettingsItem = 210,
        midiSettingsItem = 220,
        restoreDefaultsItem = 230,
        helpItem = 310,
        productHomeItem = 320,
        onlineManualItem = 330,
        latestUpdatesItem = 340,
        reservedHelpItem = 350,
        aboutItem = 360,
        firstRendererItem = 5001,
        lastRendererItem = 5009
    };

    /** What the window does for the items that are not commands. */
    class Actions
    {
    public:
        virtual ~Actions() = default;

        /** Stores the plug-in's state, then quits the application. */
        virtual void exitApplication() = 0;
        virtual void showAudioSettings() = 0;
        virtual void resetToDefaults() = 0;

        /** Renderer index (0 and on); true when the menu bar should be refreshed afterwards. */
        virtual bool chooseRenderer (int index) = 0;

        /** Makes the menu bar read its menus again (asynchronously). */
        virtual void refreshMenuBar() = 0;
    };

    /** "File", "Settings", "Help". */
    static juce::StringArray getMenuBarNames();

    /** The menu of a top-level index; empty for an index other than 0, 1 and 2. */
    static juce::PopupMenu getMenuForIndex (int topLevelMenuIndex);

    /** The action of a chosen item id for processor (which may be null). */
    static void menuItemSelected (int itemId, juce::AudioProcessor* processor, Actions& actions);
};
