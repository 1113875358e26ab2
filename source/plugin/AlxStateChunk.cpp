#include "plugin/AlxStateChunk.h"

#include <cstring>
#include <string>

namespace
{
/** Nesting depth of the markup, or -1 when it passes the limit or holds a DOCTYPE. Quoted
    attribute values, comments, processing instructions and CDATA are stepped over.
*/
int measureDepth (const std::string& text, int limit)
{
    int depth = 0, deepest = 0;
    const size_t n = text.size();

    for (size_t i = 0; i < n; ++i)
    {
        if (text[i] != '<')
            continue;

        if (text.compare (i, 4, "<!--") == 0)
        {
            const auto end = text.find ("-->", i + 4);
            if (end == std::string::npos)
                return deepest;
            i = end + 2;
            continue;
        }

        if (text.compare (i, 9, "<![CDATA[") == 0)
        {
            const auto end = text.find ("]]>", i + 9);
            if (end == std::string::npos)
                return deepest;
            i = end + 2;
            continue;
        }

        if (i + 1 < n && text[i + 1] == '!')
        {
            // A DOCTYPE (or any other declaration) could define entities: refuse it.
            return -1;
        }

        const bool isEnd = i + 1 < n && text[i + 1] == '/';
        const bool isInstruction = i + 1 < n && text[i + 1] == '?';

        // Step to the closing '>' of this tag, over quoted values.
        char quote = 0;
        size_t j = i + 1;
        for (; j < n; ++j)
        {
            const char c = text[j];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }

        if (j >= n)
            return deepest;

        const bool selfClosing = text[j - 1] == '/';

        if (isEnd)
            --depth;
        else if (! isInstruction && ! selfClosing)
        {
            deepest = std::max (deepest, ++depth);
            if (deepest > limit)
                return -1;
        }

        i = j;
    }

    return deepest;
}
} // namespace

void alxWriteStateChunk (const juce::XmlElement& element, juce::MemoryBlock& destination)
{
    const auto text = element.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
    const auto bytes = text.getNumBytesAsUTF8();

    destination.setSize (bytes + 1, true);
    destination.fillWith (0);
    std::memcpy (destination.getData(), text.toRawUTF8(), bytes);
}

std::unique_ptr<juce::XmlElement> alxParseStateChunk (const void* data, int size)
{
    if (data == nullptr || size <= 0 || size > maxStateChunkBytes + 8)
        return {};

    auto* bytes = static_cast<const char*> (data);

    if (size > 8 && std::memcmp (bytes, "VC2!", 4) == 0)
    {
        bytes += 8;
        size -= 8;
    }

    const auto length = ::strnlen (bytes, (size_t) size);

    if (length == 0 || length > (size_t) maxStateChunkBytes)
        return {};

    // A private, zero-padded copy: a cut-off UTF-8 sequence at the end reads zeros, never past
    // the caller's block.
    std::string text (bytes, length);
    text.append (8, '\0');

    if (measureDepth (text, maxStateChunkDepth) < 0)
        return {};

    // Decoded with a character limit, the text is re-encoded character by character, so a cut-off
    // sequence cannot make the parser step over the terminating NUL. The padding keeps the
    // decoder's look-ahead inside the copy.
    juce::XmlDocument document (juce::String (juce::CharPointer_UTF8 (text.data()), length));
    return document.getDocumentElement();
}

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
        kind = tag;
    }

    return name.isNotEmpty() && version.isNotEmpty() && kind.isNotEmpty();
}

void alxParseVersion (const juce::String& text, int& major, int& minor, int& patch)
{
    juce::StringArray parts;
    parts.addTokens (text, ".", {});

    auto part = [&parts] (int i) { return i < parts.size() ? parts[i].getIntValue() : 0; };

    major = part (0);
    minor = part (1);
    patch = part (2);
}
