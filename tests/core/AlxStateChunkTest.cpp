/*
 * Checks that a state chunk is written as single-line XML with exactly one trailing NUL, and that
 * the reader gives back an equivalent tree. The reader takes plain text or text after an
 * eight-byte "VC2!" header. It rejects empty or malformed input, DOCTYPEs, nesting deeper than
 * maxStateChunkDepth, text longer than maxStateChunkBytes, and UTF-8 cut off at the end. The
 * helpers build inputs and parse them from an exact-size buffer.
 */
#include "core/AlxStateChunk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Renders without the XML header and on one line, so a parsed tree compares directly with the
// compact expected strings.
juce::String singleLine (const juce::XmlElement& e)
{
    return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

/** Parses a private heap copy of exactly the given bytes, so that a read past them is caught. */
std::unique_ptr<juce::XmlElement> parse (const std::string& bytes)
{
    std::vector<char> block (bytes.begin(), bytes.end());
    return alxParseStateChunk (block.data(), (int) block.size());
}

// Builds depth opening tags followed by depth closing tags, for example nested (2) gives
// "<e><e></e></e>", a well-formed document whose nesting depth is exactly depth.
std::string nested (int depth)
{
    std::string text;

    for (int k = 0; k < depth; ++k)
        text += "<e>";

    for (int k = 0; k < depth; ++k)
        text += "</e>";

    return text;
}
} // namespace

//==============================================================================
TEST (AlxStateChunk, IsTheTextOnOneLineFollowedByExactlyOneNul)
{
    juce::XmlElement fxb ("fxb");
    auto* mod = fxb.createNewChildElement ("mod");
    mod->setAttribute ("i", 4);
    mod->setAttribute ("n", juce::String (juce::CharPointer_UTF8 ("a & \"b\" <\xc3\xa9>")));
    mod->createNewChildElement ("cm")->createNewChildElement ("mod")->setAttribute ("i", 1000);

    juce::MemoryBlock chunk;
    chunk.setSize (1000, true); // replaced, not appended to
    alxWriteStateChunk (fxb, chunk);

    const auto* bytes = static_cast<const char*> (chunk.getData());
    // Constructing from a char pointer stops at the first NUL, so the size check below proves the
    // text holds no NUL of its own and that only one follows it.
    const std::string text (bytes);

    EXPECT_EQ (chunk.getSize(), text.size() + 1);
    EXPECT_EQ (bytes[chunk.getSize() - 1], '\0');
    EXPECT_EQ (text, "<fxb><mod i=\"4\" n=\"a &amp; &quot;b&quot; &lt;&#233;&gt;\"><cm><mod i=\"1000\"/></cm></mod></fxb>");

    auto parsed = alxParseStateChunk (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (parsed, nullptr);
    // Passing false makes attribute order count as well, so the write keeps the tree's attribute
    // order.
    EXPECT_TRUE (parsed->isEquivalentTo (&fxb, false));
}

TEST (AlxStateChunk, ReadsTextOrVC2BlocksAndRefusesWhatIsNotASafeDocument)
{
    const std::string doc = "<fxb><mod i=\"4\"/></fxb>";
    const std::string nul (1, '\0');

    struct Case
    {
        const char* name;
        std::string bytes;
        // Leaving a case's expected text empty means the chunk must be read but its text is not
        // compared, which the nesting-limit case uses.
        const char* expected; // null: nothing is read
    };

    // The length field after "VC2!" is never checked, as the all-0xff case shows, and a chunk with
    // only the eight header bytes is refused. The quoted '>' case proves that depth counting is
    // not fooled by markup characters inside attribute values.
    const Case cases[] = {
        { "text and NUL", doc + nul, "<fxb><mod i=\"4\"/></fxb>" },
        { "text without NUL", doc, "<fxb><mod i=\"4\"/></fxb>" },
        { "bytes after the NUL", doc + nul + "<<junk" + nul, "<fxb><mod i=\"4\"/></fxb>" },
        { "VC2! and length before the text", "VC2!" + std::string ("\0\0\0\x18", 4) + doc + nul, "<fxb><mod i=\"4\"/></fxb>" },
        { "VC2! length bytes are not used", "VC2!" + std::string ("\xff\xff\xff\xff", 4) + doc, "<fxb><mod i=\"4\"/></fxb>" },
        { "eight bytes beginning VC2!", "VC2!<a/>", nullptr },
        { "only a NUL", nul, nullptr },
        { "nothing", "", nullptr },
        { "not XML", "hello" + nul, nullptr },
        { "cut short", "<fxb><mod i=\"4\">", nullptr },
        { "declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + doc, "<fxb><mod i=\"4\"/></fxb>" },
        { "DOCTYPE", "<!DOCTYPE fxb [<!ENTITY a \"aaaaaaaa\">]><fxb>&a;&a;</fxb>", nullptr },
        { "DOCTYPE-like text in a comment", "<fxb><!-- <!DOCTYPE x> --><mod i=\"4\"/></fxb>", "<fxb><mod i=\"4\"/></fxb>" },
        { "nesting at the limit", nested (maxStateChunkDepth), "" },
        { "nesting beyond the limit", nested (maxStateChunkDepth + 1), nullptr },
        { "'>' in a quoted value does not hide nesting", "<a b=\">\">" + nested (maxStateChunkDepth) + "</a>", nullptr },
        { "multibyte sequence cut off at the end", "<fxb n=\"\xe2\x82", nullptr },
        { "multibyte sequence cut off before the NUL", "<fxb n=\"\xf0\x9f" + nul, nullptr },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parse (c.bytes);

        // There are three outcomes: a refused chunk must parse to null, an accepted one must parse
        // at all, and its text is compared only when expected is not empty.
        if (c.expected == nullptr)
        {
            EXPECT_EQ (parsed, nullptr) << c.name;
        }
        else if (parsed == nullptr)
        {
            ADD_FAILURE() << c.name << " was not read";
        }
        else if (*c.expected != 0)
        {
            EXPECT_EQ (singleLine (*parsed), c.expected) << c.name;
        }
    }
}

TEST (AlxStateChunk, RefusesTextLongerThanTheLimit)
{
    // The document is 8 + maxStateChunkBytes + 3 bytes long, so the limit counts the whole text,
    // not only the attribute value.
    std::string text = "<fxb a=\"";
    text.append ((size_t) maxStateChunkBytes, 'x');
    text += "\"/>";

    EXPECT_EQ (parse (text), nullptr);
}
