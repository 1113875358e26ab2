/*
 * Converts a version-1.0 preset document into the current module tree in two stages. First,
 * positional reads fill a Converted holder with value records: nine globals and 128 programs for a
 * bank, or a single program. Then build writes a fresh "fxb" or "fxp" tree of "mod" elements,
 * handing each module its id together with the records. A missing element aborts the whole
 * conversion with a null result, and a std::exception thrown while converting also yields null.
 * alxMapLegacyParameter decides which module and index a legacy number is filed under.
 */
#include "plugin/AlxLegacyState.h"

#include "core/AlxModule.h"
#include "core/AlxModuleId.h"

#include <exception>
#include <vector>

namespace
{
constexpr int numLegacyGlobals = 9;
constexpr int numListedValues = 17;  // values 0..16, children 0..16 of the value list
constexpr int numLfoValues = 8;      // per LFO holder
constexpr int lfoHolderIndex = 17;   // child 17 of the value list

/** The k-th child element, not counting text; null when there is none. */
const juce::XmlElement* elementAt (const juce::XmlElement* parent, int k)
{
    // A null parent yields null, so callers can chain lookups such as elementAt (elementAt
    // (&legacy, 2), 0) and test only the end of the chain.
    if (parent == nullptr || k < 0)
        return nullptr;

    for (auto* child : parent->getChildIterator())
    {
        if (child->isTextElement())
            continue;

        // k counts down over element children only, so k = 2 returns the third element whatever
        // text lies between.
        if (k-- == 0)
            return child;
    }

    return nullptr;
}

/** One legacy value element as a record; false when it is missing. */
bool readValue (const juce::XmlElement* value, AlxPresetValueRecord& record)
{
    if (value == nullptr)
        return false;

    bool negative = false;
    record.text = value->getStringAttribute ("v");
    // A missing "i" reads as 0 and so maps to the synth, index 0; "i" = 9 maps to the arpeggiator,
    // index 2.
    alxMapLegacyParameter (value->getIntAttribute ("i", 0), record.moduleId, record.parameterIndex, negative);
    return true;
}

/** The values of one program element; false when anything the layout promises is missing. */
bool readProgram (const juce::XmlElement* program, AlxPresetRecord& record)
{
    if (program == nullptr)
        return false;

    record.name = program->getStringAttribute ("name");

    // A null list makes every later lookup null, so the LFO test below also catches a missing
    // value list before any value is read.
    const auto* list = elementAt (program, 0);
    const auto* holder = elementAt (list, lfoHolderIndex);
    const auto* lfo1 = elementAt (holder, 0);
    const auto* lfo2 = elementAt (holder, 1);

    if (lfo1 == nullptr || lfo2 == nullptr)
        return false;

    // slot runs 0..16 over the value list, then 17..24 and 25..32 over the two LFOs.
    int slot = 0;

    for (int k = 0; k < numListedValues; ++k)
        if (! readValue (elementAt (list, k), record.values[(size_t) slot++]))
            return false;

    for (auto* lfo : { lfo1, lfo2 })
        for (int k = 0; k < numLfoValues; ++k)
            if (! readValue (elementAt (lfo, k), record.values[(size_t) slot++]))
                return false;

    return true;
}

/** Module elements of the converted tree: a current-layout "mod" with its id. */
juce::XmlElement* addModule (juce::XmlElement& parent, int moduleId)
{
    auto* mod = parent.createNewChildElement ("mod");
    mod->setAttribute ("i", moduleId);
    return mod;
}

struct Converted
{
    // bank picks the document tag and also whether "glob" elements are written.
    bool bank = false;
    std::vector<AlxPresetRecord> programs;
    std::array<AlxPresetValueRecord, numLegacyGlobals> globals;

    /** The values of one module: "glob" and "pgms" for a bank, the single "pgm" for a program. */
    void addValues (juce::XmlElement& mod, int moduleId) const
    {
        // For a bank, each module that receives values also gets all nine global records, passed
        // with its own moduleId.
        if (bank)
            alxAddMigratedGlobalsXml (mod, moduleId, globals.data(), numLegacyGlobals);

        alxAddMigratedProgramsXml (mod, moduleId, programs.data(), (int) programs.size());
    }

    /** The program names in module 1000's "ext". */
    void addNames (juce::XmlElement& mod) const
    {
        auto* ext = mod.createNewChildElement ("ext");

        if (bank)
        {
            auto* dom = ext->createNewChildElement ("dom");
            dom->setAttribute ("n", "Preset");

            // Bank names sit in a "Preset" domain with one "val" per program; program 5 gets i =
            // "5".
            for (size_t p = 0; p < programs.size(); ++p)
            {
                auto* val = dom->createNewChildElement ("val");
                val->setAttribute ("i", (int) p);
                val->setAttribute ("n", programs[p].name);
            }
        }
        else
        {
            auto* val = ext->createNewChildElement ("val");
            val->setAttribute ("i", 0);
            // programs is never empty here, because the program path resizes it to exactly one
            // record before build runs.
            val->setAttribute ("n", programs.front().name);
        }
    }

    /** A group module that holds one member in its "cm". */
    void addGroup (juce::XmlElement& cm, int groupId, int memberId) const
    {
        auto* group = addModule (cm, groupId);
        // Produces group "mod" > "cm" > member "mod"; only the member carries values, written
        // under the member's id.
        addValues (*addModule (*group->createNewChildElement ("cm"), memberId), memberId);
    }

    std::shared_ptr<juce::XmlElement> build (const AlxModule& root) const
    {
        auto document = std::make_shared<juce::XmlElement> (bank ? "fxb" : "fxp");

        auto* top = addModule (*document, AlxModuleId::root);
        top->setAttribute ("n", root.getTypeName());
        top->setAttribute ("v", root.getVersionText());

        auto* cm = top->createNewChildElement ("cm");

        auto* program = addModule (*cm, AlxModuleId::program);
        addNames (*program);
        addValues (*program, AlxModuleId::program);

        addValues (*addModule (*cm, AlxModuleId::transport), AlxModuleId::transport);
        addGroup (*cm, AlxModuleId::midiInputGroup, AlxModuleId::midiInput);
        addGroup (*cm, AlxModuleId::midiOutputGroup, AlxModuleId::midiOutput);

        for (int moduleId : { (int) AlxModuleId::trigger, (int) AlxModuleId::groove, (int) AlxModuleId::arpeggiator })
            addValues (*addModule (*cm, moduleId), moduleId);

        auto* lfoGroup = addModule (*cm, AlxModuleId::lfoGroup);

        // The LFO group gets globals only (and only for a bank); its two LFO children below get
        // the program values.
        if (bank)
            alxAddMigratedGlobalsXml (*lfoGroup, AlxModuleId::lfoGroup, globals.data(), numLegacyGlobals);

        auto* lfos = lfoGroup->createNewChildElement ("cm");

        for (int moduleId : { (int) AlxModuleId::lfo1, (int) AlxModuleId::lfo2 })
            addValues (*addModule (*lfos, moduleId), moduleId);

        addValues (*addModule (*cm, AlxModuleId::synth), AlxModuleId::synth);
        return document;
    }
};
} // namespace

//==============================================================================
void alxMapLegacyParameter (int legacyNumber, int& moduleId, int& parameterIndex, bool& negative)
{
    // Worked cases: 20 gives lfo1 index 3 (20 - 17), -3 gives transport index 1 (-2 - (-3)), and
    // 40 or -10 gives module 0, index 0.
    const int n = legacyNumber;
    negative = n < 0;

    auto target = [&] (int module, int index)
    {
        moduleId = module;
        parameterIndex = index;
    };

    if (n == 0)                  target (AlxModuleId::synth, 0);
    else if (n >= 1 && n <= 6)   target (AlxModuleId::trigger, n - 1);
    else if (n >= 7 && n <= 10)  target (AlxModuleId::arpeggiator, n - 7);
    else if (n >= 11 && n <= 16) target (AlxModuleId::groove, n - 11);
    else if (n >= 17 && n <= 24) target (AlxModuleId::lfo1, n - 17);
    else if (n >= 25 && n <= 32) target (AlxModuleId::lfo2, n - 25);
    else if (n == -1)            target (AlxModuleId::program, 0);
    else if (n >= -4 && n <= -2) target (AlxModuleId::transport, -2 - n);
    else if (n == -5 || n == -6) target (AlxModuleId::midiInput, -5 - n);
    else if (n == -7 || n == -8) target (AlxModuleId::midiOutput, -7 - n);
    else if (n == -9)            target (AlxModuleId::lfoGroup, 0);
    else                         target (0, 0);
}

void alxAddMigratedGlobalsXml (juce::XmlElement& module, int moduleId, const AlxPresetValueRecord* globals, int count)
{
    auto* ps = module.createNewChildElement ("glob")->createNewChildElement ("ps");
    alxWritePresetValuesXml (*ps, moduleId, globals, count);
}

void alxAddMigratedProgramsXml (juce::XmlElement& module, int moduleId, const AlxPresetRecord* programs, int count)
{
    // A null array or a count of zero or less writes nothing, not even an empty "pgms".
    if (programs == nullptr || count <= 0)
        return;

    auto addProgram = [moduleId] (juce::XmlElement& parent, const AlxPresetRecord& program, int index)
    {
        auto* pgm = parent.createNewChildElement ("pgm");
        pgm->setAttribute ("i", index);
        auto* ps = pgm->createNewChildElement ("ps");
        alxWritePresetValuesXml (*ps, moduleId, program.values.data(), AlxPresetRecord::numValues);
    };

    // One program goes straight under the module without a "pgms" wrapper, which is the shape an
    // "fxp" conversion produces.
    if (count == 1)
    {
        addProgram (module, programs[0], 0);
        return;
    }

    auto* pgms = module.createNewChildElement ("pgms");

    for (int p = 0; p < count; ++p)
        addProgram (*pgms, programs[p], p);
}

std::shared_ptr<juce::XmlElement> alxConvertLegacyState (const AlxModule& root, const juce::XmlElement& legacy, const juce::String& kind)
{
    // A wrong root tag or kind returns null before any element is read.
    if (legacy.getTagName() != "plugin" || (kind != "fxb" && kind != "fxp"))
        return {};

    try
    {
        Converted converted;
        converted.bank = kind == "fxb";

        if (converted.bank)
        {
            // 1. The nine globals, then the 128 programs.
            const auto* globalList = elementAt (elementAt (&legacy, 2), 0);

            // A missing global list makes the first readValue fail, rejecting the bank.
            for (int k = 0; k < numLegacyGlobals; ++k)
                if (! readValue (elementAt (globalList, k), converted.globals[(size_t) k]))
                    return {};

            const auto* bank = elementAt (&legacy, 3);

            if (bank == nullptr || bank->getTagName() != "fxb")
                return {};

            // The count comes from AlxModule::numPrograms, and every one of those programs must
            // read successfully or the whole bank is rejected.
            converted.programs.resize ((size_t) AlxModule::numPrograms);

            for (int p = 0; p < AlxModule::numPrograms; ++p)
                if (! readProgram (elementAt (bank, p), converted.programs[(size_t) p]))
                    return {};
        }
        else
        {
            // 2. The single program, root child 0.
            const auto* program = elementAt (&legacy, 0);

            if (program == nullptr || program->getTagName() != "fxp")
                return {};

            converted.programs.resize (1);

            if (! readProgram (program, converted.programs.front()))
                return {};
        }

        // 3. The new tree.
        return converted.build (root);
    }
    catch (const std::exception&)
    {
        // Any std::exception raised while reading or building ends in the same null result as a
        // missing element.
        return {};
    }
}
