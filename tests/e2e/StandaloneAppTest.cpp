// The built standalone application, started as a user starts it (its own process, its settings
// in the user's ~/.config) on the X display of the test (Xvfb): it shows its window with the
// editor below the menu bar, and closing the window stores the plug-in's state before it quits,
// as the quit signals do; it comes back with the size and place it had; a second start hands over
// to the running one.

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

#include <csignal>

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

struct Geometry
{
    int x = 0, y = 0, width = 0, height = 0;

    bool operator== (const Geometry& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

std::ostream& operator<< (std::ostream& out, const Geometry& g)
{
    return out << g.width << " x " << g.height << " at " << g.x << ", " << g.y;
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
    void start() { pid = spawnApp(); }

    /** Starts one more application process with HOME in the test's folder; its id. */
    pid_t spawnApp()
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
        pid_t started = -1;
        EXPECT_EQ (posix_spawn (&started, path.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        return started;
    }

    /** Waits for the application to end; its exit status, or -1 when it did not end in time. */
    int waitForExit (std::chrono::milliseconds timeout) { return waitForExitOf (pid, timeout); }

    /** Waits for the process to end (its id becomes -1); its exit status, or -1 when it did
        not end in time.
    */
    static int waitForExitOf (pid_t& process, std::chrono::milliseconds timeout)
    {
        int status = 0;
        const bool ended = waitFor ([&] { return waitpid (process, &status, WNOHANG) == process; }, timeout);

        if (! ended)
            return -1;

        process = -1;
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
    Window findAppWindow() { return findAppWindowOf (pid); }

    /** Waits for the application's window to appear (the bound only guards against one that
        never comes); the window, or 0.
    */
    Window waitForAppWindow()
    {
        Window window = 0;
        waitFor ([&] { return (window = findAppWindow()) != 0; }, std::chrono::seconds (30));
        return window;
    }

    /** The same for any process of the application. */
    Window findAppWindowOf (pid_t process)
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
                    && windowPid (children[i]) == process && XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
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

    /** Waits for the window to have its natural size (the editor and the menu bar, at the
        display's scale); that scale, or 0 when it did not come.
    */
    double waitForNaturalSize (Window window)
    {
        double scale = 0.0;

        const bool sized = waitFor ([&]
                                    {
                                        const auto shown = geometry (window);
                                        scale = (double) shown.width / editorWidth;
                                        return shown.height == (int) std::lround (scale * (editorHeight + menuBarHeight));
                                    },
                                    10s);

        return sized ? scale : 0.0;
    }

    /** Starts the application and waits for its window at its natural size: the window and the
        display's scale, or a fatal failure.
    */
    void startAtNaturalSize (Window& window, double& scale)
    {
        start();
        ASSERT_NE ((window = waitForAppWindow()), 0u) << "no window appeared";
        scale = waitForNaturalSize (window);
        ASSERT_GT (scale, 0.0) << geometry (window);
    }

    /** A click at a point of the editor (the window below its menu bar), at the display's scale. */
    void clickEditor (Window window, double scale, int x, int y)
    {
        click (window, (int) std::lround (scale * x), (int) std::lround (scale * (menuBarHeight + y)));
    }

    /** The stored state's text in the settings file, or nothing. */
    std::string storedState()
    {
        const auto text = settingsText();
        const auto start = text.find ("name=\"filterState\"");
        return start == std::string::npos ? std::string() : text.substr (start, text.find ("/>", start) - start);
    }

    /** A click of the first mouse button at a point of the window. */
    void click (Window window, int x, int y)
    {
        for (const int type : { ButtonPress, ButtonRelease })
        {
            XEvent event {};
            event.xbutton.type = type;
            event.xbutton.window = window;
            event.xbutton.root = DefaultRootWindow (display);
            event.xbutton.x = x;
            event.xbutton.y = y;
            event.xbutton.button = Button1;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.same_screen = True;
            XSendEvent (display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }

        XFlush (display);
    }

    /** The window's place and size on the screen (there is no window manager on the test's display). */
    Geometry geometry (Window window)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, window, &attributes);
        return { attributes.x, attributes.y, attributes.width, attributes.height };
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
    ASSERT_NE ((window = waitForAppWindow()), 0u) << "no window appeared";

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

    // Something is drawn in the menu bar (its names) and in the editor. The two are painted
    // one after the other (the bar may be on the screen before the editor is), so each is
    // waited for; the bound only guards against a picture that never comes.
    const int menuBar = (int) (menuBarHeight * scale);
    int barColours = 0, editorColours = 0;
    const auto barDrawn = [&] { return (barColours = coloursIn (window, 0, 0, attributes.width, menuBar)) > 2; };
    const auto editorDrawn = [&]
    {
        return (editorColours = coloursIn (window, 0, menuBar + 1, attributes.width, attributes.height - menuBar - 1)) > 2;
    };

    EXPECT_TRUE (waitFor (barDrawn, 10s)) << barColours << " colours in the menu bar";
    EXPECT_TRUE (waitFor (editorDrawn, 10s)) << editorColours << " colours in the editor";
    std::this_thread::sleep_for (500ms);

    EXPECT_EQ (settingsText().find ("filterState"), std::string::npos);

    sendClose (window);
    EXPECT_EQ (waitForExit (30s), 0);
    EXPECT_NE (settingsText().find ("name=\"filterState\""), std::string::npos) << settingsText();

    // A second start finds the stored state and runs as before.
    start();
    ASSERT_NE ((window = waitForAppWindow()), 0u);
    ASSERT_TRUE (waitFor (hasItsSize, 10s));
    waitFor (editorDrawn, 10s); // the window settles (its first paint); the close is checked either way
    sendClose (window);
    EXPECT_EQ (waitForExit (30s), 0);
}

TEST_F (StandaloneApp, ComesBackWithTheSizeAndPlaceItWasClosedWith)
{
    // Where an earlier session was closed.
    std::system (("mkdir -p '" + home + "/.config'").c_str());
    std::ofstream (home + "/.config/quorvantine.settings") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                              "<PROPERTIES>\n"
                                                              "  <VALUE name=\"windowX\" val=\"200\"/>\n"
                                                              "  <VALUE name=\"windowY\" val=\"150\"/>\n"
                                                              "</PROPERTIES>\n";

    Geometry first;

    for (int i = 0; i < 5; ++i)
    {
        start();
        Window window = 0;
        ASSERT_NE ((window = waitForAppWindow()), 0u) << "start " << i << ": no window appeared";

        if (i == 0)
        {
            // There, at its natural size: the editor at the display's scale and the menu bar.
            const auto hasItsSize = [&]
            {
                first = geometry (window);
                const double scale = (double) first.width / editorWidth;
                return first.x == 200 && first.y == 150 && first.height == (int) std::lround (scale * (editorHeight + menuBarHeight));
            };

            EXPECT_TRUE (waitFor (hasItsSize, 10s)) << first;
        }
        else
        {
            EXPECT_TRUE (waitFor ([&] { return geometry (window) == first; }, 10s)) << "start " << i << ": " << geometry (window) << ", first " << first;
        }

        sendClose (window);
        ASSERT_EQ (waitForExit (30s), 0) << "start " << i;
    }
}

TEST_F (StandaloneApp, StoresAnEditWhileItRuns)
{
    Window window = 0;
    double scale = 0.0;
    ASSERT_NO_FATAL_FAILURE (startAtNaturalSize (window, scale));

    // An edit: the "+" button of the trigger's step.
    clickEditor (window, scale, 254, 201);

    // Stored shortly afterwards, without closing; the bound only guards against a store that
    // never comes.
    EXPECT_TRUE (waitFor ([&] { return ! storedState().empty(); }, 30s));
    EXPECT_EQ (waitpid (pid, nullptr, WNOHANG), 0) << "it ended";

    sendClose (window);
    EXPECT_EQ (waitForExit (30s), 0);
}

TEST_F (StandaloneApp, ASecondStartBringsTheFirstToTheFrontAndEnds)
{
    start();
    Window window = 0;
    ASSERT_NE ((window = waitForAppWindow()), 0u) << "no window appeared";

    // Asking for the front is the request a window manager acts on: sent to the root window.
    const Window root = DefaultRootWindow (display);
    XSelectInput (display, root, SubstructureNotifyMask);
    XSync (display, False);
    const Atom activeWindow = XInternAtom (display, "_NET_ACTIVE_WINDOW", False);

    pid_t second = spawnApp();
    ASSERT_GT (second, 0);
    EXPECT_EQ (waitForExitOf (second, 60s), 0) << "the second start did not end";

    const auto askedForTheFront = [&]
    {
        while (XPending (display) > 0)
        {
            XEvent event {};
            XNextEvent (display, &event);

            if (event.type == ClientMessage && event.xclient.message_type == activeWindow && event.xclient.window == window)
                return true;
        }

        return false;
    };

    EXPECT_TRUE (waitFor (askedForTheFront, 30s)) << "the first window was not brought to the front";

    // The first runs on with its one window.
    EXPECT_EQ (waitpid (pid, nullptr, WNOHANG), 0);
    EXPECT_EQ (findAppWindow(), window);

    if (second > 0)
    {
        kill (second, SIGKILL);
        waitpid (second, nullptr, 0);
    }

    sendClose (window);
    EXPECT_EQ (waitForExit (30s), 0);
}

//==============================================================================
/** Ended by a signal rather than by its close button. */
class StandaloneAppSignal : public StandaloneApp, public ::testing::WithParamInterface<int>
{
};

TEST_P (StandaloneAppSignal, StoresTheStateBeforeItEnds)
{
    // The state of a session without changes, stored by the close button.
    Window window = 0;
    double scale = 0.0;
    ASSERT_NO_FATAL_FAILURE (startAtNaturalSize (window, scale));
    sendClose (window);
    ASSERT_EQ (waitForExit (30s), 0);
    const auto unchanged = storedState();
    ASSERT_FALSE (unchanged.empty());

    // A change that the state keeps and that is no parameter (so only the end stores it): the
    // help panel's fold button unfolds it, which widens the window.
    ASSERT_NO_FATAL_FAILURE (startAtNaturalSize (window, scale));
    const int foldedWidth = geometry (window).width;
    clickEditor (window, scale, 326, 49);
    ASSERT_TRUE (waitFor ([&] { return geometry (window).width > foldedWidth; }, 10s)) << "the help panel did not unfold";

    ASSERT_EQ (kill (pid, GetParam()), 0);
    EXPECT_EQ (waitForExit (30s), 0);
    EXPECT_TRUE (storedState() != unchanged) << "the change was not stored";
}

INSTANTIATE_TEST_SUITE_P (QuitSignals, StandaloneAppSignal, ::testing::Values (SIGTERM, SIGINT, SIGHUP),
                          [] (const ::testing::TestParamInfo<int>& info)
                          {
                              return std::string (info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP");
                          });
