#include "alx/testhost/EditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <thread>

namespace alx::testhost
{

namespace
{
    // Xlib's default error handler ends the process. A window the plug-in
    // destroys while we look at it is a normal event here, so errors are
    // ignored; each request that can fail is checked by its return value.
    int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }

    // The handler is one for the whole process, and the plug-in's toolkit sets
    // and restores its own while it is loaded. Ours is set whenever we are about
    // to use the display and never restored: a handler saved earlier could live
    // in a library that has been unloaded since.
    void useOwnXErrorHandler()
    {
        XSetErrorHandler (ignoreXError);
    }

    constexpr auto idleInterval = std::chrono::milliseconds (10);
}

//==============================================================================
struct EditorWindow::Impl
{
    explicit Impl (PluginHost& h) : host (h)
    {
        useOwnXErrorHandler();
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            lastError = "cannot open the X display (is DISPLAY set? run under xvfb-run)";
    }

    ~Impl()
    {
        if (editorOpen)
            close();

        if (display != nullptr)
        {
            useOwnXErrorHandler();

            if (window != 0)
                XDestroyWindow (display, window);

            XSync (display, False);
            XCloseDisplay (display);
        }
    }

    bool createWindow (int width, int height)
    {
        const auto screen = DefaultScreen (display);

        window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0,
                                      (unsigned int) std::max (1, width), (unsigned int) std::max (1, height), 0,
                                      BlackPixel (display, screen), BlackPixel (display, screen));

        if (window == 0)
            return false;

        XStoreName (display, window, "alx-testhost editor");
        XSelectInput (display, window, StructureNotifyMask | SubstructureNotifyMask | ExposureMask);
        XSync (display, False);
        return true;
    }

    bool open()
    {
        lastError.clear();

        if (display == nullptr)
        {
            lastError = "cannot open the X display (is DISPLAY set? run under xvfb-run)";
            return false;
        }

        if (editorOpen)
            return true;

        // Like most hosts: size the window from the bounds the plug-in gives
        // before it opens, then fit it to the bounds it gives once open.
        const auto before = host.getEditorRect();

        if (! before.has_value() || before->getWidth() <= 0 || before->getHeight() <= 0)
        {
            lastError = "the plug-in reports no editor bounds";
            return false;
        }

        if (window == 0 && ! createWindow (before->getWidth(), before->getHeight()))
        {
            lastError = "cannot create the host window";
            return false;
        }

        if (! host.openEditor (reinterpret_cast<void*> (window)))
        {
            lastError = "the plug-in did not open its editor (effEditOpen returned 0)";
            return false;
        }

        editorOpen = true;

        if (const auto after = host.getEditorRect(); after.has_value() && after->getWidth() > 0 && after->getHeight() > 0)
            XResizeWindow (display, window, (unsigned int) after->getWidth(), (unsigned int) after->getHeight());

        XMapWindow (display, window);
        XSync (display, False);
        return true;
    }

    void close()
    {
        if (! editorOpen)
            return;

        editorOpen = false;
        host.closeEditor();
        XSync (display, False);
    }

    void idle()
    {
        if (display != nullptr)
        {
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
                // Nothing to draw: the plug-in paints its own window. The events
                // only have to be taken, as a host's event loop takes them.
            }

            if (const auto size = host.takeRequestedEditorSize(); size.has_value() && window != 0)
            {
                XResizeWindow (display, window, (unsigned int) std::max (1, size->first), (unsigned int) std::max (1, size->second));
                XSync (display, False);
            }
        }

        if (editorOpen)
            host.idleEditor();
    }

    Size getWindowSize() const
    {
        XWindowAttributes attributes {};

        if (display == nullptr || window == 0 || XGetWindowAttributes (display, window, &attributes) == 0)
            return {};

        return { attributes.width, attributes.height };
    }

    std::vector<PluginWindow> getPluginWindows() const
    {
        std::vector<PluginWindow> result;

        if (display == nullptr || window == 0)
            return result;

        useOwnXErrorHandler();
        XSync (display, False);

        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return result;

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};

            // A window destroyed since the query gives an error and is left out.
            if (XGetWindowAttributes (display, children[i], &attributes) == 0)
                continue;

            result.push_back ({ (unsigned long) children[i], attributes.x, attributes.y,
                                attributes.width, attributes.height, attributes.map_state == IsViewable });
        }

        if (children != nullptr)
            XFree (children);

        return result;
    }

    PluginHost& host;
    Display* display = nullptr;
    ::Window window = 0;
    bool editorOpen = false;
    std::string lastError;
};

//==============================================================================
EditorWindow::EditorWindow (PluginHost& host) : impl (std::make_unique<Impl> (host)) {}
EditorWindow::~EditorWindow() = default;

bool EditorWindow::hasDisplay() const noexcept                { return impl->display != nullptr; }
const std::string& EditorWindow::getLastError() const noexcept  { return impl->lastError; }
bool EditorWindow::open()                                      { return impl->open(); }
void EditorWindow::close()                                     { impl->close(); }
bool EditorWindow::isOpen() const noexcept                     { return impl->editorOpen; }
void EditorWindow::idle()                                      { impl->idle(); }
EditorWindow::Size EditorWindow::getWindowSize() const         { return impl->getWindowSize(); }
unsigned long EditorWindow::getWindowId() const noexcept       { return (unsigned long) impl->window; }

std::vector<EditorWindow::PluginWindow> EditorWindow::getPluginWindows() const
{
    return impl->getPluginWindows();
}

void EditorWindow::idleFor (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;

    do
    {
        idle();
        std::this_thread::sleep_for (idleInterval);
    }
    while (std::chrono::steady_clock::now() < end);
}

bool EditorWindow::idleUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;

    for (;;)
    {
        idle();

        if (condition())
            return true;

        if (std::chrono::steady_clock::now() >= end)
            return false;

        std::this_thread::sleep_for (idleInterval);
    }
}

} // namespace alx::testhost
