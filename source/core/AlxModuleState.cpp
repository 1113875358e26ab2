/*
 * Parses the state bytes into a document and lets the root module vet it with checkStateXml under
 * the tag "fxb" or "fxp". It then applies the document's first child, if that child is a "mod"
 * element, and sends the domain, restored-state and value notifications in that order. A null
 * document or a wrong first element returns false before anything is applied.
 */
#include "core/AlxModuleState.h"

#include "core/AlxModule.h"
#include "core/AlxStateChunk.h"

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

    // The notifications below run only after the whole tree has taken the new state.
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
    // An out-of-range program is refused before the bytes are parsed.
    if (programIndex < 0 || programIndex >= AlxModule::numPrograms)
        return false;

    std::shared_ptr<juce::XmlElement> document (alxParseStateChunk (data, size));

    if (document == nullptr)
        return false;

    return applyDocument (root, root.checkStateXml (document, "fxp"), true, programIndex);
}
