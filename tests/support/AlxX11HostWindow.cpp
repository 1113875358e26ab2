// The framework's X11 declarations (juce::XWindowSystem) come with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/AlxX11HostWindow.h"
#include "support/AlxDesktopTestSupport.h"
#include "support/AlxTestSupport.h"

// The framework's event loop, to hand it the events a sync has already read (see settle).
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <set>
#include <unistd.h>

namespace alxtest
{
namespace
{
    int shiftOf (unsigned long mask)
    {
        int shift = 0;

        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }

        return shift;
    }

    juce::uint8 channel (unsigned long pixel, unsigned long mask)
    {
        return (juce::uint8) ((pixel & mask) >> shiftOf (mask));
    }

    /** While it lives, X errors are ignored (another program's window may go while it is asked
        about); the handler before it comes back afterwards, once every answer is in.
    */
    struct ScopedIgnoredXErrors
    {
        explicit ScopedIgnoredXErrors (Display* d) : display (d), previous (XSetErrorHandler (ignore)) {}

        ~ScopedIgnoredXErrors()
        {
            XSync (display, False);
            XSetErrorHandler (previous);
        }

        static int ignore (Display*, XErrorEvent*) { return 0; }

        Display* display;
        XErrorHandler previous;
    };
} // namespace

struct X11HostWindow::Impl
{
    Display* display = nullptr;
    ::Window window = 0;
    int width = 0, height = 0;
    std::unique_ptr<juce::Component> embedded;  // the wrapper on the desktop
    juce::Component::SafePointer<juce::Component> content;

    bool covered = false;
    std::set<::Window> ownWindows;

    /** Whether window belongs to this process (the framework marks its windows with the
        process id); false when it cannot be asked any more. Remembered once known.
    */
    bool isOwn (::Window w)
    {
        if (w == window || ownWindows.count (w) > 0)
            return true;

        const auto pidAtom = XInternAtom (display, "_NET_WM_PID", True);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool own = false;

        if (pidAtom != 0
            && XGetWindowProperty (display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success
            && data != nullptr && count == 1 && format == 32)
            own = (pid_t) *reinterpret_cast<unsigned long*> (data) == getpid();

        if (data != nullptr)
            XFree (data);

        if (own)
            ownWindows.insert (w);

        return own;
    }

    /** Whether the rectangle (x, y, w, h) of the screen meets this window's. */
    bool meets (int x, int y, int w, int h) const
    {
        int left = 0, top = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &left, &top, &child);
        return x < left + width && left < x + w && y < top + height && top < y + h;
    }

    /** Whether w is stacked above this window (true when w is gone: unknown). */
    bool isAbove (::Window w) const
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        int ours = -1, theirs = -1;

        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
        {
            // Bottom first.
            for (unsigned int i = 0; i < count; ++i)
            {
                if (children[i] == window)
                    ours = (int) i;
                else if (children[i] == w)
                    theirs = (int) i;
            }

            if (children != nullptr)
                XFree (children);
        }

        return theirs < 0 || theirs > ours;
    }

    /** A window of the screen that is shown over the area, and not ours. */
    bool coversAsAnother (::Window w)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, w, &attributes) == 0)
            return ownWindows.count (w) == 0; // gone: where it was and whose is unknown

        return attributes.map_state == IsViewable && meets (attributes.x, attributes.y, attributes.width, attributes.height)
            && isAbove (w) && ! isOwn (w);
    }

    /** The same for a window moved or resized to (x, y, w, h). */
    bool coversAsAnother (::Window w, int x, int y, int w2, int h)
    {
        return meets (x, y, w2, h) && ! isOwn (w) && coversAsAnother (w);
    }
};

X11HostWindow::X11HostWindow (int width, int height) : impl (std::make_unique<Impl>())
{
    impl->width = width;
    impl->height = height;
    impl->display = XOpenDisplay (nullptr);

    if (impl->display == nullptr)
        return;

    const auto screen = DefaultScreen (impl->display);
    impl->window = XCreateSimpleWindow (impl->display, RootWindow (impl->display, screen), 0, 0, (unsigned int) width,
                                        (unsigned int) height, 0, BlackPixel (impl->display, screen),
                                        BlackPixel (impl->display, screen));
    XStoreName (impl->display, impl->window, "alx test host");
    XSelectInput (impl->display, RootWindow (impl->display, screen), SubstructureNotifyMask);
    XMapWindow (impl->display, impl->window);
    XSync (impl->display, False);
}

X11HostWindow::~X11HostWindow()
{
    if (impl->embedded != nullptr)
    {
        impl->embedded->removeFromDesktop();

        if (impl->content != nullptr)
            impl->embedded->removeChildComponent (impl->content);

        impl->embedded.reset();
    }

    if (impl->display != nullptr)
    {
        syncFramework();

        if (impl->window != 0)
            XDestroyWindow (impl->display, impl->window);

        XSync (impl->display, False);
        XCloseDisplay (impl->display);
    }
}

bool X11HostWindow::isValid() const noexcept { return impl->display != nullptr && impl->window != 0; }

void X11HostWindow::embed (juce::Component& component)
{
    // As the VST 2 wrapper does: an opaque wrapper around the opaque editor (an opaque window
    // gets the screen's own visual, as the host's window has).
    component.setOpaque (true);
    impl->content = &component;
    impl->embedded = std::make_unique<juce::Component>();
    impl->embedded->setOpaque (true);
    impl->embedded->addAndMakeVisible (component);
    impl->embedded->setSize (component.getWidth(), component.getHeight());
    impl->embedded->addToDesktop (0, reinterpret_cast<void*> (impl->window));
    impl->embedded->setVisible (true);
    settle();

    // The pointer away from the window and from any menu over it: menus follow the pointer.
    const auto screen = DefaultScreen (impl->display);
    XWarpPointer (impl->display, 0, RootWindow (impl->display, screen), 0, 0, 0, 0,
                  DisplayWidth (impl->display, screen) - 1, DisplayHeight (impl->display, screen) - 1);

    // The keyboard focus, as a click into the editor gives it: the framework then counts its
    // process as the active application (a popup menu of an inactive one closes itself).
    if (auto* peer = impl->embedded->getPeer())
    {
        XSetInputFocus (impl->display, (::Window) peer->getNativeHandle(), RevertToParent, CurrentTime);
        XSync (impl->display, False);
        pumpUntil ([] { return juce::Process::isForegroundProcess(); });
    }
}

void X11HostWindow::withholdExposeEvents()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* peer = impl->embedded != nullptr ? impl->embedded->getPeer() : nullptr;

    if (display == nullptr || peer == nullptr)
        return;

    // Event masks are per connection: this changes only what the framework's connection hears.
    const auto handle = (::Window) peer->getNativeHandle();
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, handle, &attributes) != 0)
        XSelectInput (display, handle, attributes.your_event_mask & ~ExposureMask);

    XSync (display, False);
}

void X11HostWindow::raiseAboveOtherPrograms()
{
    if (isValid())
    {
        XRaiseWindow (impl->display, impl->window);
        XSync (impl->display, False);
    }
}

void X11HostWindow::watchOtherPrograms()
{
    if (! isValid())
        return;

    const ScopedIgnoredXErrors ignoredErrors (impl->display);
    XSync (impl->display, False);

    while (XPending (impl->display) > 0)
    {
        XEvent event;
        XNextEvent (impl->display, &event);
    }

    impl->covered = false;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (impl->display, DefaultRootWindow (impl->display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
            impl->covered = impl->covered || impl->coversAsAnother (children[i]);

        if (children != nullptr)
            XFree (children);
    }
}

bool X11HostWindow::anotherProgramCovered()
{
    if (! isValid())
        return false;

    const ScopedIgnoredXErrors ignoredErrors (impl->display);
    XSync (impl->display, False);

    while (XPending (impl->display) > 0)
    {
        XEvent event;
        XNextEvent (impl->display, &event);

        // Windows that go uncover; windows that come or move may cover.
        if (event.type == MapNotify)
            impl->covered = impl->covered || impl->coversAsAnother (event.xmap.window);
        else if (event.type == ConfigureNotify)
            impl->covered = impl->covered
                         || impl->coversAsAnother (event.xconfigure.window, event.xconfigure.x, event.xconfigure.y,
                                                   event.xconfigure.width, event.xconfigure.height);
    }

    return impl->covered;
}

void X11HostWindow::syncFramework()
{
    if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
        XSync (display, False);
}

void X11HostWindow::settle()
{
    // A sync reads the events the server has sent so far into Xlib's queue, where the framework's
    // loop, which looks there when its connection becomes readable, would leave them until more
    // arrive (the keyboard focus coming back when a menu closed, say): hand them to it.
    syncFramework();

    if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));

    pumpMessages();

    if (impl->embedded == nullptr)
        return;

    if (auto* peer = impl->embedded->getPeer())
    {
        // A paint waits for the server's word that the one before it is done: take those words
        // (each sync brings every answer due so far), then paint what is waiting.
        auto* windowSystem = juce::XWindowSystem::getInstance();
        const auto handle = (::Window) peer->getNativeHandle();

        for (int round = 0; round < 1000 && windowSystem->getNumPaintsPendingForWindow (handle) > 0; ++round)
        {
            syncFramework();
            windowSystem->processPendingPaintsForWindow (handle);
        }

        peer->performAnyPendingRepaintsNow();
    }

    syncFramework();
    XSync (impl->display, False);
}

juce::Image X11HostWindow::capture() const
{
    juce::Image result (juce::Image::RGB, juce::jmax (1, impl->width), juce::jmax (1, impl->height), true);

    if (! isValid())
        return result;

    // From the screen, not from the window: what the user sees there, windows over it included
    // (the server makes up the parts of a window that another window covers).
    int left = 0, top = 0;
    ::Window child = 0;
    const auto root = DefaultRootWindow (impl->display);
    XTranslateCoordinates (impl->display, impl->window, root, 0, 0, &left, &top, &child);

    auto* image = XGetImage (impl->display, root, left, top, (unsigned int) impl->width, (unsigned int) impl->height,
                             AllPlanes, ZPixmap);

    if (image == nullptr)
        return result;

    for (int y = 0; y < impl->height; ++y)
    {
        for (int x = 0; x < impl->width; ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            result.setPixelAt (x, y, juce::Colour (channel (pixel, image->red_mask), channel (pixel, image->green_mask),
                                                   channel (pixel, image->blue_mask)));
        }
    }

    XDestroyImage (image);
    return result;
}
} // namespace alxtest
