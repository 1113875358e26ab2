// The framework's X11 declarations (juce::XWindowSystem) come with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/AlxX11HostWindow.h"
#include "support/AlxDesktopTestSupport.h"
#include "support/AlxTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
} // namespace

struct X11HostWindow::Impl
{
    Display* display = nullptr;
    ::Window window = 0;
    int width = 0, height = 0;
    std::unique_ptr<juce::Component> embedded;  // the wrapper on the desktop
    juce::Component::SafePointer<juce::Component> content;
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

void X11HostWindow::syncFramework()
{
    if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
        XSync (display, False);
}

void X11HostWindow::settle()
{
    syncFramework();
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
