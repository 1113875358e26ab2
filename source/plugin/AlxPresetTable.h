#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class AlxModule;
class AlxModuleContainer;
class AlxParameter;
class AlxValue;

/*  The readable table from which the build writes the factory bank (resources/factory/presets.txt):

        # comment
        <module id>/<parameter name> = <value text>       before the first program: a global
        program <number>: <name>                           starts the block of program 0 ... 127
        <module id>/<parameter name> = <value text>       a per-program parameter of that program

    A parameter is named by its short name, which is its domain's name when it has none of its own
    ("Step", "Mod-Step", "Beats", "Shape", ...). A value is named by its text ("1/16", "90 %",
    "Oct+5th"); a parameter on a continuous domain (tempo) takes a number. Programs without a
    block keep their default names.

    The factory-bank tool applies the table to a real module tree and writes the bank; the tests
    read the same table to check what the bank brings. Lines naming a module, parameter or value
    that the tree does not have (yet) are skipped with a warning, so the bank grows as modules
    land.

    Threads: the tool's main thread, or a test's; never part of the running plug-in's work.
*/

struct AlxPresetSetting
{
    int line = 0;       // in the table, from 1
    int program = -1;   // -1: a global parameter
    int moduleId = 0;
    juce::String parameterName;
    juce::String valueText;
};

struct AlxPresetTable
{
    static constexpr int numPrograms = 128;

    std::array<juce::String, numPrograms> names; // empty: the default name
    std::vector<AlxPresetSetting> settings;      // in table order
};

/** Reads the table's text. False, with one message per faulty line in errors ("line 7: ..."),
    when a line has no known form, a program number is outside 0 ... 127 or given twice.
*/
bool alxParsePresetTable (const juce::String& text, AlxPresetTable& table, juce::StringArray& errors);

/** What one setting addresses in a tree: the parameter (in the program's set, or the global
    set), and either the domain value or, on a continuous domain, the number.
*/
struct AlxPresetTarget
{
    AlxParameter* parameter = nullptr;
    AlxValue* value = nullptr;
    float number = 0.0f;
};

/** Finds the setting's target in the container's tree. An empty text when found, else why not
    ("no module 4000", "module 5000 has no parameter "Swing"", ""7/8" is not a value of Step").
*/
juce::String alxResolvePresetSetting (const AlxModuleContainer& container, const AlxPresetSetting& setting, AlxPresetTarget& target);

/** Writes the table into the root's tree: program names through the program module, then every
    setting it can resolve, without notifications. Returns one warning per skipped line
    ("line 12: no module 4000: skipped").
*/
juce::StringArray alxApplyPresetTable (AlxModule& root, const AlxPresetTable& table);
