/*
 * Implements the panel base, the spacer and the parameter panel. AlxPanel paints the background
 * and icon, deletes the children it adopts, and places an optional content component in resized.
 * AlxParamPanel also keeps controls, a list that does not own its entries, holding those children
 * in layout order. One flow-layout routine serves two jobs: it measures the preferred height and
 * it places the children. Children come from addParameterControl, which picks the widget by domain
 * kind, or from addPanel for views and spacers; both adopt through addOwnedChild.
 */
#include "ui/AlxPanel.h"

#include "ui/AlxEditor.h"
#include "ui/AlxParamCombo.h"
#include "ui/AlxParamRadio.h"
#include "ui/AlxParamRotary.h"
#include "ui/AlxParamToggle.h"

#include <algorithm>

//==============================================================================
AlxPanel::AlxPanel (AlxEditor* editorToUse, const juce::String& name, std::shared_ptr<juce::Drawable> iconToUse,
                    int preferredWidthToUse, int preferredHeightToUse, bool breakAfterToUse)
    : icon (std::move (iconToUse)),
      preferredWidth (preferredWidthToUse),
      preferredHeight (preferredHeightToUse),
      panelName (name),
      editor (editorToUse),
      breakAfter (breakAfterToUse)
{
    // Derived once, so later look-and-feel changes do not recolour the panel unless setPanelColour
    // is called.
    panelColour = derivePanelColour (findColour (juce::ComboBox::backgroundColourId));
}

AlxPanel::~AlxPanel()
{
    // Owned children go first, each removed from the component before it is deleted; the content
    // is deleted after them.
    deleteOwnedChildren();
    content.reset();
}

int AlxPanel::getPreferredHeight() const { return preferredHeight; }
int AlxPanel::getPreferredWidth() const { return preferredWidth; }
void AlxPanel::setPreferredWidth (int width) { preferredWidth = width; }
void AlxPanel::setPreferredHeight (int height) { preferredHeight = height; }
void AlxPanel::setPanelColour (juce::Colour colour) { panelColour = colour; }
juce::Colour AlxPanel::getPanelColour() const { return panelColour; }
juce::Component* AlxPanel::getContent() const { return content.get(); }

std::unique_ptr<juce::Component> AlxPanel::setContent (std::unique_ptr<juce::Component> newContent, bool fill)
{
    // The old content leaves the child list but is handed back to the caller rather than deleted.
    auto previous = std::move (content);

    if (previous != nullptr)
        removeChildComponent (previous.get());

    content = std::move (newContent);
    fillContent = fill;

    if (content != nullptr)
    {
        addAndMakeVisible (content.get());
        // Lays out the new content at once; passing null only detaches the old content.
        resized();
    }

    return previous;
}

int AlxPanel::getSpacing() const { return 0; }
int AlxPanel::getIndent() const { return 0; }
void AlxPanel::setBreakAfter (bool shouldBreak) { breakAfter = shouldBreak; }
bool AlxPanel::isBreakAfter() const { return breakAfter; }
void AlxPanel::setIcon (std::shared_ptr<juce::Drawable> newIcon) { icon = std::move (newIcon); }
std::shared_ptr<juce::Drawable> AlxPanel::getIcon() const { return icon; }
AlxEditor* AlxPanel::getEditor() const { return editor; }

AlxModuleContainer* AlxPanel::getModuleContainer() const
{
    return editor != nullptr ? editor->getModuleContainer() : nullptr;
}

bool AlxPanel::handleMessage (void*, int, int) { return false; }

AlxUiServices& AlxPanel::getUiServices() const
{
    if (editor != nullptr)
        return editor->getUiServices();

    // Panels without an editor, such as spacers, all share this one function-local instance.
    static AlxJuceUiServices fallback;
    return fallback;
}

void AlxPanel::messageReceived (void* sender, int kind, int ticks)
{
    handleMessage (sender, kind, ticks);
}

//==============================================================================
void AlxPanel::paint (juce::Graphics& g)
{
    g.setColour (getPanelColour());
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
}

void AlxPanel::paintOverChildren (juce::Graphics& g)
{
    if (icon == nullptr)
        return;

    // Scales the icon to 9% and moves it 6 pixels in from the top-left corner, into the 42-pixel
    // margin that rows leave free.
    icon->draw (g, 1.0f, juce::AffineTransform (0.09f, 0.0f, 6.0f, 0.0f, 0.09f, 6.0f));

    // The divider at x = 33 runs from 7 pixels below the top to 7 above the bottom, and only
    // panels with an icon draw it.
    g.setColour (deriveDividerColour (findColour (juce::AlertWindow::textColourId)));
    g.drawLine (33.0f, 7.0f, 33.0f, (float) getHeight() - 7.0f, 1.0f);
}

void AlxPanel::resized()
{
    if (content == nullptr)
        return;

    if (fillContent)
    {
        content->setBounds (getLocalBounds().reduced (6));
        return;
    }

    // Content that neither fills nor is a Viewport keeps whatever bounds it already has.
    if (auto* viewport = dynamic_cast<juce::Viewport*> (content.get()))
    {
        if (auto* viewed = viewport->getViewedComponent())
        {
            // The viewport shrinks to the viewed component but never exceeds the panel minus 6.
            // For example, a 300 x 200 panel holding a 400 x 100 view gets a 294 x 100 viewport at
            // (3, 50).
            const int w = juce::jmin (viewed->getWidth(), getWidth() - 6);
            const int h = juce::jmin (viewed->getHeight(), getHeight() - 6);
            viewport->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
        }
    }
}

//==============================================================================
juce::Colour AlxPanel::derivePanelColour (juce::Colour c) noexcept
{
    // Each channel becomes 255 - (255 - v) * 2/3, truncated, so a channel of 30 becomes 105 and
    // 255 stays 255.
    const auto lighten = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (float) (255 - v) * 0.6666667f); };
    return juce::Colour (lighten (c.getRed()), lighten (c.getGreen()), lighten (c.getBlue()), (juce::uint8) 128);
}

juce::Colour AlxPanel::deriveDividerColour (juce::Colour c) noexcept
{
    // Truncates each colour channel, so 240 becomes 200, and keeps the alpha as it was.
    const auto darken = [] (juce::uint8 v) { return (juce::uint8) (int) ((float) v * 0.8333333f); };
    return juce::Colour (darken (c.getRed()), darken (c.getGreen()), darken (c.getBlue()), c.getAlpha());
}

//==============================================================================
void AlxPanel::deleteOwnedChild (juce::Component* child)
{
    const auto it = std::find_if (ownedChildren.begin(), ownedChildren.end(),
                                  [child] (const auto& owned) { return owned.get() == child; });

    // A child this panel does not own is left alone.
    if (it == ownedChildren.end())
        return;

    // The pointer is moved out and erased before the removal, and the child is deleted when doomed
    // goes out of scope.
    auto doomed = std::move (*it);
    ownedChildren.erase (it);
    removeChildComponent (doomed.get());
}

void AlxPanel::deleteOwnedChildren()
{
    while (! ownedChildren.empty())
    {
        auto doomed = std::move (ownedChildren.back());
        ownedChildren.pop_back();
        removeChildComponent (doomed.get());
    }
}

//==============================================================================
AlxSpacer::AlxSpacer (int width, int height, bool breakAfterToUse)
    : AlxPanel (nullptr, {}, {}, width, height, breakAfterToUse)
{
}

//==============================================================================
AlxParamPanel::AlxParamPanel (AlxEditor* editorToUse, const juce::String& name, std::shared_ptr<juce::Drawable> iconToUse, int width)
    : AlxPanel (editorToUse, name, std::move (iconToUse), width, 0, false)
{
}

AlxParamPanel::~AlxParamPanel()
{
    // Clears the non-owning list first, so it never holds pointers to deleted children; the base
    // destructor then finds ownedChildren already empty.
    controls.clear();
    deleteOwnedChildren();
}

int AlxParamPanel::getPreferredHeight() const
{
    // Measures at the preferred width without moving anything, so the height can be asked for
    // before the panel has bounds.
    return layoutControls (getPreferredWidth(), true);
}

void AlxParamPanel::resized()
{
    AlxPanel::resized();
    layoutControls (getWidth(), false);
}

AlxParamControl* AlxParamPanel::addParameterControl (AlxParameter* parameter, int width1, int width2)
{
    if (parameter == nullptr || parameter->getDomain() == nullptr)
        return nullptr;

    std::unique_ptr<AlxParamControl> control;

    switch (parameter->getDomain()->getKind())
    {
        // A width of 0 lets the combo pick its own default label and combo widths.
        case AlxDomainKind::combo: control = std::make_unique<AlxParamCombo> (getEditor(), width1, width2); break;
        case AlxDomainKind::rotary: control = std::make_unique<AlxParamRotary> (getEditor()); break;
        case AlxDomainKind::radio: control = std::make_unique<AlxParamRadio> (getEditor()); break;
        case AlxDomainKind::toggle: control = std::make_unique<AlxParamToggle> (getEditor(), width1); break;
        default: return nullptr;
    }

    // Attached before the control becomes a child.
    control->attachParameter (parameter);
    auto* raw = addOwnedChild (std::move (control));
    controls.push_back (raw);
    return raw;
}

void AlxParamPanel::attachParameterAt (AlxParameter* parameter, int index)
{
    if (index < 0 || index >= (int) controls.size())
        return;

    // The cast skips views and spacers, which share the list with controls.
    if (auto* control = dynamic_cast<AlxParamControl*> (controls[(size_t) index]))
        control->attachParameter (parameter);
}

int AlxParamPanel::layoutControls (int width, bool measureOnly) const
{
    if (controls.empty())
        return 20;

    int x = 0, y = 0, lastHeight = 0;
    const AlxPanel* previous = nullptr;

    for (auto* c : controls)
    {
        const int pw = c->getPreferredWidth();
        const int ph = c->getPreferredHeight();
        const int spacing = c->getSpacing();

        if (previous == nullptr)
        {
            // The first child starts the first row at its indent plus 42, and at y equal to its
            // own spacing.
            x = c->getIndent() + 42;
            y = spacing;
        }
        else if (x + pw > width || previous->isBreakAfter())
        {
            x = c->getIndent() + 42;
            // Each row steps down by the height of the row's last child, not the tallest one. For
            // example, two combos 246 wide with height 19 and spacing -2, at width 305: the first
            // sits at (42, -2); the second does not fit (286 + 246 > 305), so it moves to y = -2 +
            // 19 - 2 - 2 = 13, and the height returned is 13 + 19 + 10 = 42.
            y += previous->getPreferredHeight() + previous->getSpacing() + spacing;
        }

        if (! measureOnly)
            c->setBounds (x, y, pw, ph);

        // The spacing also applies within a row, so a negative spacing overlaps neighbours.
        x += pw + spacing;
        lastHeight = ph;
        previous = c;
    }

    return y + lastHeight + 10;
}

AlxPanel* AlxParamPanel::addPanel (std::unique_ptr<AlxPanel> panel)
{
    auto* raw = addOwnedChild (std::move (panel));

    if (raw != nullptr)
        controls.push_back (raw);

    return raw;
}
