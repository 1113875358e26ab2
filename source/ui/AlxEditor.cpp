/*
 * Sets up the editor base's drag handling and turns the editor's size into a user scale factor.
 * The constrainer's start and end callbacks bracket a corner drag. During the drag, scaling is
 * suspended and the natural aspect ratio is fixed. Each resized then runs updateScale, which
 * converts the current width into a scale factor, stores it in the root module's properties and
 * applies it to the desktop. It then returns the editor to its natural size from layoutPanels. The
 * scalingSuspended flag keeps the resulting nested resizes from converting sizes again.
 */
#include "ui/AlxEditor.h"

#include <cmath>

//==============================================================================
void AlxConstrainer::resizeStart()
{
    // Both callbacks are optional; a constrainer without them does nothing at either end of a
    // drag.
    if (startCallback)
        startCallback();
}

void AlxConstrainer::resizeEnd()
{
    if (endCallback)
        endCallback();
}

void AlxConstrainer::setResizeStartCallback (std::function<void()> callback)
{
    startCallback = std::move (callback);
}

void AlxConstrainer::setResizeEndCallback (std::function<void()> callback)
{
    endCallback = std::move (callback);
}

//==============================================================================
AlxEditor::AlxEditor (AlxFilter& owner)
    : juce::AudioProcessorEditor (owner), uiServices (std::make_unique<AlxJuceUiServices>())
{
    setFilter (&owner);

    constrainer.setResizeStartCallback ([this]
                                        {
                                            // While the drag runs, resized must not turn each
                                            // intermediate width into a scale, so scaling is
                                            // suspended. The drag is also held to the natural
                                            // ratio: 800 x 400 gives 2.0, and a zero height gives
                                            // 0, which leaves the ratio free.
                                            scalingSuspended = true;
                                            const auto natural = getNaturalBounds();
                                            const double ratio = natural.getHeight() > 0 ? (double) natural.getWidth() / (double) natural.getHeight() : 0.0;
                                            constrainer.setFixedAspectRatio (ratio > 0.0 ? ratio : 0.0);
                                            updateSizeLimits (natural.getWidth(), natural.getHeight());
                                        });

    constrainer.setResizeEndCallback ([this]
                                      {
                                          // The ratio is freed and the suspension lifted before
                                          // resized runs, so updateScale sees the final width and
                                          // converts it.
                                          constrainer.setFixedAspectRatio (0.0);
                                          scalingSuspended = false;
                                          resized();
                                      });

    // This order: setConstrainer lets the host resize the editor, setResizable takes that back
    // and attaches the corner resizer.
    setConstrainer (&constrainer);
    setResizable (false, true);
}

// The framework owns the corner resizer and deletes it itself; the panels belong to the
// concrete editor, which deletes them first.
AlxEditor::~AlxEditor() = default;

//==============================================================================
void AlxEditor::updateLayout()
{
    int width = 0, height = 0;
    layoutPanels (false, width, height);
}

juce::Rectangle<int> AlxEditor::getNaturalBounds()
{
    int width = 0, height = 0;
    layoutPanels (true, width, height);
    return { 0, 0, width, height };
}

juce::ResizableCornerComponent* AlxEditor::findResizer() const
{
    for (auto* child : getChildren())
        if (auto* resizer = dynamic_cast<juce::ResizableCornerComponent*> (child))
            return resizer;

    return nullptr;
}

void AlxEditor::updateScale()
{
    // setSize and the desktop scale change below can lead back into resized and so here; the flag
    // turns those nested calls, and calls during a drag, into no-ops.
    if (scalingSuspended)
        return;

    scalingSuspended = true;

    const int cw = getWidth(), ch = getHeight();
    const auto natural = getNaturalBounds();
    const int nw = natural.getWidth(), nh = natural.getHeight();
    const float d = juce::Desktop::getInstance().getGlobalScaleFactor();

    // Nothing to convert when the editor already has its natural size and its scale is the
    // desktop's.
    if (cw == nw && ch == nh && scaleFactor == d)
    {
        // Set on every run, as the natural size changes when panels come, go or fold.
        updateSizeLimits (nw, nh);
        scalingSuspended = false;
        return;
    }

    auto* settings = getRootProperties();

    // With natural width 800, desktop scale 1 and a dragged width of 1200, the new scale is 1200 x
    // 1 / 800 = 1.5; a zero natural width falls back to 1.
    if (scaleFactor != 0.0f)
    {
        // A drag (or another editor's scale): the width the user sees becomes the scale.
        scaleFactor = nw > 0 ? clampScale ((double) cw * (double) d / (double) nw) : 1.0f;

        if (settings != nullptr)
            settings->setValue (scaleFactorProperty, (double) scaleFactor);
    }
    else
    {
        // The first run: the scale stored with the state, which comes from host chunks and
        // user files and is used only when it is plausible.
        scaleFactor = sanitiseStoredScale (settings != nullptr ? settings->getDoubleValue (scaleFactorProperty, 1.0) : 1.0);
    }

    if (d != scaleFactor)
        juce::Desktop::getInstance().setGlobalScaleFactor (scaleFactor);

    updateSizeLimits (nw, nh);
    // With the desktop at 1.5, the editor's natural 800 units then cover the 1200 pixels the user
    // dragged to.
    setSize (nw, nh);

    scalingSuspended = false;
}

void AlxEditor::updateSizeLimits (int naturalWidth, int naturalHeight)
{
    // A drag ends at the scale its width shows (width x desktop scale / natural width), and
    // that scale is kept within minimumScale..maximumScale: the drag stops at the sizes of those
    // two scales, so the window never jumps when the mouse is released.
    const double d = (double) juce::Desktop::getInstance().getGlobalScaleFactor();

    // A non-positive desktop scale or natural size keeps the previous limits.
    if (! (d > 0.0) || naturalWidth <= 0 || naturalHeight <= 0)
        return;

    // For natural 800 x 400 at desktop scale 2: smallest ceil(800 x 0.25 / 2) = 100 by 50, largest
    // floor(800 x 4 / 2) = 1600 by 800; rounding inward keeps both ends inside the scale range.
    const auto smallest = [d] (int natural) { return (int) std::ceil (natural * (double) minimumScale / d); };
    const auto largest = [d] (int natural) { return (int) std::floor (natural * (double) maximumScale / d); };

    constrainer.setSizeLimits (smallest (naturalWidth), smallest (naturalHeight), largest (naturalWidth), largest (naturalHeight));
}

//==============================================================================
void AlxEditor::setUiServices (std::unique_ptr<AlxUiServices> services)
{
    // A null argument keeps the current services.
    jassert (services != nullptr);

    if (services != nullptr)
        uiServices = std::move (services);
}

AlxModuleContainer* AlxEditor::getModuleContainer() const
{
    auto* owner = getFilter();
    return owner != nullptr ? owner->getModuleContainer() : nullptr;
}

AlxPropertySet* AlxEditor::getRootProperties() const
{
    if (auto* container = getModuleContainer())
        if (auto* root = container->getRootModule())
            return root->getProperties();

    return nullptr;
}

//==============================================================================
float AlxEditor::sanitiseStoredScale (double stored) noexcept
{
    // NaN, 0.1 or 5 give 1, while 2.5 is used as it is.
    if (! std::isfinite (stored) || stored < (double) minimumScale || stored > (double) maximumScale)
        return 1.0f;

    return (float) stored;
}

float AlxEditor::clampScale (double scale) noexcept
{
    if (! std::isfinite (scale))
        return 1.0f;

    // A dragged scale is clamped rather than reset: 10 gives 4, 0.1 gives 0.25.
    return (float) juce::jlimit ((double) minimumScale, (double) maximumScale, scale);
}

bool AlxEditor::stepWheelTarget (AlxParameter* target, float deltaY)
{
    if (target == nullptr || deltaY == 0.0f)
        return false;

    // Held while the domain and current value are read and the next value is set, so all three
    // refer to the same state.
    const AlxScopedParameterLock sl (target->getLock());

    auto* domain = target->getDomain();
    auto* current = target->getValue();

    if (domain == nullptr || current == nullptr || domain->getNumValues() == 0)
        return false;

    // Rotary domains move faster: 100 values step by 4, while fewer than 50 values still step by
    // 1.
    const int steps = domain->getKind() == AlxDomainKind::rotary ? juce::jmax (1, domain->getNumValues() / 25) : 1;

    AlxValue* next = nullptr;

    if (deltaY > 0.0f)
    {
        // When no value lies that many steps back, the first value is taken, so the wheel stops at
        // the end instead of doing nothing.
        next = domain->getPrevious (current, steps);

        if (next == nullptr)
            next = domain->getValueAt (0);
    }
    else
    {
        next = domain->getNext (current, steps);

        if (next == nullptr)
            next = domain->getValueAt (domain->getNumValues() - 1);
    }

    if (next == nullptr)
        return false;

    target->setValue (next, AlxChangeSource::userInterface, false, true);
    return true;
}

//==============================================================================
void AlxEditor::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (auto* owner = getFilter())
        stepWheelTarget (owner->getWheelTarget(), wheel.deltaY);
}

void AlxEditor::resized()
{
    // Scale first: updateScale may return the editor to its natural size, and the panels are then
    // placed for that size.
    updateScale();
    updateLayout();
    repaint();
}

void AlxEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);
}

void AlxEditor::paintOverChildren (juce::Graphics&) {}

void AlxEditor::messageReceived (void*, int, int) {}
