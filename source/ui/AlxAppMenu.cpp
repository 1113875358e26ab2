/*
 * Builds the standalone window's three menus and dispatches a chosen item id. Items that need the
 * window itself go to the Actions interface. Every other item becomes a message kind posted on the
 * command parameter of the program module, the MIDI input group or the help module. These modules
 * are found through the processor's module container at the moment of the choice. The item ids are
 * shared with the header panel's file menu, so one switch serves both.
 */
#include "ui/AlxAppMenu.h"

#include "core/AlxModuleId.h"
#include "plugin/AlxFilter.h"
#include "ui/AlxHeaderPanel.h"

namespace
{
// Does nothing when the module is absent or has no command parameter, so a missing module makes
// its items silent rather than failing.
void postCommand (AlxModule* module, int kind)
{
    if (module != nullptr)
        if (auto* parameter = module->getCommandParameter())
            parameter->postMessage (kind);
}
} // namespace

juce::StringArray AlxAppMenu::getMenuBarNames()
{
    return { "File", "Settings", "Help" };
}

juce::PopupMenu AlxAppMenu::getMenuForIndex (int topLevelMenuIndex)
{
    juce::PopupMenu menu;

    switch (topLevelMenuIndex)
    {
        case 0:
            // The same items as the header's file menu (the same ids but for renaming).
            static_assert ((int) loadBankItem == (int) AlxHeaderPanel::loadBankItem && (int) loadPresetItem == (int) AlxHeaderPanel::loadPresetItem
                           && (int) saveBankItem == (int) AlxHeaderPanel::saveBankItem && (int) savePresetItem == (int) AlxHeaderPanel::savePresetItem);
            // The static_assert keeps the ids that the header panel's helper adds equal to this
            // enum, so the cases in menuItemSelected still catch its load and save items.
            AlxHeaderPanel::addPresetFileItems (menu, renamePresetItem);
            menu.addSeparator();
            menu.addItem (exitItem, juce::translate ("Exit"));
            break;

        case 1:
            menu.addItem (audioSettingsItem, juce::translate ("Audio Settings..."));
            menu.addItem (midiSettingsItem, juce::translate ("Midi Settings..."));
            menu.addSeparator();
            menu.addItem (restoreDefaultsItem, juce::translate ("Restore Defaults"));
            break;

        case 2:
            menu.addItem (helpItem, juce::translate ("Help..."));
            menu.addSeparator();
            menu.addItem (productHomeItem, "Product home");
            menu.addItem (onlineManualItem, "Online manual");
            menu.addItem (latestUpdatesItem, "Latest updates");
            menu.addSeparator();
            menu.addItem (aboutItem, juce::translate ("About..."));
            break;

        // Any other index yields an empty menu.
        default:
            break;
    }

    return menu;
}

void AlxAppMenu::menuItemSelected (int itemId, juce::AudioProcessor* processor, Actions& actions)
{
    // A processor that is not an AlxFilter, or has no container, returns before refresh is
    // reached, so not even the menu bar is refreshed.
    auto* filter = dynamic_cast<AlxFilter*> (processor);
    auto* container = filter != nullptr ? filter->getModuleContainer() : nullptr;

    if (container == nullptr)
        return;

    // Looked up before the choice is examined: a reset deletes the processor, and nothing is
    // used through these afterwards.
    auto* program = container->findModule (AlxModuleId::program);
    auto* midiInput = container->findModule (AlxModuleId::midiInputGroup);
    auto* help = container->findModule (AlxModuleId::help);

    // Only a renderer choice can clear this; every other id, known or not, ends with a refresh.
    bool refresh = true;

    switch (itemId)
    {
        case loadBankItem: postCommand (program, AlxMessageKind::loadBank); break;
        case loadPresetItem: postCommand (program, AlxMessageKind::loadPreset); break;
        case saveBankItem: postCommand (program, AlxMessageKind::saveBank); break;
        case savePresetItem: postCommand (program, AlxMessageKind::savePreset); break;
        case renamePresetItem: postCommand (program, AlxMessageKind::renamePreset); break;
        case exitItem: actions.exitApplication(); break;
        case audioSettingsItem: actions.showAudioSettings(); break;
        case midiSettingsItem: postCommand (midiInput, AlxMessageKind::showMidiSettings); break;
        case restoreDefaultsItem: actions.resetToDefaults(); break;
        case helpItem: postCommand (help, AlxMessageKind::showHelp); break;
        case productHomeItem: postCommand (help, AlxMessageKind::openProductHome); break;
        case onlineManualItem: postCommand (help, AlxMessageKind::openOnlineManual); break;
        case latestUpdatesItem: postCommand (help, AlxMessageKind::openLatestUpdates); break;
        case reservedHelpItem: postCommand (help, AlxMessageKind::reservedHelpCommand); break;
        case aboutItem: postCommand (help, AlxMessageKind::showAbout); break;

        default:
            // Id 5003 gives renderer index 2; an id above 5009 matches nothing and only refreshes
            // the menu bar.
            if (itemId >= firstRendererItem && itemId <= lastRendererItem)
                refresh = actions.chooseRenderer (itemId - firstRendererItem);
            break;
    }

    if (refresh)
        actions.refreshMenuBar();
}
