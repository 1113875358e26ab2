#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

/*  Everything of the editor that opens a window of its own or leaves the process: popup menus,
    file choosers, message boxes, text prompts, dialogs, web links and quitting the standalone
    application. All of it is asynchronous: a request returns at once and its callback runs later
    on the message thread (or never, for a link).

    The component that asked may be deleted before its callback runs (the host closes the editor
    while a menu or dialog is open): callers hold a juce::Component::SafePointer (or resolve what
    outlives the editor, such as modules, beforehand) and check it in the callback.

    The editor hands out one instance (AlxEditor::getUiServices); AlxJuceUiServices is the
    production form, tests put a recording fake in its place.
*/
class AlxUiServices
{
public:
    virtual ~AlxUiServices() = default;

    //==============================================================================
    /** Message thread. Shows the menu at target; onResult gets the chosen item id, or 0 when the
        menu was dismissed or target was deleted while the menu was open.
    */
    virtual void showPopupMenu (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> onResult) = 0;

    //==============================================================================
    struct FileRequest
    {
        bool forSaving = false;  // a save dialog (warns before overwriting) or an open dialog
        juce::String title;
        juce::File initialFile;  // a folder or a file to start from
        juce::String patterns;   // wildcard patterns, e.g. "*.fxp"
    };

    /** Message thread. Asks for one file; onResult gets it, or a default juce::File when the
        user cancelled.
    */
    virtual void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onResult) = 0;

    //==============================================================================
    /** Message thread. A message box with one button; onClosed (may be empty) runs when it
        closes. associated may be null.
    */
    virtual void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                 juce::Component* associated, std::function<void()> onClosed) = 0;

    /** Message thread. A box with two buttons; onResult gets true for the first (OK), false for
        the second or a dismissal.
    */
    virtual void askOkCancel (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                              const juce::String& okText, const juce::String& cancelText,
                              juce::Component* associated, std::function<void (bool)> onResult) = 0;

    struct TextRequest
    {
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::QuestionIcon;
        juce::String title, message;
        juce::String initialText;
        juce::String okText { "OK" };         // answered by the Return key
        juce::String cancelText { "Cancel" }; // answered by the Escape key
        juce::Component* associated = nullptr;
    };

    /** Message thread. Asks for one line of text (renaming); onResult gets the text, or nothing
        when the user cancelled.
    */
    virtual void askText (const TextRequest& request, std::function<void (std::optional<juce::String>)> onResult) = 0;

    //==============================================================================
    struct DialogRequest
    {
        juce::String title;
        std::unique_ptr<juce::Component> content;  // owned by the dialog, deleted when it closes
        juce::Colour background { juce::Colours::lightgrey };
        juce::Component* centreAround = nullptr;
        bool escapeKeyCloses = true;
        bool nativeTitleBar = true;
        bool resizable = false;
    };

    /** Message thread. Opens a modal dialog around the content; onClosed (may be empty) gets the
        dialog's result when it closes.
    */
    virtual void launchDialog (DialogRequest request, std::function<void (int)> onClosed) = 0;

    /** Message thread. Closes the dialog launched with content at once: the dialog and its
        content are deleted before this returns (a component that is going away uses it, so that
        nothing it handed to the dialog outlives it); the dialog's onClosed still runs later, with
        0. Nothing when content is in no open dialog.
    */
    virtual void closeDialog (juce::Component& content) = 0;

    //==============================================================================
    /** Message thread. Opens the address in the default web browser; false when that failed. */
    virtual bool openUrl (const juce::URL& url) = 0;

    /** Message thread. Ends the standalone application. */
    virtual void quitApplication() = 0;
};

//==============================================================================
/** The production services: JUCE's asynchronous menus, choosers, boxes and dialogs. */
class AlxJuceUiServices : public AlxUiServices
{
public:
    AlxJuceUiServices() = default;
    ~AlxJuceUiServices() override = default;

    void showPopupMenu (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> onResult) override;
    void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onResult) override;
    void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                         juce::Component* associated, std::function<void()> onClosed) override;
    void askOkCancel (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                      const juce::String& okText, const juce::String& cancelText,
                      juce::Component* associated, std::function<void (bool)> onResult) override;
    void askText (const TextRequest& request, std::function<void (std::optional<juce::String>)> onResult) override;
    void launchDialog (DialogRequest request, std::function<void (int)> onClosed) override;
    void closeDialog (juce::Component& content) override;
    bool openUrl (const juce::URL& url) override;
    void quitApplication() override;

private:
    JUCE_DECLARE_NON_COPYABLE (AlxJuceUiServices)
};
