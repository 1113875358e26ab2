/*
 * Tests the editor's module panels on a processor whose MIDI devices come from fake backends. The
 * checks cover which panel fills each editor slot and where it sits, and the kind, size, row break
 * and parameter of every panel child. They also cover the LFO panel rebinding the same controls
 * when another LFO is selected, and the MIDI settings dialog that the panel requests through the
 * test services. Last, they check that destroying the editor puts every parameter's sink count
 * back where it was. FakeDeviceFilter hands its fake layers to the root module, and
 * ModulePanelsTest, on OpenEditorTest, supplies that filter plus a typed panel lookup.
 */
#include "core/AlxModuleId.h"
#include "modules/AlxArpModule.h"
#include "modules/AlxGrooveModule.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxMidiInputDeviceManager.h"
#include "modules/AlxMidiInputFakeDevices.h"
#include "modules/AlxMidiInputGroupModule.h"
#include "modules/AlxMidiInputModule.h"
#include "modules/AlxMidiOutputFakeDevices.h"
#include "modules/AlxMidiOutputGroupModule.h"
#include "modules/AlxMidiOutputModule.h"
#include "modules/AlxSynthModule.h"
#include "modules/AlxTransportModule.h"
#include "modules/AlxTriggerModule.h"
#include "plugin/AlxProgramModule.h"
#include "plugin/AlxQuorvantineModule.h"
#include "support/AlxGuiTestSupport.h"
#include "ui/AlxMidiDeviceSelector.h"
#include "ui/AlxModulePanels.h"
#include "ui/AlxParamCombo.h"
#include "ui/AlxParamRadio.h"
#include "ui/AlxParamRotary.h"
#include "ui/AlxStatusViews.h"

#include <gtest/gtest.h>

using namespace alxtest;
using Editor = AlxQuorvantineEditor;

namespace
{
/** The processor with MIDI devices of the test's own: inputs "Keys A" and "Pads B", outputs
    "Synth X" and "Drums Y".
*/
class FakeDeviceFilter : public AlxQuorvantineFilter
{
public:
    // The layers are filled here, while the filter still owns them and before createRootModule
    // moves them out.
    FakeDeviceFilter()
    {
        inputLayer->addDevice ("Keys A");
        inputLayer->addDevice ("Pads B");
        outputLayer->addDevice ("Synth X");
        outputLayer->addDevice ("Drums Y");
    }

    AlxModule* createRootModule() override
    {
        // Both layers pass to the new root module, and after this the filter's members hold
        // nothing.
        AlxQuorvantineModule::DeviceLayers layers;
        layers.midiInput = std::move (inputLayer);
        layers.midiOutput = std::move (outputLayer);
        return new AlxQuorvantineModule (getModuleContainer(), std::move (layers));
    }

private:
    // These are created by member initialisers, so they already exist when the constructor body
    // adds the devices.
    std::unique_ptr<FakeMidiInputBackend> inputLayer = std::make_unique<FakeMidiInputBackend>();
    std::unique_ptr<FakeMidiOutputBackend> outputLayer = std::make_unique<FakeMidiOutputBackend>();
};

class ModulePanelsTest : public OpenEditorTest
{
protected:
    std::unique_ptr<AlxQuorvantineFilter> createFilter() override
    {
        auto f = std::make_unique<FakeDeviceFilter>();
        // The filter is initialised, and the messages this posts are handled before it is returned
        // and an editor opens on it.
        f->initialise();
        pumpMessages();
        return f;
    }

    template <typename PanelType>
    PanelType& panel (int slot) const
    {
        // dynamic_cast yields null when the slot holds a different panel type, and the jassert
        // reports that in debug builds.
        auto* p = dynamic_cast<PanelType*> (editor->getPanel (slot));
        jassert (p != nullptr);
        return *p;
    }
};

//==============================================================================
enum class Kind
{
    spacer,
    lfoView,
    arpView,
    grooveView,
    triggerView,
    combo,
    rotary,
    radio
};

// Used only in failure messages, and "?" is reached only for a value outside the enumerators.
const char* kindName (Kind k)
{
    switch (k)
    {
        case Kind::spacer: return "spacer";
        case Kind::lfoView: return "LFO view";
        case Kind::arpView: return "Arp view";
        case Kind::grooveView: return "Groove view";
        case Kind::triggerView: return "Trigger view";
        case Kind::combo: return "combo";
        case Kind::rotary: return "rotary";
        case Kind::radio: return "radio";
    }

    return "?";
}

// Uses dynamic_cast, so a subclass of the expected type also matches.
bool isKind (AlxPanel* child, Kind k)
{
    switch (k)
    {
        case Kind::spacer: return dynamic_cast<AlxSpacer*> (child) != nullptr;
        case Kind::lfoView: return dynamic_cast<AlxLFOView*> (child) != nullptr;
        case Kind::arpView: return dynamic_cast<AlxArpView*> (child) != nullptr;
        case Kind::grooveView: return dynamic_cast<AlxGrooveView*> (child) != nullptr;
        case Kind::triggerView: return dynamic_cast<AlxTriggerView*> (child) != nullptr;
        case Kind::combo: return dynamic_cast<AlxParamCombo*> (child) != nullptr;
        case Kind::rotary: return dynamic_cast<AlxParamRotary*> (child) != nullptr;
        case Kind::radio: return dynamic_cast<AlxParamRadio*> (child) != nullptr;
    }

    return false;
}

/** One expected child: its kind, preferred size and row break, and for a control its parameter
    (and for a combo box its label and box widths).
*/
struct Child
{
    Kind kind;
    int w, h;
    bool breakAfter = false;
    // This is only set for controls. labelWidth and comboWidth only matter for combo boxes, where
    // comboWidth is the box width before any room is taken by a modulation button.
    AlxParameter* parameter = nullptr;
    int labelWidth = 0, comboWidth = 0;
};

// A break after a child ends its row, as with the full-width spacers that separate the panel's
// rows.
Child spacer (int w, int h, bool breakAfter = false) { return { Kind::spacer, w, h, breakAfter }; }
// Every combo child prefers a height of 19, and w is its whole width, label included.
Child combo (AlxParameter* p, int w, int labelWidth, int comboWidth) { return { Kind::combo, w, 19, false, p, labelWidth, comboWidth }; }
// Every rotary child prefers a height of 44.
Child rotary (AlxParameter* p, int w) { return { Kind::rotary, w, 44, false, p }; }

void expectChildren (AlxParamPanel& panel, const std::vector<Child>& expected, int preferredHeight)
{
    const auto name = panel.getPanelName();
    const auto& children = panel.getControls();
    // ASSERT_EQ returns from this function on a size mismatch, so the loop below never indexes
    // past either vector.
    ASSERT_EQ (children.size(), expected.size()) << name;

    EXPECT_EQ (panel.getPreferredHeight(), preferredHeight) << name;
    // The panel is sized to its preferred size first, so the label and box widths checked below
    // have been laid out.
    panel.setSize (panel.getPreferredWidth(), panel.getPreferredHeight());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        auto* child = children[i];
        // Children are numbered from 1 in the message, together with the expected kind.
        const auto where = name + " child " + juce::String ((int) i + 1) + " (" + kindName (e.kind) + ")";

        EXPECT_TRUE (isKind (child, e.kind)) << where;
        EXPECT_EQ (child->getPreferredWidth(), e.w) << where;
        EXPECT_EQ (child->getPreferredHeight(), e.h) << where;
        EXPECT_EQ (child->isBreakAfter(), e.breakAfter) << where;

        if (auto* control = dynamic_cast<AlxParamControl*> (child))
        {
            // Any control child needs an expected parameter, so a control placed where a spacer
            // was expected fails here.
            EXPECT_NE (e.parameter, nullptr) << where;
            EXPECT_EQ (control->getParameter(), e.parameter) << where;
        }

        if (auto* box = dynamic_cast<AlxParamCombo*> (child))
        {
            // A parameter with a modulation partner shrinks the box by 19 pixels. For example, an
            // arpeggiator combo expected at 115 gets a 96-wide box.
            const bool partner = e.parameter != nullptr && e.parameter->getModulationParameter() != nullptr;
            EXPECT_EQ (box->getLabel().getWidth(), e.labelWidth) << where;
            EXPECT_EQ (box->getComboBox().getWidth(), e.comboWidth - (partner ? 19 : 0)) << where;
        }
    }
}
} // namespace

//==============================================================================
TEST_F (ModulePanelsTest, TheEditorShowsTheSixModulePanelsInTheirSlotsWithNamesAndIcons)
{
    struct Case
    {
        int slot;
        const char* name;
        int width, height;
    };

    // Lists all six slots with their panel name and preferred size.
    const Case cases[] = {
        { Editor::midiSlot, "Midi", 305, 107 },  { Editor::triggerSlot, "Trigger", 305, 119 },
        { Editor::grooveSlot, "Groove", 305, 123 }, { Editor::arpSlot, "Arp", 305, 88 },
        { Editor::lfoSlot, "LFO", 345, 360 },     { Editor::synthSlot, "Synth", 345, 77 },
    };

    // Indexed by slot, and a slot without a panel keeps the size (0, 0).
    std::array<juce::Point<int>, Editor::numSlots> sizes {};

    for (int slot = 0; slot < Editor::numSlots; ++slot)
        if (auto* p = editor->getPanel (slot))
            sizes[(size_t) slot] = { p->getPreferredWidth(), p->getPreferredHeight() };

    // The layout is recomputed from the same preferred sizes, so each panel's bounds and the
    // editor size must match it exactly.
    const auto layout = Editor::computeLayout (sizes);

    for (const auto& c : cases)
    {
        auto* p = editor->getPanel (c.slot);
        ASSERT_NE (p, nullptr) << c.name;
        EXPECT_EQ (p->getPanelName(), c.name);
        EXPECT_EQ (p->getName(), c.name) << "the snapshot tool finds panels by component name";
        EXPECT_NE (p->getIcon(), nullptr) << c.name;
        EXPECT_EQ (p->getPreferredWidth(), c.width) << c.name;
        EXPECT_EQ (p->getPreferredHeight(), c.height) << c.name;
        EXPECT_EQ (p->getBounds(), layout.bounds[(size_t) c.slot]) << c.name;
    }

    EXPECT_EQ (editor->getWidth(), layout.width);
    EXPECT_EQ (editor->getHeight(), layout.height);
}

TEST_F (ModulePanelsTest, LFOPanelChildrenBindTheGroupsSelectedLFOParameters)
{
    auto& group = module<AlxLFOGroupModule> (AlxModuleId::lfoGroup);

    // The 22 children are bound to the group's own getters, not to a single LFO. The radio is
    // child index 3 and the waveform combo is index 5, which is how the selection test finds them.
    expectChildren (panel<AlxLFOPanel> (Editor::lfoSlot),
                    { spacer (250, 10, true), { Kind::lfoView, 292, 142 }, spacer (250, 12, true),
                      { Kind::radio, 38, 38, false, group.getSelectedLfoParameter() }, spacer (12, 19),
                      combo (group.getWaveformParameter(), 241, 65, 115), spacer (50, 19),
                      combo (group.getFrequencyParameter(), 241, 65, 115), spacer (50, 19),
                      combo (group.getFrequencyUnitParameter(), 241, 65, 115), spacer (250, 20, true),
                      rotary (group.getLevelParameter(), 91), spacer (10, 19),
                      rotary (group.getDCOffsetParameter(), 91), spacer (10, 19),
                      rotary (group.getPhaseParameter(), 91), spacer (250, 12, true), spacer (40, 19),
                      rotary (group.getDeviationParameter(), 91), spacer (30, 19),
                      rotary (group.getPulseWidthParameter(), 91), spacer (300, 15, true) },
                    360);
}

TEST_F (ModulePanelsTest, ArpGrooveSynthAndTriggerPanelChildren)
{
    auto& arp = module<AlxArpModule> (AlxModuleId::arpeggiator);
    auto& groove = module<AlxGrooveModule> (AlxModuleId::groove);
    auto& synth = module<AlxSynthModule> (AlxModuleId::synth);
    auto& trigger = module<AlxTriggerModule> (AlxModuleId::trigger);

    // Every arpeggiator, groove and trigger parameter has a partner: its combo box gives the
    // modulation button 19 pixels, its knob takes 18 more.
    expectChildren (panel<AlxArpPanel> (Editor::arpSlot),
                    { spacer (250, 10, true), { Kind::arpView, 255, 20 }, spacer (250, 12, true), spacer (15, 19),
                      combo (arp.getArpeggioParameter(), 240, 65, 115), spacer (15, 19),
                      combo (arp.getDoublingParameter(), 240, 65, 115) },
                    88);

    expectChildren (panel<AlxGroovePanel> (Editor::grooveSlot),
                    { spacer (250, 10, true), { Kind::grooveView, 255, 20 }, spacer (250, 10, true), spacer (10, 19),
                      rotary (groove.getAmountParameter(), 109), spacer (20, 19), rotary (groove.getWidthParameter(), 109),
                      spacer (250, 10, true), spacer (15, 19), combo (groove.getPatternParameter(), 240, 65, 115) },
                    123);

    // The gain knob is 91 wide, so unlike the trigger and groove knobs it gets no 18 extra pixels.
    expectChildren (panel<AlxSynthPanel> (Editor::synthSlot),
                    { spacer (300, 10, true), rotary (synth.getGainParameter(), 91), spacer (300, 13, true) }, 77);

    // The interval combo has a 40-wide label and a total width of 215, narrower than the other
    // panels' combos.
    expectChildren (panel<AlxTriggerPanel> (Editor::triggerSlot),
                    { spacer (250, 10, true), { Kind::triggerView, 255, 20 }, spacer (250, 10, true),
                      combo (trigger.getIntervalParameter(), 215, 40, 115), spacer (250, 10, true), spacer (10, 19),
                      rotary (trigger.getVelocityParameter(), 109), spacer (20, 19),
                      rotary (trigger.getGateParameter(), 109) },
                    119);
}

TEST_F (ModulePanelsTest, MidiPanelChildrenAreTheFirstInputAndOutputWithWideCombos)
{
    // The panel shows controls for the first input and the first output only.
    auto& input = *module<AlxMidiInputGroupModule> (AlxModuleId::midiInputGroup).getInput (0);
    auto& output = *module<AlxMidiOutputGroupModule> (AlxModuleId::midiOutputGroup).getOutput (0);

    // All five MIDI combos are 246 wide, with a 45-wide label and a 140-wide box.
    expectChildren (panel<AlxMidiPanel> (Editor::midiSlot),
                    { spacer (250, 10, true), combo (input.getSourceParameter(), 246, 45, 140),
                      combo (input.getChannelParameter(), 246, 45, 140), combo (input.getTrackParameter(), 246, 45, 140),
                      spacer (250, 10, true), combo (output.getDestinationParameter(), 246, 45, 140),
                      combo (output.getChannelParameter(), 246, 45, 140) },
                    107);
}

//==============================================================================
TEST_F (ModulePanelsTest, WithLFO2SelectedTheSameControlsShowAndEditLFO2)
{
    auto& group = module<AlxLFOGroupModule> (AlxModuleId::lfoGroup);
    auto& lfoPanel = panel<AlxLFOPanel> (Editor::lfoSlot);
    // Both LFOs' waveform parameters are taken to share l1's domain, which is used for the index
    // arithmetic below.
    auto* l1 = group.getLfo (0)->getWaveformParameter();
    auto* l2 = group.getLfo (1)->getWaveformParameter();
    auto* domain = l1->getDomain();
    // At least four values are needed so that stepping 3 from LFO 1's index gives a different
    // shape. For example, index 1 of 4 gives (1 + 3) % 4 = 0.
    ASSERT_GE (domain->getNumValues(), 4);

    // LFO 2 gets another shape than LFO 1.
    {
        const juce::ScopedLock sl (l2->getLock());
        l2->setValue (domain->getValueAt ((l1->getValueIndex() + 3) % domain->getNumValues()), AlxChangeSource::host, false, true);
    }
    // The loop is pumped so the panel receives the host change before anything is checked.
    pumpMessages();

    auto* radio = dynamic_cast<AlxParamRadio*> (lfoPanel.getControls()[3]);
    auto* shape = dynamic_cast<AlxParamCombo*> (lfoPanel.getControls()[5]);
    ASSERT_NE (radio, nullptr);
    ASSERT_NE (shape, nullptr);
    ASSERT_EQ (radio->getButtons().size(), 2u);
    const auto l1Before = l1->getValueIndex();
    // Combo ids are the value index plus 1, because a JUCE ComboBox reserves id 0 for no
    // selection.
    EXPECT_EQ (shape->getComboBox().getSelectedId(), l1Before + 1);

    // This mimics a user click: the toggle state is set without a notification, then the radio's
    // handler is called directly.
    radio->getButtons()[1]->setToggleState (true, juce::dontSendNotification);
    radio->buttonClicked (radio->getButtons()[1]);
    pumpMessages();

    EXPECT_EQ (group.getSelectedLfo(), group.getLfo (1));
    EXPECT_EQ (dynamic_cast<AlxParamCombo*> (lfoPanel.getControls()[5]), shape) << "the control is not recreated";
    EXPECT_EQ (shape->getComboBox().getSelectedId(), l2->getValueIndex() + 1);

    // A choice in the same combo box lands in LFO 2's current program.
    const int chosen = (l2->getValueIndex() + 1) % domain->getNumValues();
    // The next index wraps around, so it always differs from LFO 2's current value. The box is
    // then changed the same silent way and its handler is called.
    shape->getComboBox().setSelectedId (chosen + 1, juce::dontSendNotification);
    shape->comboBoxChanged (&shape->getComboBox());
    pumpMessages();

    EXPECT_EQ (l2->getValueIndex(), chosen);
    // LFO 1 keeps its earlier shape, which shows the edit went only to the selected LFO.
    EXPECT_EQ (l1->getValueIndex(), l1Before);

    // The view follows the selection: it now draws LFO 2's engine.
    auto* view = lfoPanel.getView();
    ASSERT_NE (view, nullptr);
    // This makes the view recompute its curve now instead of waiting for its next refresh.
    view->refreshIfPending();
    std::vector<double> expected;
    {
        auto* engine = group.getLfo (1)->getEngine();
        const juce::ScopedLock sl (engine->getLock());
        // The expected curve is sampled under the engine's lock, using the view's own bar range
        // and step, so the exact comparison below matches.
        engine->sampleCurve (view->barStart, view->barEnd, AlxLFOView::curveStep, expected, true);
    }
    EXPECT_EQ (view->curve, expected);
}

//==============================================================================
namespace
{
/** The number of sinks of every parameter the editor could listen to (each module's global,
    current-program, runtime and selected-child sets, all modules), and of the MIDI device domains.
*/
std::vector<int> sinkCounts (AlxFilter& filter)
{
    // The walk visits modules and sets in a fixed order, so two calls give vectors that can be
    // compared element by element.
    std::vector<int> counts;
    auto* container = filter.getModuleContainer();

    const auto addSet = [&counts] (AlxParameterSet* set)
    {
        if (set != nullptr)
            for (auto* p : set->getParameters())
                counts.push_back (p->getNumSinks());
    };

    // Held in a std::function so that the lambda can call itself on each child module.
    std::function<void (AlxModule*)> walk = [&] (AlxModule* m)
    {
        addSet (m->getGlobalParameterSet());
        addSet (m->getCurrentProgramParameterSet());
        addSet (m->getRuntimeParameterSet());
        addSet (m->getSelectedChildGlobalParameters());
        addSet (m->getSelectedChildProgramParameters());

        for (auto* child : m->getChildModules())
            walk (child);
    };

    walk (container->getRootModule());

    auto* input = dynamic_cast<AlxMidiInputGroupModule*> (container->findModule (AlxModuleId::midiInputGroup));
    auto* output = dynamic_cast<AlxMidiOutputGroupModule*> (container->findModule (AlxModuleId::midiOutputGroup));
    // The two device domains are counted separately, after all the parameter sets.
    counts.push_back (input->getDomainSet()->getDeviceDomain()->getNumSinks());
    counts.push_back (output->getDomainSet()->getDomain (AlxMidiOutputDomainSet::deviceDomainIndex)->getNumSinks());
    return counts;
}

/** The value texts of a domain. */
juce::StringArray texts (const AlxDomain& domain)
{
    juce::StringArray t;

    for (auto* v : domain.getValues())
        t.add (v->getText());

    return t;
}
} // namespace

TEST_F (ModulePanelsTest, EachOfTheThreeSendersOpensTheDialogOncePerRequest)
{
    auto& inputGroup = module<AlxMidiInputGroupModule> (AlxModuleId::midiInputGroup);
    auto& outputGroup = module<AlxMidiOutputGroupModule> (AlxModuleId::midiOutputGroup);
    auto& midiPanel = panel<AlxMidiPanel> (Editor::midiSlot);

    /** Chooses the combo box's first command ("Configure...") as a user would. */
    const auto chooseConfigure = [&midiPanel] (AlxParameter* parameter)
    {
        // Picks the id just past the value ids, which is where the first command sits. For
        // example, with three values the ids run 1 to 3 and "Configure..." is id 4. The handler is
        // then called directly, as a user choice would trigger it.
        for (auto* child : midiPanel.getControls())
        {
            if (auto* box = dynamic_cast<AlxParamCombo*> (child); box != nullptr && box->getParameter() == parameter)
            {
                auto& cb = box->getComboBox();
                cb.setSelectedId (parameter->getDomain()->getNumValues() + 1, juce::dontSendNotification);
                box->comboBoxChanged (&cb);
            }
        }
    };

    struct Sender
    {
        const char* what;
        std::function<void()> request;
    };

    const Sender senders[] = {
        { "the source list's \"Configure...\"", [&] { chooseConfigure (inputGroup.getInput (0)->getSourceParameter()); } },
        { "the destination list's \"Configure...\"", [&] { chooseConfigure (outputGroup.getOutput (0)->getDestinationParameter()); } },
        { "the input group's command", [&] { inputGroup.getCommandParameter()->postMessage (AlxMessageKind::showMidiSettings); } },
    };

    auto& s = services();

    for (const auto& sender : senders)
    {
        // Counting from the dialogs already recorded lets each sender show that it added exactly
        // one dialog.
        const size_t before = s.dialogs.size();
        sender.request();
        pumpMessages();
        ASSERT_EQ (s.dialogs.size(), before + 1) << sender.what;
        EXPECT_TRUE (midiPanel.isShowingMidiSettings()) << sender.what;

        const auto& request = s.dialogs.back().request;
        EXPECT_EQ (request.title, "Midi Settings") << sender.what;
        // Colour (85, 85, 85) is the opaque grey ff555555.
        EXPECT_EQ (request.background, juce::Colour (85, 85, 85)) << sender.what;
        EXPECT_TRUE (request.escapeKeyCloses) << sender.what;
        EXPECT_FALSE (request.resizable) << sender.what;
        EXPECT_EQ (request.centreAround, editor.get()) << sender.what;
        auto* selector = dynamic_cast<AlxMidiDeviceSelectorComponent*> (request.content.get());
        ASSERT_NE (selector, nullptr) << sender.what;
        // The dialog content has the same 570 x 350 size the selector tests use.
        EXPECT_EQ (selector->getBounds(), juce::Rectangle<int> (0, 0, 570, 350)) << sender.what;

        // While it is open, further requests (of any sender) open nothing.
        sender.request();
        // The input group's command is also tried while the dialog is open, whichever sender
        // opened it.
        inputGroup.getCommandParameter()->postMessage (AlxMessageKind::showMidiSettings);
        pumpMessages();
        EXPECT_EQ (s.dialogs.size(), before + 1) << sender.what;

        // Finishing the dialog runs its closing callback, after which the panel no longer reports
        // it as showing.
        ASSERT_TRUE (s.finishDialog (before));
        EXPECT_FALSE (midiPanel.isShowingMidiSettings()) << sender.what;
    }

    // Other kinds, on the same sources, open nothing.
    const size_t opened = s.dialogs.size();
    inputGroup.getCommandParameter()->postMessage (AlxMessageKind::showAbout);
    // showAbout on the command parameter and domainListChanged on the device domain are kinds that
    // must not open the settings dialog.
    inputGroup.getDomainSet()->getDeviceDomain()->post (inputGroup.getDomainSet()->getDeviceDomain(), AlxMessageKind::domainListChanged);
    pumpMessages();
    EXPECT_EQ (s.dialogs.size(), opened);
}

TEST_F (ModulePanelsTest, DevicesOpenedOrClosedInTheDialogReachTheListsWhenItCloses)
{
    auto& inputGroup = module<AlxMidiInputGroupModule> (AlxModuleId::midiInputGroup);
    auto& outputGroup = module<AlxMidiOutputGroupModule> (AlxModuleId::midiOutputGroup);
    auto* sourceDomain = inputGroup.getDomainSet()->getDeviceDomain();
    auto* destinationDomain = outputGroup.getDomainSet()->getDomain (AlxMidiOutputDomainSet::deviceDomainIndex);
    auto* destination = outputGroup.getOutput (0)->getDestinationParameter();
    auto& s = services();

    // The dialog is opened directly, without any sender.
    panel<AlxMidiPanel> (Editor::midiSlot).showMidiSettings();
    ASSERT_EQ (s.dialogs.size(), 1u);
    auto* selector = dynamic_cast<AlxMidiDeviceSelectorComponent*> (s.dialogs[0].request.content.get());
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getInputList().getDeviceNames(), juce::StringArray ("Keys A", "Pads B"));
    EXPECT_EQ (selector->getOutputList().getDeviceNames(), juce::StringArray ("Synth X", "Drums Y"));

    // Row 0 of each list is "Keys A" and "Synth X", and both start closed, so each toggle opens
    // its device.
    selector->getInputList().toggleDevice (0);
    selector->getOutputList().toggleDevice (0);
    pumpMessages();
    EXPECT_TRUE (inputGroup.getDeviceManager()->isDeviceOpen ("Keys A"));
    EXPECT_FALSE (texts (*sourceDomain).contains ("Keys A")) << "the lists change when the dialog closes";

    // Closing the dialog rebuilds both domains, so the opened devices appear and "Pads B", still
    // closed, stays out.
    s.finishDialog (0);
    pumpMessages();
    EXPECT_TRUE (texts (*sourceDomain).contains ("Keys A"));
    EXPECT_TRUE (texts (*destinationDomain).contains ("Synth X"));
    EXPECT_FALSE (texts (*sourceDomain).contains ("Pads B"));

    // Choose the device as destination, then close it in the dialog: the destination keeps it
    // while the dialog is open and falls back to the built-in synthesiser afterwards.
    {
        // The choice is made under the parameter's lock, as a user interface change.
        const juce::ScopedLock sl (destination->getLock());
        destination->setValue (destinationDomain->findByText ("Synth X"), AlxChangeSource::userInterface, false, true);
    }
    pumpMessages();
    ASSERT_EQ (destination->getValue()->getText(), "Synth X");

    panel<AlxMidiPanel> (Editor::midiSlot).showMidiSettings();
    ASSERT_EQ (s.dialogs.size(), 2u);
    selector = dynamic_cast<AlxMidiDeviceSelectorComponent*> (s.dialogs[1].request.content.get());
    // "Synth X" is open at this point, so this toggle closes it in the manager at once.
    selector->getOutputList().toggleDevice (0);
    pumpMessages();
    EXPECT_FALSE (outputGroup.getDeviceManager()->isDeviceOpen ("Synth X"));
    EXPECT_EQ (destination->getValue()->getText(), "Synth X");

    s.finishDialog (1);
    pumpMessages();
    // Once the dialog closes, the destination can no longer keep the closed device and shows
    // "Built-in synth" instead.
    EXPECT_EQ (destination->getValue()->getText(), "Built-in synth");
}

TEST_F (ModulePanelsTest, ClosingTheEditorWithTheDialogOpenClosesItAndStillRebuildsTheLists)
{
    auto& inputGroup = module<AlxMidiInputGroupModule> (AlxModuleId::midiInputGroup);
    auto* sourceDomain = inputGroup.getDomainSet()->getDeviceDomain();

    // The services outlive the editor here, as a dialog's callback can.
    auto& s = services();
    panel<AlxMidiPanel> (Editor::midiSlot).showMidiSettings();
    ASSERT_EQ (s.dialogs.size(), 1u);
    // The callback is copied now so it can still be called after the editor and its dialog are
    // gone.
    auto onClosed = s.dialogs[0].onClosed;
    // A SafePointer turns null once the content component is deleted, which the check after the
    // reset relies on.
    juce::Component::SafePointer<juce::Component> content (s.dialogs[0].request.content.get());
    // Row 1 is "Pads B", so this opens it while the dialog is still open.
    dynamic_cast<AlxMidiDeviceSelectorComponent&> (*content).getInputList().toggleDevice (1);
    // Nothing has closed the dialog from outside yet.
    EXPECT_EQ (s.dialogsClosedByCaller, 0);

    // Closing the editor: the dialog goes with it (its content uses the device managers) and the
    // lists are rebuilt.
    editor.reset();
    // Resetting the editor deleted the dialog's content.
    EXPECT_EQ (content.getComponent(), nullptr);
    pumpMessages();
    EXPECT_TRUE (texts (*sourceDomain).contains ("Pads B"));

    // The dialog's own closing notice, arriving later, changes nothing.
    onClosed (0);
    pumpMessages();
    // "Pads B" is still listed after the late callback.
    EXPECT_TRUE (texts (*sourceDomain).contains ("Pads B"));
}

TEST_F (ModulePanelsTest, AnOpenDialogIsClosedThroughTheServicesWhenThePanelGoes)
{
    auto& s = services();
    auto& midiPanel = panel<AlxMidiPanel> (Editor::midiSlot);
    midiPanel.showMidiSettings();
    ASSERT_NE (s.dialogs[0].request.content, nullptr);

    // Removing the panel makes the services close its open dialog, which is counted as closed by
    // the caller and releases the content.
    editor->setPanel (Editor::midiSlot, nullptr);
    EXPECT_EQ (s.dialogsClosedByCaller, 1);
    EXPECT_EQ (s.dialogs[0].request.content, nullptr);
    EXPECT_TRUE (s.finishDialog (0)) << "its callback runs later, harmlessly";
}

TEST_F (ModulePanelsTest, DestroyingTheEditorLeavesNoPanelOrViewRegistered)
{
    editor.reset();
    pumpMessages();
    // The baseline is taken with no editor open, after every pending message has been handled.
    const auto baseline = sinkCounts (*filter);

    // Open, play with it (a dialog, a selection, messages in flight), close.
    editor = openEditor (*filter);
    // Opening the editor registers sinks, so the counts must now differ from the baseline.
    pumpMessages();
    EXPECT_NE (sinkCounts (*filter), baseline);

    panel<AlxMidiPanel> (Editor::midiSlot).showMidiSettings();
    auto* selected = module<AlxLFOGroupModule> (AlxModuleId::lfoGroup).getSelectedLfoParameter();
    // Sets the selected LFO by value index under the parameter's lock, as a user interface change.
    const auto selectLfo = [selected] (int index)
    {
        const juce::ScopedLock sl (selected->getLock());
        selected->setValue (selected->getDomain()->getValueAt (index), AlxChangeSource::userInterface, false, true);
    };

    // (Which LFO is selected moves the focus controller's registrations: select the first again.)
    selectLfo (1);
    // The loop is pumped after each selection so each one is handled before the next.
    pumpMessages();
    selectLfo (0);
    pumpMessages();
    // This leaves a transport message in flight when the editor is destroyed.
    module<AlxTransportModule> (AlxModuleId::transport).postStart();

    editor.reset();
    // The counts are checked right after the reset, before the loop runs again.
    EXPECT_EQ (sinkCounts (*filter), baseline);

    // What was in flight reaches nobody.
    pumpMessages();
    // This stop message is posted after the editor is gone, so no panel or view may receive it or
    // register again.
    module<AlxTransportModule> (AlxModuleId::transport).postStop (false);
    pumpMessages();
    EXPECT_EQ (sinkCounts (*filter), baseline);
}
