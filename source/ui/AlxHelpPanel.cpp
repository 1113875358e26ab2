/*
 * Draws and drives the editor's help column: the About page and numbered help pages are SVG
 * drawings from the container's drawable cache, painted over a row of tab buttons and link
 * buttons. Pressing a tab leads to showPage, which rebuilds every button for the new page and
 * stores the page number in the help module's properties. Folding goes through setExpanded, which
 * also resizes the whole editor to its natural size. Three parallel containers (tabButtons,
 * tabPages, linkTargets) share one index per button, and every method that adds or clears buttons
 * keeps them the same length.
 */
#include "ui/AlxHelpPanel.h"

#include "core/AlxDiagnostics.h"
#include "core/AlxModuleId.h"
#include "ui/AlxEditor.h"
#include "ui/AlxQuorvantineEditor.h"
#include "ui/AlxUiResources.h"

#include <algorithm>

namespace
{
// Multiplies red, green and blue by factor and truncates toward zero, keeping alpha; the callers'
// factors are below 1, so no channel can pass 255.
juce::Colour scaled (juce::Colour c, float factor)
{
    const auto scale = [factor] (juce::uint8 v) { return (juce::uint8) (int) ((float) v * factor); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}
} // namespace

//==============================================================================
AlxHelpPanel::AlxHelpPanel (AlxEditor* editorToUse)
    : AlxPanel (editorToUse, "Help", nullptr, expandedWidth, panelHeight)
{
    // Without a help module the panel keeps the member defaults: page 3 and unfolded.
    auto* module = getHelpModule();

    if (module != nullptr)
    {
        auto* settings = module->getProperties();
        // With a module the panel starts folded whatever was stored; only the page number is read
        // back.
        currentPage = settings != nullptr ? settings->getIntValue (AlxHelpModule::currentPageProperty, defaultPage) : defaultPage;
        expanded = false;
    }

    expandImage = AlxUiResources::loadIcon ("expand.svg");
    collapseImage = AlxUiResources::loadIcon ("collapse.svg");

    expandButton = std::make_unique<AlxDrawableButton> ("expandButton");
    expandButton->setTooltip ("Expand or collapse");
    expandButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                     | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    expandButton->addListener (this);
    // The expand button is always on; only its image tells folded from unfolded.
    expandButton->setToggleState (true, juce::dontSendNotification);
    expandButton->setImage (expanded ? collapseImage.get() : expandImage.get());
    expandButton->setBounds (3, 3, 10, 10);
    addChildComponent (*expandButton);
    expandButton->setVisible (collapsible);

    // A panel that cannot fold always takes the unfolded colour.
    setPanelColour (foldedColour (expanded || ! collapsible));
    // showPage also writes the page back to the module's properties, so a stored page is saved
    // again at once.
    showPage (currentPage);

    // Registered only once the buttons exist; the destructor removes the same registration.
    if (module != nullptr)
        module->addParameterSink (this, false);
}

AlxHelpPanel::~AlxHelpPanel()
{
    if (auto* module = getHelpModule())
        module->removeParameterSink (this, false);

    // Detaches the tab buttons from this listener before the vectors destroy them.
    clearLinks();
    expandButton->removeListener (this);
}

//==============================================================================
int AlxHelpPanel::getPreferredHeight() const { return panelHeight; }

int AlxHelpPanel::getPreferredWidth() const
{
    return collapsible && ! expanded ? collapsedWidth : expandedWidth;
}

bool AlxHelpPanel::handleMessage (void*, int, int) { return false; }

void AlxHelpPanel::setPageNames (const juce::StringArray& names) { pageNames = names; }
void AlxHelpPanel::setBaseUrl (const juce::String& url) { baseUrl = url; }
juce::String AlxHelpPanel::getBaseUrl() const { return baseUrl; }

void AlxHelpPanel::setVersion (int major, int minor, const juce::String&)
{
    // Both numbers are padded to at least two digits and never cut: version 1.9 gives "v0109",
    // while minor 123 gives "v01123".
    versionSegment = "v" + juce::String (major).paddedLeft ('0', 2) + juce::String (minor).paddedLeft ('0', 2);
}

int AlxHelpPanel::getCurrentPage() const { return currentPage; }
bool AlxHelpPanel::isExpanded() const { return expanded; }
bool AlxHelpPanel::isCollapsible() const { return collapsible; }

//==============================================================================
void AlxHelpPanel::showPage (int page)
{
    clearLinks();
    currentPage = page;

    // Pages outside 0 to 9 get no buttons at all, yet are still remembered and repainted.
    if (page >= 0 && page <= 9)
    {
        addTab (35, 5, 40, 15, 0, "About");
        addTab (80, 5, 40, 15, 1, "Help");

        if (page == 0)
        {
            addLink (109, 135, 21, 13, buildUrl ("license", true), "here");
        }
        else
        {
            // Numbered tabs need at least three page names and start at k = 1, the first help
            // page; with four names tabs "1", "2", "3" sit at x = 125, 145, 165.
            if (pageNames.size() >= 3)
                for (int k = 1; k < pageNames.size(); ++k)
                    addTab (125 + 20 * (k - 1), 5, 20, 15, k, juce::String (k));

            if (auto* module = getHelpModule(); module != nullptr && module->isOnlineHelpShown())
                addLink (40, 435, 240, 24, buildUrl ("manual", true), "See online user guide for more information...");
        }
    }

    // Even a page with no buttons or no drawing is stored, so the next editor opens on it.
    rememberPage();
    repaint();
}

void AlxHelpPanel::rememberPage()
{
    if (auto* module = getHelpModule())
        if (auto* settings = module->getProperties())
            settings->setValue (AlxHelpModule::currentPageProperty, currentPage);
}

void AlxHelpPanel::setExpanded (bool shouldBeExpanded)
{
    expanded = shouldBeExpanded;
    expandButton->setImage (expanded ? collapseImage.get() : expandImage.get());
    setPanelColour (foldedColour (expanded));

    // The panel's width is part of the editor's natural size.
    if (auto* quorvantineEditor = dynamic_cast<AlxQuorvantineEditor*> (getEditor()))
    {
        quorvantineEditor->fitToNaturalSize();
    }
    else if (auto* ownerEditor = getEditor())
    {
        const auto natural = ownerEditor->getNaturalBounds();
        ownerEditor->setSize (natural.getWidth(), natural.getHeight());
    }

    if (auto* module = getHelpModule())
        if (auto* settings = module->getProperties())
            settings->setValue (AlxHelpModule::expandedProperty, expanded);

    repaint();
}

void AlxHelpPanel::showAboutPage()
{
    if (collapsible)
        setExpanded (true);

    showPage (0);
}

void AlxHelpPanel::showHelpPage()
{
    if (collapsible)
        setExpanded (true);

    showPage (1);
}

void AlxHelpPanel::openUrl (const juce::String& path, bool withVersion)
{
    // The browser gives no answer worth showing.
    getUiServices().openUrl (juce::URL (buildUrl (path, withVersion)));
}

void AlxHelpPanel::setCollapsible (bool shouldBeCollapsible)
{
    collapsible = shouldBeCollapsible;
    expandButton->setVisible (collapsible);

    if (! collapsible)
        setPanelColour (foldedColour (true));

    repaint();
}

//==============================================================================
void AlxHelpPanel::clearLinks()
{
    // Each button is taken out of the component tree and detached before clear() deletes it.
    for (auto& button : tabButtons)
    {
        removeChildComponent (button.get());
        button->removeListener (this);
    }

    tabButtons.clear();
    tabPages.clear();
    linkTargets.clear();
}

void AlxHelpPanel::addLink (int x, int y, int width, int height, const juce::String& target, const juce::String& text)
{
    addTab (x, y, width, height, -1, text);
    // addTab has just appended an empty target at the last index; overwriting it keeps the link's
    // target at the same index as its button and its page -1.
    linkTargets.set (linkTargets.size() - 1, target);
}

void AlxHelpPanel::addTab (int x, int y, int width, int height, int page, const juce::String& text)
{
    auto button = std::make_unique<AlxTextButton>();
    const auto textColour = findColour (juce::ComboBox::textColourId);

    button->addListener (this);
    button->setBounds (x, y, width, height);
    button->setColour (juce::TextButton::buttonColourId, scaled (textColour, 0.8333333f));
    button->setColour (juce::TextButton::buttonOnColourId, scaled (textColour, 0.58823526f));
    button->setColour (juce::TextButton::textColourOnId, juce::Colours::black.withAlpha ((juce::uint8) 128));
    // Links carry page -1, and buttons are made only while the current page is 0 to 9, so a link
    // is never shown as on.
    button->setToggleState (page == currentPage, juce::dontSendNotification);
    button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                               | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    button->setButtonText (text);
    addAndMakeVisible (*button);

    tabButtons.push_back (std::move (button));
    tabPages.push_back (page);
    // Every tab gets an empty target so that linkTargets stays index-aligned with tabButtons and
    // tabPages.
    linkTargets.add ({});
}

AlxHelpModule* AlxHelpPanel::getHelpModule() const
{
    auto* container = getModuleContainer();
    // Returns null when the container is missing, has no help module, or that module is not an
    // AlxHelpModule.
    return container != nullptr ? dynamic_cast<AlxHelpModule*> (container->findModule (AlxModuleId::help)) : nullptr;
}

juce::String AlxHelpPanel::buildUrl (const juce::String& path, bool withVersion) const
{
    auto url = baseUrl;

    // With base "B", segment "v0109" and path "manual" the result is "B/v0109/manual"; without a
    // known segment it is "B/manual".
    if (withVersion && versionSegment.isNotEmpty())
        url << "/" << versionSegment;

    return url << "/" << path;
}

juce::Colour AlxHelpPanel::foldedColour (bool unfolded) const
{
    const auto colour = scaled (findColour (juce::ComboBox::textColourId), 0.8333333f);
    return unfolded ? colour : colour.withAlpha ((juce::uint8) 128);
}

//==============================================================================
void AlxHelpPanel::buttonClicked (juce::Button* button)
{
    if (button == expandButton.get())
    {
        setExpanded (! expanded);
        return;
    }

    const auto it = std::find_if (tabButtons.begin(), tabButtons.end(),
                                  [button] (const auto& tab) { return tab.get() == button; });

    if (it == tabButtons.end())
        return;

    // The same index selects the page in tabPages and the target in linkTargets.
    const auto index = (size_t) std::distance (tabButtons.begin(), it);
    const int page = tabPages[index];

    if (page == -1)
        getUiServices().openUrl (juce::URL (linkTargets[(int) index]));
    else
        showPage (page); // deletes the clicked button: nothing of it is used afterwards
}

//==============================================================================
void AlxHelpPanel::paintOverChildren (juce::Graphics& g)
{
    // A folded, collapsible panel is a thin strip and draws no page over its children.
    if (! expanded && collapsible)
        return;

    // Checking the index first keeps pageNames from being read out of range; an empty name means
    // the page has no drawing.
    if (currentPage < 0 || currentPage >= pageNames.size() || pageNames[currentPage].isEmpty())
        return;

    auto* container = getModuleContainer();
    auto* cache = container != nullptr ? container->getCachedDrawables() : nullptr;
    auto* holder = cache != nullptr ? cache->find (pageNames[currentPage]) : nullptr;

    if (holder == nullptr)
        return;

    if (auto page = holder->getDrawable())
    {
        // The page is rendered at physical-pixel resolution so it stays sharp on high-density
        // screens.
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto area = getLocalBounds();

        // The cached image is redrawn only when the page, the pixel scale or the panel bounds
        // change; a 320 by 470 panel at scale 2 gives a 640 by 940 image.
        if (pageImage.isNull() || pageImageIndex != currentPage || pageImageScale != scale || pageImageArea != area)
        {
            // jmax keeps the image at least 1 by 1 when the bounds are empty.
            pageImage = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) area.getWidth() * scale)),
                                     juce::jmax (1, juce::roundToInt ((float) area.getHeight() * scale)), true);
            juce::Graphics pageGraphics (pageImage);
            pageGraphics.addTransform (juce::AffineTransform::scale (scale));
            // The drawing is scaled 0.4 across and 0.39 down and shifted 20 panel pixels down,
            // below the tab row.
            page->draw (pageGraphics, 1.0f, juce::AffineTransform::scale (0.4f, 0.39f).translated (0.0f, 20.0f));

            pageImageIndex = currentPage;
            pageImageScale = scale;
            pageImageArea = area;
        }

        // Scaling by 1 / scale maps the physical-pixel image back onto panel coordinates one to
        // one.
        g.drawImageTransformed (pageImage, juce::AffineTransform::scale (1.0f / scale));
    }

    if (currentPage == 0)
    {
        // container cannot be null here, because a found holder requires a container.
        auto* root = container->getRootModule();

        if (root == nullptr)
            return;

        g.setColour (juce::Colours::black);
        g.setFont (getLookAndFeel().getPopupMenuFont());
        g.drawFittedText (root->getVersionText() + " 64-bit", { 200, 75, 120, 20 }, juce::Justification::left, 1);
    }
}
