#pragma once

#include "ui/AlxEditor.h"
#include "ui/AlxLookAndFeel.h"
#include "ui/AlxPanel.h"

#include <array>
#include <memory>

/*  The concrete editor: installs the shared look and feel, loads the two logos, shows the short
    version, and lays out its panels in eight slots:

        header (top row, right of the logo strip)
        Midi, Trigger, Groove, Arp     (left column, top down)
        Help                           (middle column, full height; 15 wide when collapsed)
        LFO, Synth                     (right column)

    A panel is created in createPanels and handed to setPanel in its slot; a slot without a panel
    is simply absent from the layout (its size counts as 0). The editor owns its panels and
    deletes them before it releases the look and feel.

    Threads: message thread only.
*/
class AlxQuorvantineEditor : public AlxEditor
{
public:
    /** The panel slots, in child order. */
    enum Slot : int
    {
        headerSlot = 0,
        midiSlot,
        triggerSlot,
        grooveSlot,
        arpSlot,
        helpSlot,
        lfoSlot,
        synthSlot,
        numSlots
    };

    /** The help pages registered in the container's drawable cache (page 0 is the About page),
        as archive entry and cache key.
    */
    static constexpr std::array<const char*, 4> helpPageEntries { "aboutvstasio.svg", "help1.svg", "help2.svg", "help3.svg" };
    static juce::String helpPageKey (const juce::String& entry) { return "quorvantine/" + entry; }

    /** The base web address handed to the help panel. */
    static constexpr const char* baseUrl = "https://quorvantine.example/";

    struct Layout
    {
        int width = 0, height = 0;                         // the natural size
        std::array<juce::Rectangle<int>, numSlots> bounds; // per slot
    };

    /** Any thread. The natural size and the slot rectangles for the panels' preferred sizes
        (width, height per slot; 0 x 0 for an absent panel).
    */
    static Layout computeLayout (const std::array<juce::Point<int>, numSlots>& preferredSizes) noexcept;

    /** Any thread. "major.minor", the version shown beside the logo. */
    static juce::String makeShortVersion (int major, int minor);

    //==============================================================================
    explicit AlxQuorvantineEditor (AlxFilter& owner);
    ~AlxQuorvantineEditor() override;

    /** Message thread. The panel in a slot, or null. */
    AlxPanel* getPanel (int slot) const;

    /** Message thread. Puts panel into slot (replacing and deleting the one there), as a child
        in slot order, and returns it; a null panel only empties the slot. An open editor then
        needs fitToNaturalSize.
    */
    AlxPanel* setPanel (int slot, std::unique_ptr<AlxPanel> panel);

    /** Message thread. Sets the editor to its natural size, or lays it out again when it has
        that size already (after a panel's preferred size changed).
    */
    void fitToNaturalSize();

    juce::String getShortVersion() const { return shortVersion; }
    const juce::DrawableText* getVersionText() const { return versionText.get(); }
    bool hasAppLogo() const { return appLogo != nullptr; }
    bool hasMakerLogo() const { return makerLogo != nullptr; }

    //==============================================================================
    void layoutPanels (bool measureOnly, int& width, int& height) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

private:
    /** Creates the panels of the slots and hands them to setPanel. */
    void createPanels();

    /** Registers the help pages in the container's drawable cache (once per container). */
    void registerHelpPages();

    AlxSharedLookAndFeel lookAndFeel; // first: it outlives every panel and the tooltip window
    juce::Font versionFont;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::shared_ptr<juce::Drawable> appLogo;
    std::shared_ptr<juce::Drawable> makerLogo;
    std::unique_ptr<juce::DrawableText> versionText;
    juce::String shortVersion;
    std::array<std::unique_ptr<AlxPanel>, numSlots> panels;

    JUCE_DECLARE_NON_COPYABLE (AlxQuorvantineEditor)
};
