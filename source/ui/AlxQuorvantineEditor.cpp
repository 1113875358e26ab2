/*
 * Builds the concrete editor: the constructor loads the logos and the version text, creates the
 * slot panels, registers and attaches the help pages and subscribes as a sink of the filter, and
 * the destructor undoes these in reverse. Layout is split in two: layoutPanels gathers each
 * present panel's preferred size, and the static computeLayout turns those sizes into the natural
 * size and one rectangle per slot, so it works without widgets. setPanel keeps the children in
 * slot order, and fitToNaturalSize resizes or lays out again after a panel changes. paint draws
 * the scanline background and paintOverChildren draws the logos and version on top.
 */
#include "ui/AlxQuorvantineEditor.h"

#include "core/AlxModuleId.h"
#include "core/AlxUtilities.h"
#include "plugin/AlxHelpModule.h"
#include "ui/AlxHeaderPanel.h"
#include "ui/AlxHelpPanel.h"
#include "ui/AlxModulePanels.h"
#include "ui/AlxUiResources.h"

//==============================================================================
AlxQuorvantineEditor::Layout AlxQuorvantineEditor::computeLayout (const std::array<juce::Point<int>, numSlots>& sizes) noexcept
{
    const auto pw = [&sizes] (int slot) { return sizes[(size_t) slot].x; };
    const auto ph = [&sizes] (int slot) { return sizes[(size_t) slot].y; };

    Layout layout;
    // Three columns side by side plus 28 pixels: a 7-pixel margin on each side and 7 between
    // columns. Example: midi 200, help 15, lfo 300 give 543.
    layout.width = pw (helpSlot) + pw (lfoSlot) + pw (midiSlot) + 28;
    // The taller of the left stack (four panels, three 4-pixel gaps, header and margins: 33) and
    // the right column (header, lfo, synth: 25). Example: header 40, midi 100, trigger 60, groove
    // 80, arp 120 give 433; lfo 50, synth 300 give 415; height 433.
    layout.height = juce::jmax (ph (arpSlot) + ph (grooveSlot) + ph (triggerSlot) + ph (midiSlot) + ph (headerSlot) + 33,
                                ph (synthSlot) + ph (headerSlot) + 25 + ph (lfoSlot));

    const int width = layout.width, height = layout.height;
    // Negative sizes clamp to 0, e.g. the header when the width is below 154.
    const auto sized = [] (int x, int y, int w, int h) { return juce::Rectangle<int> (x, y, juce::jmax (0, w), juce::jmax (0, h)); };
    auto& b = layout.bounds;

    // The left 147 pixels of the top row stay free for the logo and the version.
    b[headerSlot] = sized (147, 7, width - 154, ph (headerSlot));
    // The header sits at y 7, so the columns start 7 below its bottom.
    const int top = b[headerSlot].getHeight() + 14;

    b[midiSlot] = sized (7, top, pw (midiSlot), ph (midiSlot));
    b[triggerSlot] = sized (7, b[midiSlot].getBottom() + 4, pw (triggerSlot), ph (triggerSlot));
    b[grooveSlot] = sized (7, b[triggerSlot].getBottom() + 4, pw (grooveSlot), ph (grooveSlot));
    b[arpSlot] = sized (7, b[grooveSlot].getBottom() + 4, pw (arpSlot), ph (arpSlot));
    // Help runs from the column top down to 7 above the bottom edge: height - headerHeight - 21
    // equals height - top - 7.
    b[helpSlot] = sized (b[midiSlot].getWidth() + 14, top, pw (helpSlot), height - b[headerSlot].getHeight() - 21);

    const int right = b[helpSlot].getWidth() + b[midiSlot].getWidth() + 21;
    b[lfoSlot] = sized (right, top, pw (lfoSlot), ph (lfoSlot));

    // The synth panel starts 4 below the lfo panel's bottom (top + lfoHeight + 4).
    const int synthTop = b[headerSlot].getHeight() + b[lfoSlot].getHeight() + 18;
    // The synth panel stretches to 7 above the bottom, so it grows when the left column is taller;
    // in the example above it gets 318 rather than 300.
    b[synthSlot] = sized (right, synthTop, pw (synthSlot), height - synthTop - 7);

    return layout;
}

juce::String AlxQuorvantineEditor::makeShortVersion (int major, int minor)
{
    // No padding: 2 and 10 give "2.10".
    return juce::String (major) + "." + juce::String (minor);
}

//==============================================================================
AlxQuorvantineEditor::AlxQuorvantineEditor (AlxFilter& owner)
    : AlxEditor (owner),
      tooltipWindow (std::make_unique<juce::TooltipWindow> (this, 1400))
{
    makerLogo = AlxUiResources::loadIcon ("vendorlogo.svg");
    appLogo = AlxUiResources::loadDrawable (AlxUiResources::helpPages, "applogo.svg");

    // Without a container or root module the version text stays empty.
    if (auto* container = getModuleContainer())
        if (auto* root = container->getRootModule())
        {
            const auto version = root->getVersion();
            shortVersion = makeShortVersion (version.major, version.minor);
        }

    versionFont = juce::Font (17.0f, juce::Font::bold);
    versionText = std::make_unique<juce::DrawableText>();
    versionText->setBoundingBox (juce::Parallelogram<float> ({ 0.0f, 0.0f }, { 200.0f, 0.0f }, { 0.0f, 30.0f }));
    versionText->setFont (versionFont, true);
    versionText->setText (shortVersion);
    versionText->setColour (juce::Colour (0xff6acdfe));

    // Panels come first because attachHelpPanel looks up the help panel in its slot, and the pages
    // are registered before their keys are handed to that panel and page 0 is shown.
    createPanels();
    registerHelpPages();
    attachHelpPanel();

    owner.addSink (this);

    const auto natural = getNaturalBounds();
    setSize (natural.getWidth(), natural.getHeight());
}

AlxQuorvantineEditor::~AlxQuorvantineEditor()
{
    // The help module lets go of this panel before the panels are deleted below.
    detachHelpPanel();

    if (auto* owner = getFilter())
        owner->removeSink (this);

    // The panels go first, last slot first, while the look and feel they use is still installed.
    for (int slot = numSlots; --slot >= 0;)
        setPanel (slot, nullptr);

    // Reset only after every panel is gone.
    tooltipWindow.reset();
    appLogo.reset();
    makerLogo.reset();
    versionText.reset();
}

void AlxQuorvantineEditor::createPanels()
{
    // Each panel of the editor is created here, with this editor, and handed to setPanel in its
    // slot. A slot without a panel is left out of the layout.
    setPanel (headerSlot, std::make_unique<AlxHeaderPanel> (this));
    setPanel (midiSlot, std::make_unique<AlxMidiPanel> (this));
    setPanel (triggerSlot, std::make_unique<AlxTriggerPanel> (this));
    setPanel (grooveSlot, std::make_unique<AlxGroovePanel> (this));
    setPanel (arpSlot, std::make_unique<AlxArpPanel> (this));
    setPanel (helpSlot, std::make_unique<AlxHelpPanel> (this));
    setPanel (lfoSlot, std::make_unique<AlxLFOPanel> (this));
    setPanel (synthSlot, std::make_unique<AlxSynthPanel> (this));
}

void AlxQuorvantineEditor::attachHelpPanel()
{
    auto* helpPanel = dynamic_cast<AlxHelpPanel*> (getPanel (helpSlot));
    auto* container = getModuleContainer();

    // Without a help panel in its slot nothing is attached, not even to the help module.
    if (helpPanel == nullptr)
        return;

    helpPanel->setBaseUrl (baseUrl);

    if (auto* root = container != nullptr ? container->getRootModule() : nullptr)
    {
        const auto version = root->getVersion();
        helpPanel->setVersion (version.major, version.minor, version.build);
    }

    juce::StringArray pageNames;

    // Page names are the cache keys in helpPageEntries order, so page index 0 is the first entry.
    for (const auto* entry : helpPageEntries)
        pageNames.add (helpPageKey (entry));

    helpPanel->setPageNames (pageNames);
    helpPanel->setCollapsible (true);
    helpPanel->showPage (0);

    if (auto* module = dynamic_cast<AlxHelpModule*> (container != nullptr ? container->findModule (AlxModuleId::help) : nullptr))
    {
        module->setHelpPanel (helpPanel);
        module->setOnlineHelpShown (false);
    }
}

void AlxQuorvantineEditor::detachHelpPanel()
{
    auto* container = getModuleContainer();
    auto* module = dynamic_cast<AlxHelpModule*> (container != nullptr ? container->findModule (AlxModuleId::help) : nullptr);

    // Another editor of the same processor may have attached its own panel since.
    if (module != nullptr && module->getHelpPanel() != nullptr
        && module->getHelpPanel() == dynamic_cast<AlxHelpView*> (getPanel (helpSlot)))
        module->setHelpPanel (nullptr);
}

void AlxQuorvantineEditor::registerHelpPages()
{
    auto* container = getModuleContainer();
    auto* cache = container != nullptr ? container->getCachedDrawables() : nullptr;

    // Without a container or cache no page is registered.
    if (cache == nullptr)
        return;

    const auto archive = AlxUiResources::findArchive (AlxUiResources::helpPages);

    // A key registered by an editor before keeps its holder (and its parsed page).
    for (const auto* entry : helpPageEntries)
        cache->add (helpPageKey (entry), std::make_unique<AlxCachedSVG> (archive, entry));
}

//==============================================================================
AlxPanel* AlxQuorvantineEditor::getPanel (int slot) const
{
    // Out-of-range slots give null, as do empty ones.
    return slot >= 0 && slot < numSlots ? panels[(size_t) slot].get() : nullptr;
}

AlxPanel* AlxQuorvantineEditor::setPanel (int slot, std::unique_ptr<AlxPanel> panel)
{
    if (slot < 0 || slot >= numSlots)
        return nullptr;

    // The previous panel leaves the children here and is deleted when old goes out of scope at the
    // end of this if.
    if (auto old = std::move (panels[(size_t) slot]))
        removeChildComponent (old.get());

    auto* raw = panel.get();
    panels[(size_t) slot] = std::move (panel);

    if (raw == nullptr)
        return nullptr;

    // Among the children the panels keep their slot order: before the next present panel.
    int zIndex = -1;

    for (int later = slot + 1; later < numSlots && zIndex < 0; ++later)
        if (auto* next = panels[(size_t) later].get())
            zIndex = getIndexOfChildComponent (next);

    addAndMakeVisible (raw, zIndex);
    return raw;
}

void AlxQuorvantineEditor::fitToNaturalSize()
{
    const auto natural = getNaturalBounds();

    // At an unchanged size setSize would not lay out again, so the layout and the repaint are done
    // directly.
    if (getWidth() == natural.getWidth() && getHeight() == natural.getHeight())
    {
        updateLayout();
        repaint();
    }
    else
    {
        setSize (natural.getWidth(), natural.getHeight());
    }
}

//==============================================================================
void AlxQuorvantineEditor::layoutPanels (bool measureOnly, int& width, int& height)
{
    // Absent slots keep the default 0 x 0 point.
    std::array<juce::Point<int>, numSlots> sizes;

    for (int slot = 0; slot < numSlots; ++slot)
        if (auto* panel = panels[(size_t) slot].get())
            sizes[(size_t) slot] = { panel->getPreferredWidth(), panel->getPreferredHeight() };

    const auto layout = computeLayout (sizes);
    width = layout.width;
    height = layout.height;

    // Measuring stops before any panel is moved.
    if (measureOnly)
        return;

    for (int slot = 0; slot < numSlots; ++slot)
        if (auto* panel = panels[(size_t) slot].get())
            panel->setBounds (layout.bounds[(size_t) slot]);
}

void AlxQuorvantineEditor::paint (juce::Graphics& g)
{
    alxPaintScanlines (g, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ComboBox::backgroundColourId),
                       getWidth(), getHeight());
}

void AlxQuorvantineEditor::paintOverChildren (juce::Graphics& g)
{
    // Scaled by 0.3 and 0.29 at (15, 15) in the free strip left of the header.
    if (appLogo != nullptr)
        appLogo->draw (g, 1.0f, juce::AffineTransform (0.3f, 0.0f, 15.0f, 0.0f, 0.29f, 15.0f));

    // Placed relative to the right and bottom edges, so the logo follows the editor's size.
    if (makerLogo != nullptr)
        makerLogo->draw (g, 1.0f, juce::AffineTransform (0.22f, 0.0f, (float) getWidth() - 100.0f,
                                                         0.0f, 0.22f, (float) getHeight() - 35.0f));

    if (versionText != nullptr)
        versionText->draw (g, 1.0f, juce::AffineTransform (0.8f, 0.0f, 116.0f, 0.0f, 0.8f, 14.0f));
}
