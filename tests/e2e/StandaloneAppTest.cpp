// The built standalone application, started as a user starts it (its own process, its settings
// in the user's ~/.config) on the X display of the test (Xvfb): it shows its window with the
// editor below the menu bar, and closing the window stores the plug-in's state before it quits.

#include <gtest/gtest.h>

// After the test framework: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ALX_STANDALONE_PATH
 #error "ALX_STANDALONE_PATH must name the built standalone application"
#endif

extern char** environ;

namespace
{
using namespace std::chrono_literals;

constexpr int editorWidth = ALX_EDITOR_WIDTH;
constexpr int editorHeight = ALX_EDITOR_HEIGHT;
constexpr int menuBarHeight = 20;

int ignoreXError (Display*, XErrorEvent*) { return 0; }

bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;

    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;

        std::this_thread::sleep_for (20ms);
    }

    return condition();
}

class StandaloneApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XSetErrorHandler (ignoreXError);
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr) << "no X display: run under xvfb-run";

        // What a window manager makes: the application's windows need these atoms (JUCE looks
        // them up without creating them). This connection stays open while the test runs.
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                  "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO" })
            XInternAtom (display, name, False);

        XSync (display, False);

        char pattern[] = "/tmp/alx-standalone-XXXXXX";
        ASSERT_NE (mkdtemp (pattern), nullptr);
        home = pattern;
    }

    void TearDown() override
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }

        if (display != nullptr)
            XCloseDisplay (display);

        std::system (("rm -rf '" + home + "'").c_str());
    }

    /** Starts the application with HOME in the test's folder. */
    void start()
    {
        std::vector<std::string> variables { "HOME=" + home };

        for (char** e = environ; *e != nullptr; ++e)
            if (std::string (*e).rfind ("HOME=", 0) != 0)
                variables.emplace_back (*e);

        std::vector<char*> envp;

        for (auto& v : variables)
            envp.push_back (v.data());

        envp.push_back (nullptr);

        std::string path = ALX_STANDALONE_PATH;
        char* argv[] = { path.data(), nullptr };
        ASSERT_EQ (posix_spawn (&pid, path.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    }

    /** Waits for the application to end; its exit status, or -1 when it did not end in time. */
    int waitForExit (std::chrono::milliseconds timeout)
    {
        int status = 0;
        const bool ended = waitFor ([&] { return waitpid (pid, &status, WNOHANG) == pid; }, timeout);

        if (! ended)
            return -1;

        pid = -1;
        return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }

    /** The process id a window carries (_NET_WM_PID), or 0. */
    pid_t windowPid (Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        pid_t result = 0;

        if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, AnyPropertyType,
                                &type, &format, &count, &remaining, &data) == Success
            && data != nullptr)
        {
            if (format == 32 && count == 1)
                result = (pid_t) *reinterpret_cast<unsigned long*> (data);

            XFree (data);
        }

        return result;
    }

    /** The viewable top-level window named "quorvantine" of the started process, or 0 (other
        tests on the same display may show windows of that name).
    */
    Window findAppWindow()
    {
        Window root = DefaultRootWindow (display), parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        if (XQueryTree (display, root, &root, &parent, &children, &count) == 0)
            return 0;

        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XTextProperty name {};
            XWindowAttributes attributes;

            // The title is UTF-8 text (which XFetchName does not read).
            if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
            {
                if (std::string (reinterpret_cast<const char*> (name.value), name.nitems) == "quorvantine"
                    && windowPid (children[i]) == pid && XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                    found = children[i];

                XFree (name.value);
            }
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

    /** The number of different colours in a rectangle of the window. */
    int coloursIn (Window window, int x, int y, int width, int height)
    {
        XImage* image = XGetImage (display, window, x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);

        if (image == nullptr)
            return 0;

        std::set<unsigned long> colours;

        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px)
                colours.insert (XGetPixel (image, px, py));

        XDestroyImage (image);
        return (int) colours.size();
    }

    /** What a window manager sends when the user clicks the close button. */
    void sendClose (Window window)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    }

    std::string settingsText()
    {
        std::ifstream in (home + "/.config/quorvantine.settings");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    Display* display = nullptr;
    std::string home;
    pid_t pid = -1;
};
} // namespace

TEST_F (StandaloneApp, ShowsTheEditorBelowItsMenuBarAndStoresTheStateWhenClosed)
{
    start();

    Window window = 0;
    ASSERT_TRUE (waitFor ([&] { return (window = findAppWindow()) != 0; }, 30s)) << "no window appeared";

    // The window holds the menu bar and the editor at their natural sizes, times the display's
    // scale (which the framework takes from the screen's resolution).
    XWindowAttributes attributes;
    double scale = 0.0;
    const auto hasItsSize = [&]
    {
        if (XGetWindowAttributes (display, window, &attributes) == 0)
            return false;

        scale = (double) attributes.width / editorWidth;
        return std::abs (attributes.height - scale * (editorHeight + menuBarHeight)) <= 2.0 * scale;
    };

    ASSERT_TRUE (waitFor (hasItsSize, 10s)) << attributes.width << " x " << attributes.height;
    EXPECT_GE (scale, 1.0);
    EXPECT_LT (scale, 3.0);

    // Something is drawn in the menu bar (its names) and in the editor.
    const int menuBar = (int) (menuBarHeight * scale);
    EXPECT_TRUE (waitFor ([&] { return coloursIn (window, 0, 0, attributes.width, menuBar) > 2; }, 10s));
    EXPECT_GT (coloursIn (window, 0, menuBar + 1, attributes.width, attributes.height - menuBar - 1), 2);
    std::this_thread::sleep_for (500ms);

    EXPECT_EQ (settingsText().find ("filterState"), std::string::npos);

    sendClose (window);
    EXPECT_EQ (waitForExit (30s), 0);
    EXPECT_NE (settingsText().find ("name=\"filterState\""), std::string::npos) << settingsText();

    // A second start finds the stored state and runs as before.
    start();
    ASSERT_TRUE (waitFor ([&] { return (window = findAppWindow()) != 0; }, 30s));
    ASSERT_TRUE (waitFor (hasItsSize, 10s));
    std::this_thread::sleep_for (500ms); // the window settles (the first paint)
    sendClose (window);
    EXPECT_EQ (waitForExit (30s), 0);
}
