#pragma once

#include "core/AlxParameter.h"
#include "ui/AlxPanel.h"
#include "ui/AlxWidgets.h"

#include <memory>

/*  A parameter control shows one parameter and lets the user change it. Every change is written
    with AlxParameter::setValue and the change source userInterface while the control holds the
    parameter's lock. The control listens to its parameter and to the parameter's modulation
    partner (the "Mod-" parameter that chooses the LFO modulating it) and redraws on their
    messages.

    The partner is resolved through the attached parameter each time it is used (refresh, the
    modulation state, the menu and its result): the attached parameter is normally a link onto
    the current program, so after a program change the partner is another program's "Mod-"
    parameter, and the control moves its registration to it.

    Lock order: the parameter's lock, then the partner's. No lock is held while a menu is open.
    Threads: message thread only.
*/
class AlxParamControl : public AlxPanel
{
public:
    /** The debug text of a choice that no longer matches the value list, e.g.
        "AlxParamCombo parameter index overflow - change message too old?".
    */
    static juce::String overflowText (const char* className);

    explicit AlxParamControl (AlxEditor* editor);
    ~AlxParamControl() override;

    //==============================================================================
    virtual AlxParameter* getParameter() const;

    /** Recreates the widgets that depend on the parameter's names and domain. */
    virtual void rebuild (bool keepSelection) = 0;

    /** Shows the current value and enabled state. */
    virtual void refresh() = 0;

    /** Shows the wheel-target flag on the wheel button, if the control has one. */
    virtual void refreshWheelState();

    virtual void setLayoutStyle (int style);
    virtual int getLayoutStyle() const;

    /** Hook at the end of attachParameter: lays the control out again (the partner decides
        whether the modulation button takes room) and shows the modulation state.
    */
    virtual void parameterAttached();

    /** Message thread. Moves the control from its old parameter (and partner) to parameter, which
        may be null, and shows it.
    */
    virtual void attachParameter (AlxParameter* parameter);

    /** Message thread: messages of the parameter and of its partner. */
    void messageReceived (void* sender, int kind, int ticks) override;

    //==============================================================================
    /** Message thread. The attached parameter's partner now; when it differs from the one the
        control listens to, the registration moves. Null without a parameter or partner.
    */
    AlxParameter* resolveModulationParameter();

    /** The partner the control listens to (as last resolved). */
    AlxParameter* getModulationParameter() const { return modulationParameter; }

    /** Message thread. True when the partner exists and names an LFO (value index not 0). */
    bool isModulated();

protected:
    /** The partner as the attached parameter answers it now, without moving registrations. */
    AlxParameter* currentPartner() const;

    /** Under the parameter's lock: sets the domain value at index and refreshes; an index beyond
        the value list logs overflowText (className) and changes nothing.
    */
    void setValueAtIndex (int index, const char* className);

    /** The wheel button (combo and rotary): "wheelButton", image "mousewheel.svg". */
    std::unique_ptr<AlxDrawableButton> createWheelButton (juce::Button::Listener* listener);

    /** The modulation button (combo and rotary): "modulationButton", image "modulate.svg". */
    std::unique_ptr<AlxDrawableButton> createModulationButton (const juce::String& tooltip, juce::Button::Listener* listener);

    /** Wheel button clicked: the parameter becomes (or stops being) the wheel target. */
    void wheelButtonClicked (bool on);

    /** Modulation button clicked: the menu of the partner's values at button; the choice sets
        the partner and then runs updateModulationState (if the control still exists).
    */
    void showModulationMenu (juce::Component& button);

    /** Shows the modulation state: the modulation button is on, and the widgets that set the
        value by hand are disabled, while the partner names an LFO.
    */
    virtual void updateModulationState();

    /** The combo and the rotary hand over their wheel and modulation buttons and the widgets
        that set the value by hand; the base keeps them in step with the flags.
    */
    void setModulationWidgets (AlxDrawableButton* wheel, AlxDrawableButton* modulation, std::vector<juce::Component*> manual);

    AlxParameter* parameter = nullptr;
    AlxParameter* modulationParameter = nullptr;
    int layoutStyle = 4;

private:
    AlxDrawableButton* wheelButtonWidget = nullptr;
    AlxDrawableButton* modulationButtonWidget = nullptr;
    std::vector<juce::Component*> manualWidgets;

    JUCE_DECLARE_NON_COPYABLE (AlxParamControl)
};
