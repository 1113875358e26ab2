#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/*  SIGTERM, SIGINT and SIGHUP (shutdown, kill, Ctrl-C, a closed terminal or session) turned into
    a call on the message thread, so that the standalone application can store its state and quit
    as its close button does.

    The handler only writes one byte into a pipe (async-signal-safe); the message
    loop watches the pipe's other end and calls onQuitSignal there. The previous handlers are put
    back when this is destroyed, so a signal after that ends the process as before. A signal that
    was ignored when this was made (SIGHUP under nohup) stays ignored.

    One instance at a time in a process. Threads: message thread (the handler: any thread).
*/
class AlxQuitSignals
{
public:
    /** Message thread: installs the handlers. */
    explicit AlxQuitSignals (std::function<void()> onQuitSignal);

    /** Message thread: puts the previous handlers back. */
    ~AlxQuitSignals();

private:
    void handlePipe();

    std::function<void()> callback;
    int readEnd = -1, writeEnd = -1;

    JUCE_DECLARE_NON_COPYABLE (AlxQuitSignals)
};
