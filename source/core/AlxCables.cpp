/*
 * Empties the object a cable carries, and keeps a pin's list of cables together with firstCable,
 * the copy of its front that the block path reads.
 */
#include "core/AlxCables.h"

#include <algorithm>

void AlxMidiKeyboardCable::clear()
{
    if (object != nullptr)
        object->allNotesOff (0);
}

void AlxMidiCable::clear()
{
    if (object != nullptr)
        object->clear();
}

void AlxAudioCable::clear()
{
    if (object != nullptr)
        object->clear();
}

//==============================================================================
void AlxPinBase::connect (AlxCableBase* cable)
{
    if (cable == nullptr)
        return;

    cable->clear();
    cables.push_back (cable);
    // Refreshed on every connect, though the front changes only when the list was empty.
    firstCable = cables.front();
}

void AlxPinBase::disconnect (AlxCableBase* cable)
{
    clearCables();
    cables.erase (std::remove (cables.begin(), cables.end(), cable), cables.end());
    firstCable = cables.empty() ? nullptr : cables.front();
}

void AlxPinBase::clearCables()
{
    for (auto* cable : cables)
        cable->clear();
}
