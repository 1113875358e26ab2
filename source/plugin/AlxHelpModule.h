#pragma once

#include "core/AlxModule.h"

/*  What the help module asks of the help panel attached to it. The editor's help panel
    (ui/AlxHelpPanel) implements it; the module layer knows the panel only through this.

    Threads: message thread only.
*/
class AlxHelpView
{
public:
    virtual ~AlxHelpView() = default;

    /** Expands the panel (when it can fold) and shows the About page. */
    virtual void showAboutPage() = 0;

    /** Expands the panel (when it can fold) and shows the first help page. */
    virtual void showHelpPage() = 0;

    /** Opens the web address built from the panel's base address, its version segment (when
        withVersion) and path.
    */
    virtual void openUrl (const juce::String& path, bool withVersion) = 0;
};

//==============================================================================
/*  Module 9000: the help pages' counterpart in the module tree. It exists whether or not an
    editor is open, carries the help commands of the header's help menu and the standalone
    window's Help menu on its command parameter, keeps the help panel's remembered page and
    folding in its property set, and forwards the commands to the panel while one is attached.

    Parameters: only the module base's command parameter. No pins, no domains.
    Properties: "helpCurrentPage" (int), "helpExpanded" (bool), written by the panel.

    Commands (kind on the command parameter -> what the attached panel does)
        0x0B06 showAbout          showAboutPage
        0x0C06 showHelp           showHelpPage
        0x1306 openProductHome    openUrl ("", true)
        0x1406 openOnlineManual   openUrl ("manual", true)
        0x1506 openLatestUpdates  openUrl ("updates/?version=" + the root's version text, true)
    Anything else, and every command while no panel is attached, goes to the module base.

    The help pages are never shown in a window of their own: the panel always stays in the
    editor, so the module has no windowed mode.

    Threads: created and initialised on the creating thread; everything else on the message
    thread.
*/
class AlxHelpModule : public AlxModule
{
public:
    static constexpr const char* currentPageProperty = "helpCurrentPage";
    static constexpr const char* expandedProperty = "helpExpanded";

    explicit AlxHelpModule (AlxModuleContainer* container);
    ~AlxHelpModule() override;

    /** Creating thread. */
    void initialise() override;

    /** Message thread. The help commands from the module's own command parameter, while a panel
        is attached; everything else goes to the base.
    */
    bool handleMessage (void* sender, int kind, int ticks) override;

    //==============================================================================
    /** Message thread. The panel of the open editor, or null. Not owned. */
    virtual AlxHelpView* getHelpPanel() const;
    virtual void setHelpPanel (AlxHelpView* panel);

    /** Message thread. Whether help pages carry a link to the online manual (false until set). */
    virtual bool isOnlineHelpShown() const;
    virtual void setOnlineHelpShown (bool shown);

private:
    AlxHelpView* helpPanel = nullptr;
    bool onlineHelpShown = false;

    JUCE_DECLARE_NON_COPYABLE (AlxHelpModule)
};
