#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/*  An X window of the test's own in which a component is shown the way a Linux host shows a
    plug-in's editor: the component's window is made a child of it. Xlib stays in the .cpp.
    Message thread (the test's main thread), under xvfb-run.
*/
namespace alxtest
{
class X11HostWindow
{
public:
    /** Opens a connection of its own and creates and maps a window of the size, at (0, 0). */
    X11HostWindow (int width, int height);

    /** Takes the embedded component's wrapper off the desktop first, then destroys the window. */
    ~X11HostWindow();

    /** False without a display. */
    bool isValid() const noexcept;

    /** Puts component on the desktop inside this window, as JUCE's VST 2 wrapper does (made
        opaque, in an opaque wrapper whose window is a child of this one), gives that window the
        keyboard focus and moves the pointer to the screen's far corner. The component stays the caller's; it leaves the wrapper when this
        window goes.
    */
    void embed (juce::Component& component);

    /** Waits until the X server has handled every request sent so far, the framework's and this
        window's, then paints everything the framework has waiting to be painted in the
        component's window, and waits again, so that the window shows what the framework drew.
        No time decides anything: each step waits for the server's answers.
    */
    void settle();

    /** From now on the framework hears of no exposed area of the embedded component's window:
        the window system's requests to redraw what another window uncovered never reach it, as
        with a host whose event loop leaves them unhandled.
    */
    void withholdExposeEvents();

    /** Puts this window above the windows of other programs (what they covered is then the
        framework's to repaint).
    */
    void raiseAboveOtherPrograms();

    /** Other programs may show windows on the same X server (tests that run in parallel): from
        now on, notes whether a window of another process is or comes over this window's area
        (stacked above it).
        The screen there then shows more than the framework drew.
    */
    void watchOtherPrograms();

    /** Whether, since watchOtherPrograms, a window of another process was over this window's
        area (conservatively: a window gone before it could be asked whose it was counts).
        Call it while windows of this process are still open too, so that they are recognised.
    */
    bool anotherProgramCovered();

    /** Round trips on the framework's connection only: after it, the server has handled every
        request the framework sent, and the events they caused are read (but not handled).
    */
    static void syncFramework();

    /** The pixels of the screen where the window is (its children and any window over it
        included), opaque RGB.
    */
    juce::Image capture() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace alxtest
