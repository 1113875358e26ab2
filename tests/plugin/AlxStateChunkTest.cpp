#include "core/AlxModuleState.h"
#include "core/AlxStateChunk.h"
#include "plugin/AlxStateTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using alxtest::StateTree;

namespace
{
/** Parses a private heap copy of exactly the given bytes, so that a read past them is caught
    under AddressSanitizer.
*/
std::unique_ptr<juce::XmlElement> parse (const std::string& bytes)
{
    std::vector<char> block (bytes.begin(), bytes.end());
    return alxParseStateChunk (block.data(), (int) block.size());
}

std::string nested (int depth, const char* tag = "e")
{
    std::string text;
    const std::string open = std::string ("<") + tag + ">", close = std::string ("</") + tag + ">";

    for (int k = 0; k < depth; ++k)
        text += open;

    for (int k = 0; k < depth; ++k)
        text += close;

    return text;
}

juce::String singleLine (const juce::XmlElement& e)
{
    return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace

//==============================================================================
TEST (AlxStateChunkOfTheTree, IsOneLineStartingWithTheRootModuleAndEndingWithOneNul)
{
    StateTree tree;
    const auto chunk = tree.bankChunk();

    ASSERT_GT (chunk.size(), 100u);
    EXPECT_EQ (chunk.find ('\0'), chunk.size() - 1) << "one NUL, at the end; the size is the text's length + 1";
    EXPECT_EQ (chunk.rfind ("<fxb><mod i=\"4\" n=\"quorvantine\" v=\"1.9.20220726.1\">", 0), 0u);
    EXPECT_EQ (chunk.substr (chunk.size() - 13), std::string ("</mod></fxb>") + '\0');
    EXPECT_EQ (chunk.find_first_of ("\r\n"), std::string::npos);

    juce::MemoryBlock program;
    tree.root->getProgramState (3, program);
    EXPECT_EQ (alxtest::bytesOf (program).rfind ("<fxp><mod i=\"4\" n=\"quorvantine\" v=\"1.9.20220726.1\">", 0), 0u);
}

TEST (AlxStateChunkOfTheTree, ProgramNamesWithMarkupAndNonAsciiCharactersRoundTripExactly)
{
    const juce::String names[] = {
        "<stab>",
        "Rock & Roll",
        "\"quoted\" 'single'",
        juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 cr\xc3\xa8me")),
        juce::String (juce::CharPointer_UTF8 ("Groove \xf0\x9f\x98\x80")),
        "tab\tand\nnewline",
    };

    StateTree saved;
    for (int p = 0; p < (int) std::size (names); ++p)
        saved.programs().renameProgram (p, names[p]);

    const auto chunk = saved.bankChunk();
    EXPECT_NE (chunk.find ("Caf&#233; cr&#232;me"), std::string::npos) << "the writer escapes non-ASCII characters";
    EXPECT_NE (chunk.find ("&#128512;"), std::string::npos);

    StateTree loaded;
    ASSERT_TRUE (alxApplyBankState (*loaded.root, chunk.data(), (int) chunk.size()));

    for (int p = 0; p < (int) std::size (names); ++p)
        EXPECT_EQ (loaded.programs().getProgramName (p), names[p]) << p;

    EXPECT_EQ (loaded.bankChunk(), chunk);
}

//==============================================================================
TEST (AlxStateChunkSafety, RefusesMarkupThatTheParserWouldReadWithAnotherStructure)
{
    // Each of these would let JUCE's recursive parser go deeper than the scan measured, expand
    // something, or read bytes that are not UTF-8.
    const std::string deep = nested (maxStateChunkDepth);

    struct Case
    {
        const char* name;
        std::string text;
    };

    const Case refused[] = {
        { "an unknown entity whose ';' lies past nested markup", "<r><a x=\"&b\"/></r>" + deep + ";\"" },
        { "an unknown entity in text", "<r>&nbsp;</r>" },
        { "a predefined entity in capitals", "<r>&AMP;</r>" },
        { "an entity without its ';'", "<r a=\"&amp\"/>" },
        { "'/>' inside a quoted value does not end the element", "<a b=\"/>\">" + deep + "</a>" },
        { "an end tag of another element", "<a></b>" + deep },
        { "'<' inside a quoted value", "<r a=\"<e>\"/>" },
        { "a blank between '<' and the name", "<r>< e/></r>" },
        { "an attribute without quotes", "<r a=1/>" },
        { "an element name beginning with a digit", "<r><1a/></r>" },
        { "an attribute name beginning with '-'", "<r -a=\"1\"/>" },
        { "an internal DTD", "<!DOCTYPE r [<!ENTITY x \"<e><e>\">]><r>&x;</r>" },
        { "a declaration inside the document", "<r><!ENTITY x \"y\"></r>" },
        { "the character reference 0", "<r a=\"&#0;\"/>" },
        { "a character reference to a surrogate", "<r a=\"&#xD800;\"/>" },
        { "a character reference above U+10FFFF", "<r a=\"&#1114112;\"/>" },
        { "an overlong UTF-8 form", "<r a=\"\xc0\xaf\"/>" },
        { "an encoded surrogate", "<r a=\"\xed\xa0\x80\"/>" },
        { "UTF-8 above U+10FFFF", "<r a=\"\xf4\x90\x80\x80\"/>" },
        { "a stray continuation byte", "<r a=\"\x80\"/>" },
        { "100000 levels of nesting", nested (100000) },
        { "text before the root", "x<r/>" },
        { "an element that is never closed", "<r><e>" },
    };

    for (const auto& c : refused)
        EXPECT_EQ (parse (c.text + '\0'), nullptr) << c.name;

    const Case accepted[] = {
        { "character references", "<r a=\"&#65;&#x1F600;&lt;&gt;&amp;&quot;&apos;\"/>" },
        { "four-byte UTF-8", "<r a=\"\xf0\x9f\x98\x80\"/>" },
        { "markup inside CDATA is not nesting", "<r><![CDATA[" + nested (200) + "]]></r>" },
        { "markup inside a comment is not nesting", "<r><!-- " + nested (200) + " --></r>" },
        { "single quotes and blanks around '='", "<r a = 'x' b\t=\"y\" ></r >" },
        { "whatever follows the root is not read", "<r/><e" },
    };

    for (const auto& c : accepted)
        EXPECT_NE (parse (c.text + '\0'), nullptr) << c.name;

    auto text = parse (std::string ("<r a=\"&#65;&#x1F600;\"/>") + '\0');
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getStringAttribute ("a"), juce::String (juce::CharPointer_UTF8 ("A\xf0\x9f\x98\x80")));
}

TEST (AlxStateChunkSafety, DamagedCopiesOfARealBankAreReadWholeOrRefusedWithoutHarm)
{
    StateTree tree;
    const auto original = tree.bankChunk();
    juce::Random random (8);

    for (int round = 0; round < 400; ++round)
    {
        auto damaged = original;

        switch (round % 4)
        {
            case 0: // a few bytes overwritten with anything
                for (int k = 0; k < 1 + random.nextInt (4); ++k)
                    damaged[(size_t) random.nextInt ((int) damaged.size())] = (char) random.nextInt (256);
                break;

            case 1: // cut anywhere, with no NUL at the end
                damaged.resize ((size_t) random.nextInt ((int) damaged.size()));
                break;

            case 2: // a markup character inserted
                damaged.insert ((size_t) random.nextInt ((int) damaged.size()), 1, "<>&\"'/"[random.nextInt (6)]);
                break;

            default: // a slice repeated
            {
                const auto from = (size_t) random.nextInt ((int) damaged.size() / 2);
                damaged.insert (from, damaged.substr (from, (size_t) random.nextInt (2000)));
                break;
            }
        }

        // Whatever is read must survive being written and read again unchanged.
        if (auto parsed = parse (damaged))
        {
            juce::MemoryBlock again;
            alxWriteStateChunk (*parsed, again);
            auto reparsed = alxParseStateChunk (again.getData(), (int) again.getSize());
            ASSERT_NE (reparsed, nullptr) << round;
            EXPECT_TRUE (reparsed->isEquivalentTo (parsed.get(), false)) << round;
        }
    }
}

//==============================================================================
TEST (AlxStateHeader, ReadsNameVersionAndKindOfBothLayoutsExactly)
{
    struct Case
    {
        const char* text;
        const char* name;
        const char* version;
        const char* kind;
        bool complete;
    };

    const Case cases[] = {
        { "<fxb><mod i=\"4\" n=\"quorvantine\" v=\"1.9.1\"/></fxb>", "quorvantine", "1.9.1", "fxb", true },
        { "<fxp><mod n=\"quorvantine\" v=\"1.1\"/><x/></fxp>", "quorvantine", "1.1", "fxp", true },
        { "<fxb><MOD n=\"quorvantine\" v=\"1.9.1\"/></fxb>", "", "", "fxb", false },
        { "<fxb><x/><mod n=\"quorvantine\" v=\"1.9.1\"/></fxb>", "", "", "fxb", false },
        { "<FXB><mod n=\"quorvantine\" v=\"1.9.1\"/></FXB>", "", "", "", false },
        { "<fxb><mod N=\"quorvantine\" v=\"1.9.1\"/></fxb>", "", "1.9.1", "fxb", false },
        { "<plugin pluginName=\"q\" pluginVersion=\"1.0.2\"><a/><b/><c/><fxb/></plugin>", "q", "1.0.2", "fxb", true },
        { "<plugin pluginName=\"q\" pluginVersion=\"1.0.2\"><fxp/><b/><c/><fxb/></plugin>", "q", "1.0.2", "fxb", true },
        { "<plugin pluginName=\"q\" pluginVersion=\"1.0.2\"><fxp/></plugin>", "q", "1.0.2", "fxp", true },
        { "<plugin pluginName=\"q\" pluginVersion=\"1.0.2\"><fxp/><b/><c/><FXB/></plugin>", "q", "1.0.2", "fxp", true },
        { "<plugin pluginName=\"q\" pluginVersion=\"1.0.2\"><a/><b/><fxb/></plugin>", "q", "1.0.2", "", false },
        { "<plugin pluginVersion=\"1.0.2\"><fxp/></plugin>", "", "1.0.2", "fxp", false },
    };

    for (const auto& c : cases)
    {
        auto root = juce::parseXML (c.text);
        ASSERT_NE (root, nullptr) << c.text;

        juce::String name = "stale", version = "stale", kind = "stale";
        EXPECT_EQ (alxReadStateHeader (root.get(), name, version, kind), c.complete) << c.text;
        EXPECT_EQ (name, c.name) << c.text;
        EXPECT_EQ (version, c.version) << c.text;
        EXPECT_EQ (kind, c.kind) << c.text;
    }

    juce::String name = "stale", version = "stale", kind = "stale";
    EXPECT_FALSE (alxReadStateHeader (nullptr, name, version, kind));
    EXPECT_TRUE (name.isEmpty() && version.isEmpty() && kind.isEmpty());
}

TEST (AlxStateHeader, VersionPartsAreReadLikeAtoiButSaturateInsteadOfOverflowing)
{
    struct Case
    {
        const char* text;
        int major, minor, patch;
    };

    const Case cases[] = {
        { "1.9.20220726.1", 1, 9, 20220726 },
        { "1", 1, 0, 0 },
        { "x.9", 0, 9, 0 },
        { "", 0, 0, 0 },
        { "abc", 0, 0, 0 },
        { " 2.+3.4x", 2, 3, 4 },
        { "1.-1.0", 1, -1, 0 },
        { "1.999999999999999999999999999999", 1, INT_MAX, 0 },
        { "-99999999999999999999.0", INT_MIN, 0, 0 },
        { "1.2147483647.2147483648", 1, INT_MAX, INT_MAX },
    };

    for (const auto& c : cases)
    {
        int major = 7, minor = 7, patch = 7;
        alxParseVersion (c.text, major, minor, patch);
        EXPECT_EQ (major, c.major) << c.text;
        EXPECT_EQ (minor, c.minor) << c.text;
        EXPECT_EQ (patch, c.patch) << c.text;
    }
}

//==============================================================================
TEST (AlxPresetValues, OnlyTheRecordsOfTheModuleAreWrittenInRecordOrderWithIBeforeV)
{
    const AlxPresetValueRecord records[] = {
        { "a", 4000, 0 },
        { "b", 5000, 2 },
        { "c", 4000, 1 },
        { "d & <e>", 5000, 0 },
        { "", 0, 0 },
        { "f", 5000, 2 },
    };

    juce::XmlElement ps ("ps");
    ps.createNewChildElement ("kept");
    alxWritePresetValuesXml (ps, 5000, records, (int) std::size (records));

    EXPECT_EQ (singleLine (ps), "<ps><kept/><pv i=\"2\" v=\"b\"/><pv i=\"0\" v=\"d &amp; &lt;e&gt;\"/><pv i=\"2\" v=\"f\"/></ps>");

    juce::XmlElement none ("ps");
    alxWritePresetValuesXml (none, 6000, records, (int) std::size (records));
    alxWritePresetValuesXml (none, 5000, records, 0);
    alxWritePresetValuesXml (none, 5000, nullptr, 3);
    EXPECT_EQ (none.getNumChildElements(), 0);
}
