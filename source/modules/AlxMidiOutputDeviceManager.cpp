/*
 * Puts the system's MIDI outputs behind a backend interface and keeps the open output ports by
 * device name. The manager holds two parallel lists under deviceLock, outputs and deviceNames,
 * where entry i of one belongs to entry i of the other, so every add and remove touches both
 * together. setDeviceOpen opens or closes a port by name, sendMessage sends to a port by its
 * index, and createXml and applyXml save and restore the list of open names. After a request that
 * changes anything, listeners get a change message.
 */
#include "modules/AlxMidiOutputDeviceManager.h"

namespace
{
// Adapts a juce::MidiOutput to AlxMidiOutputPort; the port owns the device for its whole lifetime.
class JuceMidiOutputPort : public AlxMidiOutputPort
{
public:
    explicit JuceMidiOutputPort (std::unique_ptr<juce::MidiOutput> deviceToUse) : device (std::move (deviceToUse)) {}

    void sendMessageNow (const juce::MidiMessage& message) override { device->sendMessageNow (message); }

private:
    std::unique_ptr<juce::MidiOutput> device;
};
} // namespace

juce::Array<juce::MidiDeviceInfo> AlxJuceMidiOutputBackend::getAvailableDevices()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<AlxMidiOutputPort> AlxJuceMidiOutputBackend::openDevice (const juce::String& identifier)
{
    auto device = juce::MidiOutput::openDevice (identifier);

    // A device that cannot be opened gives an empty result, which setDeviceOpen reads as nothing
    // opened.
    if (device == nullptr)
        return {};

    return std::make_unique<JuceMidiOutputPort> (std::move (device));
}

//==============================================================================
AlxMidiOutputDeviceManager::AlxMidiOutputDeviceManager (std::unique_ptr<AlxMidiOutputBackend> backendToUse)
    : backend (backendToUse != nullptr ? std::move (backendToUse) : std::make_unique<AlxJuceMidiOutputBackend>())
{
}

AlxMidiOutputDeviceManager::~AlxMidiOutputDeviceManager()
{
    const juce::ScopedLock sl (deviceLock);
    outputs.clear();
    deviceNames.clear();
}

std::unique_ptr<juce::XmlElement> AlxMidiOutputDeviceManager::createXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("midiOutputDeviceManager");

    juce::StringArray names;
    getOpenDeviceNames (names);

    for (auto& name : names)
        element->createNewChildElement ("midiOutput")->setAttribute ("name", name);

    return element;
}

void AlxMidiOutputDeviceManager::applyXml (const juce::XmlElement* element)
{
    // Closing comes first, so a null element or one with another tag leaves no output open.
    closeAllDevices();

    if (element == nullptr || ! element->getTagName().equalsIgnoreCase ("midiOutputDeviceManager"))
        return;

    // Other tags are skipped; a repeated name finds its device already open and changes nothing.
    for (auto* child : element->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("midiOutput"))
            setDeviceOpen (child->getStringAttribute ("name"), true);
}

int AlxMidiOutputDeviceManager::getDeviceIndex (const juce::String& name) const
{
    const juce::ScopedLock sl (deviceLock);

    // Exact comparison: device names differ by case only when the devices differ.
    for (int i = 0; i < deviceNames.size(); ++i)
        if (deviceNames[i] == name)
            return i;

    return -1;
}

void AlxMidiOutputDeviceManager::setDeviceOpen (const juce::String& name, bool open)
{
    // Opening an open name or closing one that is not open returns at once, with no change
    // message.
    if (isDeviceOpen (name) == open)
        return;

    if (open)
    {
        std::unique_ptr<AlxMidiOutputPort> port;

        // The first available device whose name matches exactly is opened; with no match the port
        // stays null and nothing is added.
        for (auto& info : backend->getAvailableDevices())
        {
            if (info.name == name)
            {
                port = backend->openDevice (info.identifier);
                break;
            }
        }

        if (port != nullptr)
        {
            // juce::CriticalSection is re-entrant, so the getDeviceIndex call below can take the
            // same lock again while this one holds it.
            const juce::ScopedLock sl (deviceLock);

            // Opening happens outside the lock; another thread may have opened the same name
            // meanwhile, and then the first one stays (ours is closed as it goes out of scope).
            if (getDeviceIndex (name) < 0)
            {
                outputs.push_back (std::move (port));
                deviceNames.add (name);
            }
        }
    }
    else
    {
        const juce::ScopedLock sl (deviceLock);
        const int index = getDeviceIndex (name);

        if (index >= 0)
        {
            // Destroying the port closes the device; doing it inside the lock makes a block that
            // is sending meanwhile wait until the device is gone.
            outputs.erase (outputs.begin() + index);
            deviceNames.remove (index);
        }
    }

    // This is reached after an actual close, and after any open attempt, including one that found
    // no device.
    sendChangeMessage();
}

bool AlxMidiOutputDeviceManager::isDeviceOpen (const juce::String& name) const
{
    return getDeviceIndex (name) >= 0;
}

void AlxMidiOutputDeviceManager::sendMessage (int index, const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (deviceLock);

    // An index outside the list, such as the -1 that getDeviceIndex returns for an unknown name,
    // sends nothing.
    if (index >= 0 && index < (int) outputs.size())
        outputs[(size_t) index]->sendMessageNow (message);
}

void AlxMidiOutputDeviceManager::getOpenDeviceNames (juce::StringArray& names) const
{
    const juce::ScopedLock sl (deviceLock);
    names = deviceNames;
}

void AlxMidiOutputDeviceManager::closeAllDevices()
{
    // A snapshot: every close removes an entry.
    juce::StringArray names;
    getOpenDeviceNames (names);

    // Each name closes through setDeviceOpen, so every closed device sends its own change message.
    for (int i = names.size(); --i >= 0;)
        setDeviceOpen (names[i], false);
}

juce::Array<juce::MidiDeviceInfo> AlxMidiOutputDeviceManager::getAvailableDevices() const
{
    return backend->getAvailableDevices();
}
