/*  Fuzz target: the conversion of version-1.0 state, fed through the chunk parser as any state
    is. Whatever the document holds, the conversion reads only elements that exist, and what it
    returns is a current bank or program document of the running version.
*/

#include "core/AlxModule.h"
#include "plugin/AlxLegacyState.h"
#include "core/AlxStateChunk.h"

#include <cstdlib>
#include <vector>

namespace
{
/** Stands in for the root: only its name and version are read. */
class NamedRoot : public AlxModule
{
public:
    explicit NamedRoot (AlxModuleContainer* c) : AlxModule (c, 4, {}) { setVersion (1, 9, "20220726.1"); }
    juce::String getTypeName() const override { return "quorvantine"; }
};

struct Environment
{
    Environment()
    {
        juce::MessageManager::getInstance();
        container = std::make_unique<AlxModuleContainer>();
        root = std::make_unique<NamedRoot> (container.get());
    }

    ~Environment()
    {
        root.reset();
        container.reset();
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }

    std::unique_ptr<AlxModuleContainer> container;
    std::unique_ptr<NamedRoot> root;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Environment environment;

    std::vector<uint8_t> bytes (data, data + size);
    const auto parsed = alxParseStateChunk (bytes.data(), (int) bytes.size());

    if (parsed == nullptr)
        return 0;

    for (const char* kind : { "fxb", "fxp" })
    {
        const auto converted = alxConvertLegacyState (*environment.root, *parsed, kind);

        if (converted == nullptr)
            continue;

        juce::String name, version, storedKind;

        if (! alxReadStateHeader (converted.get(), name, version, storedKind) || storedKind != kind
            || version != environment.root->getVersionText())
            std::abort();
    }

    return 0;
}
