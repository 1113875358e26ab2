#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/*  The byte form of the state: the XML text of one element ("fxb" for the bank, "fxp" for one
    program) in UTF-8 on a single line without declaration, followed by one NUL byte.

    Every state that comes from outside (host chunks, program and bank files, the factory bank,
    older state) is parsed by alxParseStateChunk, which refuses what could hurt the host: more
    than maxStateChunkBytes, nesting deeper than maxStateChunkDepth, or a DOCTYPE (no entity
    expansion).
*/

constexpr int maxStateChunkBytes = 32 * 1024 * 1024;
constexpr int maxStateChunkDepth = 64;

/** Any thread. Replaces the block's content with the chunk of the element. */
void alxWriteStateChunk (const juce::XmlElement& element, juce::MemoryBlock& destination);

/** Any thread. The parsed root element, or null. A block of more than 8 bytes beginning with
    "VC2!" is read from offset 8; the text ends at the size or the first NUL byte.
*/
std::unique_ptr<juce::XmlElement> alxParseStateChunk (const void* data, int size);

/** The header of a state document: for "fxb"/"fxp" the name and version of the first child
    "mod" ("n", "v") and the root tag as kind; for the older "plugin" layout its "pluginName" and
    "pluginVersion". True when all three are non-empty.
*/
bool alxReadStateHeader (const juce::XmlElement* root, juce::String& name, juce::String& version, juce::String& kind);

/** Splits a version text at "." and reads the first three parts (0 when missing or not a number). */
void alxParseVersion (const juce::String& text, int& major, int& minor, int& patch);
