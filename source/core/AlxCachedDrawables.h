#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace juce
{
class Drawable;
}

/*  A name-keyed cache of drawables that lives as long as the module container, so that large
    images (the help pages) are parsed once however often the editor is opened. Holders load
    their image on first use (see ui/AlxCachedSVG.h); the cache owns every holder.

    Threads: the cache's users run on the message thread; the cache still guards its map with its
    own lock, held for each operation (never while an image is parsed).
*/

//==============================================================================
/** Holder of one image, shared by pointer with whoever draws it. */
class AlxCachedDrawable
{
public:
    AlxCachedDrawable() = default;
    virtual ~AlxCachedDrawable() = default;

    /** Message thread. A copy of the image pointer; empty when there is none. */
    virtual std::shared_ptr<juce::Drawable> getDrawable();

    /** Message thread. Releases the image. */
    virtual void clearDrawable();

    /** Message thread. Replaces the image (an empty pointer clears it). */
    virtual void setDrawable (std::shared_ptr<juce::Drawable> newDrawable);

protected:
    std::shared_ptr<juce::Drawable> drawable;

    JUCE_DECLARE_NON_COPYABLE (AlxCachedDrawable)
};

//==============================================================================
class AlxCachedDrawables
{
public:
    AlxCachedDrawables() = default;
    virtual ~AlxCachedDrawables();

    /** Any thread. The holder stored under the exact name, or null. */
    virtual AlxCachedDrawable* find (const juce::String& name) const;

    /** Any thread. Stores the holder under the name and returns it; when a holder is stored
        under that name already, that one stays and is returned and the new one is deleted.
        A null holder stores nothing (the stored one, or null, is returned).
    */
    virtual AlxCachedDrawable* add (const juce::String& name, std::unique_ptr<AlxCachedDrawable> holder);

    /** Any thread. Deletes every holder. Pointers handed out before are invalid afterwards. */
    virtual void clear();

    /** Any thread. The number of holders. */
    int size() const;

private:
    std::unordered_map<std::wstring, std::unique_ptr<AlxCachedDrawable>> entries;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (AlxCachedDrawables)
};
