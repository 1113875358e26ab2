#include "AlxSnapshot.h"

#include "core/AlxModuleId.h"
#include "modules/AlxArpModule.h"
#include "modules/AlxGrooveModule.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxTriggerModule.h"
#include "plugin/AlxFilter.h"
#include "support/AlxSnapshotTestSupport.h"

#include <gtest/gtest.h>

/*  Pictures of the whole editor, all module panels, open while a pattern plays (the text views
    show values from the first message after they open): the first program as
    it comes (its demonstration track's chords start on the third bar), and a pattern of 1/32 steps
    with both LFOs modulating and the LFO panel showing the second LFO.
*/

namespace
{
/** 420 blocks of 512 samples at 120 beats per minute: nearly 10 quarter notes, into the third bar. */
constexpr int blocksIntoTheThirdBar = 420;

AlxModule* findModule (AlxSnapshotSession& session, int id)
{
    auto* filter = dynamic_cast<AlxFilter*> (&session.getProcessor());
    return filter != nullptr ? filter->getModuleContainer()->findModule (id) : nullptr;
}

void select (AlxParameter* parameter, const juce::String& text)
{
    ASSERT_NE (parameter, nullptr);
    const juce::ScopedLock sl (parameter->getLock());
    auto* value = parameter->getDomain()->findByText (text);
    ASSERT_NE (value, nullptr) << text;
    parameter->setValue (value, AlxChangeSource::userInterface, false, true);
}
} // namespace

TEST (AlxModulePanelsPictures, TheEditorWhileTheFirstProgramPlays)
{
    AlxSnapshotSession session;
    ASSERT_NE (session.openEditor(), nullptr);
    session.playBlocks (blocksIntoTheThirdBar);
    alxtest::expectMatchesReference (session.render (1.0f), "editor-playing");
}

TEST (AlxModulePanelsPictures, TheEditorWithBothLFOsModulatingASteadyPattern)
{
    AlxSnapshotSession session;
    auto* trigger = dynamic_cast<AlxTriggerModule*> (findModule (session, AlxModuleId::trigger));
    auto* groove = dynamic_cast<AlxGrooveModule*> (findModule (session, AlxModuleId::groove));
    auto* arp = dynamic_cast<AlxArpModule*> (findModule (session, AlxModuleId::arpeggiator));
    auto* lfos = dynamic_cast<AlxLFOGroupModule*> (findModule (session, AlxModuleId::lfoGroup));
    ASSERT_TRUE (trigger != nullptr && groove != nullptr && arp != nullptr && lfos != nullptr);

    select (trigger->getIntervalParameter(), "1/32");
    select (trigger->getVelocityParameter()->getModulationParameter(), "LFO1");
    select (trigger->getGateParameter()->getModulationParameter(), "LFO2");
    select (groove->getAmountModulationParameter(), "LFO2");
    select (arp->getDoublingModulationParameter(), "LFO1");
    select (lfos->getLfo (1)->getWaveformParameter(), "Sin");
    select (lfos->getSelectedLfoParameter(), "LFO2");
    ASSERT_NE (session.openEditor(), nullptr);
    session.playBlocks (blocksIntoTheThirdBar);
    alxtest::expectMatchesReference (session.render (1.0f), "editor-lfo-modulating");
}
