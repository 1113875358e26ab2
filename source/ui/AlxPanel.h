#pragma once

#include "core/AlxMessage.h"
#include "ui/AlxUiServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class AlxEditor;
class AlxModuleContainer;
class AlxParameter;
class AlxParamControl;

/*  Panels: the rectangular pieces of the editor (module panels, header, help, status views and
    every parameter control).

    An AlxPanel paints a rounded background in a colour derived from the look and feel, an
    optional icon with a divider line at its left edge, knows its preferred size, and carries a
    row-break flag, a spacing and an indent for the flow layout of AlxParamPanel. It reaches the
    modules through its editor.

    Ownership: every child component has exactly one owner. A panel owns the children it adopts
    with addOwnedChild (deleted last first when the panel goes); subclasses may instead keep
    widgets as their own members. Never both for one child.

    Threads: message thread only.
*/
class AlxPanel : public juce::Component,
                 public juce::SettableTooltipClient,
                 public AlxMessageSource,
                 public AlxMessageSink
{
public:
    /** Message thread. editor may be null (spacers); the panel colour is derived now, from the
        look and feel the panel finds at construction.
    */
    AlxPanel (AlxEditor* editor, const juce::String& name, std::shared_ptr<juce::Drawable> icon,
              int preferredWidth, int preferredHeight, bool breakAfter = false);
    ~AlxPanel() override;

    //==============================================================================
    virtual int getPreferredHeight() const;
    virtual int getPreferredWidth() const;
    virtual void setPreferredWidth (int width);
    virtual void setPreferredHeight (int height);
    virtual void setPanelColour (juce::Colour colour);
    virtual juce::Colour getPanelColour() const;

    /** The content component, or null. */
    virtual juce::Component* getContent() const;

    /** Makes content (may be null) the panel's content, owned by the panel: with fill it takes
        the panel's area inset by 6, otherwise it must be a juce::Viewport, centred. Returns the
        previous content, no longer a child.
    */
    virtual std::unique_ptr<juce::Component> setContent (std::unique_ptr<juce::Component> content, bool fill);

    /** The gap after this panel within a row (and part of the step down at a row break). */
    virtual int getSpacing() const;

    /** Extra left indent when this panel starts a row. */
    virtual int getIndent() const;

    virtual void setBreakAfter (bool shouldBreak);
    virtual bool isBreakAfter() const;
    virtual void setIcon (std::shared_ptr<juce::Drawable> newIcon);
    virtual std::shared_ptr<juce::Drawable> getIcon() const;
    virtual AlxEditor* getEditor() const;

    /** The processor's module container, or null without an editor. */
    virtual AlxModuleContainer* getModuleContainer() const;

    /** Message thread. A message from a source this panel listens to; true when handled. */
    virtual bool handleMessage (void* sender, int kind, int ticks);

    /** Message thread. The editor's menus, dialogs and links (the production services when the
        panel has no editor).
    */
    AlxUiServices& getUiServices() const;

    juce::String getPanelName() const { return panelName; }

    //==============================================================================
    /** Message thread: forwards to handleMessage. */
    void messageReceived (void* sender, int kind, int ticks) override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    /** The background of a panel: the combo-box background moved a third of the way to white,
        at alpha 128.
    */
    static juce::Colour derivePanelColour (juce::Colour comboBackground) noexcept;

    /** The divider beside the icon: the alert-window text colour with each channel x 0.8333333. */
    static juce::Colour deriveDividerColour (juce::Colour alertText) noexcept;

protected:
    /** Message thread. Adds child as a visible child owned by this panel and returns it; a null
        child adds nothing.
    */
    template <typename ComponentType>
    ComponentType* addOwnedChild (std::unique_ptr<ComponentType> child)
    {
        auto* raw = child.get();

        if (raw != nullptr)
        {
            ownedChildren.push_back (std::move (child));
            addAndMakeVisible (raw);
        }

        return raw;
    }

    /** Message thread. Removes and deletes one child this panel owns. */
    void deleteOwnedChild (juce::Component* child);

    /** Message thread. Removes and deletes every child this panel owns, last first. */
    void deleteOwnedChildren();

private:
    std::shared_ptr<juce::Drawable> icon;
    int preferredWidth = 0;
    int preferredHeight = 0;
    juce::String panelName;
    juce::Colour panelColour;
    std::unique_ptr<juce::Component> content;
    bool fillContent = false;
    AlxEditor* editor = nullptr;
    bool breakAfter = false;
    std::vector<std::unique_ptr<juce::Component>> ownedChildren;

    JUCE_DECLARE_NON_COPYABLE (AlxPanel)
};

//==============================================================================
/** A panel that draws nothing: a gap, or with breakAfter the end of a row. */
class AlxSpacer : public AlxPanel
{
public:
    AlxSpacer (int width, int height, bool breakAfter = false);
    ~AlxSpacer() override = default;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override {}
};

//==============================================================================
/** A panel of parameter controls, views and spacers laid out in wrapped rows: rows start 42
    pixels in (room for the icon and its divider), a child that does not fit or follows a
    breakAfter child starts a new row, and the preferred height follows from the preferred width.
*/
class AlxParamPanel : public AlxPanel
{
public:
    AlxParamPanel (AlxEditor* editor, const juce::String& name, std::shared_ptr<juce::Drawable> icon, int width);
    ~AlxParamPanel() override;

    /** The height layoutControls measures for the preferred width. */
    int getPreferredHeight() const override;
    void resized() override;

    /** Message thread. Creates the control the kind of the parameter's domain chooses (combo:
        label width width1 and combo width width2, 0 for the defaults; rotary; radio; toggle:
        button width width1, 0 for 65), attaches it, appends and shows it. Number domains and
        unknown kinds get no control: null.
    */
    virtual AlxParamControl* addParameterControl (AlxParameter* parameter, int width1 = 0, int width2 = 0);

    /** Message thread. Attaches parameter to the control at index of the layout order; nothing
        when that is no control or the index is out of range.
    */
    virtual void attachParameterAt (AlxParameter* parameter, int index);

    /** Message thread. Lays the children out in rows for width (unless measureOnly) and returns
        the height: the last child's y + its height + 10, or 20 without children.
    */
    virtual int layoutControls (int width, bool measureOnly) const;

    /** Message thread. Appends a view or spacer (owned by this panel) and shows it; a null panel
        is not appended. Returns it.
    */
    virtual AlxPanel* addPanel (std::unique_ptr<AlxPanel> panel);

    /** The children in layout order. */
    const std::vector<AlxPanel*>& getControls() const { return controls; }

private:
    std::vector<AlxPanel*> controls;
};
