#include "plugin/AlxStateVersion.h"

#include "core/AlxModule.h"
#include "plugin/AlxLegacyState.h"
#include "plugin/AlxStateChunk.h"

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

    if (major == 1 && minor == 0 && own.major == 1 && own.minor <= 9)
        return alxConvertLegacyState (root, *document, kind);

    return {};
}

namespace
{
bool applyDocument (AlxModule& root, std::shared_ptr<juce::XmlElement> document, bool currentProgramOnly, int programIndex)
{
    if (document == nullptr)
        return false;

    // The root module's element; an older layout accepted as it is (a "plugin" document that
    // does not say 1.0) has none, and applies nothing.
    auto* mod = document->getFirstChildElement();

    if (mod == nullptr || ! alxTagIsIgnoringCase (*mod, "mod"))
        return false;

    root.applyStateXml (*mod, currentProgramOnly, programIndex, false);
    root.notifyDomainsChanged();
    root.notifyStateRestored();
    root.notifyParameterValues();
    return true;
}
} // namespace

bool alxApplyBankState (AlxModule& root, const void* data, int size)
{
    std::shared_ptr<juce::XmlElement> document (alxParseStateChunk (data, size));

    if (document == nullptr)
        return false;

    return applyDocument (root, root.checkStateXml (document, "fxb"), false, 0);
}

bool alxApplyProgramState (AlxModule& root, int programIndex, const void* data, int size)
{
    if (programIndex < 0 || programIndex >= AlxModule::numPrograms)
        return false;

    std::shared_ptr<juce::XmlElement> document (alxParseStateChunk (data, size));

    if (document == nullptr)
        return false;

    return applyDocument (root, root.checkStateXml (document, "fxp"), true, programIndex);
}
