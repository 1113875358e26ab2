#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/*  What the module tree needs of the processor that hosts it. The plug-in's processor implements
    it; a module tree without a processor (tests, tools) has none and the container answers with
    its own lock and no play head.
*/
class AlxHostLink
{
public:
    virtual ~AlxHostLink() = default;

    /** Any thread: the lock the framework holds around every block. */
    virtual juce::CriticalSection& getHostCallbackLock() = 0;

    /** Audio thread: the host's play head for the block being processed, or null. */
    virtual juce::AudioPlayHead* getHostPlayHead() = 0;

    /** Any thread: the processor runs in the standalone application's wrapper. */
    virtual bool isStandaloneWrapper() const = 0;
};
