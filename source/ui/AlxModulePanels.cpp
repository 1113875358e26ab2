/*
 * Builds the editor's parameter panels for LFO, arpeggiator, groove, synth, MIDI and trigger. Each
 * constructor names the panel and sets its icon, then lays out a view and parameter controls in
 * flow order with spacers; a spacer with breakAfter ends its row. Modules are looked up by id
 * through alxFindModule at each use. A panel whose module is missing keeps only its spacers and
 * view. The MIDI panel also registers with the device domains and the group modules, and it shows
 * at most one "Midi Settings" dialog at a time, whose closing rebuilds the groups' device domains
 * once.
 */
#include "ui/AlxModulePanels.h"

#include "core/AlxModuleId.h"
#include "modules/AlxArpModule.h"
#include "modules/AlxGrooveModule.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxMidiInputGroupModule.h"
#include "modules/AlxMidiInputModule.h"
#include "modules/AlxMidiOutputGroupModule.h"
#include "modules/AlxMidiOutputModule.h"
#include "modules/AlxSynthModule.h"
#include "modules/AlxTriggerModule.h"
#include "ui/AlxEditor.h"
#include "ui/AlxMidiDeviceSelector.h"
#include "ui/AlxModuleLookup.h"
#include "ui/AlxStatusViews.h"
#include "ui/AlxUiResources.h"

namespace
{
/** The component's name and the icon from the panel's own archive (none when it cannot be read). */
void dressPanel (AlxPanel& panel, const char* archiveName, const char* entryName)
{
    panel.setName (panel.getPanelName());
    panel.setIcon (AlxUiResources::loadDrawable (archiveName, entryName));
}

void addSpacer (AlxParamPanel& panel, int width, int height, bool breakAfter = false)
{
    panel.addPanel (std::make_unique<AlxSpacer> (width, height, breakAfter));
}

template <typename ViewType>
ViewType* addView (AlxParamPanel& panel, AlxEditor* editor)
{
    // The panel takes ownership; the raw pointer returned is valid only as long as the panel keeps
    // the view.
    auto view = std::make_unique<ViewType> (editor);
    auto* raw = view.get();
    panel.addPanel (std::move (view));
    return raw;
}
} // namespace

//==============================================================================
AlxLFOPanel::AlxLFOPanel (AlxEditor* editorToUse)
    : AlxParamPanel (editorToUse, "LFO", {}, preferredWidth)
{
    dressPanel (*this, "lfoicon", "lfo.svg");
    // Looked up before the layout, but the view is still added when the module is missing; only
    // the controls depend on it.
    auto* group = getLFOGroupModule();

    // A 250-wide spacer with breakAfter works as a row break with vertical space, here 10 pixels
    // above the view.
    addSpacer (*this, 250, 10, true);
    view = addView<AlxLFOView> (*this, editorToUse);
    addSpacer (*this, 250, 12, true);

    if (group == nullptr)
        return;

    addParameterControl (group->getSelectedLfoParameter());
    addSpacer (*this, 12, 19);
    addParameterControl (group->getWaveformParameter());
    addSpacer (*this, 50, 19);
    addParameterControl (group->getFrequencyParameter());
    addSpacer (*this, 50, 19);
    addParameterControl (group->getFrequencyUnitParameter());
    // Rows: selected LFO, waveform, frequency and unit; then level, DC offset and phase; then
    // deviation and pulse width, indented 40 pixels.
    addSpacer (*this, 250, 20, true);
    addParameterControl (group->getLevelParameter());
    addSpacer (*this, 10, 19);
    addParameterControl (group->getDCOffsetParameter());
    addSpacer (*this, 10, 19);
    addParameterControl (group->getPhaseParameter());
    addSpacer (*this, 250, 12, true);
    addSpacer (*this, 40, 19);
    addParameterControl (group->getDeviationParameter());
    addSpacer (*this, 30, 19);
    addParameterControl (group->getPulseWidthParameter());
    addSpacer (*this, 300, 15, true);
}

AlxLFOPanel::~AlxLFOPanel() = default;

AlxLFOGroupModule* AlxLFOPanel::getLFOGroupModule() const
{
    return alxFindModule<AlxLFOGroupModule> (*this, AlxModuleId::lfoGroup);
}

//==============================================================================
AlxArpPanel::AlxArpPanel (AlxEditor* editorToUse)
    : AlxParamPanel (editorToUse, "Arp", {}, preferredWidth)
{
    dressPanel (*this, "chordicon", "chord.svg");
    auto* arp = getArpModule();

    addSpacer (*this, 250, 10, true);
    view = addView<AlxArpView> (*this, editorToUse);
    addSpacer (*this, 250, 12, true);

    if (arp == nullptr)
        return;

    addSpacer (*this, 15, 19);
    addParameterControl (arp->getArpeggioParameter());
    addSpacer (*this, 15, 19);
    addParameterControl (arp->getDoublingParameter());
}

AlxArpPanel::~AlxArpPanel() = default;

AlxArpModule* AlxArpPanel::getArpModule() const
{
    return alxFindModule<AlxArpModule> (*this, AlxModuleId::arpeggiator);
}

//==============================================================================
AlxGroovePanel::AlxGroovePanel (AlxEditor* editorToUse)
    : AlxParamPanel (editorToUse, "Groove", {}, preferredWidth)
{
    dressPanel (*this, "grooveicon", "groove.svg");
    auto* groove = getGrooveModule();

    addSpacer (*this, 250, 10, true);
    view = addView<AlxGrooveView> (*this, editorToUse);
    addSpacer (*this, 250, 10, true);

    if (groove == nullptr)
        return;

    addSpacer (*this, 10, 19);
    addParameterControl (groove->getAmountParameter());
    addSpacer (*this, 20, 19);
    addParameterControl (groove->getWidthParameter());
    addSpacer (*this, 250, 10, true);
    addSpacer (*this, 15, 19);
    addParameterControl (groove->getPatternParameter());
}

AlxGroovePanel::~AlxGroovePanel() = default;

AlxGrooveModule* AlxGroovePanel::getGrooveModule() const
{
    return alxFindModule<AlxGrooveModule> (*this, AlxModuleId::groove);
}

//==============================================================================
AlxSynthPanel::AlxSynthPanel (AlxEditor* editorToUse)
    : AlxParamPanel (editorToUse, "Synth", {}, preferredWidth)
{
    dressPanel (*this, "synthicon", "synth.svg");

    addSpacer (*this, 300, 10, true);

    // Without the synth module the panel holds only its two spacers.
    if (auto* synth = getSynthModule())
        addParameterControl (synth->getGainParameter());

    addSpacer (*this, 300, 13, true);
}

AlxSynthPanel::~AlxSynthPanel() = default;

AlxSynthModule* AlxSynthPanel::getSynthModule() const
{
    return alxFindModule<AlxSynthModule> (*this, AlxModuleId::synth);
}

//==============================================================================
/** One open "Midi Settings" dialog: what closing it needs, resolved before it opened. */
struct AlxMidiPanel::SettingsDialog
{
    // Both groups are non-null whenever a SettingsDialog exists, because showMidiSettings returns
    // before creating one if either is missing; close relies on this and does not check.
    AlxMidiInputGroupModule* inputGroup = nullptr;
    AlxMidiOutputGroupModule* outputGroup = nullptr;
    // A SafePointer, so the panel's destructor can tell whether the dialog is still showing the
    // content before asking to close it.
    juce::Component::SafePointer<juce::Component> content;
    // close can be reached both from the dialog's callback and from the panel's destructor; this
    // flag makes the device lists rebuild only once.
    bool closed = false;

    /** The first call rebuilds both device lists; later calls do nothing. */
    void close()
    {
        if (closed)
            return;

        closed = true;
        // The sources and destinations offered as parameters change only here, after the dialog is
        // gone, not while devices are being ticked.
        inputGroup->updateDeviceDomain();
        outputGroup->updateDeviceDomain();
    }
};

AlxMidiPanel::AlxMidiPanel (AlxEditor* editorToUse)
    : AlxParamPanel (editorToUse, "Midi", {}, preferredWidth)
{
    dressPanel (*this, "midiicon", "midi.svg");

    auto* inputGroup = getMidiInputGroupModule();
    auto* outputGroup = getMidiOutputGroupModule();
    // Only the first input and first output of each group get controls on this panel.
    auto* input = inputGroup != nullptr ? inputGroup->getInput (0) : nullptr;
    auto* output = outputGroup != nullptr ? outputGroup->getOutput (0) : nullptr;

    addSpacer (*this, 250, 10, true);

    if (input != nullptr)
    {
        addParameterControl (input->getSourceParameter(), labelWidth, comboWidth);
        addParameterControl (input->getChannelParameter(), labelWidth, comboWidth);
        addParameterControl (input->getTrackParameter(), labelWidth, comboWidth);
    }

    addSpacer (*this, 250, 10, true);

    if (output != nullptr)
    {
        addParameterControl (output->getDestinationParameter(), labelWidth, comboWidth);
        addParameterControl (output->getChannelParameter(), labelWidth, comboWidth);
    }

    if (inputGroup != nullptr)
        if (auto* domains = inputGroup->getDomainSet())
            sourceDomain = domains->getDeviceDomain();

    if (outputGroup != nullptr)
        if (auto* domains = outputGroup->getDomainSet())
            destinationDomain = domains->getDomain (AlxMidiOutputDomainSet::deviceDomainIndex);

    // The domains and the groups are registered after all controls exist, and the destructor
    // removes them in reverse order.
    if (sourceDomain != nullptr)
        sourceDomain->addSink (this);

    if (destinationDomain != nullptr)
        destinationDomain->addSink (this);

    if (inputGroup != nullptr)
        inputGroup->addParameterSink (this, false);

    if (outputGroup != nullptr)
        outputGroup->addParameterSink (this, false);
}

AlxMidiPanel::~AlxMidiPanel()
{
    if (auto* outputGroup = getMidiOutputGroupModule())
        outputGroup->removeParameterSink (this, false);

    if (auto* inputGroup = getMidiInputGroupModule())
        inputGroup->removeParameterSink (this, false);

    if (sourceDomain != nullptr)
        sourceDomain->removeSink (this);

    if (destinationDomain != nullptr)
        destinationDomain->removeSink (this);

    // The dialog's content uses the groups' device managers: it goes with the editor.
    if (auto dialog = std::move (settingsDialog))
    {
        dialog->close();

        // The close request is made only while the content still exists.
        if (auto* shown = dialog->content.getComponent())
            getUiServices().closeDialog (*shown);
    }
}

AlxMidiInputGroupModule* AlxMidiPanel::getMidiInputGroupModule() const
{
    return alxFindModule<AlxMidiInputGroupModule> (*this, AlxModuleId::midiInputGroup);
}

AlxMidiOutputGroupModule* AlxMidiPanel::getMidiOutputGroupModule() const
{
    return alxFindModule<AlxMidiOutputGroupModule> (*this, AlxModuleId::midiOutputGroup);
}

void AlxMidiPanel::messageReceived (void*, int kind, int)
{
    // Other message kinds are ignored.
    if (kind == AlxMessageKind::showMidiSettings)
        showMidiSettings();
}

void AlxMidiPanel::showMidiSettings()
{
    // A request while a dialog is already open does nothing, so at most one dialog exists per
    // panel.
    if (settingsDialog != nullptr)
        return;

    auto* inputGroup = getMidiInputGroupModule();
    auto* outputGroup = getMidiOutputGroupModule();

    // Both groups are needed: the device managers come from them, and close uses both without a
    // check.
    if (inputGroup == nullptr || outputGroup == nullptr)
        return;

    auto selector = std::make_unique<AlxMidiDeviceSelectorComponent> (inputGroup->getDeviceManager(), outputGroup->getDeviceManager());
    selector->setSize (AlxMidiDeviceSelectorComponent::defaultWidth, AlxMidiDeviceSelectorComponent::defaultHeight);

    // Shared between the panel and the launch callback, so the callback can still close it after
    // the panel has been destroyed.
    auto dialog = std::make_shared<SettingsDialog>();
    dialog->inputGroup = inputGroup;
    dialog->outputGroup = outputGroup;
    dialog->content = selector.get();
    settingsDialog = dialog;

    AlxUiServices::DialogRequest request;
    request.title = dialogTitle;
    request.content = std::move (selector);
    request.background = dialogBackground();
    request.centreAround = getEditor();
    request.escapeKeyCloses = true;
    request.resizable = false;

    // The callback may run after the panel is gone; the SafePointer then reads null and the panel
    // is not touched.
    juce::Component::SafePointer<AlxMidiPanel> safeThis (this);

    getUiServices().launchDialog (std::move (request), [dialog, safeThis] (int)
                                  {
                                      // close runs first in every case; the panel's pointer is
                                      // cleared only if it still refers to this same dialog, so a
                                      // newer dialog opened since is kept.
                                      dialog->close();

                                      if (safeThis != nullptr && safeThis->settingsDialog == dialog)
                                          safeThis->settingsDialog.reset();
                                  });
}

//==============================================================================
AlxTriggerPanel::AlxTriggerPanel (AlxEditor* editorToUse)
    : AlxParamPanel (editorToUse, "Trigger", {}, preferredWidth)
{
    dressPanel (*this, "triggericon", "trigger.svg");
    auto* trigger = getTriggerModule();

    addSpacer (*this, 250, 10, true);
    // As in the other panels, the view is added even without a module, and only the controls after
    // it are skipped.
    view = addView<AlxTriggerView> (*this, editorToUse);
    addSpacer (*this, 250, 10, true);

    if (trigger == nullptr)
        return;

    addParameterControl (trigger->getIntervalParameter(), 40, 0);
    addSpacer (*this, 250, 10, true);
    addSpacer (*this, 10, 19);
    addParameterControl (trigger->getVelocityParameter());
    addSpacer (*this, 20, 19);
    addParameterControl (trigger->getGateParameter());
}

AlxTriggerPanel::~AlxTriggerPanel() = default;

AlxTriggerModule* AlxTriggerPanel::getTriggerModule() const
{
    return alxFindModule<AlxTriggerModule> (*this, AlxModuleId::trigger);
}
