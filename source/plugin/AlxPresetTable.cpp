/*
 * Parses a plain-text preset table of program names and module parameter settings, then applies it
 * to the module tree. alxParsePresetTable fills an AlxPresetTable and collects one error per bad
 * line. alxApplyPresetTable then writes the names into the program module's program domain. For
 * each setting it calls alxResolvePresetSetting to find the parameter and a valid value, and sets
 * it with an internal change source. A setting that cannot be resolved becomes a warning and is
 * skipped, and the remaining settings are still applied.
 */
#include "plugin/AlxPresetTable.h"

#include "core/AlxDiagnostics.h"
#include "core/AlxModule.h"
#include "plugin/AlxProgramModule.h"

#include <set>

namespace
{
juce::String lineText (int line) { return "line " + juce::String (line) + ": "; }

/** "program <number>: <name>"; false when the line is not of this form. */
bool parseProgramLine (const juce::String& line, int& number, juce::String& name, bool& isProgramLine)
{
    // isProgramLine is reported even when the rest is malformed, so the caller can reject a broken
    // program line instead of trying it as a setting.
    isProgramLine = line.startsWith ("program ") || line.startsWith ("program\t");

    if (! isProgramLine)
        return false;

    // substring (7) drops the word "program"; "program 12: Bass" gives rest "12: Bass", digits
    // "12" and name "Bass".
    const auto rest = line.substring (7).trim();
    const auto colon = rest.indexOfChar (':');

    if (colon <= 0)
        return false;

    const auto digits = rest.substring (0, colon).trim();

    // At most three digits caps the number at 999; the caller compares it with the table's program
    // count.
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 3)
        return false;

    number = digits.getIntValue();
    name = rest.substring (colon + 1).trim();
    return true;
}

/** "<module id>/<parameter name> = <value text>"; false when the line is not of this form. */
bool parseSettingLine (const juce::String& line, AlxPresetSetting& setting)
{
    const auto slash = line.indexOfChar ('/');
    const auto equals = line.indexOfChar ('=');

    // The slash must come before the equals sign with at least one character between them, so
    // "1000/= x" and "a=b/c" are rejected.
    if (slash <= 0 || equals <= slash + 1)
        return false;

    const auto id = line.substring (0, slash).trim();

    // Nine digits keeps getIntValue inside the int range.
    if (id.isEmpty() || id.length() > 9 || ! id.containsOnly ("0123456789"))
        return false;

    setting.moduleId = id.getIntValue();
    setting.parameterName = line.substring (slash + 1, equals).trim();
    setting.valueText = line.substring (equals + 1).trim();
    // "8000/Cutoff = 0.5" gives module 8000, parameter "Cutoff" and value text "0.5"; an empty
    // name or value rejects the line.
    return setting.parameterName.isNotEmpty() && setting.valueText.isNotEmpty();
}
} // namespace

bool alxParsePresetTable (const juce::String& text, AlxPresetTable& table, juce::StringArray& errors)
{
    table = {};
    errors.clear();

    juce::StringArray lines;
    lines.addLines (text);

    std::set<int> seen;
    // Settings before the first program line keep program -1, which alxResolvePresetSetting treats
    // as the global parameter set.
    int program = -1;

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto lineNumber = i + 1;
        const auto line = lines[i].trim();

        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        int number = 0;
        juce::String name;
        bool isProgramLine = false;

        if (parseProgramLine (line, number, name, isProgramLine))
        {
            if (number >= AlxPresetTable::numPrograms)
            {
                errors.add (lineText (lineNumber) + "program " + juce::String (number) + " is outside 0 ... 127");
                continue;
            }

            // A repeated number is an error, and the first name and its program stay in effect.
            if (! seen.insert (number).second)
            {
                errors.add (lineText (lineNumber) + "program " + juce::String (number) + " is given twice");
                continue;
            }

            // Setting lines that follow attach to this program until the next program line.
            program = number;
            table.names[(size_t) number] = name;
            continue;
        }

        AlxPresetSetting setting;

        if (isProgramLine || ! parseSettingLine (line, setting))
        {
            errors.add (lineText (lineNumber) + "expected \"program <number>: <name>\" or \"<module id>/<parameter> = <value>\"");
            continue;
        }

        setting.line = lineNumber;
        setting.program = program;
        table.settings.push_back (setting);
    }

    // The table stays filled even when errors occur; the result only tells whether any line was
    // rejected.
    return errors.isEmpty();
}

juce::String alxResolvePresetSetting (const AlxModuleContainer& container, const AlxPresetSetting& setting, AlxPresetTarget& target)
{
    target = {};

    auto* module = container.findModule (setting.moduleId);

    if (module == nullptr)
        return "no module " + juce::String (setting.moduleId);

    const auto& programs = module->getProgramParameterSets();
    const bool global = setting.program < 0;

    if (! global && setting.program >= (int) programs.size())
        return "module " + juce::String (setting.moduleId) + " has no program " + juce::String (setting.program);

    auto* set = global ? module->getGlobalParameterSet() : programs[(size_t) setting.program];

    for (auto* parameter : set->getParameters())
    {
        if (parameter->getShortName() == setting.parameterName)
        {
            target.parameter = parameter;
            break;
        }
    }

    if (target.parameter == nullptr)
        return "module " + juce::String (setting.moduleId) + " has no " + (global ? "global" : "per-program")
               + " parameter \"" + setting.parameterName + "\"";

    auto* domain = target.parameter->getDomain();
    // The domain lock is held while the value text is checked against the domain.
    const juce::ScopedLock sl (domain->getLock());

    if (domain->isContinuous())
    {
        const auto number = (float) alxParseNumber (setting.valueText);

        // Value text without any digit is rejected even when it parses to a valid number.
        if (setting.valueText.containsAnyOf ("0123456789") && domain->isValidNumber (number))
        {
            target.number = number;
            return {};
        }
    }
    else if (auto* value = domain->findByText (setting.valueText))
    {
        target.value = value;
        return {};
    }

    // The found parameter is cleared so that a failed resolve leaves the target empty.
    target.parameter = nullptr;
    return "\"" + setting.valueText + "\" is not a value of " + setting.parameterName;
}

juce::StringArray alxApplyPresetTable (AlxModule& root, const AlxPresetTable& table)
{
    juce::StringArray warnings;
    auto* container = root.getContainer();

    if (auto* programs = container->getProgramModule())
    {
        for (int p = 0; p < AlxPresetTable::numPrograms; ++p)
        {
            const auto& name = table.names[(size_t) p];

            if (name.isNotEmpty())
            {
                auto* domain = programs->getProgramDomainSet()->getProgramDomain();
                const juce::ScopedLock sl (domain->getLock());

                // A slot with no value in the program domain is skipped without a warning.
                if (auto* value = domain->getValueAt (p))
                    value->setText (name, 0, false);
            }
        }
    }
    else
    {
        warnings.add ("no program module: the program names are skipped");
    }

    for (const auto& setting : table.settings)
    {
        AlxPresetTarget target;
        const auto problem = alxResolvePresetSetting (*container, setting, target);

        if (problem.isNotEmpty())
        {
            warnings.add (lineText (setting.line) + problem + ": skipped");
            continue;
        }

        // A discrete match carries a value object; otherwise the number checked against a
        // continuous domain is set.
        if (target.value != nullptr)
            target.parameter->setValue (target.value, AlxChangeSource::internal, false, false);
        else
            target.parameter->setFloatValue (target.number, AlxChangeSource::internal, false, false);
    }

    return warnings;
}
