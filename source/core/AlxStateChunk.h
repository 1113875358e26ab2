#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/*  The byte form of the state: the XML text of one element ("fxb" for the bank, "fxp" for one
    program) in UTF-8 on a single line without declaration, followed by one NUL byte.

        bytes 0 .. n-1   the text        byte n   NUL        (size n + 1)

    Reading also takes a block of more than 8 bytes that begins "VC2!": its text starts at
    offset 8 (the magic and a 32-bit length, which is not used).

    Every state that comes from outside (host chunks, program and bank files, the factory bank,
    older state) is parsed by alxParseStateChunk, and by nothing else. It refuses what could hurt
    the host before JUCE's parser sees it: text above maxStateChunkBytes, bytes that are not
    UTF-8, a DOCTYPE or any other declaration (no entity expansion), entity references other than
    the five predefined ones and character references, and markup nested deeper than
    maxStateChunkDepth (JUCE's parser recurses once per level). The check is a strict linear scan
    of the markup, so that what it accepts JUCE reads with the same structure.

    Threads: every function here runs on any thread but the audio thread (they allocate).
*/

constexpr int maxStateChunkBytes = 16 * 1024 * 1024;
constexpr int maxStateChunkDepth = 64;

/** Replaces the block's content with the chunk of the element. */
void alxWriteStateChunk (const juce::XmlElement& element, juce::MemoryBlock& destination);

/** The parsed root element, or null: no data, size 0 or less, text that is not a safe,
    well-formed document. The text ends at the size or at the first NUL byte.
*/
std::unique_ptr<juce::XmlElement> alxParseStateChunk (const void* data, int size);

/** The header of a state document.
        "fxb"/"fxp" root:  name "n" and version "v" of the first child when it is tagged exactly
                           "mod"; kind = the root's tag.
        "plugin" root:     "pluginName", "pluginVersion"; kind "fxb" when child 3 is tagged
                           "fxb", else "fxp" when child 0 is tagged "fxp", else empty (text
                           between elements takes no position).
    Tags and attribute names are compared exactly. True when all three are non-empty.
*/
bool alxReadStateHeader (const juce::XmlElement* root, juce::String& name, juce::String& version, juce::String& kind);

/** Splits a version text at every "." and reads the first three parts as decimal integers the
    way atoi does (leading blanks, a sign, digits; 0 when there are none or the part is missing),
    but saturated at the int range instead of overflowing.
*/
void alxParseVersion (const juce::String& text, int& major, int& minor, int& patch);

//==============================================================================
/** One converted value of older state: its text, the target module (0 = no target) and the
    parameter's index within that module's global or program set.
*/
struct AlxPresetValueRecord
{
    juce::String text;
    int moduleId = 0;
    int parameterIndex = 0;
};

/** Appends to parent, for each of the count records in order whose moduleId equals moduleId, a
    "pv" element with "i" = parameterIndex, then "v" = text.
*/
void alxWritePresetValuesXml (juce::XmlElement& parent, int moduleId, const AlxPresetValueRecord* records, int count);
