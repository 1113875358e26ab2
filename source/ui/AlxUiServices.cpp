/*
 * Implements the UI services with JUCE's asynchronous windows: each method builds a JUCE menu,
 * chooser, alert box or dialog, launches it and returns at once, and the caller's callback runs
 * later on the message thread when that window closes. Every wrapper tolerates an empty callback
 * and converts JUCE's integer results: askOkCancel turns result 1 into true, and askText turns
 * result 1 into the editor's text and anything else into nullopt. closeDialog acts on a dialog
 * started by launchDialog by finding the DialogWindow that holds the given content. No state is
 * kept between calls.
 */
#include "ui/AlxUiServices.h"

void AlxJuceUiServices::showPopupMenu (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> onResult)
{
    // The deletion check dismisses the menu with 0 when target goes away while it is open.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target).withDeletionCheck (target),
                        [onResult = std::move (onResult)] (int result)
                        {
                            // An empty onResult is allowed; the chosen id is then dropped.
                            if (onResult)
                                onResult (result);
                        });
}

void AlxJuceUiServices::chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onResult)
{
    // The chooser lives in a shared_ptr captured by its own callback, since nothing else keeps it
    // alive after this method returns while the dialog is still open.
    auto chooser = std::make_shared<juce::FileChooser> (request.title, request.initialFile, request.patterns);

    // Both modes pick files only, never folders; only saving adds the overwrite warning.
    const int flags = request.forSaving
                          ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                | juce::FileBrowserComponent::warnAboutOverwriting
                          : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (flags, [chooser, onResult = std::move (onResult)] (const juce::FileChooser& fc)
                          {
                              if (onResult)
                                  onResult (fc.getResult());

                              // The chooser is still on the call stack: release it afterwards.
                              juce::MessageManager::callAsync ([keep = chooser] {});
                          });
}

void AlxJuceUiServices::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                        juce::Component* associated, std::function<void()> onClosed)
{
    // The box has one button, and the index it reports is ignored: onClosed only learns that the
    // box closed.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (icon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton ("OK")
                                      .withAssociatedComponent (associated),
                                  [onClosed = std::move (onClosed)] (int)
                                  {
                                      if (onClosed)
                                          onClosed();
                                  });
}

void AlxJuceUiServices::askOkCancel (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                     const juce::String& okText, const juce::String& cancelText,
                                     juce::Component* associated, std::function<void (bool)> onResult)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (icon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (okText.isNotEmpty() ? okText : juce::String ("OK"))
                                      .withButton (cancelText.isNotEmpty() ? cancelText : juce::String ("Cancel"))
                                      .withAssociatedComponent (associated),
                                  [onResult = std::move (onResult)] (int result)
                                  {
                                      // Of two buttons the first answers 1, the second 0.
                                      if (onResult)
                                          onResult (result == 1);
                                  });
}

void AlxJuceUiServices::askText (const TextRequest& request, std::function<void (std::optional<juce::String>)> onResult)
{
    // Made with new and handed to the modal manager below, which deletes it on dismissal because
    // the last argument of enterModalState is true.
    auto* window = new juce::AlertWindow (request.title, request.message, request.icon, request.associated);
    window->addTextEditor ("text", request.initialText);
    // The OK button returns 1 and the cancel button 0; any result other than 1 is reported as
    // cancelled.
    window->addButton (request.okText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (request.cancelText, 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The SafePointer becomes null if the window is already gone, so the callback never reads a
    // destroyed text editor.
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);

    // The callback runs before the window is deleted, so its text can still be read.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safeWindow, onResult = std::move (onResult)] (int result)
                                                                  {
                                                                      if (! onResult)
                                                                          return;

                                                                      if (result == 1 && safeWindow != nullptr)
                                                                          onResult (safeWindow->getTextEditorContents ("text"));
                                                                      else
                                                                          onResult (std::nullopt);
                                                                  }),
                             true);
}

void AlxJuceUiServices::launchDialog (DialogRequest request, std::function<void (int)> onClosed)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = request.title;
    options.dialogBackgroundColour = request.background;
    // Ownership of the content moves from the request into the options, so the dialog deletes it
    // when it closes.
    options.content.setOwned (request.content.release());
    options.componentToCentreAround = request.centreAround;
    options.escapeKeyTriggersCloseButton = request.escapeKeyCloses;
    options.useNativeTitleBar = request.nativeTitleBar;
    options.resizable = request.resizable;

    // launchAsync gives the new DialogWindow, or null when none was made; in that case onClosed is
    // never called.
    if (auto* window = options.launchAsync())
    {
        if (onClosed)
            juce::ModalComponentManager::getInstance()->attachCallback (window, juce::ModalCallbackFunction::create (std::move (onClosed)));
    }
}

void AlxJuceUiServices::closeDialog (juce::Component& content)
{
    // Deleting a modal window is allowed: the modal manager notices it, ends the modal state and
    // runs the window's callbacks later, with 0.
    if (auto* window = content.findParentComponentOfClass<juce::DialogWindow>())
        delete window;
}

bool AlxJuceUiServices::openUrl (const juce::URL& url)
{
    return url.launchInDefaultBrowser();
}

void AlxJuceUiServices::quitApplication()
{
    juce::JUCEApplicationBase::quit();
}
