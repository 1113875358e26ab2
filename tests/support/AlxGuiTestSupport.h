#pragma once

#include "plugin/AlxFilter.h"
#include "support/AlxTestSupport.h"
#include "ui/AlxQuorvantineEditor.h"
#include "ui/AlxUiServices.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/*  Support for tests of the editor. They run under xvfb-run (menus and the desktop scale need a
    display); components are painted into images without a window.
*/
namespace alxtest
{
/** Puts the process-wide desktop scale back to 1 when it goes. */
struct ScopedGlobalScaleReset
{
    ScopedGlobalScaleReset() = default;
    ~ScopedGlobalScaleReset() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
};

//==============================================================================
/** UI services that show nothing and record every request; the test answers them. */
class RecordingUiServices : public AlxUiServices
{
public:
    struct MenuRequest
    {
        juce::PopupMenu menu;
        juce::Component::SafePointer<juce::Component> target;
        std::function<void (int)> onResult;
    };

    struct TextPrompt
    {
        TextRequest request;
        std::function<void (std::optional<juce::String>)> onResult;
    };

    void showPopupMenu (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> onResult) override
    {
        menus.push_back ({ std::move (menu), &target, std::move (onResult) });
    }

    void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onResult) override
    {
        fileRequests.push_back (request);
        fileCallbacks.push_back (std::move (onResult));
    }

    void showMessageBox (juce::MessageBoxIconType, const juce::String& title, const juce::String& message,
                         juce::Component*, std::function<void()> onClosed) override
    {
        messageBoxes.add (title + ": " + message);

        if (onClosed)
            onClosed();
    }

    void askOkCancel (juce::MessageBoxIconType, const juce::String& title, const juce::String& message,
                      const juce::String& okText, const juce::String& cancelText, juce::Component*, std::function<void (bool)> onResult) override
    {
        okCancelBoxes.add (title + ": " + message);
        okCancelButtons.add (okText + "|" + cancelText);
        okCancelCallbacks.push_back (std::move (onResult));
    }

    void askText (const TextRequest& request, std::function<void (std::optional<juce::String>)> onResult) override
    {
        textRequests.push_back ({ request, std::move (onResult) });
    }

    void launchDialog (DialogRequest request, std::function<void (int)> onClosed) override
    {
        dialogTitles.add (request.title);
        dialogCallbacks.push_back (onClosed);
        dialogs.push_back ({ std::move (request), std::move (onClosed) });
    }

    void closeDialog (juce::Component& content) override
    {
        for (auto& dialog : dialogs)
        {
            if (dialog.request.content.get() == &content)
            {
                dialog.request.content.reset();
                ++dialogsClosedByCaller;
            }
        }
    }

    bool openUrl (const juce::URL& url) override
    {
        urls.add (url.toString (true));
        return true;
    }

    void quitApplication() override { ++quitRequests; }

    /** Closes dialog number index as its window would: deletes the content, then runs its
        onClosed with result. False when there is no such dialog or it was closed.
    */
    bool finishDialog (size_t index, int result = 0)
    {
        if (index >= dialogs.size() || dialogs[index].finished)
            return false;

        auto& dialog = dialogs[index];
        dialog.finished = true;
        dialog.request.content.reset();

        if (auto onClosed = std::move (dialog.onClosed))
            onClosed (result);

        return true;
    }

    /** Answers the oldest open menu with id (0: dismissed); false when none is open. */
    bool answerMenu (int id)
    {
        if (menus.empty())
            return false;

        auto request = std::move (menus.front());
        menus.erase (menus.begin());

        if (request.onResult)
            request.onResult (id);

        return true;
    }

    /** Answers the oldest open file chooser with file (a default juce::File: cancelled). */
    bool answerFile (const juce::File& file)
    {
        if (fileCallbacks.empty())
            return false;

        auto callback = std::move (fileCallbacks.front());
        fileCallbacks.erase (fileCallbacks.begin());

        if (callback)
            callback (file);

        return true;
    }

    /** Answers the oldest open text prompt (nothing: cancelled). */
    bool answerText (std::optional<juce::String> text)
    {
        if (textRequests.empty())
            return false;

        auto prompt = std::move (textRequests.front());
        textRequests.erase (textRequests.begin());

        if (prompt.onResult)
            prompt.onResult (std::move (text));

        return true;
    }

    /** Answers the oldest open OK/cancel box. */
    bool answerOkCancel (bool ok)
    {
        if (okCancelCallbacks.empty())
            return false;

        auto callback = std::move (okCancelCallbacks.front());
        okCancelCallbacks.erase (okCancelCallbacks.begin());

        if (callback)
            callback (ok);

        return true;
    }

    std::vector<MenuRequest> menus;
    std::vector<FileRequest> fileRequests;
    std::vector<std::function<void (const juce::File&)>> fileCallbacks;
    juce::StringArray messageBoxes, okCancelBoxes, okCancelButtons, dialogTitles, urls;
    std::vector<std::function<void (bool)>> okCancelCallbacks;
    std::vector<TextPrompt> textRequests;
    std::vector<std::function<void (int)>> dialogCallbacks;

    /** Every dialog launched, with its content (kept until finishDialog or closeDialog). */
    struct Dialog
    {
        DialogRequest request;
        std::function<void (int)> onClosed;
        bool finished = false;
    };

    std::vector<Dialog> dialogs;
    int dialogsClosedByCaller = 0;
    int quitRequests = 0;
};

//==============================================================================
/** The items of a menu as (id, text, ticked). */
struct MenuItem
{
    int id;
    juce::String text;
    bool ticked;
};

std::vector<MenuItem> menuItems (const juce::PopupMenu& menu);

/** A mouse event of the main mouse source at (5, 5) over c (wheel tests). */
juce::MouseEvent mouseEventOver (juce::Component& c);

/** A processor as the host gets it, with its initial messages delivered. */
std::unique_ptr<AlxQuorvantineFilter> makeQuorvantineFilter();

/** Paints a component and its children into an image (no window needed). */
juce::Image paintToImage (juce::Component& component);

//==============================================================================
/** A fixture for tests that open editors: the real processor (modules, factory bank), a
    recording services fake per editor, and the desktop scale put back to 1 afterwards.
*/
class EditorTest : public ::testing::Test
{
protected:
    void TearDown() override;

    /** A processor as the host gets it, with its initial messages delivered. */
    static std::unique_ptr<AlxQuorvantineFilter> makeFilter() { return makeQuorvantineFilter(); }

    /** The processor's editor as the host opens it, with recording services installed. */
    std::unique_ptr<AlxQuorvantineEditor> openEditor (AlxFilter& filter);

    /** The services of an editor opened with openEditor. */
    static RecordingUiServices& servicesOf (AlxEditor& editor);

    static juce::Image paintToImage (juce::Component& component) { return alxtest::paintToImage (component); }
};

/** The editor open on a fresh processor, with recording services; both go again after the test. */
class OpenEditorTest : public EditorTest
{
protected:
    void SetUp() override
    {
        filter = createFilter();
        ASSERT_NE (filter, nullptr);
        editor = openEditor (*filter);
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        filter.reset();
        EditorTest::TearDown();
    }

    /** The processor the editor opens on: makeFilter's, unless a test needs another kind. */
    virtual std::unique_ptr<AlxQuorvantineFilter> createFilter() { return makeFilter(); }

    /** The processor's module with id, which the test knows to exist. */
    template <typename ModuleType>
    ModuleType& module (int id) const
    {
        auto* m = dynamic_cast<ModuleType*> (filter->getModuleContainer()->findModule (id));
        jassert (m != nullptr);
        return *m;
    }

    RecordingUiServices& services() const { return servicesOf (*editor); }

    std::unique_ptr<AlxQuorvantineFilter> filter;
    std::unique_ptr<AlxQuorvantineEditor> editor;
};
} // namespace alxtest
