/*
 * Binds a control to one parameter and to that parameter's modulation partner, redraws on their
 * messages and writes the user's choices back. attachParameter unregisters from the old pair.
 * Then, under the new parameter's lock, it rebuilds, refreshes, registers and resolves the
 * partner, and parameterAttached lays out and shows the modulation state. The partner registration
 * is moved lazily: isModulated, the modulation menu and its callback all go through
 * resolveModulationParameter. Subclasses hand over their wheel, modulation and manual widgets
 * through setModulationWidgets so that updateModulationState can switch them.
 */
#include "ui/AlxParamControl.h"

#include "core/AlxDiagnostics.h"
#include "ui/AlxUiResources.h"

// For a className of "AlxParamRadio" this gives "AlxParamRadio parameter index overflow - change
// message too old?"; setValueAtIndex logs it when an index matches no domain value.
juce::String AlxParamControl::overflowText (const char* className)
{
    return juce::String (className) + " parameter index overflow - change message too old?";
}

AlxParamControl::AlxParamControl (AlxEditor* editorToUse)
    : AlxPanel (editorToUse, {}, {}, 200, 43, false)
{
}

AlxParamControl::~AlxParamControl()
{
    // Unregisters from the parameter under its lock and then from the partner, so neither keeps
    // this control as a sink once it is destroyed.
    if (parameter != nullptr)
    {
        const juce::ScopedLock sl (parameter->getLock());
        parameter->removeSink (this);
    }

    if (modulationParameter != nullptr)
        modulationParameter->removeSink (this);
}

AlxParameter* AlxParamControl::getParameter() const { return parameter; }
void AlxParamControl::setLayoutStyle (int style) { layoutStyle = style; }
int AlxParamControl::getLayoutStyle() const { return layoutStyle; }

void AlxParamControl::refreshWheelState()
{
    if (parameter == nullptr || wheelButtonWidget == nullptr)
        return;

    // The flag is read under the lock and the button is set after it is released;
    // dontSendNotification keeps buttonClicked from firing and writing the flag back.
    bool target = false;
    {
        const juce::ScopedLock sl (parameter->getLock());
        target = parameter->isWheelTarget();
    }

    wheelButtonWidget->setToggleState (target, juce::dontSendNotification);
}

void AlxParamControl::parameterAttached()
{
    // Layout comes first because the combo and rotary layouts make room for the modulation button
    // only while a partner exists.
    resized();
    updateModulationState();
}

void AlxParamControl::updateModulationState()
{
    if (modulationButtonWidget == nullptr)
        return;

    // isModulated may move the partner registration as a side effect. For the rotary the manual
    // widgets include the wheel button, so while modulated it cannot be reassigned either.
    const bool modulated = isModulated();
    modulationButtonWidget->setToggleState (modulated, juce::dontSendNotification);

    for (auto* widget : manualWidgets)
        widget->setEnabled (! modulated);
}

void AlxParamControl::setModulationWidgets (AlxDrawableButton* wheel, AlxDrawableButton* modulation, std::vector<juce::Component*> manual)
{
    // Raw pointers only: the subclass owns these widgets and must keep them alive as long as this
    // base can use them.
    wheelButtonWidget = wheel;
    modulationButtonWidget = modulation;
    manualWidgets = std::move (manual);
}

void AlxParamControl::attachParameter (AlxParameter* newParameter)
{
    // The old pointers are kept before the fields change, because their sinks are removed below;
    // the partner field is cleared so that resolveModulationParameter registers the new
    // parameter's partner from scratch.
    auto* oldParameter = parameter;
    auto* oldPartner = modulationParameter;

    parameter = newParameter;
    modulationParameter = nullptr;

    bool sameDomain = false;

    if (oldParameter != nullptr)
    {
        const juce::ScopedLock sl (oldParameter->getLock());
        oldParameter->removeSink (this);
        // Computed while the old lock is held: switching between two parameters of the same domain
        // rebuilds with keepSelection true, while any other switch rebuilds with false.
        sameDomain = newParameter != nullptr && oldParameter->getDomain() == newParameter->getDomain();
    }

    if (oldPartner != nullptr)
        oldPartner->removeSink (this);

    if (newParameter != nullptr)
    {
        const juce::ScopedLock sl (newParameter->getLock());
        rebuild (sameDomain);
        refresh();
        refreshWheelState();
        // The control registers as a sink only after its widgets show the current state, and still
        // under the lock. Attaching null skips this block, so nothing is rebuilt, but
        // parameterAttached still runs and the layout drops the modulation button.
        newParameter->addSink (this);
        resolveModulationParameter();
    }

    parameterAttached();
}

void AlxParamControl::messageReceived (void* sender, int kind, int)
{
    if (parameter == nullptr || sender == nullptr)
        return;

    // Only the event part of kind is compared, so each case is written through
    // AlxMessageKind::event as well.
    const int event = AlxMessageKind::event (kind);

    // The sender is matched by address. Messages from any other sender are ignored, including one
    // from a former partner that is still delivering.
    if (sender == static_cast<void*> (parameter))
    {
        switch (event)
        {
            case AlxMessageKind::event (AlxMessageKind::valueChanged):
            case AlxMessageKind::event (AlxMessageKind::enabledChanged):
                refresh();
                break;

            case AlxMessageKind::event (AlxMessageKind::valueTextsChanged):
                // New value texts keep the selection, but a new domain list rebuilds without it.
                rebuild (true);
                refresh();
                break;

            case AlxMessageKind::event (AlxMessageKind::domainListChanged):
                rebuild (false);
                refresh();
                break;

            case AlxMessageKind::event (AlxMessageKind::wheelTargetChanged):
                refreshWheelState();
                break;

            default:
                break;
        }
    }
    else if (modulationParameter != nullptr && sender == static_cast<void*> (modulationParameter)
             && event == AlxMessageKind::event (AlxMessageKind::valueChanged))
    {
        // From the partner, only a value change matters; the rotary's refresh then updates the
        // modulation button and the manual widgets.
        refresh();
    }
}

//==============================================================================
AlxParameter* AlxParamControl::currentPartner() const
{
    // Only asks the parameter and never touches registrations, so const layout code such as
    // AlxParamRotary::layoutParts can call it.
    if (parameter == nullptr)
        return nullptr;

    const juce::ScopedLock sl (parameter->getLock());
    return parameter->getModulationParameter();
}

AlxParameter* AlxParamControl::resolveModulationParameter()
{
    auto* partner = currentPartner();

    // For example, after a program change the parameter may answer partner B while the control
    // still listens to A: the sink is removed from A, B is stored and the sink is added to B. An
    // unchanged partner costs nothing.
    if (partner != modulationParameter)
    {
        if (modulationParameter != nullptr)
            modulationParameter->removeSink (this);

        modulationParameter = partner;

        if (partner != nullptr)
        {
            const juce::ScopedLock sl (parameter->getLock());
            partner->addSink (this);
        }
    }

    return partner;
}

bool AlxParamControl::isModulated()
{
    auto* partner = resolveModulationParameter();

    if (partner == nullptr)
        return false;

    // Both locks are taken in the documented order, parameter then partner; index 0 means that no
    // LFO is chosen.
    const juce::ScopedLock sl (parameter->getLock());
    const juce::ScopedLock sl2 (partner->getLock());
    return partner->getValueIndex() != 0;
}

void AlxParamControl::setValueAtIndex (int index, const char* className)
{
    if (parameter == nullptr)
        return;

    bool found = false;
    {
        const AlxScopedParameterLock sl (parameter->getLock());
        auto* domain = parameter->getDomain();

        // A null domain or an index outside the value list leaves found false, so nothing is set.
        if (auto* value = domain != nullptr ? domain->getValueAt (index) : nullptr)
        {
            parameter->setValue (value, AlxChangeSource::userInterface, false, true);
            found = true;
        }
    }

    // The log and the controls are written after the lock is released.
    if (! found)
    {
        alxLog (overflowText (className));
        return;
    }

    // Refreshing from the parameter shows what it actually holds after setValue, not just the
    // index that was clicked.
    refresh();
}

//==============================================================================
std::unique_ptr<AlxDrawableButton> AlxParamControl::createWheelButton (juce::Button::Listener* listener)
{
    auto button = std::make_unique<AlxDrawableButton> ("wheelButton");
    const auto image = AlxUiResources::loadIcon ("mousewheel.svg");
    button->setImage (image.get());
    button->setTooltip ("Assign this parameter to the mouse wheel");
    button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                               | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    // Because the button toggles itself, its state is already the new one when the subclass's
    // buttonClicked reads getToggleState for wheelButtonClicked.
    button->setClickingTogglesState (true);
    button->addListener (listener);
    return button;
}

std::unique_ptr<AlxDrawableButton> AlxParamControl::createModulationButton (const juce::String& tooltip, juce::Button::Listener* listener)
{
    auto button = std::make_unique<AlxDrawableButton> ("modulationButton");
    const auto image = AlxUiResources::loadIcon ("modulate.svg");
    button->setImage (image.get());
    button->setTooltip (tooltip);
    button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                               | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    // Clicking does not toggle this button: its state comes only from updateModulationState.
    button->setClickingTogglesState (false);
    button->addListener (listener);
    return button;
}

void AlxParamControl::wheelButtonClicked (bool on)
{
    if (parameter == nullptr)
        return;

    const AlxScopedParameterLock sl (parameter->getLock());
    parameter->setWheelTarget (on);
}

void AlxParamControl::showModulationMenu (juce::Component& button)
{
    // Resolving here also moves the registration if the program changed since the last refresh.
    auto* partner = resolveModulationParameter();

    if (partner == nullptr)
        return;

    juce::PopupMenu menu;

    {
        const juce::ScopedLock sl (parameter->getLock());
        const juce::ScopedLock sl2 (partner->getLock());

        if (auto* domain = partner->getDomain())
        {
            const int current = partner->getValueIndex();

            for (auto* value : domain->getValues())
            {
                const int index = domain->getIndexOf (value, false);
                // Item ids are value index + 1 because a JUCE menu result of 0 means dismissed.
                // For values [none, LFO1, LFO2] with current index 1, the ids are 1, 2 and 3, and
                // id 2 is ticked; choosing id 3 sets index 2.
                menu.addItem (index + 1, value->getListText(), true, index == current);
            }
        }
    }

    // The locks end with the block above, so no lock is held while the menu is open.
    juce::Component::SafePointer<AlxParamControl> self (this);

    getUiServices().showPopupMenu (menu, button, [self] (int id)
                                   {
                                       // The control may have gone while the menu was open; and the
                                       // program may have changed, so the partner is found again.
                                       if (self == nullptr || id <= 0)
                                           return;

                                       if (auto* chosenPartner = self->resolveModulationParameter())
                                       {
                                           // Only the partner's lock is taken here; the
                                           // parameter's lock is not held in the callback.
                                           const AlxScopedParameterLock sl (chosenPartner->getLock());

                                           if (auto* domain = chosenPartner->getDomain())
                                               if (auto* value = domain->getValueAt (id - 1))
                                                   chosenPartner->setValue (value, AlxChangeSource::userInterface, false, true);
                                       }

                                       self->updateModulationState();
                                   });
}
