#include "core/AlxStateChunk.h"

#include <climits>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace
{
//==============================================================================
/** True when the bytes are well-formed UTF-8: no stray continuation bytes, no sequence cut off,
    no overlong form, no surrogate, nothing above U+10FFFF.
*/
bool isValidUtf8 (const unsigned char* s, size_t n)
{
    size_t i = 0;

    while (i < n)
    {
        const unsigned c = s[i];

        if (c < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        unsigned codePoint = 0, minimum = 0;

        if (c >= 0xc2 && c <= 0xdf)      { extra = 1; codePoint = c & 0x1f; minimum = 0x80; }
        else if (c >= 0xe0 && c <= 0xef) { extra = 2; codePoint = c & 0x0f; minimum = 0x800; }
        else if (c >= 0xf0 && c <= 0xf4) { extra = 3; codePoint = c & 0x07; minimum = 0x10000; }
        else                             return false;

        if (n - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned next = s[i + k];

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3f);
        }

        if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}

//==============================================================================
/*  A strict, non-recursive scan of the markup, run before JUCE's recursive parser. It accepts the
    subset of XML that JUCE's writer produces (and what older versions wrote): an optional
    declaration, comments and processing instructions before the root, elements with quoted
    attributes, text, comments and CDATA inside them. Everything that JUCE's parser would read
    with a different structure than this scan (a DOCTYPE, entities that are not predefined, a
    blank after "<", a "<" inside a quoted value, ...) is refused, so the depth measured here is
    the depth of JUCE's recursion.
*/
class MarkupScan
{
public:
    MarkupScan (const char* textToScan, size_t length, int depthLimit)
        : text (textToScan), n (length), limit (depthLimit)
    {
    }

    bool isSafe()
    {
        if (! skipProlog() || ! startsWith ("<") || ! isNameStart (at (pos + 1)))
            return false;

        std::vector<std::pair<size_t, size_t>> open; // name start and length of each open element

        for (;;)
        {
            if (! startsWith ("<"))
            {
                if (open.empty())
                    return false;

                if (! skipText())
                    return false;

                continue;
            }

            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", 4))
                    return false;

                continue;
            }

            if (startsWith ("<![CDATA["))
            {
                if (open.empty() || ! skipPast ("]]>", 9))
                    return false;

                continue;
            }

            if (startsWith ("</"))
            {
                pos += 2;
                const auto nameStart = pos;
                const auto nameLength = skipName();

                if (open.empty() || nameLength != open.back().second
                    || std::memcmp (text + nameStart, text + open.back().first, nameLength) != 0)
                    return false;

                skipBlanks();

                if (at (pos) != '>')
                    return false;

                ++pos;
                open.pop_back();

                // JUCE's parser stops after the root element; so does the scan.
                if (open.empty())
                    return true;

                continue;
            }

            // A start tag: "<" directly followed by its name.
            ++pos;
            const auto nameStart = pos;
            const auto nameLength = skipName();

            if (nameLength == 0)
                return false;

            bool isEmpty = false;

            if (! skipAttributes (isEmpty))
                return false;

            if (isEmpty)
            {
                if (open.empty())
                    return true;

                continue;
            }

            if ((int) open.size() >= limit)
                return false;

            open.emplace_back (nameStart, nameLength);
        }
    }

private:
    char at (size_t i) const noexcept { return i < n ? text[i] : 0; }

    bool startsWith (const char* s) const noexcept
    {
        const auto length = std::strlen (s);
        return n - pos >= length && std::memcmp (text + pos, s, length) == 0;
    }

    static bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == '-' || c == ':' || c == '.';
    }

    void skipBlanks() noexcept
    {
        while (pos < n && isBlank (text[pos]))
            ++pos;
    }

    static bool isNameStart (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    /** A name as XML (and JUCE's element checks) wants it: no digit, '-' or '.' first. */
    size_t skipName() noexcept
    {
        const auto start = pos;

        if (pos < n && isNameStart (text[pos]))
            while (pos < n && isNameChar (text[pos]))
                ++pos;

        return pos - start;
    }

    /** Moves past the first end marker found after the opening of the given length. */
    bool skipPast (const char* endMarker, size_t openingLength)
    {
        const std::string_view rest (text + pos + openingLength, n - pos - openingLength);
        const auto found = rest.find (endMarker);

        if (found == std::string_view::npos)
            return false;

        pos += openingLength + found + std::strlen (endMarker);
        return true;
    }

    /** Blanks, the declaration, processing instructions and comments before the root. */
    bool skipProlog()
    {
        for (;;)
        {
            skipBlanks();

            if (startsWith ("<?"))
            {
                if (! skipPast ("?>", 2))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", 4))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    /** "&" followed by one of the five predefined names or a character reference, then ";". */
    bool skipReference()
    {
        ++pos;

        if (at (pos) == '#')
        {
            ++pos;
            const bool hex = at (pos) == 'x';

            if (hex)
                ++pos;

            long value = 0;
            int digits = 0;

            for (;; ++pos, ++digits)
            {
                const char c = at (pos);
                int digit = -1;

                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;

                if (digit < 0)
                    break;

                if (digits >= 7)
                    return false;

                value = value * (hex ? 16 : 10) + digit;
            }

            if (digits == 0 || at (pos) != ';' || value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
                return false;

            ++pos;
            return true;
        }

        for (const char* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (name))
            {
                pos += std::strlen (name);
                return true;
            }
        }

        return false;
    }

    /** Character data up to the next "<". */
    bool skipText()
    {
        while (pos < n && text[pos] != '<')
        {
            if (text[pos] == '&')
            {
                if (! skipReference())
                    return false;
            }
            else
            {
                ++pos;
            }
        }

        return pos < n;
    }

    /** The attributes after a tag name, up to and including ">" or "/>". */
    bool skipAttributes (bool& isEmpty)
    {
        for (;;)
        {
            const auto before = pos;
            skipBlanks();

            if (startsWith ("/>"))
            {
                pos += 2;
                isEmpty = true;
                return true;
            }

            if (at (pos) == '>')
            {
                ++pos;
                isEmpty = false;
                return true;
            }

            // An attribute needs a blank before it.
            if (pos == before || skipName() == 0)
                return false;

            skipBlanks();

            if (at (pos) != '=')
                return false;

            ++pos;
            skipBlanks();

            const char quote = at (pos);

            if (quote != '"' && quote != '\'')
                return false;

            ++pos;

            while (at (pos) != quote)
            {
                const char c = at (pos);

                if (c == 0 || c == '<')
                    return false;

                if (c == '&')
                {
                    if (! skipReference())
                        return false;
                }
                else
                {
                    ++pos;
                }
            }

            ++pos;
        }
    }

    const char* text;
    size_t n;
    int limit;
    size_t pos = 0;
};
} // namespace

//==============================================================================
namespace
{
bool containsText (const juce::XmlElement& element)
{
    for (auto* child : element.getChildIterator())
        if (child->isTextElement() || containsText (*child))
            return true;

    return false;
}
} // namespace

void alxWriteStateChunk (const juce::XmlElement& element, juce::MemoryBlock& destination)
{
    auto format = juce::XmlElement::TextFormat().withoutHeader().singleLine();

    // JUCE's single-line writer dereferences its null line break for an element with children
    // that follows text. Module trees hold no text; a tree that does is written with empty line
    // breaks instead: still one line, with blanks between elements that read back as nothing.
    if (containsText (element))
    {
        format.newLineChars = "";
        format.lineWrapLength = std::numeric_limits<int>::max();
    }

    const auto text = element.toString (format);
    const auto bytes = text.getNumBytesAsUTF8();

    destination.setSize (bytes + 1, true);
    destination.fillWith (0);
    std::memcpy (destination.getData(), text.toRawUTF8(), bytes);
}

std::unique_ptr<juce::XmlElement> alxParseStateChunk (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    auto* bytes = static_cast<const char*> (data);

    if (size > 8 && std::memcmp (bytes, "VC2!", 4) == 0)
    {
        bytes += 8;
        size -= 8;
    }

    // The text ends at the first NUL or at the size; looking further than the cap is useless.
    const auto length = ::strnlen (bytes, (size_t) juce::jmin (size, maxStateChunkBytes + 1));

    if (length == 0 || length > (size_t) maxStateChunkBytes)
        return {};

    if (! isValidUtf8 (reinterpret_cast<const unsigned char*> (bytes), length))
        return {};

    if (! MarkupScan (bytes, length, maxStateChunkDepth).isSafe())
        return {};

    // Valid UTF-8 of a known length: the decoder reads exactly these bytes. The document is
    // parsed from a string, never from an input source, so no external entity can be fetched.
    juce::XmlDocument document (juce::String::fromUTF8 (bytes, (int) length));
    return document.getDocumentElement();
}

//==============================================================================
bool alxReadStateHeader (const juce::XmlElement* root, juce::String& name, juce::String& version, juce::String& kind)
{
    name.clear();
    version.clear();
    kind.clear();

    if (root == nullptr)
        return false;

    const auto tag = root->getTagName();

    if (tag == "fxb" || tag == "fxp")
    {
        if (auto* mod = root->getFirstChildElement())
        {
            if (mod->getTagName() == "mod")
            {
                name = mod->getStringAttribute ("n");
                version = mod->getStringAttribute ("v");
            }
        }

        kind = tag;
    }
    else if (tag == "plugin")
    {
        name = root->getStringAttribute ("pluginName");
        version = root->getStringAttribute ("pluginVersion");

        // Positions count elements only, as the conversion of this layout does.
        const juce::XmlElement* child0 = nullptr;
        const juce::XmlElement* child3 = nullptr;
        int position = 0;

        for (auto* child : root->getChildIterator())
        {
            if (child->isTextElement())
                continue;

            if (position == 0)
                child0 = child;

            if (position == 3)
                child3 = child;

            if (++position > 3)
                break;
        }

        if (child3 != nullptr && child3->getTagName() == "fxb")
            kind = "fxb";
        else if (child0 != nullptr && child0->getTagName() == "fxp")
            kind = "fxp";
    }

    return name.isNotEmpty() && version.isNotEmpty() && kind.isNotEmpty();
}

namespace
{
/** atoi's reading of a text, saturated at the int range. */
int parseSaturated (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    long long value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + (int) (*p - '0');

        if (value > (long long) INT_MAX + 1)
        {
            value = (long long) INT_MAX + 1;
        }
    }

    if (negative)
        return (int) -value; // down to INT_MIN

    return (int) juce::jmin (value, (long long) INT_MAX);
}
} // namespace

void alxParseVersion (const juce::String& text, int& major, int& minor, int& patch)
{
    juce::StringArray parts;
    parts.addTokens (text, ".", {});

    auto part = [&parts] (int i) { return i < parts.size() ? parseSaturated (parts[i]) : 0; };

    major = part (0);
    minor = part (1);
    patch = part (2);
}

//==============================================================================
void alxWritePresetValuesXml (juce::XmlElement& parent, int moduleId, const AlxPresetValueRecord* records, int count)
{
    if (records == nullptr)
        return;

    for (int k = 0; k < count; ++k)
    {
        const auto& record = records[k];

        if (record.moduleId != moduleId)
            continue;

        auto* pv = parent.createNewChildElement ("pv");
        pv->setAttribute ("i", record.parameterIndex);
        pv->setAttribute ("v", record.text);
    }
}
