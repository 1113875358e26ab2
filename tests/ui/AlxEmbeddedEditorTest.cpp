// The editor in an X window of the test's own, as a Linux host embeds it, with the framework's
// real popup-menu windows opening over it (xvfb-run).

#include "core/AlxModuleId.h"
#include "modules/AlxTransportModule.h"
#include "support/AlxDesktopTestSupport.h"
#include "support/AlxGuiTestSupport.h"
#include "support/AlxX11HostWindow.h"
#include "ui/AlxStatusViews.h"

#include <gtest/gtest.h>

using namespace alxtest;

namespace
{
/** The pixels of two pictures of the same size that differ in a colour channel by more than
    the edges of partial repaints explain (anti-aliased edges drawn with another clip), and the
    rectangle around them.
*/
int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int>& where)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return a.getWidth() * a.getHeight();

    constexpr int tolerance = 2;
    int count = 0;
    juce::Rectangle<int> area;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance)
            {
                area = count == 0 ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
                ++count;
            }
        }
    }

    where = area;

    return count;
}

/** The editor embedded in a host window, with the transport stopped so that nothing blinks. */
class EmbeddedEditor : public OpenEditorTest
{
protected:
    void SetUp() override
    {
        OpenEditorTest::SetUp();
        module<AlxTransportModule> (AlxModuleId::transport).postStop (false);
        pumpMessages();

        host = std::make_unique<X11HostWindow> (editor->getWidth(), editor->getHeight());
        ASSERT_TRUE (host->isValid()) << "no X display (run under xvfb-run)";
        host->embed (*editor);
        ASSERT_NE (editor->getPeer(), nullptr);
        ASSERT_TRUE (juce::Process::isForegroundProcess()) << "the editor's window has the keyboard focus";
    }

    void TearDown() override
    {
        host.reset();
        OpenEditorTest::TearDown();
    }

    /** The popup-menu window on the desktop, or null. */
    juce::Component* findMenuWindow() const
    {
        for (auto* window : desktopWindows())
            if (window->isShowing() && window->getName() == "menu")
                return window;

        return nullptr;
    }

    /** What the window shows once everything waiting has run: messages, the status views'
        refreshes that wait for their timer, paints.
    */
    juce::Image settledPicture()
    {
        const auto anyViewWaiting = [this]
        {
            bool waiting = false;
            forEachInside<AlxStatusView> (*editor, [&waiting] (AlxStatusView& view) { waiting = waiting || view.isRefreshPending(); });
            return waiting;
        };

        pumpUntil ([&]
                   {
                       pumpMessages();
                       forEachInside<AlxStatusView> (*editor, [] (AlxStatusView& view) { view.refreshIfPending(); });
                       host->settle();
                       return ! anyViewWaiting();
                   });

        return host->capture();
    }

    /** The pixels the window shows, against the window repainted in full: the count that
        differ. When they differ, both pictures go to the snapshot failure folder. focusMoved
        tells whether the keyboard focus was elsewhere for the second picture than for the first
        (a focused control looks brighter).
    */
    int differencesFromAFullRepaint (juce::Rectangle<int>& where, bool& focusMoved)
    {
        const auto shown = settledPicture();
        const auto* focusShown = juce::Component::getCurrentlyFocusedComponent();
        editor->getTopLevelComponent()->repaint();
        const auto repainted = settledPicture();
        focusMoved = juce::Component::getCurrentlyFocusedComponent() != focusShown;
        const int count = countDifferentPixels (shown, repainted, where);

        if (count > 0)
        {
            const juce::File folder (ALX_SNAPSHOT_FAILURE_DIR);
            folder.createDirectory();

            for (const auto& [name, image] : { std::pair { "embedded-editor-shown.png", shown },
                                               std::pair { "embedded-editor-repainted.png", repainted } })
            {
                const auto file = folder.getChildFile (name);
                file.deleteFile();
                juce::FileOutputStream out (file);
                juce::PNGImageFormat().writeImageToStream (image, out);
            }
        }

        return count;
    }

    std::unique_ptr<X11HostWindow> host;
};
} // namespace

//==============================================================================
TEST_F (EmbeddedEditor, ClosedComboBoxListsLeaveNothingOfThemselvesInTheHostWindow)
{
    // The combo boxes of the editor, the preset selector's long list among them.
    std::vector<juce::ComboBox*> combos;
    forEachInside<juce::ComboBox> (*editor, [&combos] (juce::ComboBox& combo)
                                   {
                                       if (combo.isShowing() && combo.isEnabled())
                                           combos.push_back (&combo);
                                   });

    ASSERT_GE (combos.size(), 4u);

    // A host's event loop may leave the X server's expose events for the editor's window unread
    // while a list closes (they wait in the framework's queue until other input arrives); here
    // they never arrive, so that only what the editor repaints by itself shows.
    host->withholdExposeEvents();

    // Each list is opened, then its highlighted item (the current value) is chosen with Return,
    // so that the menu is deleted while it still shows, or it is dismissed with Escape, so that it
    // hides first. The values stay as they are: whatever the window shows afterwards that a full
    // repaint does not is left over from the list. Each round starts with the window above the
    // windows of other programs (tests running beside this one on the same display) and fully
    // painted; a round during which one of theirs came over it anyway, or took the keyboard focus
    // from the editor's window or gave it back (the X server has one focus for all programs), proves
    // nothing and is repeated.
    constexpr int rounds = 20;
    int round = 0;

    for (int attempt = 0; round < rounds; ++attempt)
    {
        ASSERT_LT (attempt, 20 * rounds) << "other programs' windows kept covering the editor or taking its focus";

        auto* combo = combos[(size_t) round % combos.size()];
        const bool choose = round % 2 == 0;
        SCOPED_TRACE (juce::String (choose ? "choose in the list of " : "dismiss the list of ") + combo->getText() + ", round "
                      + juce::String (round));

        host->raiseAboveOtherPrograms();
        editor->getTopLevelComponent()->repaint();
        host->settle();
        host->watchOtherPrograms();

        combo->showPopup();
        ASSERT_TRUE (pumpUntil ([this] { return findMenuWindow() != nullptr; }));
        host->settle();
        host->anotherProgramCovered(); // the menu's own window is recognised while it is open

        pressKey (*editor, juce::KeyPress (choose ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        ASSERT_TRUE (pumpUntil ([this] { return findMenuWindow() == nullptr; }));

        juce::Rectangle<int> where;
        bool focusMoved = false;
        const int differences = differencesFromAFullRepaint (where, focusMoved);

        if (host->anotherProgramCovered() || focusMoved)
            continue;

        ASSERT_EQ (differences, 0) << "differences within " << where.toString();
        ++round;
    }
}
