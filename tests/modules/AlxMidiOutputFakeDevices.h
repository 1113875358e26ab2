#pragma once

#include "modules/AlxMidiOutputDeviceManager.h"

#include <map>
#include <thread>
#include <vector>

namespace alxtest
{
/** What one fake output device has been sent, and where its port was closed. Outlives the port. */
struct FakeMidiOutputRecord
{
    std::vector<std::vector<juce::uint8>> sentMessages() const
    {
        const juce::ScopedLock sl (lock);
        return sent;
    }

    int numSent() const
    {
        const juce::ScopedLock sl (lock);
        return (int) sent.size();
    }

    int numOpens = 0;
    int numCloses = 0;
    std::vector<std::thread::id> closingThreads;

    mutable juce::CriticalSection lock;
    std::vector<std::vector<juce::uint8>> sent;
};

/** A device layer whose devices are named in the test. Message thread, except the sends. */
class FakeMidiOutputBackend : public AlxMidiOutputBackend
{
public:
    /** A present device; its identifier is "id:" + name unless given. */
    void addDevice (const juce::String& name, const juce::String& identifier = {})
    {
        devices.add ({ name, identifier.isNotEmpty() ? identifier : "id:" + name });
        records.emplace (devices.getLast().identifier, std::make_shared<FakeMidiOutputRecord>());
    }

    /** The device shows up in the list but cannot be opened. */
    void refuseToOpen (const juce::String& name) { refused.add (name); }

    /** The record of the first device called name. */
    std::shared_ptr<FakeMidiOutputRecord> record (const juce::String& name) const
    {
        for (auto& d : devices)
            if (d.name == name)
                return records.at (d.identifier);

        return nullptr;
    }

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return devices; }

    std::unique_ptr<AlxMidiOutputPort> openDevice (const juce::String& identifier) override
    {
        for (auto& d : devices)
        {
            if (d.identifier == identifier && ! refused.contains (d.name))
            {
                auto r = records.at (identifier);
                ++r->numOpens;
                return std::make_unique<Port> (r);
            }
        }

        return nullptr;
    }

private:
    struct Port : public AlxMidiOutputPort
    {
        explicit Port (std::shared_ptr<FakeMidiOutputRecord> r) : rec (std::move (r)) {}

        ~Port() override
        {
            ++rec->numCloses;
            rec->closingThreads.push_back (std::this_thread::get_id());
        }

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            const juce::ScopedLock sl (rec->lock);
            rec->sent.emplace_back (message.getRawData(), message.getRawData() + message.getRawDataSize());
        }

        std::shared_ptr<FakeMidiOutputRecord> rec;
    };

    juce::Array<juce::MidiDeviceInfo> devices;
    juce::StringArray refused;
    std::map<juce::String, std::shared_ptr<FakeMidiOutputRecord>> records;
};
} // namespace alxtest
