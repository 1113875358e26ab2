/*
 * Two pieces of X setup that the test main runs before the framework opens its own display
 * connection. The first makes the window-manager atoms on a connection of its own; the second
 * replaces Xlib's error handler with one that prints the error and returns.
 */
#include "support/AlxTestSupport.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace alxtest
{
bool internWindowManagerAtoms()
{
    // Static and not closed here, so the atoms stay. A second call returns true at once and opens
    // nothing.
    static Display* connection = nullptr;

    if (connection != nullptr)
        return true;

    if (std::getenv ("DISPLAY") == nullptr)
        return false;

    connection = XOpenDisplay (nullptr);

    if (connection == nullptr)
        return false;

    // The atoms JUCE's X11 layer looks up without creating them.
    static const char* const names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                         "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                         "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL",
                                         "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_SKIP_TASKBAR",
                                         "_NET_WM_STATE_ABOVE" };

    // False as the last argument makes XInternAtom create each atom that does not exist yet.
    for (const auto* name : names)
        XInternAtom (connection, name, False);

    XSync (connection, False);
    return true;
}

namespace
{
    int reportAndIgnore (Display* display, XErrorEvent* event)
    {
        char text[128] = {};
        XGetErrorText (display, event->error_code, text, (int) sizeof (text));
        std::fprintf (stderr, "X error ignored: %s (request %d, resource 0x%lx)\n", text,
                      (int) event->request_code, (unsigned long) event->resourceid);
        // Returning 0 lets the process go on after the error instead of ending.
        return 0;
    }
} // namespace

void ignoreXErrorsAsHostsDo()
{
    XSetErrorHandler (reportAndIgnore);
}
} // namespace alxtest
