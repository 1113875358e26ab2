/*
 * Drives real windows from a test on the message thread: pumpUntil delivers messages until a
 * condition holds, desktopWindows lists the top-level components that the header's finders search,
 * and typeInto and pressKey feed keys to an editor directly or through a window's peer.
 */
#include "support/AlxDesktopTestSupport.h"
#include "support/AlxTestSupport.h"

namespace alxtest
{
bool pumpUntil (const std::function<bool()>& condition)
{
    constexpr juce::uint32 guardMs = 60000;
    const auto start = juce::Time::getMillisecondCounter();

    while (! condition())
    {
        // Unsigned subtraction stays right across a wrap of the millisecond counter; on timeout
        // the condition is read once more, so a last-moment success still counts.
        if (juce::Time::getMillisecondCounter() - start > guardMs)
            return condition();

        pumpMessages (1);
    }

    return true;
}

std::vector<juce::Component*> desktopWindows()
{
    auto& desktop = juce::Desktop::getInstance();
    std::vector<juce::Component*> windows;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        windows.push_back (desktop.getComponent (i));

    return windows;
}

void typeInto (juce::TextEditor& editor, const juce::String& text)
{
    editor.selectAll();

    for (auto it = text.getCharPointer(); ! it.isEmpty(); ++it)
        editor.keyPressed (juce::KeyPress (0, juce::ModifierKeys(), *it));
}

bool pressKey (juce::Component& window, const juce::KeyPress& key)
{
    if (auto* peer = window.getPeer())
        return peer->handleKeyPress (key);

    return false;
}
} // namespace alxtest
