#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/*  Support for tests that show real windows under xvfb-run: the production dialogs, popup menus
    and the editor embedded in an X window of the test's own, as a host embeds it. Everything
    here runs on the test's main thread, the message thread.
*/
namespace alxtest
{
/** Delivers messages until condition holds; false when it still does not after a bound far
    beyond any machine's speed (a guard that ends a failing test, never a measure).
*/
bool pumpUntil (const std::function<bool()>& condition);

/** The components on the desktop (top-level windows: dialogs, boxes, menus), in desktop order. */
std::vector<juce::Component*> desktopWindows();

/** The showing top-level window of type T (the topmost when there are several), or null. */
template <typename T>
T* findDesktopWindow()
{
    auto windows = desktopWindows();

    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (auto* window = dynamic_cast<T*> (*it); window != nullptr && window->isShowing())
            return window;

    return nullptr;
}

/** The first component of type T inside root (root included) that match accepts, or null. */
template <typename T>
T* findInside (juce::Component& root, const std::function<bool (T&)>& match = {})
{
    if (auto* c = dynamic_cast<T*> (&root); c != nullptr && (! match || match (*c)))
        return c;

    for (auto* child : root.getChildren())
        if (auto* found = findInside<T> (*child, match))
            return found;

    return nullptr;
}

/** Calls f for each component of type T inside root (root included), parents first. */
template <typename T, typename Function>
void forEachInside (juce::Component& root, Function&& f)
{
    if (auto* c = dynamic_cast<T*> (&root))
        f (*c);

    for (auto* child : root.getChildren())
        forEachInside<T> (*child, f);
}

/** Selects everything in a text editor, then types text into it key by key, as a keyboard would. */
void typeInto (juce::TextEditor& editor, const juce::String& text);

/** A key as the window system delivers it: to the window's focused component, then up to the
    window. False when the window has no peer or nothing took the key.
*/
bool pressKey (juce::Component& window, const juce::KeyPress& key);
} // namespace alxtest
