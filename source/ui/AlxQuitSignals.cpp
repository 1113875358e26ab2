#include "ui/AlxQuitSignals.h"
#include "ui/AlxWakePipe.h"

#include <atomic>
#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace
{
constexpr int quitSignals[] = { SIGTERM, SIGINT, SIGHUP };

// The write end of the pipe of the installed instance; the handler reads it, nothing else.
std::atomic<int> signalPipe { -1 };
struct sigaction previousActions[std::size (quitSignals)];

extern "C" void writeSignalToPipe (int signal)
{
    const int savedErrno = errno;
    const int fd = signalPipe.load();

    if (fd >= 0)
    {
        const char number = (char) signal;
        [[maybe_unused]] const auto written = ::write (fd, &number, 1); // a full pipe already wakes the reader
    }

    errno = savedErrno;
}
} // namespace

AlxQuitSignals::AlxQuitSignals (std::function<void()> onQuitSignal) : callback (std::move (onQuitSignal))
{
    jassert (signalPipe.load() < 0); // one instance at a time

    int ends[2];

    if (signalPipe.load() >= 0 || ::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    writeEnd = ends[1];
    signalPipe = writeEnd;

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { handlePipe(); });

    struct sigaction action {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < std::size (quitSignals); ++i)
    {
        sigaction (quitSignals[i], &action, &previousActions[i]);

        // A signal ignored when the application started (SIGHUP under nohup) stays ignored.
        if (previousActions[i].sa_handler == SIG_IGN)
            sigaction (quitSignals[i], &previousActions[i], nullptr);
    }
}

AlxQuitSignals::~AlxQuitSignals()
{
    if (readEnd < 0)
        return;

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        sigaction (quitSignals[i], &previousActions[i], nullptr);

    signalPipe = -1;
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

void AlxQuitSignals::handlePipe()
{
    if (alxEmptyWakePipe (readEnd) && callback != nullptr)
        callback();
}
