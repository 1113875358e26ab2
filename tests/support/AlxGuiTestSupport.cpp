/*
 * Builds the pieces editor tests share: menu items read from a popup menu, a synthetic mouse
 * event, an initialised processor, an editor fitted with RecordingUiServices, and a component
 * painted into an image. EditorTest::TearDown delivers pending messages before putting the global
 * desktop scale back to 1.
 */
#include "support/AlxGuiTestSupport.h"

namespace alxtest
{
std::vector<MenuItem> menuItems (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        // Separators are left out, so positions in the result count only real items.
        if (! item.isSeparator)
            items.push_back ({ item.itemID, item.text, item.isTicked });
    }

    return items;
}

void EditorTest::TearDown()
{
    pumpMessages();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

juce::MouseEvent mouseEventOver (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, { 5.0f, 5.0f }, now, 0, false };
}

std::unique_ptr<AlxQuorvantineFilter> makeQuorvantineFilter()
{
    auto filter = std::make_unique<AlxQuorvantineFilter>();
    filter->initialise();
    pumpMessages();
    return filter;
}

std::unique_ptr<AlxQuorvantineEditor> EditorTest::openEditor (AlxFilter& filter)
{
    // An editor of another type comes back as null and gets no services.
    std::unique_ptr<AlxQuorvantineEditor> editor (dynamic_cast<AlxQuorvantineEditor*> (filter.createEditor()));

    if (editor != nullptr)
        editor->setUiServices (std::make_unique<RecordingUiServices>());

    return editor;
}

RecordingUiServices& EditorTest::servicesOf (AlxEditor& editor)
{
    auto* services = dynamic_cast<RecordingUiServices*> (&editor.getUiServices());
    jassert (services != nullptr);
    return *services;
}

juce::Image paintToImage (juce::Component& component)
{
    // jmax keeps a zero-sized component from asking for an empty image; the image starts cleared
    // to transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}
} // namespace alxtest
