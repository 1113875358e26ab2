/*
 * Checks how AlxModule writes and reads its XML state, and what setBankState and setProgramState
 * accept or skip. It also checks the order of notifications after a load, how selecting a program
 * redirects host ids, how a reset travels and is cleared, how prepare and release calls are
 * counted, and that teardown with messages still queued calls no freed object. The helpers turn
 * text into the NUL-terminated chunks the state calls take. They also reduce XML elements or
 * program values to short strings, so each case is compared against one literal.
 */
#include "core/AlxDiagnostics.h"
#include "core/AlxTestModule.h"
#include "core/AlxStateChunk.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace alxtest;

namespace
{
// Starts from a default ModuleShape and lets the lambda set only the fields a case needs, so
// shapes can be written inline in the case tables.
ModuleShape makeShape (const std::function<void (ModuleShape&)>& fill)
{
    ModuleShape s;
    fill (s);
    return s;
}

/** The text as a state chunk: UTF-8 followed by one NUL byte. */
juce::MemoryBlock chunkOf (const juce::String& text)
{
    juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // Appending one byte of the literal "" adds its terminating NUL, so the chunk size counts the
    // text plus one.
    block.append ("", 1);
    return block;
}

juce::String textOf (const juce::MemoryBlock& chunk)
{
    // Drops the final byte, which is the NUL that chunkOf adds. The comparisons below assume
    // chunks from getBankState end the same way.
    return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()), (int) chunk.getSize() - 1);
}

/** The elements under a "mod", one word each: tag[children]; "pgm" words carry their "i". */
juce::String describe (const juce::XmlElement& mod)
{
    // For example, <pgm i="5"> becomes "pgm5" and <ps> stays "ps".
    auto word = [] (const juce::XmlElement& e)
    { return e.getTagName() + (e.getTagName() == "pgm" ? e.getStringAttribute ("i") : juce::String()); };

    juce::StringArray words;

    for (auto* e : mod.getChildIterator())
    {
        juce::StringArray inner;

        for (auto* c : e->getChildIterator())
            inner.add (word (*c));

        // Three or more children shrink to first..last, so 128 programs print as "pgm0..pgm127"
        // rather than 128 words.
        if (inner.size() > 2)
            inner = juce::StringArray { inner[0] + ".." + inner[inner.size() - 1] };

        words.add (word (*e) + "[" + inner.joinIntoString (" ") + "]");
    }

    return words.joinIntoString (" ");
}

/** The programs whose parameter 0 is not at its default "A", as "3,127". */
juce::String changedPrograms (const TestModule& m)
{
    juce::StringArray changed;

    // Walks every program index, 0 to numPrograms - 1. Letters other than "A" are listed in
    // ascending order, so programs 3 and 127 print as "3,127".
    for (int p = 0; p < AlxModule::numPrograms; ++p)
        if (letterOf (m.getProgramParameter (p, 0)) != "A")
            changed.add (juce::String (p));

    return changed.joinIntoString (",");
}

// The name and version attributes that a root with type name "fixture" writes, and that its loaded
// states must carry to be accepted.
const juce::String header = "n=\"fixture\" v=\"1.9.7\"";

// One global and one per-program parameter, with the type name that matches header.
ModuleShape fixtureRoot()
{
    return makeShape ([] (ModuleShape& s)
                      {
                          s.typeName = "fixture";
                          s.numGlobals = 1;
                          s.numProgramParameters = 1;
                      });
}
} // namespace

//==============================================================================
TEST (AlxModuleXml, WritesOnlyTheElementsThatHaveContent)
{
    // Each case turns on one feature of the shape and gives the describe() string that
    // createStateXml must produce for it.
    struct Case
    {
        const char* name;
        ModuleShape shape;
        bool currentProgramOnly;
        const char* expected;
    };

    // A child with only an id still writes a mod under cm, as the "child" case expects.
    const auto child = makeShape ([] (ModuleShape& s) { s.id = 11; });

    // In "everything", the element order is ext, glob, pgms, cm. With currentProgramOnly, only
    // pgm7 (parameters directly inside) and cm are written, and globals and properties are left
    // out. The last case has nothing per-program, so it writes nothing at all.
    const Case cases[] = {
        { "nothing", {}, false, "" },
        { "globals", makeShape ([] (ModuleShape& s) { s.numGlobals = 2; }), false, "glob[ps]" },
        { "property", makeShape ([] (ModuleShape& s) { s.properties = { { "colour", "red" } }; }), false, "glob[prs]" },
        { "per-program parameters", makeShape ([] (ModuleShape& s) { s.numProgramParameters = 1; }), false, "pgms[pgm0..pgm127]" },
        { "one program set with a parameter", makeShape ([] (ModuleShape& s) { s.sparseProgram = 5; }), false, "pgms[pgm5]" },
        { "child", makeShape ([&] (ModuleShape& s) { s.children = { child }; }), false, "cm[mod]" },
        { "extension", makeShape ([] (ModuleShape& s) { s.withExtension = true; }), false, "ext[x]" },
        { "everything",
          makeShape ([&] (ModuleShape& s)
                     {
                         s.numGlobals = 1;
                         s.numProgramParameters = 1;
                         s.properties = { { "colour", "red" } };
                         s.withExtension = true;
                         s.children = { child };
                     }),
          false,
          "ext[x] glob[ps prs] pgms[pgm0..pgm127] cm[mod]" },
        { "one program of everything",
          makeShape ([&] (ModuleShape& s)
                     {
                         s.numGlobals = 1;
                         s.numProgramParameters = 1;
                         s.properties = { { "colour", "red" } };
                         s.children = { child };
                     }),
          true,
          "pgm7[ps] cm[mod]" },
        { "one program without per-program parameters", makeShape ([] (ModuleShape& s) { s.numGlobals = 1; }), true, "" },
    };

    for (const auto& c : cases)
    {
        TestTree tree (c.shape);
        // Asks for program 7, the index that the "one program" cases expect as pgm7.
        const auto mod = tree.root->createStateXml (c.currentProgramOnly, 7);

        EXPECT_EQ (describe (*mod), juce::String (c.expected)) << c.name;
        EXPECT_EQ (mod->getTagName(), "mod") << c.name;
        // These shapes have no type name and the default root id, so the mod carries just i="10".
        EXPECT_EQ (mod->getNumAttributes(), 1) << c.name;
        EXPECT_EQ (mod->getStringAttribute ("i"), "10") << c.name;
    }
}

// The root has a type name, so it adds n and v after i. Child 11 has none, so it writes only its
// id.
TEST (AlxModuleXml, OnlyAModuleWithATypeNameWritesNameAndVersion)
{
    TestTree tree (makeShape ([] (ModuleShape& s)
                              {
                                  s.typeName = "fixture";
                                  s.children = { makeShape ([] (ModuleShape& c) { c.id = 11; }) };
                              }));

    const auto mod = tree.root->createStateXml (false, 0);
    const auto* cm = mod->getFirstChildElement();
    // If cm is missing, childMod stays null, and the ASSERT below stops the test before anything
    // is dereferenced.
    const auto* childMod = cm != nullptr ? cm->getFirstChildElement() : nullptr;

    EXPECT_EQ (mod->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<mod i=\"10\" n=\"fixture\" v=\"1.9.7\"><cm><mod i=\"11\"/></cm></mod>");
    ASSERT_NE (childMod, nullptr);
    EXPECT_FALSE (childMod->hasAttribute ("n"));
    EXPECT_FALSE (childMod->hasAttribute ("v"));
}

// One pattern is filled in with tags in changed case. Structural tags (ext, glob, pgms, pgm, cm,
// mod, ps, prs) still match. An upper-case i attribute on a child mod or a pgm loses that
// element's target, and an upper-case pv tag drops every value.
TEST (AlxModuleXml, ModuleTreeTagsIgnoreCaseButAttributeNamesAndValueTagsDoNot)
{
    struct Case
    {
        const char* name;
        std::map<juce::String, juce::String> tags;
        const char* expected;
    };

    const juce::String everythingApplied = "x=hello colour=red g=B p3=C c=D";

    const Case cases[] = {
        { "lower case", {}, "x=hello colour=red g=B p3=C c=D" },
        { "Ext", { { "EXT", "Ext" } }, "x=hello colour=red g=B p3=C c=D" },
        { "Glob", { { "GLOB", "Glob" } }, "x=hello colour=red g=B p3=C c=D" },
        { "PGMS", { { "PGMS", "PGMS" } }, "x=hello colour=red g=B p3=C c=D" },
        { "PGM", { { "PGM", "PGM" } }, "x=hello colour=red g=B p3=C c=D" },
        { "CM", { { "CM", "CM" } }, "x=hello colour=red g=B p3=C c=D" },
        { "Mod", { { "MOD", "Mod" } }, "x=hello colour=red g=B p3=C c=D" },
        // The module's own lookups of the parameter and property sets ignore case as well.
        { "PS and PRS", { { "PS", "PS" }, { "PRS", "PRS" } }, "x=hello colour=red g=B p3=C c=D" },
        { "child module id as I", { { "MODI", "I" } }, "x=hello colour=red g=B p3=C c=A" },
        { "program index as I", { { "PGMI", "I" } }, "x=hello colour=red g=B p3=A c=D" },
        { "PV", { { "PV", "PV" } }, "x=hello colour=red g=A p3=A c=A" },
    };

    // Stored values v=1, 2 and 3 read back as letters B, C and D. The global lands in g, program
    // 3's parameter lands in p3, and child 11's global lands in c.
    const juce::String pattern =
        "<mod i=\"10\">"
        "<{EXT}><x t=\"hello\"/></{EXT}>"
        "<{GLOB}><{PS}><{PV} i=\"0\" v=\"1\"/></{PS}><{PRS} colour=\"red\"/></{GLOB}>"
        "<{PGMS}><{PGM} {PGMI}=\"3\"><{PS}><{PV} i=\"0\" v=\"2\"/></{PS}></{PGM}></{PGMS}>"
        "<{CM}><{MOD} {MODI}=\"11\"><{GLOB}><{PS}><{PV} i=\"0\" v=\"3\"/></{PS}></{GLOB}></{MOD}></{CM}>"
        "</mod>";

    // The default tag for each placeholder, used for every placeholder a case does not override.
    const std::map<juce::String, juce::String> lowerCase = {
        { "EXT", "ext" }, { "GLOB", "glob" }, { "PS", "ps" }, { "PV", "pv" }, { "PRS", "prs" }, { "PGMS", "pgms" },
        { "PGM", "pgm" }, { "PGMI", "i" }, { "CM", "cm" }, { "MOD", "mod" }, { "MODI", "i" },
    };

    for (const auto& c : cases)
    {
        TestTree tree (makeShape ([] (ModuleShape& s)
                                  {
                                      s.numGlobals = 1;
                                      s.numProgramParameters = 1;
                                      s.withExtension = true;
                                      s.children = { makeShape ([] (ModuleShape& k)
                                                                {
                                                                    k.id = 11;
                                                                    k.numGlobals = 1;
                                                                }) };
                                  }));

        auto text = pattern;

        // The binding copies tag, so a case's override can replace it without changing lowerCase.
        for (auto [key, tag] : lowerCase)
        {
            if (auto it = c.tags.find (key); it != c.tags.end())
                tag = it->second;

            text = text.replace ("{" + key + "}", tag);
        }

        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr) << c.name;

        tree.root->applyStateXml (*xml, false, 0, false);

        auto* root = tree.root.get();
        // Collects every place the pattern writes to into one line, so a missed element shows up
        // as its default value ("A" or empty).
        const auto readout = "x=" + root->extensionText
                             + " colour=" + root->getProperties()->getValue ("colour")
                             + " g=" + letterOf (root->getGlobal (0))
                             + " p3=" + letterOf (root->getProgramParameter (3, 0))
                             + " c=" + letterOf (root->getTestChild (0)->getGlobal (0));

        EXPECT_EQ (readout, juce::String (c.expected)) << c.name;
    }
}

//==============================================================================
TEST (AlxModuleState, OneProgramLandsInTheProgramAskedForWhateverItsOwnIndexSays)
{
    // The indexes are in range, out of range, not a number, missing, or under an upper-case name.
    // Whatever the pgm says, the first argument of setProgramState decides the target.
    const char* indexAttributes[] = { "i=\"3\"", "i=\"7\"", "i=\"-1\"", "i=\"128\"", "i=\"x\"", "", "I=\"3\"" };

    for (auto* attribute : indexAttributes)
    {
        TestTree tree (fixtureRoot());
        // A one-program state has fxp at its root and a single pgm directly under mod, holding
        // v=5, which reads as "F".
        const auto chunk = chunkOf ("<fxp><mod i=\"10\" " + header + "><pgm " + attribute
                                    + "><ps><pv i=\"0\" v=\"5\"/></ps></pgm></mod></fxp>");

        // The size includes the trailing NUL from chunkOf.
        tree.root->setProgramState (7, chunk.getData(), (int) chunk.getSize());

        EXPECT_EQ (changedPrograms (*tree.root), "7") << attribute;
        EXPECT_EQ (letterOf (tree.root->getProgramParameter (7, 0)), "F") << attribute;
    }
}

// In a bank, each pgm's own i picks its slot. Out-of-range values, including ones too big for an
// int, are logged and skipped. Text without a number counts as 0, and a missing or upper-case i
// applies nothing and logs nothing.
TEST (AlxModuleState, ABankAppliesEachProgramByItsOwnIndexAndSkipsIndexesOutsideTheBank)
{
    struct Case
    {
        std::vector<const char*> attributes;
        const char* changed;
        const char* diagnostic;
    };

    const Case cases[] = {
        { { "i=\"0\"" }, "0", nullptr },
        { { "i=\"3\"", "i=\"127\"" }, "3,127", nullptr },
        { { "i=\"128\"" }, "", "program index out of range i=128" },
        { { "i=\"-1\"" }, "", "program index out of range i=-1" },
        { { "i=\"99999999999\"" }, "", "program index out of range" },
        { { "i=\"abc\"" }, "0", nullptr }, // text without a number reads as 0
        { { "" }, "", nullptr },
        { { "I=\"3\"" }, "", nullptr },
    };

    for (const auto& c : cases)
    {
        juce::String programs;

        for (auto* attribute : c.attributes)
            programs << "<pgm " << attribute << "><ps><pv i=\"0\" v=\"5\"/></ps></pgm>";

        TestTree tree (fixtureRoot());
        const auto chunk = chunkOf ("<fxb><mod i=\"10\" " + header + "><pgms>" + programs + "</pgms></mod></fxb>");

        // Collects the lines logged while the bank is applied, so the out-of-range message can be
        // looked for.
        AlxLogCapture capture;
        tree.root->setBankState (chunk.getData(), (int) chunk.getSize());

        EXPECT_EQ (changedPrograms (*tree.root), juce::String (c.changed)) << programs;

        const auto lines = capture.getLines().joinIntoString ("\n");

        // When no diagnostic is expected, the log must not contain any program-index message at
        // all, not even a different one.
        if (c.diagnostic != nullptr)
            EXPECT_TRUE (lines.contains (c.diagnostic)) << programs << " logged: " << lines;
        else
            EXPECT_FALSE (lines.contains ("program index")) << programs << " logged: " << lines;
    }
}

// Under cm, a mod is matched to a module by its i anywhere in the tree, not only among direct
// children. Unknown ids and mods without i are passed over without touching any module.
TEST (AlxModuleState, AModuleInsideCmIsFoundByIdAnywhereInTheTree)
{
    auto withGlobal = [] (int id, std::vector<ModuleShape> children = {})
    {
        return makeShape ([&] (ModuleShape& s)
                          {
                              s.id = id;
                              s.numGlobals = 1;
                              s.children = children;
                          });
    };

    // The tree is 10 holding 11 and 13, with 12 under 11.
    auto shape = withGlobal (10, { withGlobal (11, { withGlobal (12) }), withGlobal (13) });
    shape.typeName = "fixture";
    TestTree tree (shape);

    // The value id becomes a letter when read back: 2 gives "C" for module 12, and 4 gives "E" for
    // module 13.
    auto globalOf = [] (int id, int valueId)
    { return "<mod i=\"" + juce::String (id) + "\"><glob><ps><pv i=\"0\" v=\"" + juce::String (valueId) + "\"/></ps></glob></mod>"; };

    // 12 is a grandchild listed under the root; 999 is nobody; the last one has no id.
    const auto chunk = chunkOf ("<fxb><mod i=\"10\" " + header + "><cm>" + globalOf (12, 2) + globalOf (999, 3) + globalOf (13, 4)
                                + "<mod><glob><ps><pv i=\"0\" v=\"5\"/></ps></glob></mod></cm></mod></fxb>");

    tree.root->setBankState (chunk.getData(), (int) chunk.getSize());

    auto* m11 = tree.root->getTestChild (0);
    EXPECT_EQ (letterOf (m11->getTestChild (0)->getGlobal (0)), "C");
    EXPECT_EQ (letterOf (tree.root->getTestChild (1)->getGlobal (0)), "E");
    // Nothing in the chunk names 11 or the root, so both keep their defaults.
    EXPECT_EQ (letterOf (m11->getGlobal (0)), "A");
    EXPECT_EQ (letterOf (tree.root->getGlobal (0)), "A");
}

//==============================================================================
TEST (AlxModuleState, ABankRoundTripsByteForByteThroughAFreshTree)
{
    // The shape has every kind of content, so the saved bank covers globals, programs, properties,
    // the extension, the program module and a child.
    auto shape = makeShape ([] (ModuleShape& s)
                            {
                                s.typeName = "fixture";
                                s.numGlobals = 2;
                                s.numProgramParameters = 2;
                                s.withProgramModule = true;
                                s.withExtension = true;
                                s.children = { makeShape ([] (ModuleShape& c)
                                                          {
                                                              c.id = 11;
                                                              c.numGlobals = 1;
                                                              c.numProgramParameters = 1;
                                                          }) };
                            });

    TestTree original (shape);
    auto* root = original.root.get();
    auto* child = root->getTestChild (0);

    setLetter (root->getGlobal (1), "B");
    setLetter (root->getProgramParameter (0, 0), "C");
    setLetter (root->getProgramParameter (127, 1), "H");
    setLetter (child->getProgramParameter (64, 0), "D");
    // The property holds non-ASCII text and the XML special characters & and ", the extension
    // holds "<ext>", and a program name has a multi-byte character. All of them must come back
    // unchanged after escaping and parsing.
    root->getProperties()->setValue ("colour", juce::String (juce::CharPointer_UTF8 ("r\xc3\xa9" "d & \"blue\"")));
    child->getProperties()->setValue ("size", 3);
    root->extensionText = "<ext>";
    original.container->getProgramModule()->renameProgram (5, juce::CharPointer_UTF8 ("Bass \xe2\x99\xaf"));

    juce::MemoryBlock saved;
    root->getBankState (saved);

    TestTree fresh (shape);
    juce::MemoryBlock before;
    fresh.root->getBankState (before);
    // The fresh tree's defaults must differ from the saved bank. Otherwise the equality below
    // would hold even if nothing was loaded.
    ASSERT_NE (before, saved);

    fresh.root->setBankState (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock reloaded;
    fresh.root->getBankState (reloaded);

    EXPECT_EQ (textOf (reloaded), textOf (saved));
    // Comparing the whole blocks also checks the size and the trailing NUL, which textOf leaves
    // out.
    EXPECT_EQ (reloaded, saved);
    EXPECT_TRUE (textOf (saved).startsWith ("<fxb><mod i=\"10\" n=\"fixture\" v=\"1.9.7\">"));
    EXPECT_EQ (fresh.container->getProgramModule()->getProgramName (5), juce::CharPointer_UTF8 ("Bass \xe2\x99\xaf"));
    EXPECT_EQ (letterOf (fresh.root->getTestChild (0)->getProgramParameter (64, 0)), "D");
}

TEST (AlxModuleState, AfterALoadDomainsThenRestoredStateThenValuesAreAnnounced)
{
    auto shape = fixtureRoot();
    shape.withProgramModule = true;
    shape.children = { makeShape ([] (ModuleShape& c) { c.id = 11; }) };

    TestTree tree (shape);
    juce::MemoryBlock chunk;
    tree.root->getBankState (chunk);

    // Pumps first so messages from building the tree and saving it are not counted, and clears the
    // log so only the load's calls are compared.
    alxtest::pumpMessages();
    RecordingSink sink;
    tree.root->addParameterSink (&sink, true);
    tree.container->getProgramModule()->getProgramParameter()->getDomain()->addSink (&sink);
    tree.log.clear();

    tree.root->setBankState (chunk.getData(), (int) chunk.getSize());
    alxtest::pumpMessages();

    // Each step is run over the whole tree, root first, before the next step starts: domains for
    // 10 and 11, then restored for both, then values for both.
    EXPECT_EQ (tree.log, (CallLog { "domains 10", "domains 11", "restored 10", "restored 11", "values 10", "values 11" }));

    // The program names are announced (by their domain) before any value is sent again; each
    // parameter then re-posts what its domain said, so that announcement reaches the parameter's
    // sinks one delivery later.
    auto* programParameter = tree.container->getProgramModule()->getProgramParameter();
    auto* programDomain = programParameter->getDomain();
    auto* map = tree.container->getParameterMap();

    ASSERT_FALSE (sink.received.empty());
    // The first delivery must come from the program domain, before any parameter sends a value.
    EXPECT_EQ (sink.received.front().sender, static_cast<void*> (programDomain));
    EXPECT_EQ (sink.received.front().kind, AlxMessageKind::valueTextsChanged | AlxChangeSource::internal);

    // After the first message, delivery order is not fixed, so the rest is compared as a multiset
    // of sender and kind.
    std::multiset<std::pair<void*, int>> rest;
    for (size_t k = 1; k < sink.received.size(); ++k)
        rest.insert ({ sink.received[k].sender, sink.received[k].kind });

    // The program parameter sends both the re-posted text change and its value. The root global
    // (id -1) and host id 0 (the root's program parameter) each send one value. Child 11 has no
    // parameters, so it adds nothing.
    const int resent = AlxMessageKind::valueChanged | AlxChangeSource::internal;
    EXPECT_EQ (rest, (std::multiset<std::pair<void*, int>> {
                         { programParameter, AlxMessageKind::valueTextsChanged | AlxChangeSource::internal },
                         { programParameter, resent },
                         { tree.root->getGlobal (0), resent },
                         { map->getParameter (0), resent },
                     }));

    // Both registrations are removed before sink goes out of scope at the end of the test.
    programDomain->removeSink (&sink);
    tree.root->removeParameterSink (&sink, true);
}

// A bank is applied only if it has an fxb root, a mod whose n matches the type name, and a major
// version not above 1 (1.0.1 and 1.99 pass, 2.0.0 fails). A missing n, an fxp root, fxb without
// mod, unclosed XML, non-XML and empty text are all refused.
TEST (AlxModuleState, OnlyAStateOfTheModulesTypeKindAndNoNewerMajorVersionIsApplied)
{
    struct Case
    {
        const char* text;
        bool applied;
    };

    const Case cases[] = {
        { "<fxb><mod i=\"10\" n=\"fixture\" v=\"1.9.7\"><glob><ps><pv i=\"0\" v=\"4\"/></ps></glob></mod></fxb>", true },
        { "<fxb><mod i=\"10\" n=\"fixture\" v=\"1.0.1\"><glob><ps><pv i=\"0\" v=\"4\"/></ps></glob></mod></fxb>", true },
        { "<fxb><mod i=\"10\" n=\"fixture\" v=\"1.99\"><glob><ps><pv i=\"0\" v=\"4\"/></ps></glob></mod></fxb>", true },
        { "<fxb><mod i=\"10\" n=\"fixture\" v=\"2.0.0\"><glob><ps><pv i=\"0\" v=\"4\"/></ps></glob></mod></fxb>", false },
        { "<fxb><mod i=\"10\" n=\"other\" v=\"1.9.7\"><glob><ps><pv i=\"0\" v=\"4\"/></ps></glob></mod></fxb>", false },
        { "<fxb><mod i=\"10\" v=\"1.9.7\"><glob><ps><pv i=\"0\" v=\"4\"/></ps></glob></mod></fxb>", false },
        { "<fxp><mod i=\"10\" n=\"fixture\" v=\"1.9.7\"><glob><ps><pv i=\"0\" v=\"4\"/></ps></glob></mod></fxp>", false },
        { "<fxb n=\"fixture\" v=\"1.9.7\"/>", false },
        { "<fxb><mod i=\"10\" n=\"fixture\" v=\"1.9.7\"><glob><ps><pv i=\"0\" v=\"4\"/></ps></glob></mod>", false },
        { "not a state", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        TestTree tree (fixtureRoot());
        const auto chunk = chunkOf (c.text);

        tree.root->setBankState (chunk.getData(), (int) chunk.getSize());

        EXPECT_EQ (letterOf (tree.root->getGlobal (0)), c.applied ? "E" : "A") << c.text;
        // A single-module tree logs exactly three calls (domains, restored, values) when a bank is
        // applied, and none when it is refused.
        EXPECT_EQ (tree.log.size(), c.applied ? 3u : 0u) << c.text;
    }

    TestTree tree (fixtureRoot());
    // Null data with a non-zero size must be refused by both calls without any log entry.
    tree.root->setBankState (nullptr, 100);
    tree.root->setProgramState (0, nullptr, 100);
    EXPECT_TRUE (tree.log.empty());
}

// A module without a type name writes no n, so it has to accept a state that has no n either.
TEST (AlxModuleState, AModuleWithoutTypeNameTakesAStateWithoutName)
{
    auto shape = fixtureRoot();
    shape.typeName = {};
    TestTree tree (shape);
    const auto chunk = chunkOf ("<fxb><mod i=\"10\"><glob><ps><pv i=\"0\" v=\"4\"/></ps></glob></mod></fxb>");

    tree.root->setBankState (chunk.getData(), (int) chunk.getSize());

    EXPECT_EQ (letterOf (tree.root->getGlobal (0)), "E");
}

//==============================================================================
TEST (AlxModule, SelectingTheCurrentProgramSendsNothingAndANewOneRetargetsTheTree)
{
    // Host ids 0 and 1 are the root's two per-program parameters, and id 2 is child 11's one.
    TestTree tree (makeShape ([] (ModuleShape& s)
                              {
                                  s.numProgramParameters = 2;
                                  s.children = { makeShape ([] (ModuleShape& c)
                                                            {
                                                                c.id = 11;
                                                                c.numProgramParameters = 1;
                                                            }) };
                              }));
    auto* root = tree.root.get();
    auto* child = root->getTestChild (0);
    auto* map = tree.container->getParameterMap();

    alxtest::pumpMessages();
    RecordingSink sink;
    root->addParameterSink (&sink, true);

    // Program 0 is already current, so no message may be sent.
    root->selectProgram (0);
    alxtest::pumpMessages();
    EXPECT_TRUE (sink.received.empty());

    // Switching to 5 makes each of the three host ids send one internal valueChanged. The child
    // follows to program 5 as well.
    root->selectProgram (5);
    alxtest::pumpMessages();

    std::set<void*> senders;
    for (auto& r : sink.received)
    {
        EXPECT_EQ (r.kind, AlxMessageKind::valueChanged | AlxChangeSource::internal);
        senders.insert (r.sender);
    }

    EXPECT_EQ (sink.received.size(), 3u);
    EXPECT_EQ (senders, (std::set<void*> { map->getParameter (0), map->getParameter (1), map->getParameter (2) }));
    EXPECT_EQ (child->getProgramIndex(), 5);

    // Host ids reach program 5 of the root and of the child.
    setLetter (map->getParameter (1), "D");
    setLetter (map->getParameter (2), "E");

    EXPECT_EQ (letterOf (root->getProgramParameter (5, 1)), "D");
    EXPECT_EQ (letterOf (root->getProgramParameter (0, 1)), "A");
    EXPECT_EQ (letterOf (child->getProgramParameter (5, 0)), "E");
    EXPECT_EQ (letterOf (child->getProgramParameter (0, 0)), "A");

    root->removeParameterSink (&sink, true);
}

// Only the broadcast parameter can set the flag, and only with a kind from 0x1C00 to 0x1CFF
// inclusive. 0x1B06 and 0x1D05 fall just outside that range on either side.
TEST (AlxModule, OnlyAResetKindFromTheBroadcastParameterSetsResetPending)
{
    TestTree tree (fixtureRoot());
    auto* root = tree.root.get();
    auto* broadcast = tree.container->getBroadcastParameter();

    struct Sender
    {
        const char* name;
        void* sender;
    };

    const Sender senders[] = {
        { "broadcast", broadcast },
        { "command parameter", root->getCommandParameter() },
        { "global parameter", root->getGlobal (0) },
        { "nobody", nullptr },
    };

    for (const auto& s : senders)
    {
        for (int kind : { 0x1C06, 0x1C00, 0x1CFF, 0x1B06, 0x1D05, 0x0100 })
        {
            // Cleared before each message, so a true left over from an earlier case cannot make a
            // later check pass.
            root->setResetPending (false);
            root->messageReceived (s.sender, kind, 0);

            const bool expected = s.sender == broadcast && kind >= 0x1C00 && kind <= 0x1CFF;
            EXPECT_EQ (root->isResetPending(), expected) << s.name << " kind " << kind;
        }
    }
}

// One reset on the broadcast parameter marks every module. Each module clears only its own flag,
// after its own block.
TEST (AlxModule, AResetReachesEveryModuleAndIsClearedAfterItsNextBlock)
{
    auto shape = fixtureRoot();
    shape.children = { makeShape ([] (ModuleShape& c) { c.id = 11; }) };
    TestTree tree (shape);
    auto* root = tree.root.get();
    auto* child = root->getTestChild (0);

    tree.container->getBroadcastParameter()->postMessage (AlxMessageKind::reset);
    alxtest::pumpMessages();

    EXPECT_TRUE (root->isResetPending());
    EXPECT_TRUE (child->isResetPending());

    root->processBlock (64);

    // pendingDuringRender records the flag as the render saw it, so the block itself still runs
    // with the reset pending.
    EXPECT_EQ (root->pendingDuringRender, std::vector<bool> { true });
    EXPECT_FALSE (root->isResetPending());
    EXPECT_TRUE (child->isResetPending());

    child->processBlock (64);
    child->processBlock (64);

    // The child's first block still sees the reset and its second does not, so clearing happens
    // once per module.
    EXPECT_EQ (child->pendingDuringRender, (std::vector<bool> { true, false }));
}

//==============================================================================
TEST (AlxModule, PreparingTwicePreparesTheChildrenOnceAndReleasingFirstDoesNothing)
{
    // A release before any prepare must not reach the children. A second prepare while already
    // prepared must not prepare them again.
    auto shape = fixtureRoot();
    shape.children = { makeShape ([] (ModuleShape& c) { c.id = 11; }), makeShape ([] (ModuleShape& c) { c.id = 12; }) };
    TestTree tree (shape);
    auto* root = tree.root.get();

    root->releaseResources();

    for (int k : { 0, 1 })
    {
        EXPECT_EQ (root->getTestChild (k)->releaseCalls, 0);
        EXPECT_FALSE (root->getTestChild (k)->isPrepared());
    }

    root->prepareToPlay (48000.0, 512);
    root->prepareToPlay (44100.0, 256);

    for (int k : { 0, 1 })
    {
        EXPECT_EQ (root->getTestChild (k)->prepareCalls, 1);
        EXPECT_TRUE (root->getTestChild (k)->isPrepared());
    }

    root->releaseResources();
    root->releaseResources();
    root->prepareToPlay (48000.0, 512);

    for (int k : { 0, 1 })
    {
        // Two releases reach each child once and the later prepare reaches it again, giving one
        // release and two prepares.
        EXPECT_EQ (root->getTestChild (k)->releaseCalls, 1);
        EXPECT_EQ (root->getTestChild (k)->prepareCalls, 2);
    }
}

//==============================================================================
// These two are checked by the address sanitizer: a module must not touch its freed domains or
// be called after it is gone.
TEST (AlxModule, ATreeWithSelectedChildAndQueuedMessagesIsDestroyedCleanly)
{
    // Two children with globals and per-program parameters, plus the program module, give plenty
    // of domains and queued messages that teardown has to deal with.
    auto shape = fixtureRoot();
    shape.withProgramModule = true;
    shape.children = { makeShape ([] (ModuleShape& c)
                                  {
                                      c.id = 11;
                                      c.numGlobals = 2;
                                      c.numProgramParameters = 2;
                                  }),
                       makeShape ([] (ModuleShape& c)
                                  {
                                      c.id = 12;
                                      c.numGlobals = 2;
                                      c.numProgramParameters = 2;
                                  }) };

    // One sink leaves before the tree is destroyed, one stays registered to the end; the messages
    // still queued when the tree goes must reach neither.
    RecordingSink leaving, staying;

    {
        TestTree tree (shape);
        auto* root = tree.root.get();
        // Selecting child 2 and then child 1 leaves a child selected when the tree is destroyed.
        root->selectChild (2);
        root->selectChild (1);

        root->addParameterSink (&leaving, false);
        root->addParameterSink (&staying, false);
        tree.container->getBroadcastParameter()->addSink (&staying);
        // These lines queue value, user-interface and reset messages that are still waiting when
        // the inner scope ends.
        root->notifyParameterValues();
        root->getTestChild (0)->getGlobal (1)->setValue (root->getLetters()->getValueAt (3), AlxChangeSource::userInterface, false, true);
        tree.container->getBroadcastParameter()->postMessage (AlxMessageKind::reset);
        root->removeParameterSink (&leaving, false);
    }

    // Pumping after the tree is gone must deliver nothing, to the sink that left or to the one
    // still registered.
    alxtest::pumpMessages();

    EXPECT_TRUE (leaving.received.empty());
    EXPECT_TRUE (staying.received.empty());
}

// The reset stays queued while the root is destroyed. Pumping afterwards must not call the module.
TEST (AlxModule, AModuleDestroyedWithAResetQueuedIsNotCalled)
{
    TestTree tree (fixtureRoot());

    tree.container->getBroadcastParameter()->postMessage (AlxMessageKind::reset);
    tree.root.reset();
    alxtest::pumpMessages();

    // No sinks remain on the broadcast parameter once the root has been destroyed.
    EXPECT_EQ (tree.container->getBroadcastParameter()->getNumSinks(), 0);
}
