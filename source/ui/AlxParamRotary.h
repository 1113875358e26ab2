#pragma once

#include "core/AlxDiagnostics.h"
#include "ui/AlxParamControl.h"

/*  A knob control for long ordered lists (ranges, percentages, gain, velocity, gate): wheel
    button, modulation button (only while the parameter has a partner), an editable value box and
    the knob, with the name under the row. A knob drag is announced as a gesture; while it lasts
    the knob stays under the mouse whatever else moves the parameter, and when it ends the knob
    shows the parameter's value again. Message thread only.
*/
class AlxParamRotary : public AlxParamControl,
                       private juce::Button::Listener,
                       private juce::Slider::Listener,
                       private juce::Label::Listener
{
public:
    explicit AlxParamRotary (AlxEditor* editor);

    /** Ends a gesture still open from a knob drag, so the host does not stay in it. */
    ~AlxParamRotary() override;

    //==============================================================================
    int getPreferredWidth() const override;
    int getPreferredHeight() const override;

    void rebuild (bool keepSelection) override;
    void refresh() override;

    /** Computes the size (and unless measureOnly places the parts) for the layout style: 2 puts
        the label left of the row, any other style under it.
    */
    virtual void layoutParts (int& width, int& height, bool measureOnly) const;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;

    //==============================================================================
    /** True when text starts with a number (alxStartsWithNumber): only such an entry is read. */
    static bool startsWithNumber (const juce::String& text) { return alxStartsWithNumber (text); }

    //==============================================================================
    // The widgets (tests)
    AlxLabel& getLabel() const { return *label; }
    AlxLabel& getValueBox() const { return *valueBox; }
    AlxSlider& getKnob() const { return *knob; }
    AlxDrawableButton& getWheelButton() const { return *wheelButton; }
    AlxDrawableButton& getModulationButton() const { return *modulationButton; }
    bool isDragging() const { return dragging; }

    /** Message thread: widget callbacks (public for tests). */
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void labelTextChanged (juce::Label* label) override;

private:
    std::unique_ptr<AlxLabel> label;
    std::unique_ptr<AlxDrawableButton> wheelButton, modulationButton;
    std::unique_ptr<AlxLabel> valueBox;
    std::unique_ptr<AlxSlider> knob;
    juce::Path outline;
    bool dragging = false;
};
