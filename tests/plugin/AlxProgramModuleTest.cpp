/*
 * Tests the program module: the fixed bank of 128 named programs, how program selections and
 * renames from the editor or the host reach the module tree and the host listener, how names
 * travel inside program and bank states, and how last-used file names survive a state round trip.
 * GatedFilter is the plug-in processor with a test root and no editor, and its programIndexes()
 * shows which program slots the modules of the tree currently point at. DisplayRecorder records
 * every change notice the processor sends to its listeners. Work that is queued for the message
 * thread only takes effect after pumpMessages, so the tests check state before and after pumping.
 */
#include "core/AlxModuleState.h"
#include "plugin/AlxFilter.h"
#include "core/AlxModuleId.h"
#include "plugin/AlxStateTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>

using alxtest::pumpMessages;
using alxtest::StateTree;

namespace
{
/** The plug-in's processor with the gated root and no factory bank. */
class GatedFilter : public AlxFilter
{
public:
    // The base class calls this factory to build the module tree, so the test root replaces the
    // plug-in's own.
    AlxModule* createRootModule() override { return new alxtest::GatedRoot (getModuleContainer()); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    AlxProgramModule& programs() { return *getModuleContainer()->getProgramModule(); }

    /** The program index of every module of the tree. */
    std::set<int> programIndexes()
    {
        std::set<int> indexes;
        std::function<void (const AlxModule&)> collect = [&] (const AlxModule& module)
        {
            // The root and the program module are skipped, so the set holds only the slots that
            // ordinary modules point at; a single element means the whole tree agrees.
            if (&module != getModuleContainer()->getRootModule() && module.getId() != AlxModuleId::program)
                indexes.insert (module.getProgramIndex());

            for (auto* child : module.getChildModules())
                collect (*child);
        };

        collect (*getModuleContainer()->getRootModule());
        return indexes;
    }
};

/** Stands in for the host: counts display refreshes and keeps what each one marked. */
struct DisplayRecorder : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // Keeps each notice's flags, so tests can check whether a notice arrived and what it marked.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { changes.push_back (details); }

    std::vector<ChangeDetails> changes;
};

std::unique_ptr<GatedFilter> makeFilter()
{
    auto filter = std::make_unique<GatedFilter>();
    // Messages are pumped after initialise, so anything it queued for the message thread has been
    // delivered before a test starts counting notices.
    filter->initialise();
    pumpMessages();
    return filter;
}

juce::MemoryBlock chunkOfText (const std::string& text) { return alxtest::chunkOfText (text); }
} // namespace

//==============================================================================
TEST (AlxProgramModule, AFreshBankHas128UntitledProgramsAndIgnoresIndexesOutsideIt)
{
    StateTree tree;
    auto& programs = tree.programs();

    EXPECT_EQ (programs.getNumPrograms(), 128);
    EXPECT_EQ (programs.getProgramIndex(), 0);
    EXPECT_EQ (programs.getProgramName (0), "Untitled 0");
    EXPECT_EQ (programs.getProgramName (127), "Untitled 127");
    // The program module's own parameter reports the id -1.
    EXPECT_EQ (programs.getProgramParameter()->getId(), -1);

    auto* domain = programs.getProgramDomainSet()->getProgramDomain();
    EXPECT_EQ (domain->getName(), "Preset");
    EXPECT_EQ (domain->getDescription(), "Current preset program selected within this bank");

    // Indexes just outside 0..127 and at the int extremes must be ignored by selection, renaming
    // and name lookup alike.
    for (int bad : { -1, 128, INT_MAX, INT_MIN })
    {
        programs.setCurrentProgram (bad, AlxMessageKind::programSelect);
        programs.setCurrentProgram (bad, AlxChangeSource::userInterface);
        programs.renameProgram (bad, "x");
        EXPECT_EQ (programs.getProgramName (bad), "") << bad;
    }

    // Any selection that had been queued would have been delivered by now, so index 0 afterwards
    // shows that none was accepted.
    pumpMessages();
    EXPECT_EQ (programs.getProgramIndex(), 0);
    EXPECT_EQ (tree.root->getProgramIndex(), 0);
}

TEST (AlxProgramModule, AnEditorSelectionMovesTheTreeWhenDeliveredAndRefreshesTheHostWithoutLatency)
{
    auto filter = makeFilter();
    DisplayRecorder host;
    filter->addListener (&host);

    // An editor selection updates the module's index at once but queues the move of the tree.
    filter->programs().setCurrentProgram (6, AlxChangeSource::userInterface);
    EXPECT_EQ (filter->getCurrentProgram(), 6);
    EXPECT_EQ (filter->programIndexes(), std::set<int> ({ 0 })) << "the tree follows on the message thread";

    pumpMessages();
    EXPECT_EQ (filter->programIndexes(), std::set<int> ({ 6 }));
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_TRUE (host.changes[0].programChanged);
    EXPECT_TRUE (host.changes[0].parameterInfoChanged);
    // One notice marks the program and parameter info as changed but leaves latency alone.
    EXPECT_FALSE (host.changes[0].latencyChanged) << "a program change is no I/O change";

    // The host's own selection is applied at once and not reported back.
    host.changes.clear();
    // A host selection moves the tree synchronously and, after pumping, sends no notice back.
    filter->setCurrentProgram (9);
    EXPECT_EQ (filter->programIndexes(), std::set<int> ({ 9 }));
    pumpMessages();
    EXPECT_TRUE (host.changes.empty());

    filter->removeListener (&host);
}

TEST (AlxProgramModule, OnlyRenamesFromTheEditorAreReportedToTheHost)
{
    auto filter = makeFilter();
    DisplayRecorder host;
    filter->addListener (&host);

    // A rename through the host interface updates the name silently.
    filter->changeProgramName (4, "From the host");
    pumpMessages();
    EXPECT_EQ (filter->getProgramName (4), "From the host");
    EXPECT_TRUE (host.changes.empty());

    // The flags mark the rename as coming from the user interface, which is what makes it produce
    // exactly one notice.
    filter->programs().renameProgram (4, "From the editor", AlxMessageKind::valueTextsChanged | AlxChangeSource::userInterface);
    pumpMessages();
    EXPECT_EQ (filter->getProgramName (4), "From the editor");
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_FALSE (host.changes[0].latencyChanged);

    filter->removeListener (&host);
}

TEST (AlxProgramModule, NamesTravelWithTheStateIntoTheProgramTheyAreLoadedInto)
{
    StateTree saved;
    saved.programs().renameProgram (5, "Five");
    saved.programs().renameProgram (127, "Last");

    // One program: its "val i" is not used; the name goes where the program goes.
    juce::MemoryBlock program;
    saved.root->getProgramState (5, program);
    // The program state holds its name in an ext entry still labelled with the source index 5.
    EXPECT_NE (alxtest::bytesOf (program).find ("<ext><val i=\"5\" n=\"Five\"/></ext>"), std::string::npos);

    StateTree loaded;
    ASSERT_TRUE (alxApplyProgramState (*loaded.root, 7, program.getData(), (int) program.getSize()));
    // The label is ignored: the name lands in slot 7, where the program was loaded, and slot 5
    // keeps its default.
    EXPECT_EQ (loaded.programs().getProgramName (7), "Five");
    EXPECT_EQ (loaded.programs().getProgramName (5), "Untitled 5");

    // The bank: all 128.
    const auto bank = saved.bankChunk();
    // A bank state sets all 128 names, so slot 7 returns to its default while 5 and 127 take the
    // saved names.
    ASSERT_TRUE (alxApplyBankState (*loaded.root, bank.data(), (int) bank.size()));
    EXPECT_EQ (loaded.programs().getProgramName (7), "Untitled 7");
    EXPECT_EQ (loaded.programs().getProgramName (5), "Five");
    EXPECT_EQ (loaded.programs().getProgramName (127), "Last");

    // A shorter list renames only the first programs, in program and bank states alike.
    const std::string head = "<mod i=\"4\" n=\"quorvantine\" v=\"1.9.1\"><cm><mod i=\"1000\"><ext>";
    const std::string tail = "</ext></mod></cm></mod>";
    // Both entries carry the same label i="9", yet A and B land in slots 0 and 1: names are
    // assigned by position in the list, not by the label.
    const std::string two = "<dom n=\"Preset\"><val i=\"9\" n=\"A\"/><val i=\"9\" n=\"B\"/></dom>";

    auto shortBank = chunkOfText ("<fxb>" + head + two + tail + "</fxb>");
    ASSERT_TRUE (alxApplyBankState (*loaded.root, shortBank.getData(), (int) shortBank.getSize()));
    EXPECT_EQ (loaded.programs().getProgramName (0), "A");
    EXPECT_EQ (loaded.programs().getProgramName (1), "B");
    EXPECT_EQ (loaded.programs().getProgramName (2), "Untitled 2");

    auto shortProgram = chunkOfText ("<fxp>" + head + "<dom n=\"Preset\"><val n=\"C\"/></dom>" + tail + "</fxp>");
    // The target slot 9 does not steer the list: its only name goes to program 0.
    ASSERT_TRUE (alxApplyProgramState (*loaded.root, 9, shortProgram.getData(), (int) shortProgram.getSize()));
    EXPECT_EQ (loaded.programs().getProgramName (0), "C");

    // An "ext" whose first element is of another tag (case counts) leaves the names alone.
    auto otherTag = chunkOfText ("<fxp>" + head + "<VAL n=\"D\"/><val n=\"E\"/>" + tail + "</fxp>");
    ASSERT_TRUE (alxApplyProgramState (*loaded.root, 9, otherTag.getData(), (int) otherTag.getSize()));
    EXPECT_EQ (loaded.programs().getProgramName (9), "Untitled 9");
}

TEST (AlxProgramModule, TheLastUsedFilesAreKeyedByOperationSoNoFileNameCanBreakTheState)
{
    auto filter = makeFilter();
    auto& programs = filter->programs();

    // The keys depend only on program versus bank, never on the file name, so any path text is
    // stored as a value.
    EXPECT_EQ (AlxProgramModule::getLastUsedFileKey (false), "lastUsedFileNameWinfxp");
    EXPECT_EQ (AlxProgramModule::getLastUsedFileKey (true), "lastUsedFileNameWinfxb");

    programs.setLastUsedFile (false, "/home/me/x.preset v2");
    // Quotes, angle brackets and spaces in the stored paths must come back unchanged.
    programs.setLastUsedFile (true, "/home/me/\"odd\" <bank>.fxb");
    filter->changeProgramName (3, "Kept");

    juce::MemoryBlock state;
    filter->getStateInformation (state);

    auto fresh = makeFilter();
    // State is restored into a second instance, so names and paths must come from the saved block
    // and not from shared objects.
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages();

    EXPECT_EQ (fresh->getProgramName (3), "Kept");
    EXPECT_EQ (fresh->programs().getLastUsedFile (false), "/home/me/x.preset v2");
    EXPECT_EQ (fresh->programs().getLastUsedFile (true), "/home/me/\"odd\" <bank>.fxb");
}
