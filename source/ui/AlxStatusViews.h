#pragma once

#include "ui/AlxPanel.h"

#include <vector>

class AlxArpModule;
class AlxGrooveModule;
class AlxLFOGroupModule;
class AlxProgramModule;
class AlxTransportModule;
class AlxTriggerModule;
class AlxValue;

/*  The status views: read-only live displays inside the module panels. They show what the
    running pattern does at the trigger module's latest trigger, after LFO modulation.

        AlxLFOView      (LFO panel)      the edited LFO's curve over the bar of the latest trigger,
                                         one bar per trigger step, the step of the latest trigger
                                         filled and underlined
        AlxArpView      (Arp panel)      doubling and arp mask
        AlxGrooveView   (Groove panel)   groove amount, width and beats
        AlxTriggerView  (Trigger panel)  step, velocity and gate

    Refresh protocol. A view listens to the transport's state parameter (bar, beat, trigger step,
    tick), the program module's parameters and its own module's parameters. Every message it
    receives marks it for a refresh; the refresh itself (re-reading the modules, which takes the
    locks the audio thread takes too) runs at most once per refreshIntervalMs, from a timer that
    runs only while a refresh is pending, or earlier when the view is painted while one is
    pending. So a burst of messages (one per block, or the resent values of a program change)
    costs one refresh.

    The views never change a parameter and keep no lock of their own.

    Threads: message thread only.
*/
class AlxStatusView : public AlxPanel, private juce::Timer
{
public:
    /** The shortest time between two refreshes caused by messages (about 30 per second). */
    static constexpr int refreshIntervalMs = 33;

    /** Message thread. A panel named "Status" of the given preferred size, in the combo-box
        background colour, registered with the transport's state parameter and the program
        module's parameters.
    */
    AlxStatusView (AlxEditor* editor, int width, int height);

    /** Message thread. Leaves the transport's state parameter and the program module's
        parameters (subclasses leave their own module first).
    */
    ~AlxStatusView() override;

    //==============================================================================
    /** Message thread. Re-reads what the view shows and repaints it; nothing in the base. */
    virtual void refresh();

    /** Message thread. The base's part of the message protocol: a bar, beat, trigger-step or tick
        message of the transport's state parameter, or any message of the program parameter,
        marks the view for a refresh and answers true; anything else answers false.
    */
    bool handleMessage (void* sender, int kind, int ticks) override;

    /** Message thread. Marks the view for a refresh (see above). */
    void requestRefresh();

    /** Message thread. Whether a refresh is pending. */
    bool isRefreshPending() const noexcept { return refreshPending; }

    /** Message thread. Runs the pending refresh now, if there is one. */
    void refreshIfPending();

    //==============================================================================
    /** Any thread. The label colour of the views: the text colour with red, green and blue
        x 0.6666667 (truncated), alpha unchanged.
    */
    static juce::Colour deriveLabelColour (juce::Colour text) noexcept;

    void paint (juce::Graphics& g) override;

protected:
    /** Message thread. Modules of the editor's container, or null. */
    AlxTransportModule* getTransportModule() const;
    AlxProgramModule* getProgramModule() const;
    AlxTriggerModule* findTriggerModule() const;

private:
    void timerCallback() override;

    bool refreshPending = false;

    JUCE_DECLARE_NON_COPYABLE (AlxStatusView)
};

//==============================================================================
/*  What the LFO view draws, computed from its data by a pure function (computePlot), so that
    painting only draws it. Coordinates are pixels of the view.
*/
struct AlxLFOPlot
{
    struct Step
    {
        juce::Rectangle<int> bounds; // from the LFO level down to the bottom line
        bool current = false;        // the step that holds the latest trigger: filled, with the mark
    };

    bool valid = false;              // false: the bar could not be measured, nothing is drawn
    float top = 0, bottom = 0;       // the plot's top and bottom lines
    float left = 0, right = 0;       // the frame's left and right edges
    std::vector<float> beatLines;    // x of each beat line, from top to bottom
    std::vector<Step> steps;
    juce::Rectangle<int> mark;       // under the current step; empty without one
    std::vector<juce::Point<float>> curve;
};

//==============================================================================
/*  The LFO view (292 x 142): the curve of the LFO the LFO panel edits over the bar that holds
    the latest trigger, sampled every 1/32 quarter note, with one bar per trigger step of that bar
    as high as the LFO's output there.

    The time signature is read once per refresh, from the transport's locked copy of its
    position, and used for both the bar and the engine. A bar whose length is not a finite
    positive number draws no plot.
*/
class AlxLFOView : public AlxStatusView
{
public:
    static constexpr int preferredWidth = 292;
    static constexpr int preferredHeight = 142;

    /** Quarter notes between two curve samples. */
    static constexpr double curveStep = 0.03125;

    /** Message thread. Refreshes once, then registers with the LFO group (all of its and both
        LFOs' parameters).
    */
    explicit AlxLFOView (AlxEditor* editor);
    ~AlxLFOView() override;

    /** Message thread. Modules 7000 and 4000 of the editor's container, or null. */
    virtual AlxLFOGroupModule* getLFOGroupModule() const;
    virtual AlxTriggerModule* getTriggerModule() const;

    /** Message thread. Reads the bar of the latest trigger: its steps from the trigger module,
        the LFO's output at each and the curve (under the engine's lock).
    */
    void refresh() override;

    /** Message thread. Every message marks the view for a refresh; always handled. */
    bool handleMessage (void* sender, int kind, int ticks) override;

    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** The plot for the current data and size. */
    const AlxLFOPlot& getPlot() const noexcept { return plot; }

    //==============================================================================
    /** What computePlot draws from. */
    struct PlotInput
    {
        double currentPosition = 0, barStart = 0, barEnd = 0, barLength = 0, beatLength = 0;
        const std::vector<double>& triggerTimes;
        const std::vector<double>& triggerIntervals;
        const std::vector<double>& triggerValues;
        const std::vector<double>& curve;
    };

    /** Any thread. The plot of a width x height view (into plot, whose storage is reused):
        beat lines, frame, steps (the one holding currentPosition filled, with its mark) and curve.
    */
    static void computePlot (int width, int height, const PlotInput& input, AlxLFOPlot& plot);

    //==============================================================================
    // What the last refresh read (quarter notes; LFO outputs 0..1).
    double currentPosition = 0;
    double barStart = 0;
    double barEnd = 0;
    double barLength = 0;
    double beatLength = 0;
    std::vector<double> triggerTimes;
    std::vector<double> triggerIntervals;
    std::vector<double> triggerValues;
    std::vector<double> curve;

private:
    void updatePlot();

    AlxLFOPlot plot;
};

//==============================================================================
/** A view of one line of labelled values, read at the latest trigger. */
class AlxTextStatusView : public AlxStatusView
{
public:
    static constexpr int preferredWidth = 255;
    static constexpr int preferredHeight = 20;

    struct Field
    {
        const char* label;
        juce::Rectangle<int> labelBox;
        juce::Rectangle<int> valueBox;
    };

    /** Message thread. The value pointers start null: only the labels show until the first
        refresh.
    */
    explicit AlxTextStatusView (AlxEditor* editor);

    /** Message thread. Every message marks the view for a refresh; always handled. */
    bool handleMessage (void* sender, int kind, int ticks) override;

    /** Message thread. The labels in the label colour, then the text of every value that is not
        null, in the popup-menu font.
    */
    void paintOverChildren (juce::Graphics& g) override;

protected:
    /** The fields in drawing order, and the value field index shows (null: none). */
    virtual const std::vector<Field>& getFields() const = 0;
    virtual const AlxValue* getShownValue (size_t index) const = 0;
};

//==============================================================================
/** The Arp view (255 x 20): "doubling" and "arp mask". */
class AlxArpView : public AlxTextStatusView
{
public:
    explicit AlxArpView (AlxEditor* editor);
    ~AlxArpView() override;

    /** Message thread. The modulated doubling and arpeggio mask at the latest trigger. */
    void refresh() override;

    AlxValue* doublingValue = nullptr;
    AlxValue* arpeggioValue = nullptr;

protected:
    const std::vector<Field>& getFields() const override;
    const AlxValue* getShownValue (size_t index) const override;

private:
    AlxArpModule* findArpModule() const;
};

//==============================================================================
/** The Groove view (255 x 20): "groove", "width" and "beats". */
class AlxGrooveView : public AlxTextStatusView
{
public:
    explicit AlxGrooveView (AlxEditor* editor);
    ~AlxGrooveView() override;

    /** Message thread. Modules 5000 and 4000 of the editor's container, or null. */
    virtual AlxGrooveModule* getGrooveModule() const;
    virtual AlxTriggerModule* getTriggerModule() const;

    /** Message thread. The modulated pattern, amount and width at the latest trigger. */
    void refresh() override;

    AlxValue* patternValue = nullptr;
    AlxValue* amountValue = nullptr;
    AlxValue* widthValue = nullptr;

protected:
    const std::vector<Field>& getFields() const override;
    const AlxValue* getShownValue (size_t index) const override;
};

//==============================================================================
/** The Trigger view (255 x 20): "step", "vel" and "gate". */
class AlxTriggerView : public AlxTextStatusView
{
public:
    explicit AlxTriggerView (AlxEditor* editor);
    ~AlxTriggerView() override;

    /** Message thread. Module 4000 of the editor's container, or null. */
    virtual AlxTriggerModule* getTriggerModule() const;

    /** Message thread. The modulated interval, velocity and gate at the latest trigger. */
    void refresh() override;

    AlxValue* intervalValue = nullptr;
    AlxValue* velocityValue = nullptr;
    AlxValue* gateValue = nullptr;

protected:
    const std::vector<Field>& getFields() const override;
    const AlxValue* getShownValue (size_t index) const override;
};
