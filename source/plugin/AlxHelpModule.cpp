/*
 * Routes the help commands that arrive on the module's own command parameter to an attached help
 * panel, and passes every other message to the module base. The panel pointer and the online-help
 * flag are plain fields that outside code sets and reads. initialise registers the module in the
 * module map through initialiseModule, and the destructor calls removeParameterSink only when
 * isInitialised reports true.
 */
#include "plugin/AlxHelpModule.h"

#include "core/AlxModuleId.h"

AlxHelpModule::AlxHelpModule (AlxModuleContainer* c) : AlxModule (c, AlxModuleId::help, {}) {}

AlxHelpModule::~AlxHelpModule()
{
    if (isInitialised())
        removeParameterSink (this, false);
}

void AlxHelpModule::initialise()
{
    initialiseModule ([this] { registerInModuleMap(); });
}

bool AlxHelpModule::handleMessage (void* sender, int kind, int ticks)
{
    auto* commandParameter = getCommandParameter();

    // A message reaches the switch only when a panel is attached, the sender is this module's own
    // command parameter and the kind's source is a command, so a showHelp kind sent by any other
    // parameter falls through to the base.
    if (helpPanel == nullptr || commandParameter == nullptr || sender != static_cast<void*> (commandParameter)
        || AlxMessageKind::source (kind) != AlxChangeSource::command)
        return AlxModule::handleMessage (sender, kind, ticks);

    switch (kind)
    {
        case AlxMessageKind::showAbout:
            helpPanel->showAboutPage();
            return true;

        case AlxMessageKind::showHelp:
            helpPanel->showHelpPage();
            return true;

        case AlxMessageKind::openProductHome:
            helpPanel->openUrl ({}, true);
            return true;

        case AlxMessageKind::openOnlineManual:
            helpPanel->openUrl ("manual", true);
            return true;

        case AlxMessageKind::openLatestUpdates:
        {
            // With no container or no root module the version text is empty, so the address path
            // ends in "updates/?version=".
            auto* root = container != nullptr ? container->getRootModule() : nullptr;
            helpPanel->openUrl ("updates/?version=" + (root != nullptr ? root->getVersionText() : juce::String()), true);
            return true;
        }

        default:
            return AlxModule::handleMessage (sender, kind, ticks);
    }
}

AlxHelpView* AlxHelpModule::getHelpPanel() const { return helpPanel; }
void AlxHelpModule::setHelpPanel (AlxHelpView* panel) { helpPanel = panel; }
bool AlxHelpModule::isOnlineHelpShown() const { return onlineHelpShown; }
void AlxHelpModule::setOnlineHelpShown (bool shown) { onlineHelpShown = shown; }
