#pragma once

#include "core/AlxModuleArena.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/*  Pins and cables: typed connections between modules.

    A pin belongs to a module and is an input or an output; a cable carries one object (a MIDI
    buffer, an audio buffer or a keyboard state), owned or borrowed, and is owned by the root,
    which plugs it into the pins of two or more modules. A module reads the object of a pin's
    first cable to get its input or output for the block.

    Threads: the audio thread (blocks, preparation, release under the callback lock), and message
    handlers that hold the callback lock.
*/

//==============================================================================
class AlxCableBase
{
public:
    virtual ~AlxCableBase() = default;

    /** Empties the carried object; nothing when the cable carries none. */
    virtual void clear() {}
};

template <typename ObjectType>
class AlxCable : public AlxCableBase
{
public:
    AlxCable() = default;
    AlxCable (ObjectType* initialObject, bool ownsObject) { setObject (initialObject, ownsObject); }

    ~AlxCable() override
    {
        if (owned)
            delete object;
    }

    /** Deletes an owned predecessor (unless it is the new object itself), then stores the new one. */
    virtual void setObject (ObjectType* newObject, bool ownsObject)
    {
        if (newObject != object && owned)
            delete object;

        object = newObject;
        owned = ownsObject && newObject != nullptr;
    }

    ObjectType* getObject() const noexcept { return object; }
    bool isOwned() const noexcept { return owned; }

protected:
    ObjectType* object = nullptr;
    bool owned = false;

    JUCE_DECLARE_NON_COPYABLE (AlxCable)
};

/** Held keys; clear releases every held note on every channel (listeners hear the note-offs). */
class AlxMidiKeyboardCable : public AlxCable<juce::MidiKeyboardState>
{
public:
    using AlxCable::AlxCable;
    void clear() override;
};

/** MIDI events; clear removes every event and keeps the buffer's capacity. */
class AlxMidiCable : public AlxCable<juce::MidiBuffer>
{
public:
    using AlxCable::AlxCable;
    void clear() override;
};

/** Audio; clear sets every sample of every channel to 0. */
class AlxAudioCable : public AlxCable<juce::AudioBuffer<float>>
{
public:
    using AlxCable::AlxCable;
    void clear() override;
};

//==============================================================================
class AlxPinBase
{
public:
    AlxPinBase (bool isInputPin, bool isOutputPin) : input (isInputPin), output (isOutputPin) {}
    virtual ~AlxPinBase() = default;

    /** Pins live next to their modules (AlxModuleArena). */
    static void* operator new (std::size_t size) { return AlxModuleArena::allocate (size); }
    static void operator delete (void* pin) noexcept { AlxModuleArena::release (pin); }

    /** Clears the cable, then appends it (a cable connected twice is listed twice). */
    virtual void connect (AlxCableBase* cable);

    /** Clears every connected cable, then removes every occurrence of this one. */
    virtual void disconnect (AlxCableBase* cable);

    virtual const std::vector<AlxCableBase*>& getCables() const { return cables; }
    virtual bool isInput() const { return input; }
    virtual void setInput (bool shouldBeInput) { input = shouldBeInput; }
    virtual bool isOutput() const { return output; }
    virtual void setOutput (bool shouldBeOutput) { output = shouldBeOutput; }
    virtual void clearCables();

protected:
    std::vector<AlxCableBase*> cables;
    AlxCableBase* firstCable = nullptr; // cables.front(), kept in the pin for the block path
    bool input = false;
    bool output = false;

    JUCE_DECLARE_NON_COPYABLE (AlxPinBase)
};

/** A pin typed by the cable kind it takes, so that a dynamic type test can check it. */
template <typename CableType>
class AlxPin : public AlxPinBase
{
public:
    using AlxPinBase::AlxPinBase;

    /** The object of the first cable, or null. */
    auto* getFirstObject() const
    {
        auto* cable = static_cast<CableType*> (firstCable);
        return cable != nullptr ? cable->getObject() : nullptr;
    }
};

using AlxAudioPin = AlxPin<AlxAudioCable>;
using AlxMidiPin = AlxPin<AlxMidiCable>;
using AlxMidiKeyboardPin = AlxPin<AlxMidiKeyboardCable>;
