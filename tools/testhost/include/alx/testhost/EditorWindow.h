#pragma once

#include "PluginHost.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace alx::testhost
{

//==============================================================================
/**
    The plug-in's editor in an X11 window of the host's own, shown the way a
    Linux host shows it:

        EditorWindow window (host);              // connects to $DISPLAY (Xvfb in the tests)
        if (! window.open()) { ... window.getLastError() ... }
        window.idleFor (std::chrono::milliseconds (100));
        window.close();                          // effEditClose; the window stays
                                                 // until the EditorWindow goes

    open() asks the plug-in for its bounds (effEditGetRect), creates a top-level
    window of that size, passes it to effEditOpen, reads the bounds again, fits
    the window to them and maps it. idle() handles the window's X events,
    resizes it when the plug-in asked for another size (audioMasterSizeWindow),
    and calls effEditIdle, in which the plug-in runs its message loop.

    Use one EditorWindow from one thread, the host's user-interface thread; the
    plug-in treats it as its message thread while the editor exists. Another
    thread may run audio blocks through the PluginHost meanwhile. Xlib stays out
    of this header.
*/
class EditorWindow
{
public:
    /** Connects to the X display that $DISPLAY names; see hasDisplay(). */
    explicit EditorWindow (PluginHost& host);

    /** Closes the editor if it is open, destroys the window, disconnects. */
    ~EditorWindow();

    EditorWindow (const EditorWindow&) = delete;
    EditorWindow& operator= (const EditorWindow&) = delete;

    bool hasDisplay() const noexcept;
    const std::string& getLastError() const noexcept;

    //==============================================================================
    /** Opens the editor in the window (created the first time). False, with a
        reason in getLastError(), when there is no display, the plug-in reports no
        bounds or does not open.
    */
    bool open();

    /** effEditClose. The window stays and may be opened again. */
    void close();

    bool isOpen() const noexcept;

    /** One round: the window's X events, a requested resize, effEditIdle. */
    void idle();

    /** idle() about every 10 ms for the given time. */
    void idleFor (std::chrono::milliseconds duration);

    /** idle() about every 10 ms until condition answers true or the time is up;
        returns its last answer.
    */
    bool idleUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout);

    //==============================================================================
    /** The size of the host window, as the X server has it (0 x 0 before open()). */
    struct Size
    {
        int width = 0, height = 0;
    };

    Size getWindowSize() const;

    /** A window the plug-in placed in the host window. */
    struct PluginWindow
    {
        unsigned long id = 0;
        int x = 0, y = 0, width = 0, height = 0;
        bool viewable = false;      // mapped, with every ancestor mapped
    };

    /** The child windows of the host window, as the X server has them now. */
    std::vector<PluginWindow> getPluginWindows() const;

    /** The X11 Window id of the host window (0 before open()). */
    unsigned long getWindowId() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace alx::testhost
