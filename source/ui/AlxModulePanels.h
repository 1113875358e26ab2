#pragma once

#include "ui/AlxPanel.h"

#include <memory>

class AlxArpModule;
class AlxArpView;
class AlxDomain;
class AlxGrooveModule;
class AlxGrooveView;
class AlxLFOGroupModule;
class AlxLFOView;
class AlxMidiInputGroupModule;
class AlxMidiOutputGroupModule;
class AlxSynthModule;
class AlxTriggerModule;
class AlxTriggerView;

/*  The module panels: one AlxParamPanel per musical module, filled once by its constructor with
    a fixed sequence of spacers (which shape the rows), the module's status view where it has one,
    and one parameter control per shown parameter. They keep no state beyond their children;
    every edit goes through the controls and the parameters.

        panel     module (id)                    icon archive / entry       width  view
        "LFO"     LFO group (7000)               lfoicon / lfo.svg          345    AlxLFOView
        "Arp"     arpeggiator (6000)             chordicon / chord.svg      305    AlxArpView
        "Groove"  groove (5000)                  grooveicon / groove.svg    305    AlxGrooveView
        "Synth"   synthesiser (8000)             synthicon / synth.svg      345    -
        "Midi"    MIDI input (3000), output      midiicon / midi.svg        305    -
                  (3100) groups
        "Trigger" trigger (4000)                 triggericon / trigger.svg  305    AlxTriggerView

    A panel's preferred height follows from its children's row layout; the component carries the
    panel's name (the snapshot tool finds panels by it). An icon that cannot be loaded leaves the
    panel without one.

    Threads: message thread only.
*/

//==============================================================================
/** The LFO panel: the view, which LFO is edited, then that LFO's shape, frequency, level, DC
    offset, phase, noise and pulse width. The controls are bound to the LFO group's parameters
    that stand for the selected LFO, so switching the radio retargets them.
*/
class AlxLFOPanel : public AlxParamPanel
{
public:
    static constexpr int preferredWidth = 345;

    explicit AlxLFOPanel (AlxEditor* editor);
    ~AlxLFOPanel() override;

    /** Module 7000, or null. */
    virtual AlxLFOGroupModule* getLFOGroupModule() const;

    AlxLFOView* getView() const noexcept { return view; }

private:
    AlxLFOView* view = nullptr; // owned as a child
};

//==============================================================================
/** The Arp panel: the view, then the arpeggio mask and the doubling. */
class AlxArpPanel : public AlxParamPanel
{
public:
    static constexpr int preferredWidth = 305;

    explicit AlxArpPanel (AlxEditor* editor);
    ~AlxArpPanel() override;

    /** Module 6000, or null. */
    virtual AlxArpModule* getArpModule() const;

    AlxArpView* getView() const noexcept { return view; }

private:
    AlxArpView* view = nullptr;
};

//==============================================================================
/** The Groove panel: the view, amount and width knobs, then the beat pattern. */
class AlxGroovePanel : public AlxParamPanel
{
public:
    static constexpr int preferredWidth = 305;

    explicit AlxGroovePanel (AlxEditor* editor);
    ~AlxGroovePanel() override;

    /** Module 5000, or null. */
    virtual AlxGrooveModule* getGrooveModule() const;

    AlxGrooveView* getView() const noexcept { return view; }

private:
    AlxGrooveView* view = nullptr;
};

//==============================================================================
/** The Synth panel: the gain knob. */
class AlxSynthPanel : public AlxParamPanel
{
public:
    static constexpr int preferredWidth = 345;

    explicit AlxSynthPanel (AlxEditor* editor);
    ~AlxSynthPanel() override;

    /** Module 8000, or null. */
    virtual AlxSynthModule* getSynthModule() const;
};

//==============================================================================
/*  The Midi panel: source, channel and track of the MIDI input (300100), then destination and
    channel of the MIDI output (310100), every combo box with label width 45 and combo width 140.

    It also runs the "Midi Settings" dialog. The kind showMidiSettings (0x0A06) opens it, from
    the "Configure..." entry of the source list or of the destination list, or from the MIDI
    input group's command parameter (the standalone application's menu). The dialog is
    asynchronous and goes through the editor's UI services:

        showMidiSettings ──► both group modules resolved, selector content (570 x 350)
                             ──► "Midi Settings" dialog, grey 85/85/85, Escape closes, fixed size
        dialog closed    ──► input group, then output group rebuild their device lists
                             (through the modules, whether or not the panel still exists)

    While its dialog is open a panel ignores further requests. A panel deleted while its dialog
    is open rebuilds the lists at once and has the services close the dialog, so the dialog never
    outlives the editor (its content uses the groups' device managers).
*/
class AlxMidiPanel : public AlxParamPanel
{
public:
    static constexpr int preferredWidth = 305;
    static constexpr int labelWidth = 45;
    static constexpr int comboWidth = 140;

    /** The dialog's title and background. */
    static constexpr const char* dialogTitle = "Midi Settings";
    static juce::Colour dialogBackground() { return juce::Colour (85, 85, 85); }

    /** Message thread. The children, then the panel listens to the source and destination
        domains and to both groups' parameters.
    */
    explicit AlxMidiPanel (AlxEditor* editor);

    /** Message thread. Leaves the groups' parameters (output first) and the domains (input
        first); closes an open dialog (see above).
    */
    ~AlxMidiPanel() override;

    /** Modules 3000 and 3100, or null. */
    virtual AlxMidiInputGroupModule* getMidiInputGroupModule() const;
    virtual AlxMidiOutputGroupModule* getMidiOutputGroupModule() const;

    /** Message thread. Opens the "Midi Settings" dialog, unless this panel's dialog is open
        already or a group is missing.
    */
    virtual void showMidiSettings();

    /** Message thread. Whether this panel's dialog is open. */
    bool isShowingMidiSettings() const noexcept { return settingsDialog != nullptr; }

    /** Message thread. showMidiSettings for the kind showMidiSettings; every other message is
        ignored.
    */
    void messageReceived (void* sender, int kind, int ticks) override;

private:
    struct SettingsDialog;

    std::shared_ptr<SettingsDialog> settingsDialog;
    AlxDomain* sourceDomain = nullptr;      // the input's device domain, listened to
    AlxDomain* destinationDomain = nullptr; // the output's device domain, listened to
};

//==============================================================================
/** The Trigger panel: the view, the step interval (label width 40), velocity and gate. */
class AlxTriggerPanel : public AlxParamPanel
{
public:
    static constexpr int preferredWidth = 305;

    explicit AlxTriggerPanel (AlxEditor* editor);
    ~AlxTriggerPanel() override;

    /** Module 4000, or null. */
    virtual AlxTriggerModule* getTriggerModule() const;

    AlxTriggerView* getView() const noexcept { return view; }

private:
    AlxTriggerView* view = nullptr;
};
