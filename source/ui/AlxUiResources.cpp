/*
 * Finds embedded archives by name and loads drawables from their entries, answering an empty
 * archive or an empty pointer when lookup or parsing fails. AlxCachedSVG keeps the archive's data
 * pointer and size and parses its entry on first request, caching only a successful load.
 */
#include "ui/AlxUiResources.h"

#include "AlxEmbeddedArchives.h"

AlxEmbeddedArchive AlxUiResources::findArchive (const juce::String& archiveName)
{
    for (const auto& archive : AlxEmbeddedArchives::getAll())
        if (archiveName == archive.getName())
            return archive;

    // No archive matched the name; callers check isEmpty() on the result.
    return {};
}

std::shared_ptr<juce::Drawable> AlxUiResources::loadDrawable (const juce::String& archiveName, const juce::String& entryName)
{
    const auto archive = findArchive (archiveName);

    if (archive.isEmpty())
        return {};

    return std::shared_ptr<juce::Drawable> (archive.loadDrawable (entryName));
}

std::shared_ptr<juce::Drawable> AlxUiResources::loadIcon (const juce::String& entryName)
{
    return loadDrawable (icons, entryName);
}

//==============================================================================
AlxCachedSVG::AlxCachedSVG (const AlxEmbeddedArchive& archive, const juce::String& entryNameToUse)
    : archiveData (archive.getData()), archiveSize (archive.getSize()), entryName (entryNameToUse)
{
}

std::shared_ptr<juce::Drawable> AlxCachedSVG::getDrawable()
{
    auto result = drawable;

    // Parsing is tried only when nothing is cached, loading is enabled and the source is
    // non-empty. A failure stores nothing, so the next call tries again.
    if (result == nullptr && loadable && archiveData != nullptr && archiveSize > 0 && entryName.isNotEmpty())
    {
        result = std::shared_ptr<juce::Drawable> (alxLoadZipDrawable (archiveData, archiveSize, entryName));

        if (result != nullptr)
            setDrawable (result);
    }

    return result;
}
