/*
 * Tests the gate `alxCheckStateXml`, which returns a stored state document unchanged, returns a
 * converted copy of an older 1.0 layout, or returns null. It judges the document's tag kind, the
 * name and version on its first child, and the tree's running version. The tests then load through
 * `alxApplyBankState` and `alxApplyProgramState` to show that a rejected document leaves the whole
 * state as it was. They also show that an accepted older version is applied and saved again with
 * the running version. `current()` and `legacy()` build the documents, `StateTree` gives a bare
 * initialised tree, and `stateOf` compares two states by their bank chunk bytes.
 */
#include "core/AlxModuleState.h"
#include "core/AlxModuleId.h"
#include "plugin/AlxStateTestSupport.h"
#include "plugin/AlxStateVersion.h"

#include <gtest/gtest.h>

using alxtest::StateTree;

namespace
{
/** A current-layout document of the given kind with the root's header fields. */
std::shared_ptr<juce::XmlElement> current (const juce::String& kind, const juce::String& version,
                                           const juce::String& name = "quorvantine", const juce::String& modTag = "mod")
{
    // The tag is the kind the gate matches against `expectedKind`; the child's `n` and `v` are
    // what it checks for product and version, and `modTag` lets a case misspell the child's tag.
    auto document = std::make_shared<juce::XmlElement> (kind);
    auto* mod = document->createNewChildElement (modTag);
    mod->setAttribute ("i", 4);
    mod->setAttribute ("n", name);
    mod->setAttribute ("v", version);
    return document;
}

// The bank repeats the one numbered program over every slot, since `legacyBank` picks `programs[p
// % size]`. The name reaches only the bank; a program document is always named "quorvantine".
std::shared_ptr<juce::XmlElement> legacy (const juce::String& kind, const juce::String& version, const juce::String& name = "quorvantine")
{
    const alxtest::LegacyValue globals[9] {};
    const auto program = alxtest::LegacyProgram::numbered ("P");
    // The gate takes a `shared_ptr`, so ownership is moved out of the `unique_ptr` here.
    return std::shared_ptr<juce::XmlElement> (kind == "fxb" ? alxtest::legacyBank (globals, { program }, version, {}, name).release()
                                                            : alxtest::legacyProgram (program, version).release());
}

/** The tree's whole state, and program names, as one comparable text. */
std::string stateOf (const StateTree& tree) { return tree.bankChunk(); }
} // namespace

//==============================================================================
TEST (AlxStateGate, AcceptsConvertsOrRejectsByNameKindAndVersion)
{
    // The running version of this tree is the one a converted document is stamped with, as the
    // converted case checks below.
    StateTree tree;

    enum Outcome
    {
        same,
        converted,
        rejected
    };

    struct Case
    {
        const char* name;
        std::shared_ptr<juce::XmlElement> document;
        const char* expectedKind;
        Outcome outcome;
    };

    // Minors compare as numbers: "1.10" and "1.90" must not pass as 1.1 or 1.9, and a minor too
    // long for an int must not wrap into an accepted one. Name and tag are matched
    // case-sensitively.
    const Case cases[] = {
        { "1.9 with another build", current ("fxb", "1.9.20220726.2"), "fxb", same },
        { "1.9 without build", current ("fxp", "1.9"), "fxp", same },
        { "1.5", current ("fxb", "1.5.3"), "fxb", same },
        { "1.1 (the factory bank's version)", current ("fxb", "1.1.142"), "fxb", same },
        { "1.0 bank", legacy ("fxb", "1.0.3"), "fxb", converted },
        { "1.0 program", legacy ("fxp", "1.0"), "fxp", converted },
        { "1.2", current ("fxb", "1.2.0"), "fxb", rejected },
        { "1.8", current ("fxb", "1.8.9"), "fxb", rejected },
        { "1.10", current ("fxb", "1.10.0"), "fxb", rejected },
        { "1.90", current ("fxb", "1.90.0"), "fxb", rejected },
        { "2.0", current ("fxb", "2.0.0"), "fxb", rejected },
        { "2.9", current ("fxb", "2.9.0"), "fxb", rejected },
        { "0.9", current ("fxb", "0.9.1"), "fxb", rejected },
        { "an empty version", current ("fxb", ""), "fxb", rejected },
        { "abc", current ("fxb", "abc"), "fxb", rejected },
        { "a minor that saturates", current ("fxb", "1.99999999999999999999"), "fxb", rejected },
        { "another product", current ("fxb", "1.9.1", "other"), "fxb", rejected },
        { "the product name in capitals", current ("fxb", "1.9.1", "Quorvantine"), "fxb", rejected },
        { "a program where a bank is expected", current ("fxp", "1.9.1"), "fxb", rejected },
        { "a bank where a program is expected", current ("fxb", "1.9.1"), "fxp", rejected },
        { "MOD instead of mod", current ("fxb", "1.9.1", "quorvantine", "MOD"), "fxb", rejected },
        { "a 1.0 program where a bank is expected", legacy ("fxp", "1.0.3"), "fxb", rejected },
        { "1.0 of another product", legacy ("fxb", "1.0.3", "other"), "fxb", rejected },
        { "nothing", nullptr, "fxb", rejected },
    };

    for (const auto& c : cases)
    {
        const auto result = alxCheckStateXml (*tree.root, c.document, c.expectedKind);

        switch (c.outcome)
        {
            case same:
                // `same` means the very pointer passed in comes back, not an equal copy.
                EXPECT_EQ (result, c.document) << c.name;
                break;

            case converted:
                // A conversion builds a new document of the expected kind whose first child
                // carries the running version.
                ASSERT_NE (result, nullptr) << c.name;
                EXPECT_NE (result, c.document) << c.name;
                EXPECT_EQ (result->getTagName(), c.expectedKind) << c.name;
                EXPECT_EQ (result->getFirstChildElement()->getStringAttribute ("v"), "1.9.20220726.1") << c.name;
                break;

            case rejected:
                EXPECT_EQ (result, nullptr) << c.name;
                break;
        }
    }
}

TEST (AlxStateGate, TheTableFollowsTheRunningVersion)
{
    struct Case
    {
        int ownMajor, ownMinor;
        const char* stored;
        bool accepted;
    };

    const Case cases[] = {
        { 1, 5, "1.5.0", true },   // same minor
        { 1, 5, "1.9.0", false },  // newer
        { 1, 7, "1.5.0", false },  // 1.5 is accepted by 1.9 only
        { 1, 7, "1.1.0", true },   // 1.1 by any 1.x
        { 2, 0, "1.1.0", false },
        { 2, 0, "2.0.5", true },
        { 1, 10, "1.0.0", false }, // 1.0 is converted up to 1.9 only
        { 1, 4, "1.0.0", true },
    };

    for (const auto& c : cases)
    {
        StateTree tree;
        // Each case gets a fresh tree, so one running version never leaks into the next case.
        tree.root->setVersion (c.ownMajor, c.ownMinor, "1");
        // Only 1.0 documents are built in the older layout, since only they go through conversion.
        // For example, own 1.4 with "1.0.0" converts and is accepted, while own 1.10 with "1.0.0"
        // is rejected.
        const bool legacyDocument = juce::String (c.stored).startsWith ("1.0.");
        const auto document = legacyDocument ? legacy ("fxb", c.stored) : current ("fxb", c.stored);

        EXPECT_EQ (alxCheckStateXml (*tree.root, document, "fxb") != nullptr, c.accepted)
            << "own " << c.ownMajor << "." << c.ownMinor << ", stored " << c.stored;
    }
}

TEST (AlxStateGate, ARejectedDocumentLeavesTheWholeStateUntouchedOnEveryPath)
{
    StateTree tree;
    tree.programs().renameProgram (2, "Mine");
    StateTree::setIndex (tree.programParameter (AlxModuleId::groove, 0, 2), 4);
    // Taken after program 2's name and groove value are changed, so a load that partly applied
    // would differ from it.
    const auto before = stateOf (tree);

    // A full bank of another instance, changed everywhere, carrying a rejected version.
    StateTree other;
    for (int p = 0; p < AlxModule::numPrograms; ++p)
    {
        other.programs().renameProgram (p, "Other " + juce::String (p));
        StateTree::setIndex (other.programParameter (AlxModuleId::groove, 0, p), 9);
    }

    auto text = other.bankChunk();
    // `replacedOnce` swaps only the first version attribute, which is enough for the gate to
    // reject 1.8.
    text = alxtest::replacedOnce (text, "v=\"1.9.20220726.1\"", "v=\"1.8.20220726.1\"");

    juce::MemoryBlock program;
    other.root->getProgramState (5, program);
    auto programText = alxtest::bytesOf (program);
    // One letter of the product name differs, and the name is matched exactly.
    programText = alxtest::replacedOnce (programText, "n=\"quorvantine\"", "n=\"quorvantina\"");

    EXPECT_FALSE (alxApplyBankState (*tree.root, text.data(), (int) text.size()));
    // The root's own setters return nothing; they are called too, so the final comparison covers
    // their path as well.
    tree.root->setBankState (text.data(), (int) text.size());
    EXPECT_FALSE (alxApplyProgramState (*tree.root, 2, programText.data(), (int) programText.size()));
    tree.root->setProgramState (2, programText.data(), (int) programText.size());

    // The bank's own chunk offered as one program, and a program offered as the bank.
    const auto good = other.bankChunk();
    // A bank's chunk offered where a program is expected, and the reverse, are both rejected by
    // kind.
    EXPECT_FALSE (alxApplyProgramState (*tree.root, 2, good.data(), (int) good.size()));
    EXPECT_FALSE (alxApplyBankState (*tree.root, program.getData(), (int) program.getSize()));

    // The older layout under a version that is not 1.0 passes the gate as it is, but holds no
    // module element: nothing is applied, and the load says so.
    const auto misnamed = alxtest::chunkOf (*legacy ("fxb", "1.9.0"));
    EXPECT_FALSE (alxApplyBankState (*tree.root, misnamed.getData(), (int) misnamed.getSize()));

    // Lets queued messages run first, so that any change they would carry shows in the comparison.
    alxtest::pumpMessages();
    EXPECT_EQ (stateOf (tree), before);
    EXPECT_EQ (tree.programs().getProgramName (2), "Mine");
}

// A 1.1 document is applied as it is, with no conversion: its content is already the current
// layout.
TEST (AlxStateGate, AnOlderAcceptedVersionIsAppliedAsItIs)
{
    StateTree saved;
    saved.programs().renameProgram (6, "From 1.1");
    StateTree::setIndex (saved.programParameter (AlxModuleId::arpeggiator, 2, 6), 7);

    auto text = saved.bankChunk();
    // Only the version changes; names and values stay as saved.
    text = alxtest::replacedOnce (text, "v=\"1.9.20220726.1\"", "v=\"1.1.142\"");

    StateTree loaded;
    ASSERT_TRUE (alxApplyBankState (*loaded.root, text.data(), (int) text.size()));
    EXPECT_EQ (loaded.programs().getProgramName (6), "From 1.1");
    EXPECT_EQ (loaded.programParameter (AlxModuleId::arpeggiator, 2, 6)->getValueIndex(), 7);
    // Equal to the 1.9 chunk it came from, so the loaded state is written with the running
    // version, not the stored 1.1.
    EXPECT_EQ (loaded.bankChunk(), saved.bankChunk()) << "and it is saved again with the running version";
}
