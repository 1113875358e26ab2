#pragma once

#include "plugin/AlxHelpModule.h"
#include "ui/AlxPanel.h"
#include "ui/AlxWidgets.h"

#include <memory>
#include <vector>

/*  The help column of the editor: the About page and the help pages (SVG drawings from the
    container's drawable cache, drawn over the panel's buttons), a row of tabs that switch
    pages, link words that open web pages, and a small button that folds the panel to a 15
    pixel strip or unfolds it again.

    Every page has the tabs "About" and "Help"; help pages add one numbered tab per help page.
    The About page carries the link "here" to the licence page. A page number without a page
    name draws no page; pages above 9 have no buttons.

    The panel remembers its page ("helpCurrentPage") and folding ("helpExpanded") in the help
    module's property set, and is the module's AlxHelpView while the editor has it attached.

    Web addresses: base address, then "/" and the version segment ("v0109" for version 1.9)
    when asked for and known, then "/" and the path.

    Threads: message thread only.
*/
class AlxHelpPanel : public AlxPanel, public AlxHelpView, private juce::Button::Listener
{
public:
    static constexpr int expandedWidth = 320;
    static constexpr int collapsedWidth = 15;
    static constexpr int panelHeight = 470;

    /** The page the panel shows when the module remembers none. */
    static constexpr int defaultPage = 3;

    explicit AlxHelpPanel (AlxEditor* editor);
    ~AlxHelpPanel() override;

    //==============================================================================
    int getPreferredHeight() const override;

    /** 320, or 15 while collapsible and folded. */
    int getPreferredWidth() const override;

    /** Ignores every message (the panel listens to the module's parameters only to be told
        nothing is wrong).
    */
    bool handleMessage (void* sender, int kind, int ticks) override;

    void paintOverChildren (juce::Graphics& g) override;

    //==============================================================================
    /** The cache keys of the page drawings; entry k is page k (page 0 is the About page). */
    virtual void setPageNames (const juce::StringArray& names);
    virtual void setBaseUrl (const juce::String& url);
    virtual juce::String getBaseUrl() const;

    /** The version segment of web addresses: "v%02d%02d" of major and minor. */
    virtual void setVersion (int major, int minor, const juce::String& build);

    /** Rebuilds the buttons for the page, remembers it and repaints. */
    virtual void showPage (int page);
    virtual int getCurrentPage() const;

    /** Folds or unfolds the panel; the editor takes its new natural size. */
    virtual void setExpanded (bool shouldBeExpanded);
    virtual bool isExpanded() const;

    void showAboutPage() override;
    void showHelpPage() override;

    /** Opens buildUrl (path, withVersion) in the default browser (the editor's services). */
    void openUrl (const juce::String& path, bool withVersion) override;

    virtual bool isCollapsible() const;

    /** The expand button shows only while collapsible; a panel that cannot fold takes the
        unfolded colour.
    */
    virtual void setCollapsible (bool shouldBeCollapsible);

    /** Removes and deletes every tab and link. */
    virtual void clearLinks();

    /** A link: a tab with page -1 that opens target as it is. */
    virtual void addLink (int x, int y, int width, int height, const juce::String& target, const juce::String& text);

    /** A tab that shows page, on while page is the current page. */
    virtual void addTab (int x, int y, int width, int height, int page, const juce::String& text);

    /** Module 9000 of the editor's container, or null. */
    virtual AlxHelpModule* getHelpModule() const;

    virtual juce::String buildUrl (const juce::String& path, bool withVersion) const;

    //==============================================================================
    // Tests
    AlxDrawableButton& getExpandButton() const { return *expandButton; }
    const std::vector<std::unique_ptr<juce::TextButton>>& getTabButtons() const { return tabButtons; }
    const std::vector<int>& getTabPages() const { return tabPages; }
    const juce::StringArray& getLinkTargets() const { return linkTargets; }
    juce::String getVersionSegment() const { return versionSegment; }

    /** Message thread: a click (public for tests). */
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}

private:
    /** The panel colour of the folded (alpha 128) or unfolded state. */
    juce::Colour foldedColour (bool unfolded) const;
    void rememberPage();

    juce::StringArray pageNames;
    std::vector<std::unique_ptr<juce::TextButton>> tabButtons;
    std::vector<int> tabPages;
    juce::StringArray linkTargets;
    std::shared_ptr<juce::Drawable> expandImage;
    std::shared_ptr<juce::Drawable> collapseImage;
    bool expanded = true;
    std::unique_ptr<AlxDrawableButton> expandButton;
    int currentPage = defaultPage;
    juce::String baseUrl;
    bool collapsible = true;
    juce::String versionSegment;

    // The current page drawn once into an image at the scale it is shown at: drawing the page's
    // vector picture on every repaint costs more than the rest of the editor.
    juce::Image pageImage;
    int pageImageIndex = -1;
    float pageImageScale = 0.0f;
    juce::Rectangle<int> pageImageArea;

    JUCE_DECLARE_NON_COPYABLE (AlxHelpPanel)
};
