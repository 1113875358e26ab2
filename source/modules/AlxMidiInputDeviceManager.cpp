/*
 * Keeps the MIDI input ports opened through a backend, lets at most one of them be selected, and
 * passes only the selected port's messages to the registered callbacks. The selection is kept
 * twice: selectedInput, changed under deviceLock, and the atomic deliveredInput, which device
 * threads read while holding inputCallbackLock. Closing stops the ports and takes them out of the
 * list under deviceLock, then passes through inputCallbackLock once, so that any delivery that
 * read the old selection has ended before the generation moves on and the ports are deleted with
 * no lock held.
 */
#include "modules/AlxMidiInputDeviceManager.h"

#include <algorithm>

// A null backend is replaced by the framework's layer, so backend is never null afterwards and
// getBackend can always dereference it.
AlxMidiInputDeviceManager::AlxMidiInputDeviceManager (std::unique_ptr<AlxMidiInputBackend> backendToUse)
    : backend (backendToUse != nullptr ? std::move (backendToUse) : alxCreateJuceMidiInputBackend())
{
}

AlxMidiInputDeviceManager::~AlxMidiInputDeviceManager()
{
    // The ports are moved here so that they are deleted after the wait for delivery and outside
    // both locks.
    std::vector<std::unique_ptr<AlxMidiInputPort>> closing;

    {
        const juce::ScopedLock sl (deviceLock);
        // Clearing the selection stores null in deliveredInput, so a device thread that starts a
        // delivery after this point drops its message.
        setSelectedInput (nullptr);

        for (auto it = inputs.rbegin(); it != inputs.rend(); ++it)
            (*it)->stop();

        // Swapping leaves inputs empty, so calls made during teardown see no open ports.
        closing.swap (inputs);
    }

    // This runs after deviceLock is released, because the two locks are never held together.
    waitForDelivery();

    // Close from the last opened to the first.
    while (! closing.empty())
        closing.pop_back();
}

//==============================================================================
std::unique_ptr<juce::XmlElement> AlxMidiInputDeviceManager::createXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("midiInputDeviceManager");

    juce::StringArray names;
    // The names come out in opening order, so a name that is open twice gives two children.
    getOpenDeviceNames (names);

    for (auto& name : names)
        element->createNewChildElement ("midiInput")->setAttribute ("name", name);

    return element;
}

void AlxMidiInputDeviceManager::applyXml (const juce::XmlElement* element)
{
    closeAllDevices();

    if (element == nullptr || ! element->getTagName().equalsIgnoreCase ("midiInputDeviceManager"))
        return;

    // Each name goes through setDeviceOpen. A name with no present device is skipped without
    // error, and a repeated name opens only once because the second call finds it already open.
    for (auto* child : element->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("midiInput"))
            setDeviceOpen (child->getStringAttribute ("name"), true);
}

void AlxMidiInputDeviceManager::setDeviceOpen (const juce::String& name, bool open)
{
    // No-op calls return here, before the broadcast. For example, opening a name that is already
    // open changes nothing.
    if (isDeviceOpen (name) == open)
        return;

    if (open)
    {
        // Only the first listed device with a matching name is tried. If opening it fails, the
        // loop still stops and a later device of the same name is not tried.
        for (auto& info : backend->getAvailableDevices())
        {
            if (info.name != name)
                continue;

            if (auto port = backend->openDevice (info.identifier, this))
            {
                // The port is started before it joins the list. Messages that arrive before it is
                // selected are dropped by the deliveredInput check.
                port->start();

                const juce::ScopedLock sl (deviceLock);
                inputs.push_back (std::move (port));
            }

            break;
        }
    }
    else
    {
        std::vector<std::unique_ptr<AlxMidiInputPort>> closing;
        bool selectionChanged = false;

        {
            const juce::ScopedLock sl (deviceLock);

            // The walk goes backwards so that erasing index i does not shift the entries still to
            // be visited. With ports A, B, A, closing A removes index 2 and then index 0.
            for (auto i = (int) inputs.size(); --i >= 0;)
            {
                auto& port = inputs[(size_t) i];

                if (port->getName() != name)
                    continue;

                port->stop();

                if (port.get() == selectedInput)
                    selectionChanged = setSelectedInput (nullptr) || selectionChanged;

                // The port is moved out before the erase, so the erased entry is empty and the
                // port lives on in closing.
                closing.push_back (std::move (port));
                inputs.erase (inputs.begin() + i);
            }
        }

        // Let a delivery that saw the old selection finish before the generation tells readers
        // that what is queued may be dropped, and before the ports go.
        waitForDelivery();

        if (selectionChanged)
            ++selectionGeneration;

        // The ports are deleted here, after the wait and with no lock held.
        closing.clear();
    }

    // This is also reached when no device of that name was present or openDevice returned null.
    sendChangeMessage();
}

bool AlxMidiInputDeviceManager::isDeviceOpen (const juce::String& name) const
{
    const juce::ScopedLock sl (deviceLock);
    return findOpenInput (name) != nullptr;
}

void AlxMidiInputDeviceManager::addInputCallback (juce::MidiInputCallback* callback)
{
    const juce::ScopedLock sl (inputCallbackLock);
    // Any existing entry is removed before appending, so each callback is kept once; adding a
    // callback again moves it to the end of the call order.
    inputCallbacks.erase (std::remove (inputCallbacks.begin(), inputCallbacks.end(), callback), inputCallbacks.end());

    if (callback != nullptr)
        inputCallbacks.push_back (callback);
}

void AlxMidiInputDeviceManager::removeInputCallback (juce::MidiInputCallback* callback)
{
    const juce::ScopedLock sl (inputCallbackLock);
    // Delivery holds this same lock, so when this returns no device thread is still iterating over
    // the removed callback.
    inputCallbacks.erase (std::remove (inputCallbacks.begin(), inputCallbacks.end(), callback), inputCallbacks.end());
}

void AlxMidiInputDeviceManager::getOpenDeviceNames (juce::StringArray& names) const
{
    names.clearQuick();

    const juce::ScopedLock sl (deviceLock);

    for (auto& port : inputs)
        names.add (port->getName());
}

void AlxMidiInputDeviceManager::closeAllDevices()
{
    // Closing removes entries, so walk a copy of the names.
    juce::StringArray names;
    getOpenDeviceNames (names);

    // Closing from the last name to the first matches the order in which setDeviceOpen removes
    // duplicates.
    for (int i = names.size(); --i >= 0;)
        setDeviceOpen (names[i], false);
}

juce::Array<juce::MidiDeviceInfo> AlxMidiInputDeviceManager::getAvailableDevices() const
{
    return backend->getAvailableDevices();
}

void AlxMidiInputDeviceManager::selectInput (const juce::String& name)
{
    bool changed = false;

    {
        const juce::ScopedLock sl (deviceLock);
        // An unknown name makes findOpenInput return null, so it clears the selection just as an
        // empty name does.
        changed = setSelectedInput (name.isEmpty() ? nullptr : findOpenInput (name));
    }

    if (changed)
        ++selectionGeneration;
}

juce::String AlxMidiInputDeviceManager::getSelectedInputName() const
{
    const juce::ScopedLock sl (deviceLock);
    return selectedInput != nullptr ? selectedInput->getName() : juce::String();
}

void AlxMidiInputDeviceManager::selectInputWithoutWaiting (const juce::String& name)
{
    bool changed = false;

    {
        // The try-lock keeps the audio thread from blocking; if the lock is busy, the request is
        // dropped until the next call.
        const juce::ScopedTryLock stl (deviceLock);

        if (! stl.isLocked())
            return;

        // When the name already matches, this returns early and skips the search.
        if (selectedInput != nullptr && selectedInput->getName() == name)
            return;

        changed = setSelectedInput (name.isEmpty() ? nullptr : findOpenInput (name));
    }

    if (changed)
        ++selectionGeneration;
}

//==============================================================================
void AlxMidiInputDeviceManager::handleIncomingMidiMessage (AlxMidiInputPort* source, const juce::MidiMessage& message)
{
    // Only the first byte is checked, and only when the message has data, so an empty message
    // passes on.
    if (message.getRawDataSize() > 0 && message.getRawData()[0] == 0xfe)
        return;

    // The selection is compared under the same lock as the delivery, so that a close, which
    // clears the selection and then waits for this lock once, is never overtaken by a message.
    const juce::ScopedLock sl (inputCallbackLock);

    // Messages from any port other than the one in deliveredInput are dropped, including those
    // from ports that are open but not selected.
    if (source == nullptr || source != deliveredInput.load())
        return;

    // Each callback receives the port's framework device, which is null for ports that have none.
    for (auto* callback : inputCallbacks)
        callback->handleIncomingMidiMessage (source->getMidiInput(), message);
}

AlxMidiInputPort* AlxMidiInputDeviceManager::findOpenInput (const juce::String& name) const
{
    // The search runs from the back, so among duplicate names the last opened port wins.
    for (auto it = inputs.rbegin(); it != inputs.rend(); ++it)
        if ((*it)->getName() == name)
            return it->get();

    return nullptr;
}

bool AlxMidiInputDeviceManager::setSelectedInput (AlxMidiInputPort* port)
{
    // Reselecting the same port returns false, so callers leave the generation unchanged.
    if (port == selectedInput)
        return false;

    selectedInput = port;
    // deliveredInput is updated in the same step as selectedInput, so device threads, which never
    // take deviceLock, see the new choice.
    deliveredInput.store (port);
    return true;
}

void AlxMidiInputDeviceManager::waitForDelivery() const
{
    // Taking and releasing the lock blocks until a device thread that is inside a delivery has
    // left it; a later delivery reads the new deliveredInput.
    const juce::ScopedLock sl (inputCallbackLock);
}
