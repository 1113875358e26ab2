#pragma once

#include "plugin/AlxFilter.h"
#include "ui/AlxUiServices.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/*  The editor base: the plug-in's window content.

    It knows its natural size from layoutPanels (the concrete editor places its panels there),
    keeps a user scale factor in the root module's property "editorScaleFactor", and scales the
    whole user interface through the framework's process-wide desktop scale: the editor itself
    always returns to its natural size, and a drag of the bottom-right corner resizer (at the
    natural aspect ratio) turns the dragged width into a new scale factor. The mouse wheel
    anywhere over the editor steps the processor's wheel-target parameter.

    Never put a transform on the editor (the framework keeps the host's scale there).

    Threads: message thread only.
*/

//==============================================================================
/** A bounds constrainer that reports when a drag of its resizer starts and ends. */
class AlxConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    AlxConstrainer() = default;
    ~AlxConstrainer() override = default;

    /** Message thread: runs the start callback, if one is set. */
    void resizeStart() override;

    /** Message thread: runs the end callback, if one is set. */
    void resizeEnd() override;

    virtual void setResizeStartCallback (std::function<void()> callback);
    virtual void setResizeEndCallback (std::function<void()> callback);

private:
    std::function<void()> startCallback, endCallback;
};

//==============================================================================
class AlxEditor : public juce::AudioProcessorEditor, public AlxMessageSink, public AlxFilterLink
{
public:
    /** The root module's property that keeps the user scale factor. */
    static constexpr const char* scaleFactorProperty = "editorScaleFactor";

    /** The range a scale factor must lie in; a stored value outside it is not used. */
    static constexpr float minimumScale = 0.25f;
    static constexpr float maximumScale = 4.0f;

    /** Message thread. Installs the constrainer and the corner resizer; sets no size (the
        concrete editor does, once its panels exist).
    */
    explicit AlxEditor (AlxFilter& owner);
    ~AlxEditor() override;

    //==============================================================================
    /** Message thread. Computes the natural size into width and height and, unless measureOnly,
        places the panels. Must not resize the editor.
    */
    virtual void layoutPanels (bool measureOnly, int& width, int& height) = 0;

    /** Message thread. Places the panels (layoutPanels without measureOnly). */
    virtual void updateLayout();

    /** Message thread. (0, 0, natural width, natural height). */
    virtual juce::Rectangle<int> getNaturalBounds();

    /** Message thread. The corner resizer among the children, or null. */
    virtual juce::ResizableCornerComponent* findResizer() const;

    /** Message thread. Reads (first run) or stores (later runs) the scale factor, applies it
        to the desktop, returns the editor to its natural size and sets the size limits of a drag.
    */
    virtual void updateScale();

    //==============================================================================
    /** Message thread. The services for menus, dialogs, file choosers and links. */
    AlxUiServices& getUiServices() const { return *uiServices; }

    /** Message thread. Replaces the services (tests put a recording fake here). Not null. */
    void setUiServices (std::unique_ptr<AlxUiServices> services);

    /** Message thread. The processor's module container, or null. */
    AlxModuleContainer* getModuleContainer() const;

    /** Message thread. The constrainer of the corner resizer (tests simulate drags with it). */
    AlxConstrainer& getConstrainer() { return constrainer; }

    /** The user scale factor now; 0 before the first updateScale. */
    float getUserScaleFactor() const { return scaleFactor; }

    //==============================================================================
    /** Any thread. A stored scale factor as it is used: the value when it is finite and within
        minimumScale..maximumScale, otherwise 1.
    */
    static float sanitiseStoredScale (double stored) noexcept;

    /** Any thread. A dragged scale factor as it is used: clamped to minimumScale..maximumScale
        (1 when it is not finite).
    */
    static float clampScale (double scale) noexcept;

    /** Message thread. One wheel step of target: deltaY > 0 moves back, < 0 forward, by one
        value, or by a 25th of the values on a rotary domain; past either end it stops at the first
        or last value. Nothing happens for deltaY 0, no target, or a target with no current value
        (continuous domains). True when a value was set.
    */
    static bool stepWheelTarget (AlxParameter* target, float deltaY);

    //==============================================================================
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void resized() override;
    void setScaleFactor (float newScale) override;
    void paintOverChildren (juce::Graphics& g) override;
    void messageReceived (void* sender, int kind, int ticks) override;

protected:
    /** The root module's property set, or null. */
    AlxPropertySet* getRootProperties() const;

private:
    /** The drag's size limits: the sizes of minimumScale and maximumScale at the desktop scale
        of the moment, for the given natural size.
    */
    void updateSizeLimits (int naturalWidth, int naturalHeight);

    float scaleFactor = 0.0f;
    bool scalingSuspended = false;
    AlxConstrainer constrainer;
    std::unique_ptr<AlxUiServices> uiServices;

    JUCE_DECLARE_NON_COPYABLE (AlxEditor)
};
