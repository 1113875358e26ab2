/*
 * Live status displays that redraw after messages from the transport's state parameter, the
 * program parameter or the view's own module. Messages only set a pending flag and start a timer
 * if it is idle. The timer callback, or an earlier paint, then runs refresh() once and stops the
 * timer. The LFO view's refresh reads the bar around the latest trigger, its trigger steps, the
 * LFO's output at each step and a sampled curve. computePlot turns that data into pixel geometry,
 * so paintOverChildren only draws it. The text views supply a static field layout and value
 * pointers in matching order, and the shared paintOverChildren draws labels first, then values.
 * Each constructor registers the view as a sink and its destructor unregisters it in the same way.
 */
#include "ui/AlxStatusViews.h"

#include "core/AlxModuleId.h"
#include "core/AlxParameter.h"
#include "modules/AlxArpModule.h"
#include "modules/AlxGrooveModule.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxTransportModule.h"
#include "modules/AlxTriggerModule.h"
#include "plugin/AlxProgramModule.h"
#include "ui/AlxModuleLookup.h"

#include <cmath>
#include <iterator>

//==============================================================================
AlxStatusView::AlxStatusView (AlxEditor* editorToUse, int width, int height)
    : AlxPanel (editorToUse, "Status", {}, width, height, false)
{
    // The views sit on the plain background colour, not on the lightened panel colour.
    setPanelColour (findColour (juce::ComboBox::backgroundColourId));

    // If the transport or its state parameter is missing at construction, the view never hears
    // transport messages; the destructor looks the modules up again the same way to unregister.
    if (auto* transport = getTransportModule())
        if (auto* state = transport->getStateParameter())
            state->addSink (this);

    if (auto* program = getProgramModule())
        program->addParameterSink (this, false);
}

AlxStatusView::~AlxStatusView()
{
    // The timer is stopped before unregistering so that no pending refresh runs while the view is
    // being torn down.
    stopTimer();

    if (auto* transport = getTransportModule())
        if (auto* state = transport->getStateParameter())
            state->removeSink (this);

    if (auto* program = getProgramModule())
        program->removeParameterSink (this, false);
}

void AlxStatusView::refresh() {}

// Only the sender's identity is tested. Any sender that is not one of these two parameters gets
// false, which the subclasses treat as a message from their own module.
bool AlxStatusView::handleMessage (void* sender, int kind, int)
{
    if (sender == nullptr)
        return false;

    auto* transport = getTransportModule();
    auto* state = transport != nullptr ? transport->getStateParameter() : nullptr;

    if (state != nullptr && sender == static_cast<void*> (state))
    {
        // The incoming kind and each watched kind both go through AlxMessageKind::event, so they
        // are compared in the same form. A state-parameter message of any other event answers
        // false.
        const int event = AlxMessageKind::event (kind);

        for (const int watched : { AlxMessageKind::barChanged, AlxMessageKind::beatChanged,
                                   AlxMessageKind::triggerStep, AlxMessageKind::transportTick })
        {
            if (event == AlxMessageKind::event (watched))
            {
                requestRefresh();
                return true;
            }
        }

        return false;
    }

    auto* program = getProgramModule();
    auto* programParameter = program != nullptr ? program->getProgramParameter() : nullptr;

    // Any message of the program parameter marks a refresh, whatever its kind.
    if (programParameter != nullptr && sender == static_cast<void*> (programParameter))
    {
        requestRefresh();
        return true;
    }

    return false;
}

void AlxStatusView::requestRefresh()
{
    refreshPending = true;

    // Restarting a running JUCE timer resets its countdown, so the timer is started only when
    // idle. Otherwise a steady stream of messages could keep postponing the refresh.
    if (! isTimerRunning())
        startTimer (refreshIntervalMs);
}

void AlxStatusView::refreshIfPending()
{
    if (! refreshPending)
        return;

    // Clearing the flag and stopping the timer first keeps the timer running only while something
    // is pending. The next request starts a fresh 33 ms wait.
    refreshPending = false;
    stopTimer();
    refresh();
}

void AlxStatusView::timerCallback()
{
    refreshIfPending();
}

void AlxStatusView::paint (juce::Graphics& g)
{
    // A view painted before its timer came shows the latest state all the same.
    refreshIfPending();
    AlxPanel::paint (g);
}

juce::Colour AlxStatusView::deriveLabelColour (juce::Colour c) noexcept
{
    // Each channel is truncated after scaling, e.g. 255 gives 170 and 100 gives 66; alpha is kept.
    const auto scale = [] (juce::uint8 v) { return (juce::uint8) (int) ((float) v * 0.6666667f); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}

AlxTransportModule* AlxStatusView::getTransportModule() const
{
    return alxFindModule<AlxTransportModule> (*this, AlxModuleId::transport);
}

AlxProgramModule* AlxStatusView::getProgramModule() const
{
    return alxFindModule<AlxProgramModule> (*this, AlxModuleId::program);
}

AlxTriggerModule* AlxStatusView::findTriggerModule() const
{
    return alxFindModule<AlxTriggerModule> (*this, AlxModuleId::trigger);
}

//==============================================================================
AlxLFOView::AlxLFOView (AlxEditor* editorToUse)
    : AlxStatusView (editorToUse, preferredWidth, preferredHeight)
{
    // Refreshes before registering with the LFO group, so the first plot exists before any message
    // can arrive.
    refresh();

    if (auto* group = getLFOGroupModule())
        group->addParameterSink (this, false);
}

AlxLFOView::~AlxLFOView()
{
    if (auto* group = getLFOGroupModule())
        group->removeParameterSink (this, false);
}

AlxLFOGroupModule* AlxLFOView::getLFOGroupModule() const
{
    return alxFindModule<AlxLFOGroupModule> (*this, AlxModuleId::lfoGroup);
}

AlxTriggerModule* AlxLFOView::getTriggerModule() const { return findTriggerModule(); }

bool AlxLFOView::handleMessage (void* sender, int kind, int ticks)
{
    // A false answer means the message came from a sender the base does not watch, such as the LFO
    // group; the view refreshes then too, so every message leads to a refresh.
    if (! AlxStatusView::handleMessage (sender, kind, ticks))
        requestRefresh();

    return true;
}

void AlxLFOView::refresh()
{
    auto* trigger = getTriggerModule();
    auto* group = getLFOGroupModule();
    auto* transport = getTransportModule();

    // Without a trigger module, the view shows the bar that starts at position 0.
    currentPosition = trigger != nullptr ? trigger->getLastTriggerPosition() : 0.0;

    // The time signature is taken once, from the locked copy, for the bar and the engine alike.
    AlxTransportModule::PositionInfo info;
    // These defaults are used when there is no transport; only the time signature is used below.
    info.bpm = 120.0;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;

    if (transport != nullptr)
    {
        int bar = 0, beat = 0;
        bool hostSynced = false;
        // The bar, beat and host-sync outputs are required by the call but not used here.
        transport->getPositionInfo (info, bar, beat, hostSynced);
    }

    const int numerator = info.timeSigNumerator;
    const int denominator = info.timeSigDenominator;
    // Lengths are in quarter notes. For 6/8, beatLength is 4/8 = 0.5 and barLength is 0.5 × 6 =
    // 3.0.
    beatLength = 4.0 / (double) denominator;
    barLength = beatLength * (double) numerator;

    // Everything is cleared first, so an unmeasurable bar leaves empty data and a zero-width bar.
    triggerTimes.clear();
    triggerIntervals.clear();
    triggerValues.clear();
    curve.clear();
    barStart = barEnd = 0.0;

    // A denominator of 0 makes beatLength infinite, which fails this test, so computePlot then
    // marks the plot invalid.
    const bool measurable = std::isfinite (barLength) && barLength > 0.0 && std::isfinite (beatLength) && beatLength > 0.0
                            && std::isfinite (currentPosition);

    if (measurable)
    {
        // Snaps down to the start of the bar holding the position. For 6/8 at position 7.2:
        // floor(7.2 / 3) = 2, so barStart is 6 and barEnd is 9.
        barStart = std::floor (currentPosition / barLength) * barLength;
        barEnd = barStart + barLength;

        if (trigger != nullptr)
            trigger->computeTriggerTimes (barStart, barEnd, triggerTimes, triggerIntervals);

        auto* lfo = group != nullptr ? group->getSelectedLfo() : nullptr;

        if (auto* engine = lfo != nullptr ? lfo->getEngine() : nullptr)
        {
            // One lock covers setting the time signature and both reads, so the values and the
            // curve see the same signature. The lock is released before plotting.
            const juce::ScopedLock sl (engine->getLock());
            engine->setTimeSignature (numerator, denominator, false);
            engine->getValuesAt (triggerTimes, triggerValues);
            engine->sampleCurve (barStart, barEnd, curveStep, curve, true);
        }
    }

    // The plot is rebuilt before repainting because paintOverChildren draws only the stored plot.
    updatePlot();
    repaint();
}

void AlxLFOView::resized()
{
    AlxStatusView::resized();
    // The plot's pixel geometry depends on the size, so it is recomputed whenever the view is
    // resized.
    updatePlot();
}

void AlxLFOView::updatePlot()
{
    const PlotInput input { currentPosition, barStart, barEnd, barLength, beatLength,
                            triggerTimes, triggerIntervals, triggerValues, curve };
    computePlot (getWidth(), getHeight(), input, plot);
}

void AlxLFOView::computePlot (int width, int height, const PlotInput& in, AlxLFOPlot& plot)
{
    plot.beatLines.clear();
    plot.steps.clear();
    plot.curve.clear();
    plot.mark = {};

    const double span = in.barEnd - in.barStart;
    plot.valid = std::isfinite (in.barLength) && in.barLength > 0.0 && std::isfinite (in.beatLength) && in.beatLength > 0.0
                 && std::isfinite (span) && span > 0.0;

    if (! plot.valid)
        return;

    // There is a 15 px margin on each side. For the 292 × 142 view, pw is 262, ph is 112 and the
    // bottom line is at y 127.
    const float pw = (float) (width - 30);
    const int ph = height - 30;

    plot.left = 15.0f;
    plot.top = 15.0f;
    plot.bottom = (float) (height - 15);
    plot.right = pw + 16.0f;

    // The count truncates, so 7/8 (bar 3.5, beat 0.5) gives 7 lines, and each line is spaced pw /
    // count apart.
    const int count = (int) (in.barLength / in.beatLength);

    for (int i = 0; i < count; ++i)
        plot.beatLines.push_back (15.0f + (float) i * pw / (float) count);

    // u is pixels per quarter note; for a 4/4 bar at width 292 it is 262 / 4 = 65.5.
    const double u = (double) pw / span;
    // Only as many steps are drawn as all three vectors have, so vectors of unequal length never
    // index out of range.
    const size_t numSteps = std::min ({ in.triggerTimes.size(), in.triggerIntervals.size(), in.triggerValues.size() });

    for (size_t k = 0; k < numSteps; ++k)
    {
        const double time = in.triggerTimes[k];
        const double interval = in.triggerIntervals[k];
        // Example with u = 65.5, barStart 0, time 1.0, interval 0.5 and value 0.25: x = 80, w =
        // (int)(32.75 + 1) = 33, v = (int)(0.75 × 112) = 84, giving bounds {80, 99, 33, 29}.
        const int x = (int) (15.0f + (float) ((time - in.barStart) * u));
        const int w = (int) ((float) (u * interval) + 1.0f);
        const int v = (int) ((1.0 - in.triggerValues[k]) * ph);

        AlxLFOPlot::Step step;
        step.bounds = { x, 15 + v, w, ph - v + 1 };
        // The 1e-8 margin keeps a position lying at the very end of a step from also counting as
        // inside it.
        step.current = time <= in.currentPosition && in.currentPosition < time + interval - 1.0e-8;

        if (step.current)
            plot.mark = { x, ph + 18, w, 2 };

        plot.steps.push_back (step);
    }

    const size_t n = in.curve.size();

    if (n >= 2)
    {
        // Curve samples are spread evenly across the plot width by index, so the first sample
        // lands on the left edge and the last on pw + 15.
        const float step = pw / (float) (n - 1);

        for (size_t j = 0; j < n; ++j)
            plot.curve.push_back ({ 15.0f + (float) j * step, 15.0f + (float) ((1.0 - in.curve[j]) * ph) });
    }
}

void AlxLFOView::paintOverChildren (juce::Graphics& g)
{
    AlxStatusView::paintOverChildren (g);

    if (! plot.valid)
        return;

    const auto text = findColour (juce::ComboBox::textColourId);
    const auto grid = deriveLabelColour (text);

    g.setColour (grid);

    for (const float x : plot.beatLines)
        g.drawLine (x, plot.top, x, plot.bottom, 1.0f);

    g.drawLine (plot.left, plot.top, plot.right, plot.top, 1.0f);
    g.drawLine (plot.left, plot.bottom, plot.right, plot.bottom, 1.0f);
    g.drawLine (plot.right, plot.top, plot.right, plot.bottom, 1.0f);

    g.setColour (text);

    // Only the step holding the current position is filled; the others are outlined in the text
    // colour.
    for (const auto& step : plot.steps)
    {
        if (step.current)
            g.fillRect (step.bounds);
        else
            g.drawRect (step.bounds.toFloat(), 1.0f);
    }

    if (! plot.mark.isEmpty())
    {
        g.setColour (grid);
        g.fillRect (plot.mark);
    }

    // The curve uses the grid colour at half alpha, so the step bars stay readable under it.
    g.setColour (grid.withAlpha ((juce::uint8) 128));

    for (size_t j = 1; j < plot.curve.size(); ++j)
        g.drawLine ({ plot.curve[j - 1], plot.curve[j] }, 1.0f);
}

//==============================================================================
AlxTextStatusView::AlxTextStatusView (AlxEditor* editorToUse)
    : AlxStatusView (editorToUse, preferredWidth, preferredHeight)
{
}

bool AlxTextStatusView::handleMessage (void* sender, int kind, int ticks)
{
    if (! AlxStatusView::handleMessage (sender, kind, ticks))
        requestRefresh();

    return true;
}

void AlxTextStatusView::paintOverChildren (juce::Graphics& g)
{
    AlxStatusView::paintOverChildren (g);

    const auto& fields = getFields();
    const auto text = findColour (juce::ComboBox::textColourId);

    g.setFont (getLookAndFeel().getPopupMenuFont());
    g.setColour (deriveLabelColour (text));

    for (const auto& field : fields)
        g.drawFittedText (field.label, field.labelBox, juce::Justification::centredLeft, 1);

    g.setColour (text);

    // Indices follow getFields' order. A null value, as before the first refresh, leaves only its
    // label showing.
    for (size_t i = 0; i < fields.size(); ++i)
        if (const auto* value = getShownValue (i))
            g.drawFittedText (value->getText(), fields[i].valueBox, juce::Justification::centredLeft, 1);
}

//==============================================================================
AlxArpView::AlxArpView (AlxEditor* editorToUse) : AlxTextStatusView (editorToUse)
{
    if (auto* arp = findArpModule())
        arp->addParameterSink (this, false);
}

AlxArpView::~AlxArpView()
{
    if (auto* arp = findArpModule())
        arp->removeParameterSink (this, false);
}

AlxArpModule* AlxArpView::findArpModule() const
{
    return alxFindModule<AlxArpModule> (*this, AlxModuleId::arpeggiator);
}

void AlxArpView::refresh()
{
    auto* trigger = findTriggerModule();
    auto* arp = findArpModule();
    const double beat = trigger != nullptr ? trigger->getLastTriggerPosition() : 0.0;

    // The values are read at the latest trigger's position, or at 0 without a trigger module;
    // without an arp module they are null and show nothing.
    doublingValue = arp != nullptr ? arp->getModulatedDoubling (beat, nullptr) : nullptr;
    arpeggioValue = arp != nullptr ? arp->getModulatedArpeggio (beat, nullptr) : nullptr;
    repaint();
}

const std::vector<AlxTextStatusView::Field>& AlxArpView::getFields() const
{
    // One static layout is shared by every instance; each field holds its label, label box and
    // value box in view pixels.
    static const std::vector<Field> fields { { "doubling", { 15, 0, 80, 20 }, { 65, 0, 55, 20 } },
                                             { "arp mask", { 125, 0, 80, 20 }, { 180, 0, 50, 20 } } };
    return fields;
}

const AlxValue* AlxArpView::getShownValue (size_t index) const
{
    const AlxValue* values[] = { doublingValue, arpeggioValue };
    return index < std::size (values) ? values[index] : nullptr;
}

//==============================================================================
AlxGrooveView::AlxGrooveView (AlxEditor* editorToUse) : AlxTextStatusView (editorToUse)
{
    if (auto* groove = getGrooveModule())
        groove->addParameterSink (this, false);
}

AlxGrooveView::~AlxGrooveView()
{
    if (auto* groove = getGrooveModule())
        groove->removeParameterSink (this, false);
}

AlxGrooveModule* AlxGrooveView::getGrooveModule() const
{
    return alxFindModule<AlxGrooveModule> (*this, AlxModuleId::groove);
}

AlxTriggerModule* AlxGrooveView::getTriggerModule() const { return findTriggerModule(); }

void AlxGrooveView::refresh()
{
    auto* trigger = getTriggerModule();
    auto* groove = getGrooveModule();
    const double beat = trigger != nullptr ? trigger->getLastTriggerPosition() : 0.0;

    patternValue = groove != nullptr ? groove->getModulatedPattern (beat, nullptr) : nullptr;
    amountValue = groove != nullptr ? groove->getModulatedAmount (beat, nullptr) : nullptr;
    widthValue = groove != nullptr ? groove->getModulatedWidth (beat, nullptr) : nullptr;
    repaint();
}

const std::vector<AlxTextStatusView::Field>& AlxGrooveView::getFields() const
{
    static const std::vector<Field> fields { { "groove", { 15, 0, 40, 20 }, { 55, 0, 50, 20 } },
                                             { "width", { 90, 0, 40, 20 }, { 125, 0, 50, 20 } },
                                             { "beats", { 160, 0, 40, 20 }, { 195, 0, 50, 20 } } };
    return fields;
}

const AlxValue* AlxGrooveView::getShownValue (size_t index) const
{
    // The order must match getFields: amount under "groove", width under "width" and pattern under
    // "beats".
    const AlxValue* values[] = { amountValue, widthValue, patternValue };
    return index < std::size (values) ? values[index] : nullptr;
}

//==============================================================================
AlxTriggerView::AlxTriggerView (AlxEditor* editorToUse) : AlxTextStatusView (editorToUse)
{
    if (auto* trigger = getTriggerModule())
        trigger->addParameterSink (this, false);
}

AlxTriggerView::~AlxTriggerView()
{
    if (auto* trigger = getTriggerModule())
        trigger->removeParameterSink (this, false);
}

AlxTriggerModule* AlxTriggerView::getTriggerModule() const { return findTriggerModule(); }

void AlxTriggerView::refresh()
{
    auto* trigger = getTriggerModule();
    const double beat = trigger != nullptr ? trigger->getLastTriggerPosition() : 0.0;

    intervalValue = trigger != nullptr ? trigger->getModulatedInterval (beat, nullptr) : nullptr;
    velocityValue = trigger != nullptr ? trigger->getModulatedVelocity (beat, nullptr) : nullptr;
    gateValue = trigger != nullptr ? trigger->getModulatedGate (beat, nullptr) : nullptr;
    repaint();
}

const std::vector<AlxTextStatusView::Field>& AlxTriggerView::getFields() const
{
    static const std::vector<Field> fields { { "step", { 15, 0, 40, 20 }, { 45, 0, 50, 20 } },
                                             { "vel", { 100, 0, 40, 20 }, { 125, 0, 50, 20 } },
                                             { "gate", { 170, 0, 40, 20 }, { 200, 0, 50, 20 } } };
    return fields;
}

const AlxValue* AlxTriggerView::getShownValue (size_t index) const
{
    const AlxValue* values[] = { intervalValue, velocityValue, gateValue };
    return index < std::size (values) ? values[index] : nullptr;
}
