#pragma once

#include "core/AlxCachedDrawables.h"
#include "core/AlxArchive.h"

#include <memory>

/*  The archives the editor draws from, looked up by the names the build gives them ("icons",
    "helppages", "lfoicon", ...). An archive the build does not have is empty, and a drawable
    that cannot be read is an empty pointer, which callers draw as nothing.
*/
namespace AlxUiResources
{
/** Archive names. */
constexpr const char* icons = "icons";
constexpr const char* helpPages = "helppages";

/** Any thread. The embedded archive of that name, or an empty archive. */
AlxEmbeddedArchive findArchive (const juce::String& archiveName);

/** Message thread. The drawable of one entry of a named archive, or empty. */
std::shared_ptr<juce::Drawable> loadDrawable (const juce::String& archiveName, const juce::String& entryName);

/** Message thread. loadDrawable on the icon archive. */
std::shared_ptr<juce::Drawable> loadIcon (const juce::String& entryName);
} // namespace AlxUiResources

//==============================================================================
/** A cache holder that parses one archive entry on first use. A failed load stores nothing and
    is tried again on the next request. Message thread.
*/
class AlxCachedSVG : public AlxCachedDrawable
{
public:
    AlxCachedSVG (const AlxEmbeddedArchive& archive, const juce::String& entryName);
    ~AlxCachedSVG() override = default;

    std::shared_ptr<juce::Drawable> getDrawable() override;

    /** Message thread. While false, getDrawable answers only what is loaded already. */
    void setLoadable (bool shouldBeLoadable) { loadable = shouldBeLoadable; }

private:
    const void* archiveData = nullptr;
    size_t archiveSize = 0;
    juce::String entryName;
    bool loadable = true;
};
