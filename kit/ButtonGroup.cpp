#include "ButtonGroup.h"

#include <atomic>

namespace orv
{

namespace
{
// One counter per loaded plug-in file. The ids start well clear of small numbers that an
// editor's own radio buttons are likely to use.
std::atomic<int> radioGroupCounter{39680};
} // namespace

int ButtonGroup::nextRadioGroupId()
{
    return radioGroupCounter.fetch_add (1);
}

ButtonGroup::ButtonGroup (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                          const juce::String& name)
{
    setTitle (name);
    setDescription (name);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    parameter = state.getParameter (parameterID);

    if (parameter == nullptr)
        return;

    const auto values = parameter->getAllValueStrings();
    const int groupId = nextRadioGroupId();
    const int n = values.size();

    for (int i = 0; i < n; ++i)
    {
        const auto& text = values[i];
        auto* button = buttons.add (new ArtButton (text));

        button->setButtonText (text);
        button->setTitle (text);
        button->setDescription (name + ": " + text);
        button->setClickingTogglesState (true);
        button->setRadioGroupId (groupId, juce::dontSendNotification);

        int edges = 0;
        if (i < n - 1)
            edges |= juce::Button::ConnectedOnRight;
        if (i > 0)
            edges |= juce::Button::ConnectedOnLeft;
        button->setConnectedEdges (edges);

        button->onClick = [this, i]
        {
            // The attachment changes nothing when the parameter already stands at i, and otherwise
            // opens an undo transaction and sets it within one gesture the host records.
            if (attachment != nullptr && buttons[i]->getToggleState())
                attachment->setValueAsCompleteGesture ((float)i);
        };

        addAndMakeVisible (button);
    }

    attachment = std::make_unique<juce::ParameterAttachment> (
        *parameter, [this] (float value) { showValue (value); }, state.undoManager);
    attachment->sendInitialUpdate();
}

ButtonGroup::~ButtonGroup()
{
    // The attachment goes first, so no parameter change can reach buttons being deleted.
    attachment.reset();
}

void ButtonGroup::setVertical (bool shouldBeVertical)
{
    vertical = shouldBeVertical;
    resized();
}

void ButtonGroup::setArt (ArtSet* art)
{
    for (auto* button : buttons)
    {
        button->art = art;
        button->repaint();
    }
}

void ButtonGroup::setGroupHelpText (const juce::String& text)
{
    setHelpText (text);

    for (auto* button : buttons)
        button->setHelpText (text);
}

void ButtonGroup::showValue (float value)
{
    const int index = juce::roundToInt (value);

    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (i == index, juce::dontSendNotification);
}

void ButtonGroup::resized()
{
    const int n = buttons.size();

    if (n == 0)
        return;

    const bool stacked = vertical || getHeight() > getWidth();
    auto area = getLocalBounds();

    // Equal shares; the remainder goes to the later buttons, and there are no gaps.
    for (int i = 0; i < n; ++i)
    {
        if (stacked)
            buttons[i]->setBounds (area.removeFromTop (area.getHeight() / (n - i)));
        else
            buttons[i]->setBounds (area.removeFromLeft (area.getWidth() / (n - i)));
    }
}

} // namespace orv
