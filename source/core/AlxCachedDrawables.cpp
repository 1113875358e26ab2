/*
 * Holds drawables by shared pointer and keeps a lock-guarded map from name to holder. The map owns
 * every holder, and add keeps whichever holder was stored first under a name.
 */
#include "core/AlxCachedDrawables.h"

namespace
{
// Keys are the wide-character form of the name, so lookups are exact and case-sensitive.
std::wstring keyOf (const juce::String& name)
{
    return std::wstring (name.toWideCharPointer());
}
} // namespace

//==============================================================================
std::shared_ptr<juce::Drawable> AlxCachedDrawable::getDrawable()
{
    return drawable;
}

void AlxCachedDrawable::clearDrawable()
{
    drawable.reset();
}

void AlxCachedDrawable::setDrawable (std::shared_ptr<juce::Drawable> newDrawable)
{
    clearDrawable();
    drawable = std::move (newDrawable);
}

//==============================================================================
AlxCachedDrawables::~AlxCachedDrawables()
{
    clear();
}

AlxCachedDrawable* AlxCachedDrawables::find (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    const auto it = entries.find (keyOf (name));
    return it != entries.end() ? it->second.get() : nullptr;
}

AlxCachedDrawable* AlxCachedDrawables::add (const juce::String& name, std::unique_ptr<AlxCachedDrawable> holder)
{
    std::unique_ptr<AlxCachedDrawable> rejected;
    AlxCachedDrawable* stored = nullptr;

    {
        const juce::ScopedLock sl (lock);
        // operator[] inserts an empty slot for a new name; a null holder leaves it empty, and the
        // erase below removes it again.
        auto& slot = entries[keyOf (name)];

        if (slot == nullptr)
            slot = std::move (holder);
        else
            rejected = std::move (holder);

        stored = slot.get();

        if (stored == nullptr)
            entries.erase (keyOf (name));
    }

    // The rejected holder (and any image it holds) goes outside the lock.
    return stored;
}

void AlxCachedDrawables::clear()
{
    // The holders are deleted when old goes out of scope, after the lock is released, so no
    // holder's destructor runs under the lock.
    std::unordered_map<std::wstring, std::unique_ptr<AlxCachedDrawable>> old;

    {
        const juce::ScopedLock sl (lock);
        old.swap (entries);
    }
}

int AlxCachedDrawables::size() const
{
    const juce::ScopedLock sl (lock);
    return (int) entries.size();
}
