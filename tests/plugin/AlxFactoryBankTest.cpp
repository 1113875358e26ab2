/*
 * Checks the factory bank two ways: the archive linked into the test runner must hold one bank
 * file whose state document passes the state check, and loading it must leave every name and
 * setting of the preset table named by ALX_FACTORY_PRESET_TABLE in place. Each test builds its own
 * StateTree, so no test sees another's loads. The preset-table parser and applier are also tested
 * on small inline texts, where line numbers count comment and blank lines too. A missing, damaged
 * or misplaced archive must make the loader answer false and leave the default bank chunk
 * unchanged.
 */
#include "plugin/AlxFactoryBank.h"
#include "core/AlxPresetFile.h"
#include "plugin/AlxPresetTable.h"
#include "plugin/AlxStateTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <functional>
#include <set>
#include <set>

#ifndef ALX_FACTORY_PRESET_TABLE
 #error "ALX_FACTORY_PRESET_TABLE must name the preset table the factory bank is made from"
#endif

using alxtest::StateTree;

namespace
{
// Parses the table file named at build time. A parse failure is reported as a test failure listing
// every error, but the partly filled table is still returned, so the caller's checks still run.
AlxPresetTable readTable()
{
    AlxPresetTable table;
    juce::StringArray errors;
    const juce::File file (ALX_FACTORY_PRESET_TABLE);
    EXPECT_TRUE (alxParsePresetTable (file.loadFileAsString(), table, errors)) << errors.joinIntoString ("\n");
    return table;
}

/** A ZIP in memory holding the given entries, in order. */
juce::MemoryBlock zipOf (const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries)
{
    juce::ZipFile::Builder builder;

    // Each entry is compressed at level 9 with one fixed timestamp. The input stream keeps its own
    // copy of the bytes, so the caller's blocks need not outlive the builder.
    for (const auto& [name, bytes] : entries)
        builder.addEntry (new juce::MemoryInputStream (bytes, true), 9, name, juce::Time (2000, 0, 1, 12, 0));

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}
} // namespace

//==============================================================================
TEST (AlxFactoryBank, TheArchiveHoldsOneBankFileWhoseDocumentPassesTheGate)
{
    // An empty archive means nothing was linked into the runner; stopping here gives that plain
    // message instead of the less clear failures below.
    const auto archive = alxGetFactoryBankArchive();
    ASSERT_FALSE (archive.isEmpty()) << "the test runner links the factory bank";
    EXPECT_EQ (archive.getEntryNames(), juce::StringArray ("factory.fxb"));

    juce::MemoryBlock file, chunk;
    ASSERT_TRUE (archive.readEntry (0, file));
    // The chunk is taken out of the bank file's bytes, and both steps must succeed before the XML
    // is parsed from the chunk.
    ASSERT_TRUE (alxExtractChunk (file.getData(), file.getSize(), true, chunk));

    std::shared_ptr<juce::XmlElement> document (alxParseStateChunk (chunk.getData(), (int) chunk.getSize()));
    ASSERT_NE (document, nullptr);

    juce::String name, version, kind;
    ASSERT_TRUE (alxReadStateHeader (document.get(), name, version, kind));
    EXPECT_EQ (name, "quorvantine");
    EXPECT_EQ (kind, "fxb");

    StateTree tree;
    // The check answers the very document it was given when it accepts it, so the pointers are
    // compared; the version read from the header is printed if it does not.
    EXPECT_EQ (alxCheckStateXml (*tree.root, document, "fxb"), document) << version;
}

TEST (AlxFactoryBank, AfterLoadingEveryNameAndEverySettingOfThePresetTableIsInPlace)
{
    const auto table = readTable();
    StateTree tree;
    ASSERT_TRUE (alxLoadFactoryBank (*tree.root));
    alxtest::pumpMessages();

    std::set<juce::String> names;
    int named = 0;

    for (int p = 0; p < AlxModule::numPrograms; ++p)
    {
        const auto& authored = table.names[(size_t) p];
        // A program the table leaves unnamed must read "Untitled p", e.g. "Untitled 5" for program
        // 5, so loading adds no names of its own.
        EXPECT_EQ (tree.programs().getProgramName (p), authored.isNotEmpty() ? authored : "Untitled " + juce::String (p)) << p;

        if (authored.isNotEmpty())
        {
            ++named;
            // The .second of set::insert is false for a name already seen, which flags a
            // duplicate.
            EXPECT_TRUE (names.insert (authored).second) << "program names are distinct: " << authored;
        }
    }

    // At least 40 authored names, and program 0 is the one selected after the load.
    EXPECT_GE (named, 40);
    EXPECT_EQ (tree.programs().getProgramIndex(), 0);

    int checked = 0;

    for (const auto& setting : table.settings)
    {
        AlxPresetTarget target;

        // Resolving finds the setting's parameter in the loaded tree. A non-empty answer is the
        // reason it could not, and that line is reported and left out of the count.
        const auto problem = alxResolvePresetSetting (tree.container, setting, target);

        if (problem.isNotEmpty())
        {
            ADD_FAILURE() << "line " << setting.line << ": " << problem;
            continue;
        }

        ++checked;

        // A setting that names one of the parameter's listed values is compared by value pointer.
        // Otherwise it is a number, and the parameter's float must equal it exactly.
        if (target.value != nullptr)
            EXPECT_EQ (target.parameter->getValue(), target.value) << "line " << setting.line << ": " << setting.valueText;
        else
            EXPECT_EQ (target.parameter->getFloatValue(), target.number) << "line " << setting.line;
    }

    // More than 100 resolved settings guard against a table that resolves almost nothing and still
    // passes.
    EXPECT_GT (checked, 100);
}

TEST (AlxFactoryBank, EveryLineNamesAModuleOfTheTreeWithOneOfItsParametersAndValues)
{
    // Runs on an unloaded tree: each line must resolve against the tree's structure alone,
    // whatever the bank holds.
    const auto table = readTable();
    StateTree tree;

    for (const auto& setting : table.settings)
    {
        AlxPresetTarget target;
        EXPECT_EQ (alxResolvePresetSetting (tree.container, setting, target), "") << "line " << setting.line;
    }
}

TEST (AlxFactoryBank, NoTwoNamedProgramsPlayTheSameSettings)
{
    const auto table = readTable();
    StateTree tree;
    ASSERT_TRUE (alxLoadFactoryBank (*tree.root));

    // Every module the table names must exist in the loaded tree before the per-program texts are
    // compared.
    for (const auto& setting : table.settings)
        ASSERT_NE (tree.container.findModule (setting.moduleId), nullptr) << "line " << setting.line;

    // Every per-program value of every module, in tree order, as one text per program.
    std::map<std::string, int> seen;

    for (int p = 0; p < AlxModule::numPrograms; ++p)
    {
        if (table.names[(size_t) p].isEmpty())
            continue;

        std::string values;
        // The std::function lets the lambda call itself to walk the child modules depth first.
        // Each parameter adds its value index and a comma, so a text might read "0,3,1,", and two
        // programs match only if every index matches in the same tree order.
        std::function<void (const AlxModule&)> collect = [&] (const AlxModule& module)
        {
            for (auto* parameter : module.getProgramParameterSets()[(size_t) p]->getParameters())
                values += std::to_string (parameter->getValueIndex()) + ",";

            for (auto* child : module.getChildModules())
                collect (*child);
        };

        collect (*tree.root);

        // emplace keeps the first program seen with a given text. A later one gets isNew false,
        // and at points to the earlier program, which is named in the failure.
        const auto [at, isNew] = seen.emplace (values, p);
        EXPECT_TRUE (isNew) << "programs " << at->second << " and " << p << " are the same";
    }
}

TEST (AlxFactoryBank, AMissingOrDamagedArchiveLeavesTheDefaults)
{
    StateTree tree;
    // The default bank chunk of an untouched tree; it is compared again after each failed load.
    const auto defaults = tree.bankChunk();

    juce::MemoryBlock bankFile;
    // A well-formed bank file, built from all but the last character of that chunk's text and
    // typed with the root's code.
    alxBuildBankFile (alxtest::chunkOfText (defaults.substr (0, defaults.size() - 1)), bankFile, tree.root->getTypeCode());

    juce::MemoryBlock wrongMagic (bankFile);
    // Four bytes at offset 8 are overwritten with another tag, so the file no longer reads as a
    // bank.
    wrongMagic.copyFrom ("FPCh", 8, 4);

    const auto garbage = zipOf ({ { "factory.fxb", wrongMagic } });
    // Only the first entry is read: a valid bank file that follows a text entry must still be
    // refused.
    const auto second = zipOf ({ { "readme.txt", juce::MemoryBlock ("hello", 5) }, { "factory.fxb", bankFile } });
    // Starts like a ZIP but is not one.
    const char notAZip[] = "PK this is not an archive";

    struct Case
    {
        const char* name;
        AlxEmbeddedArchive archive;
    };

    // Each case pairs a description, printed on failure, with an archive view over bytes that
    // outlive the loop.
    const Case cases[] = {
        { "no archive", {} },
        { "not a ZIP", { "x", notAZip, sizeof (notAZip) } },
        { "a first entry that is not a bank file", { "x", garbage.getData(), garbage.getSize() } },
        { "the bank file as the second entry", { "x", second.getData(), second.getSize() } },
    };

    for (const auto& c : cases)
    {
        // Every case answers false, and the bank chunk stays byte for byte the default.
        EXPECT_FALSE (alxLoadFactoryBank (*tree.root, c.archive)) << c.name;
        EXPECT_EQ (tree.bankChunk(), defaults) << c.name;
    }

    // The same bank file as the first entry is applied.
    const auto good = zipOf ({ { "factory.fxb", bankFile } });
    // Renaming program 1 first proves the good archive is really applied: the name goes back to
    // the default "Untitled 1".
    tree.programs().renameProgram (1, "changed");
    EXPECT_TRUE (alxLoadFactoryBank (*tree.root, { "x", good.getData(), good.getSize() }));
    EXPECT_EQ (tree.programs().getProgramName (1), "Untitled 1");
}

//==============================================================================
TEST (AlxPresetTable, ReadsNamesGlobalsAndProgramSettingsAndReportsEveryFaultyLine)
{
    // Line numbers count from 1 and include the comment and blank lines. A setting before any
    // program line is global (program -1), and later ones belong to the last program line. Leading
    // spaces are dropped, and a name is everything after the first colon, trimmed, so "Init:
    // first" keeps its inner colon.
    const char* text = "# comment\n"
                       "2000/Bpm = 96\n"
                       "\n"
                       "program 3: Offbeat Stabs\n"
                       "  4000/Step = 1/8\n"
                       "6000/Arp mask = 1+2+3\n"
                       "program 0:  Init: first  \n"
                       "700100/DC Offset = -0.20\n";

    AlxPresetTable table;
    juce::StringArray errors;
    ASSERT_TRUE (alxParsePresetTable (text, table, errors)) << errors.joinIntoString ("\n");

    EXPECT_EQ (table.names[3], "Offbeat Stabs");
    EXPECT_EQ (table.names[0], "Init: first");
    EXPECT_EQ (table.names[1], "");
    ASSERT_EQ (table.settings.size(), 4u);

    const struct
    {
        int line, program, moduleId;
        const char *parameter, *value;
    } expected[] = {
        { 2, -1, 2000, "Bpm", "96" },
        { 5, 3, 4000, "Step", "1/8" },
        { 6, 3, 6000, "Arp mask", "1+2+3" },
        { 8, 0, 700100, "DC Offset", "-0.20" },
    };

    for (size_t k = 0; k < table.settings.size(); ++k)
    {
        const auto& s = table.settings[k];
        EXPECT_EQ (s.line, expected[k].line);
        EXPECT_EQ (s.program, expected[k].program);
        EXPECT_EQ (s.moduleId, expected[k].moduleId);
        EXPECT_EQ (s.parameterName, expected[k].parameter);
        EXPECT_EQ (s.valueText, expected[k].value);
    }

    const char* faulty = "program 128: Too far\n"
                         "program 1: One\n"
                         "program 1: Again\n"
                         "program x: Letters\n"
                         "4000 Step = 1/8\n"
                         "abc/Step = 1/8\n"
                         "4000/ = 1/8\n"
                         "4000/Step =\n"
                         "program 2\n";

    EXPECT_FALSE (alxParsePresetTable (faulty, table, errors));
    EXPECT_EQ (errors.size(), 8) << errors.joinIntoString ("\n");
    EXPECT_TRUE (errors[0].startsWith ("line 1: ")) << errors[0];
    EXPECT_TRUE (errors[1].startsWith ("line 3: ")) << errors[1];
}

TEST (AlxPresetTable, SettingsThatTheTreeCannotTakeAreSkippedWithTheReason)
{
    StateTree tree;
    AlxPresetTable table;
    juce::StringArray errors;
    ASSERT_TRUE (alxParsePresetTable ("2000/Bpm = 96.5\n"
                                      "2000/Bpm = fast\n"
                                      "program 2: Two\n"
                                      "5000/Beats = Even beats\n"
                                      "5000/Beats = Every beat\n"
                                      "5000/Swing = 0.10\n"
                                      "2000/Bpm = 100\n"
                                      "123/Step = 1/8\n",
                                      table, errors));

    // Applying skips each setting the tree refuses and returns one warning per skipped line, in
    // line order, while the other settings still take effect.
    const auto warnings = alxApplyPresetTable (*tree.root, table);

    EXPECT_EQ (warnings, juce::StringArray ({ "line 2: \"fast\" is not a value of Bpm: skipped",
                                              "line 5: \"Every beat\" is not a value of Beats: skipped",
                                              "line 6: module 5000 has no per-program parameter \"Swing\": skipped",
                                              "line 7: module 2000 has no per-program parameter \"Bpm\": skipped",
                                              "line 8: no module 123: skipped" }));

    EXPECT_EQ (tree.globalParameter (2000, 0)->getFloatValue(), 96.5f);
    EXPECT_EQ (tree.programParameter (5000, 0, 2)->getValue()->getText(), "Even beats");
    EXPECT_EQ (tree.programs().getProgramName (2), "Two");
    EXPECT_EQ (tree.programs().getProgramName (3), "Untitled 3");
}
