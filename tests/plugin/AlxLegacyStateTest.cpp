/*
 * These tests check how legacy plug-in state is read. Legacy bank or single-program XML built by
 * the alxtest helpers is converted with alxConvertLegacyState into the nested module tree, or
 * applied to a StateTree with alxApplyBankState and alxApplyProgramState. The helpers below read
 * the converted XML: outline gives its element structure, valuesOf gives the values written for
 * one module, and countValues gives how many values were written in all. quietPrograms and
 * QuietGlobals fill every legacy slot with number 99, which maps to no module, so only the few
 * values a test sets can land anywhere. Inputs missing an element the conversion reads must be
 * rejected without touching the tree.
 */
#include "core/AlxModuleState.h"
#include "plugin/AlxLegacyState.h"
#include "core/AlxModuleId.h"
#include "plugin/AlxStateTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using alxtest::LegacyProgram;
using alxtest::LegacyShape;
using alxtest::LegacyValue;
using alxtest::StateTree;

namespace
{
/** The element structure: tags, module ids, and how many "pgm" or "val" a "pgms" or "dom"
    holds; the "pv" inside "ps" are left out.
*/
std::string outline (const juce::XmlElement& e)
{
    std::string text = e.getTagName().toStdString();

    // A "mod" is followed by its id and a bracketed list of its children, even when it has none,
    // so module 4000 holding glob and pgms outlines as "mod4000(glob(ps) pgms*128)".
    if (e.getTagName() == "mod")
        return text + e.getStringAttribute ("i").toStdString() + "(" + [&]
        {
            std::string inner;
            for (auto* child : e.getChildIterator())
                inner += (inner.empty() ? "" : " ") + outline (*child);
            return inner;
        }() + ")";

    // Only the child count is shown, so a bank's 128 programs read "pgms*128" instead of 128
    // entries.
    if (e.getTagName() == "pgms" || e.getTagName() == "dom")
        return text + "*" + std::to_string (e.getNumChildElements());

    // A "ps" shows as its bare tag whatever values it holds, so the outline does not depend on
    // which values landed; valuesOf checks those.
    if (e.getTagName() == "ps" || e.getNumChildElements() == 0)
        return text;

    std::string inner;
    for (auto* child : e.getChildIterator())
        inner += (inner.empty() ? "" : " ") + outline (*child);

    return text + "(" + inner + ")";
}

// Searches depth first and returns the first "mod" whose "i" matches, or nullptr when none does.
const juce::XmlElement* findModule (const juce::XmlElement& e, int id)
{
    if (e.getTagName() == "mod" && e.getIntAttribute ("i") == id)
        return &e;

    for (auto* child : e.getChildIterator())
        if (auto* found = findModule (*child, id))
            return found;

    return nullptr;
}

/** "i=v" of every "pv" of a module's globals (program -1) or of one program, in order. */
std::vector<std::string> valuesOf (const juce::XmlElement& document, int moduleId, int program)
{
    std::vector<std::string> result;
    auto* mod = findModule (document, moduleId);

    // A sentinel entry instead of an empty vector keeps a missing module from matching an expected
    // empty list.
    if (mod == nullptr)
        return { "no module" };

    const juce::XmlElement* ps = nullptr;

    // The loop does not stop at a match, so the last matching child wins.
    for (auto* child : mod->getChildIterator())
    {
        if (program < 0 && child->getTagName() == "glob")
            ps = child->getFirstChildElement();

        // In a bank, programs are picked by position among the children of "pgms", not by their
        // "i" attribute.
        if (program >= 0 && child->getTagName() == "pgms")
            if (auto* pgm = child->getChildElement (program))
                ps = pgm->getFirstChildElement();

        // A single-program document holds "pgm" elements directly, matched here by their "i"
        // attribute.
        if (program >= 0 && child->getTagName() == "pgm" && child->getIntAttribute ("i") == program)
            ps = child->getFirstChildElement();
    }

    if (ps == nullptr)
        return { "no ps" };

    for (auto* pv : ps->getChildIterator())
        result.push_back ((pv->getStringAttribute ("i") + "=" + pv->getStringAttribute ("v")).toStdString());

    return result;
}

// Counts each "pv" in the whole subtree, which shows how many legacy values reached a target.
int countValues (const juce::XmlElement& e)
{
    int n = e.getTagName() == "pv" ? 1 : 0;

    for (auto* child : e.getChildIterator())
        n += countValues (*child);

    return n;
}

/** 128 programs "P0" ... "P127" whose values have no target, except those given to program 5. */
std::vector<LegacyProgram> quietPrograms()
{
    std::vector<LegacyProgram> programs;

    for (int p = 0; p < AlxModule::numPrograms; ++p)
    {
        LegacyProgram program;
        program.name = "P" + juce::String (p);

        // The third field says whether the value has an "i" attribute; see the value at position 0
        // of program 5, which has none.
        for (auto& value : program.values)
            value = { 99, "x", true };

        programs.push_back (program);
    }

    auto& five = programs[5];
    five.values[0] = { 0, "11", false };   // no "i": number 0, synthesiser
    five.values[2] = { 3, "2", true };     // trigger parameter 2
    five.values[4] = { 13, "70", true };   // groove amount
    five.values[5] = { 99, "zz", true };   // no target
    five.values[6] = { -10, "yy", true };  // no target
    // Slot 20 is set, with legacy number 20, which the mapping table sends to module 700100 index
    // 3, since 17 is that module's index 0.
    five.values[17 + 3] = { 20, "7", true }; // first LFO's level
    return programs;
}

// Nine globals, because a bank with eight is rejected; the other six slots keep number 99 and
// write nothing.
struct QuietGlobals
{
    LegacyValue values[9];

    QuietGlobals()
    {
        for (auto& v : values)
            v = { 99, "x", true };

        // -2 and -3 map to transport module 2000 indexes 0 and 1, and -9 maps to 7000 index 0,
        // giving the three globals the conversion test expects.
        values[0] = { -2, "140", true };
        values[1] = { -3, "3", true };
        values[2] = { -9, "1", true };
    }
};
} // namespace

//==============================================================================
TEST (AlxLegacyState, LegacyNumbersMapToTheirModulesAndIndexes)
{
    struct Case
    {
        int number, moduleId, index;
    };

    // Positive numbers 0 to 32 map to program modules: 1 to 6 to 4000, 7 to 10 to 6000, 11 to 16
    // to 5000, and 17 to 32 to the two LFOs, eight each. Negative numbers -1 to -9 map to globals.
    // Anything else, such as 33, -10 or the int limits, gives module 0 and index 0.
    const Case cases[] = {
        { 0, 8000, 0 },    { 1, 4000, 0 },    { 6, 4000, 5 },    { 7, 6000, 0 },     { 10, 6000, 3 },
        { 11, 5000, 0 },   { 16, 5000, 5 },   { 17, 700100, 0 }, { 24, 700100, 7 },  { 25, 700101, 0 },
        { 32, 700101, 7 }, { 33, 0, 0 },      { 99, 0, 0 },      { INT_MAX, 0, 0 },  { -1, 1000, 0 },
        { -2, 2000, 0 },   { -3, 2000, 1 },   { -4, 2000, 2 },   { -5, 300100, 0 },  { -6, 300100, 1 },
        { -7, 310100, 0 }, { -8, 310100, 1 }, { -9, 7000, 0 },   { -10, 0, 0 },      { INT_MIN, 0, 0 },
    };

    for (const auto& c : cases)
    {
        // Starting at -1 shows that both outputs are written even when there is no target.
        int moduleId = -1, index = -1;
        bool negative = false;
        alxMapLegacyParameter (c.number, moduleId, index, negative);
        EXPECT_EQ (moduleId, c.moduleId) << c.number;
        EXPECT_EQ (index, c.index) << c.number;
        // The negative flag follows the sign of the number alone, including numbers with no
        // target.
        EXPECT_EQ (negative, c.number < 0) << c.number;
    }
}

TEST (AlxLegacyState, ABankBecomesTheWholeModuleTreeWithEveryValueInItsPlace)
{
    StateTree tree;
    QuietGlobals globals;
    const auto legacy = alxtest::legacyBank (globals.values, quietPrograms(), "1.0.7");

    const auto converted = alxConvertLegacyState (*tree.root, *legacy, "fxb");
    ASSERT_NE (converted, nullptr);

    // Every leaf module holds one globals set and all 128 programs; module 1000 also holds an
    // "ext" with one "dom" entry per program name.
    const std::string leaf = "glob(ps) pgms*128";
    EXPECT_EQ (outline (*converted),
               "fxb(mod4(cm(mod1000(ext(dom*128) " + leaf + ") mod2000(" + leaf + ")"
               + " mod3000(cm(mod300100(" + leaf + "))) mod3100(cm(mod310100(" + leaf + ")))"
               + " mod4000(" + leaf + ") mod5000(" + leaf + ") mod6000(" + leaf + ")"
               + " mod7000(glob(ps) cm(mod700100(" + leaf + ") mod700101(" + leaf + "))) mod8000(" + leaf + "))))");

    auto* top = converted->getFirstChildElement();
    EXPECT_EQ (top->getStringAttribute ("n"), "quorvantine");
    EXPECT_EQ (top->getStringAttribute ("v"), "1.9.20220726.1");

    // The program names sit in the first child of the first child of module 1000, that is ext,
    // then dom.
    auto* dom = findModule (*converted, 1000)->getChildElement (0)->getChildElement (0);
    EXPECT_EQ (dom->getStringAttribute ("n"), "Preset");
    EXPECT_EQ (dom->getChildElement (0)->getStringAttribute ("i"), "0");
    EXPECT_EQ (dom->getChildElement (5)->getStringAttribute ("n"), "P5");
    EXPECT_EQ (dom->getChildElement (127)->getStringAttribute ("i"), "127");
    EXPECT_EQ (dom->getChildElement (127)->getStringAttribute ("n"), "P127");

    using V = std::vector<std::string>;
    EXPECT_EQ (valuesOf (*converted, 4000, 5), V ({ "2=2" })) << "legacy 3: trigger parameter 2";
    EXPECT_EQ (valuesOf (*converted, 5000, 5), V ({ "2=70" })) << "legacy 13: groove parameter 2";
    EXPECT_EQ (valuesOf (*converted, 700100, 5), V ({ "3=7" })) << "legacy 20: first LFO parameter 3";
    EXPECT_EQ (valuesOf (*converted, 8000, 5), V ({ "0=11" })) << "a value without i: synthesiser parameter 0";
    EXPECT_EQ (valuesOf (*converted, 2000, -1), V ({ "0=140", "1=3" })) << "legacy -2 and -3: transport globals 0 and 1";
    EXPECT_EQ (valuesOf (*converted, 7000, -1), V ({ "0=1" }));
    // Program 4 keeps only no-target values, so its ps exists but is empty.
    EXPECT_EQ (valuesOf (*converted, 4000, 4), V());
    EXPECT_EQ (valuesOf (*converted, 1000, -1), V());
    // Four values from program 5 (numbers 0, 3, 13 and 20) plus three globals make 7.
    EXPECT_EQ (countValues (*converted), 7) << "numbers without a target (99, -10) write nothing";
}

TEST (AlxLegacyState, ABankIsAppliedEndToEnd)
{
    StateTree tree;
    QuietGlobals globals;
    const auto chunk = alxtest::chunkOf (*alxtest::legacyBank (globals.values, quietPrograms(), "1.0.7"));

    // The legacy XML goes in as a binary chunk, the form a host hands over.
    ASSERT_TRUE (alxApplyBankState (*tree.root, chunk.getData(), (int) chunk.getSize()));

    for (int p : { 0, 5, 127 })
        EXPECT_EQ (tree.programs().getProgramName (p), "P" + juce::String (p));

    // The converted value is checked by the text the parameter shows, not by the legacy text.
    EXPECT_EQ (tree.programParameter (AlxModuleId::groove, 2, 5)->getValue()->getText(), "0.40");
    EXPECT_EQ (tree.programParameter (AlxModuleId::lfo1, 3, 5)->getValue()->getText(), "0.07");
    EXPECT_EQ (tree.programParameter (AlxModuleId::groove, 2, 4)->getValue()->getText(), "0.00");
    EXPECT_EQ (tree.globalParameter (AlxModuleId::transport, 0)->getFloatValue(), 140.0f);
    EXPECT_EQ (tree.globalParameter (AlxModuleId::transport, 1)->getFloatValue(), 3.0f);
    // Legacy -9 with value "1" selects the lfoGroup global's value at index 1.
    EXPECT_EQ (tree.globalParameter (AlxModuleId::lfoGroup, 0)->getValueIndex(), 1);

    // Saved again, it is a current state.
    EXPECT_NE (tree.bankChunk().find ("v=\"1.9.20220726.1\""), std::string::npos);
}

TEST (AlxLegacyState, ASingleProgramBecomesOnePgmPerModuleAndLandsInTheProgramItIsLoadedInto)
{
    StateTree tree;
    LegacyProgram solo;
    // The ampersand and angle brackets check that the name survives writing and reading back as
    // XML.
    solo.name = "Solo & <Co>";

    for (auto& value : solo.values)
        value = { 99, "x", true };

    solo.values[1] = { 11, "6", true };       // groove pattern: Even beats
    solo.values[25] = { 25, "4", true };      // second LFO's shape: Square
    solo.values[26] = { -2, "150", true };    // a global number inside a program goes nowhere useful

    const auto legacy = alxtest::legacyProgram (solo, "1.0");
    const auto converted = alxConvertLegacyState (*tree.root, *legacy, "fxp");
    ASSERT_NE (converted, nullptr);

    const std::string leaf = "pgm(ps)";
    EXPECT_EQ (outline (*converted),
               "fxp(mod4(cm(mod1000(ext(val) " + leaf + ") mod2000(" + leaf + ")"
               + " mod3000(cm(mod300100(" + leaf + "))) mod3100(cm(mod310100(" + leaf + ")))"
               + " mod4000(" + leaf + ") mod5000(" + leaf + ") mod6000(" + leaf + ")"
               + " mod7000(cm(mod700100(" + leaf + ") mod700101(" + leaf + "))) mod8000(" + leaf + "))))");

    // Every module holds exactly one "pgm" with "i" 0, whichever program the document is later
    // loaded into.
    for (int id : { 1000, 2000, 300100, 310100, 4000, 5000, 6000, 700100, 700101, 8000 })
    {
        std::vector<juce::String> programIndexes;

        for (auto* child : findModule (*converted, id)->getChildIterator())
            if (child->getTagName() == "pgm")
                programIndexes.push_back (child->getStringAttribute ("i"));

        EXPECT_EQ (programIndexes, std::vector<juce::String> ({ "0" })) << id;
    }

    auto* val = findModule (*converted, 1000)->getChildElement (0)->getChildElement (0);
    EXPECT_EQ (val->getStringAttribute ("i"), "0");
    EXPECT_EQ (val->getStringAttribute ("n"), "Solo & <Co>");

    using V = std::vector<std::string>;
    EXPECT_EQ (valuesOf (*converted, 5000, 0), V ({ "0=6" }));
    EXPECT_EQ (valuesOf (*converted, 700101, 0), V ({ "0=4" }));
    EXPECT_EQ (valuesOf (*converted, 2000, 0), V ({ "0=150" }));

    const auto chunk = alxtest::chunkOf (*legacy);
    // Loaded into program 7, the values land there, while program 0 keeps its default name and
    // values.
    ASSERT_TRUE (alxApplyProgramState (*tree.root, 7, chunk.getData(), (int) chunk.getSize()));
    EXPECT_EQ (tree.programs().getProgramName (7), "Solo & <Co>");
    EXPECT_EQ (tree.programs().getProgramName (0), "Untitled 0");
    EXPECT_EQ (tree.programParameter (AlxModuleId::groove, 0, 7)->getValue()->getText(), "Even beats");
    EXPECT_EQ (tree.programParameter (AlxModuleId::lfo2, 0, 7)->getValue()->getText(), "Square");
    EXPECT_EQ (tree.programParameter (AlxModuleId::groove, 0, 0)->getValue()->getText(), "Off");
    EXPECT_EQ (tree.globalParameter (AlxModuleId::transport, 0)->getFloatValue(), 120.0f);
}

TEST (AlxLegacyState, ADocumentMissingAnyElementTheConversionReadsIsRejectedWhole)
{
    QuietGlobals globals;
    const auto programs = quietPrograms();

    struct Case
    {
        const char* name;
        LegacyShape shape;
        bool bank;
    };

    // Each case starts from a default LegacyShape and changes one thing, so a single missing
    // element is what causes the rejection.
    auto shape = [] (auto change)
    {
        LegacyShape s;
        change (s);
        return s;
    };

    const Case cases[] = {
        { "8 globals", shape ([] (LegacyShape& s) { s.numGlobals = 8; }), true },
        { "127 programs", shape ([] (LegacyShape& s) { s.numPrograms = 127; }), true },
        { "a program without its value list", shape ([] (LegacyShape& s) { s.programHasList = false; }), true },
        { "a value list of 16 values", shape ([] (LegacyShape& s) { s.listLength = 16; }), true },
        { "a value list without the LFO holder", shape ([] (LegacyShape& s) { s.listLength = 17; }), true },
        { "a holder with one LFO", shape ([] (LegacyShape& s) { s.numLfoHolders = 1; }), true },
        { "a second LFO of 7 values", shape ([] (LegacyShape& s) { s.secondLfoLength = 7; }), true },
        { "a single program without its value list", shape ([] (LegacyShape& s) { s.programHasList = false; }), false },
        { "a single program whose holder has one LFO", shape ([] (LegacyShape& s) { s.numLfoHolders = 1; }), false },
    };

    // Each malformed input has to fail in three ways at once: conversion gives nullptr, applying
    // returns false, and the saved bank stays byte for byte the same, so nothing is half applied.
    for (const auto& c : cases)
    {
        const auto legacy = c.bank ? alxtest::legacyBank (globals.values, programs, "1.0.7", c.shape)
                                   : alxtest::legacyProgram (programs[5], "1.0.7", c.shape);

        StateTree tree;
        EXPECT_EQ (alxConvertLegacyState (*tree.root, *legacy, c.bank ? "fxb" : "fxp"), nullptr) << c.name;

        const auto before = tree.bankChunk();
        const auto chunk = alxtest::chunkOf (*legacy);
        EXPECT_FALSE (c.bank ? alxApplyBankState (*tree.root, chunk.getData(), (int) chunk.getSize())
                             : alxApplyProgramState (*tree.root, 3, chunk.getData(), (int) chunk.getSize()))
            << c.name;
        EXPECT_EQ (tree.bankChunk(), before) << c.name;
    }

    // Neither a root other than "plugin" nor a kind other than the two is converted.
    StateTree tree;
    // The default shape is well formed, so only the kind "fxq" can cause the rejection.
    const auto legacy = alxtest::legacyBank (globals.values, programs);
    EXPECT_EQ (alxConvertLegacyState (*tree.root, *legacy, "fxq"), nullptr);
    // A root tagged "plug" is not a legacy document, so conversion gives nullptr.
    juce::XmlElement other ("plug");
    EXPECT_EQ (alxConvertLegacyState (*tree.root, other, "fxb"), nullptr);

    // Text between elements takes no position.
    auto spaced = alxtest::legacyBank (globals.values, programs);
    // A text node placed ahead of the first element must not shift the positions the conversion
    // reads children by.
    spaced->insertChildElement (juce::XmlElement::createTextElement ("note"), 0);
    EXPECT_NE (alxConvertLegacyState (*tree.root, *spaced, "fxb"), nullptr);
    // The shared_ptr takes ownership of the released document, and alxCheckStateXml accepts it as
    // well.
    EXPECT_NE (alxCheckStateXml (*tree.root, std::shared_ptr<juce::XmlElement> (spaced.release()), "fxb"), nullptr);
}
