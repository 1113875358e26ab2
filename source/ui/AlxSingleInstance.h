#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/*  One running standalone application per settings file: two copies would each write the file
    when they end, and the one closed last would throw away the other's edits.

    The first instance holds an exclusive lock on "<name>.lock" beside the settings file for as
    long as it runs (the system drops it however the process ends) and listens on the pipe
    "<name>.fifo" there. A later start finds the lock taken, writes one byte into the pipe, which
    makes the first instance call its onAnotherStart on its message thread, and ends.

    Threads: message thread.
*/
class AlxSingleInstance
{
public:
    /** Message thread: names the lock and the pipe after settingsFile; takes nothing yet. */
    explicit AlxSingleInstance (const juce::File& settingsFile);

    /** Message thread: stops listening and lets the lock go. */
    ~AlxSingleInstance();

    /** Message thread. Takes the lock: true when no other instance holds it (or it cannot be
        taken at all: the application then runs as before); this instance then calls
        onAnotherStart for each later start. False when another instance runs: it has been told
        to come to the front.
    */
    bool claim (std::function<void()> onAnotherStart);

private:
    void handlePipe();

    const juce::File lockFile, pipeFile;
    std::function<void()> callback;
    int lockHandle = -1, pipeHandle = -1;

    JUCE_DECLARE_NON_COPYABLE (AlxSingleInstance)
};
