/*  alx_factorybank: the build step that writes the factory bank.

        alx_factorybank <preset table> <bank file>
        alx_factorybank --list

    It builds the plug-in's real module tree, applies the preset table (plugin/AlxPresetTable.h)
    and writes the whole bank with the module's own bank-file writer, so that every stored value
    id matches its domain as the modules change. A table line that names a module, parameter or
    value the tree does not have is skipped with a warning; a line of no known form, or a file
    that cannot be read or written, fails the step.

    --list prints every parameter the table can name, with its values, for whoever edits the
    table.
*/

#include "core/AlxModuleContainer.h"
#include "plugin/AlxPresetTable.h"
#include "plugin/AlxQuorvantineModule.h"

#include <cstdio>
#include <map>
#include <memory>

namespace
{
int fail (const juce::String& text)
{
    std::fprintf (stderr, "alx_factorybank: error: %s\n", text.toRawUTF8());
    return 1;
}

void warn (const juce::String& text)
{
    std::fprintf (stderr, "alx_factorybank: warning: %s\n", text.toRawUTF8());
}

/** The module tree of one plug-in instance, without a processor. */
struct Tree
{
    Tree()
    {
        root = new AlxQuorvantineModule (&container);
        container.setRootModule (root);
        root->initialise();
    }

    ~Tree()
    {
        container.setRootModule (nullptr);
        delete root;
    }

    AlxModuleContainer container;
    AlxModule* root = nullptr;
};

void listParameters (const AlxParameterSet& set, int moduleId, const char* scope)
{
    for (auto* parameter : set.getParameters())
    {
        auto* domain = parameter->getDomain();
        const juce::ScopedLock sl (domain->getLock());

        juce::String values;

        if (domain->isContinuous())
        {
            values = "(a number)";
        }
        else
        {
            for (auto* value : domain->getValues())
                values << (values.isEmpty() ? "" : " | ") << value->getText();
        }

        std::printf ("%d/%s  [%s]  %s\n", moduleId, parameter->getShortName().toRawUTF8(), scope, values.toRawUTF8());
    }
}

void listModule (const AlxModule& module)
{
    listParameters (*module.getGlobalParameterSet(), module.getId(), "global");

    if (! module.getProgramParameterSets().empty())
        listParameters (*module.getProgramParameterSets().front(), module.getId(), "program");

    for (auto* child : module.getChildModules())
        listModule (*child);
}

int run (const juce::StringArray& args)
{
    if (args.size() == 1 && args[0] == "--list")
    {
        Tree tree;
        listModule (*tree.root);
        return 0;
    }

    if (args.size() != 2)
        return fail ("usage: alx_factorybank <preset table> <bank file> | --list");

    const juce::File tableFile (juce::File::getCurrentWorkingDirectory().getChildFile (args[0]));
    const juce::File bankFile (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));

    if (! tableFile.existsAsFile())
        return fail ("cannot read " + tableFile.getFullPathName());

    AlxPresetTable table;
    juce::StringArray errors;

    if (! alxParsePresetTable (tableFile.loadFileAsString(), table, errors))
    {
        for (const auto& e : errors)
            std::fprintf (stderr, "%s:%s\n", tableFile.getFullPathName().toRawUTF8(), e.fromFirstOccurrenceOf ("line ", false, false).toRawUTF8());

        return fail ("the preset table has errors");
    }

    Tree tree;

    // One warning per reason, with the lines it skipped ("line 12: no module 4000: skipped").
    std::map<juce::String, juce::StringArray> skipped;

    for (const auto& w : alxApplyPresetTable (*tree.root, table))
    {
        const auto line = w.upToFirstOccurrenceOf (":", false, false).fromFirstOccurrenceOf ("line ", false, false);
        skipped[w.fromFirstOccurrenceOf (": ", false, false)].add (line);
    }

    for (const auto& [reason, lines] : skipped)
        warn (tableFile.getFileName() + ": " + reason + " (line" + (lines.size() > 1 ? "s " : " ") + lines.joinIntoString (", ") + ")");

    // The bank starts on its first program, whatever the table touched.
    tree.root->selectProgram (0);

    if (! bankFile.getParentDirectory().createDirectory() || ! tree.root->saveBankFile (bankFile))
        return fail ("cannot write " + bankFile.getFullPathName());

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // The modules post their changes through the message queue; nothing is ever delivered here.
    juce::MessageManager::getInstance();
    const auto result = run (args);
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return result;
}
