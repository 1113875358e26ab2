#include "ui/AlxSingleInstance.h"
#include "ui/AlxWakePipe.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

AlxSingleInstance::AlxSingleInstance (const juce::File& settingsFile)
    : lockFile (settingsFile.withFileExtension ("lock")), pipeFile (settingsFile.withFileExtension ("fifo"))
{
}

AlxSingleInstance::~AlxSingleInstance()
{
    if (pipeHandle >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (pipeHandle);
        ::close (pipeHandle);
    }

    // The pipe goes while the lock is still held, so that no later instance has made its own yet.
    if (lockHandle >= 0)
    {
        if (pipeHandle >= 0)
            ::unlink (pipeFile.getFullPathName().toRawUTF8());

        ::close (lockHandle);
    }
}

bool AlxSingleInstance::claim (std::function<void()> onAnotherStart)
{
    jassert (lockHandle < 0);

    lockFile.getParentDirectory().createDirectory();
    lockHandle = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

    if (lockHandle < 0)
        return true;

    if (::flock (lockHandle, LOCK_EX | LOCK_NB) != 0)
    {
        const bool heldByAnother = errno == EWOULDBLOCK;
        ::close (lockHandle);
        lockHandle = -1;

        if (! heldByAnother)
            return true;

        // Only the running instance reads the pipe: opening it fails at once when it does not
        // (yet) listen, and then there is nobody to tell.
        const int pipe = ::open (pipeFile.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

        if (pipe >= 0)
        {
            // The running instance may close its end between the open and the write; this start
            // ends anyway, and must not end by SIGPIPE.
            ::signal (SIGPIPE, SIG_IGN);
            const char wake = 1;
            [[maybe_unused]] const auto written = ::write (pipe, &wake, 1);
            ::close (pipe);
        }

        return false;
    }

    // The lock is ours, so a pipe left behind by an instance that was killed is nobody's.
    const auto path = pipeFile.getFullPathName();
    struct stat info {};

    if (::lstat (path.toRawUTF8(), &info) == 0 && ! S_ISFIFO (info.st_mode))
        ::unlink (path.toRawUTF8());

    if (::mkfifo (path.toRawUTF8(), 0600) != 0 && errno != EEXIST)
        return true;

    // Opened for reading and writing, so that it never reads as closed between two starts.
    pipeHandle = ::open (path.toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);

    if (pipeHandle >= 0)
    {
        callback = std::move (onAnotherStart);
        juce::LinuxEventLoop::registerFdCallback (pipeHandle, [this] (int) { handlePipe(); });
    }

    return true;
}

void AlxSingleInstance::handlePipe()
{
    if (alxEmptyWakePipe (pipeHandle) && callback != nullptr)
        callback();
}
