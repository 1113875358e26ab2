/*
 * Checks a parsed state document against the root module before it is applied. The header's name
 * and kind must match the module and the expected kind. The stored major and minor versions are
 * then tested against a short table: compatible documents are returned as they are, 1.0 documents
 * are converted, and anything else gives null.
 */
#include "plugin/AlxStateVersion.h"

#include "core/AlxModule.h"
#include "plugin/AlxLegacyState.h"
#include "core/AlxStateChunk.h"

std::shared_ptr<juce::XmlElement> alxCheckStateXml (const AlxModule& root, std::shared_ptr<juce::XmlElement> document,
                                                    const juce::String& expectedKind)
{
    // 1. The stored header (a document that did not parse gives empty fields).
    juce::String storedName, storedVersion, kind;
    alxReadStateHeader (document.get(), storedName, storedVersion, kind);

    // 2. Both versions.
    int major = 0, minor = 0, patch = 0;
    alxParseVersion (storedVersion, major, minor, patch);

    const auto own = root.getVersion();

    // 3. Name and kind.
    if (document == nullptr || storedName.isEmpty() || storedName != root.getTypeName() || kind != expectedKind)
        return {};

    // 4. The version table.
    if (major == own.major && minor == own.minor)
        return document;

    if (major == 1 && minor == 5 && own.major == 1 && own.minor == 9)
        return document;

    if (major == 1 && minor == 1 && own.major == 1)
        return document;

    // Reached only when the versions differ, so a 1.0 document under an own 1.0 is returned by the
    // first rule unconverted; conversion runs for own 1.1 to 1.9.
    if (major == 1 && minor == 0 && own.major == 1 && own.minor <= 9)
        return alxConvertLegacyState (root, *document, kind);

    return {};
}
