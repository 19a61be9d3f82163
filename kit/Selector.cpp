#include "Selector.h"

#include "Palette.h"

namespace orv
{

Selector::Selector (const juce::String& name, int modeToUse)
    : juce::ComboBox (juce::String()), mode (modeToUse)
{
    setTitle (name);
    setDescription (name);
}

void Selector::setArt (ArtSet* newArt, const juce::String& newArtName)
{
    art = newArt;
    artName = newArtName;

    // With art, the strip shows the choice; the box's own text would only sit on top of it.
    setColour (juce::ComboBox::textColourId, hasArt() ? juce::Colours::transparentBlack : Palette::paper);
    repaint();
}

bool Selector::hasArt() const
{
    if (art == nullptr)
        return false;

    auto* set = art->find (artName);
    return set != nullptr && set->hasImage();
}

void Selector::mouseDown (const juce::MouseEvent& e)
{
    const bool rightButton = e.mods.isRightButtonDown();

    // The framework delivers clicks to disabled components too; like its own box, a disabled
    // selector must not change its choice, so it leaves the click to the framework.
    if (mode == 1 && !rightButton && getNumItems() > 0 && isEnabled())
    {
        setSelectedItemIndex ((getSelectedItemIndex() + 1) % getNumItems(), juce::sendNotificationSync);
        return;
    }

    juce::ComboBox::mouseDown (e);

    // The framework's box takes a right click for a popup-menu click and opens nothing, but in
    // cycling mode the right button is the only way to reach the list. Deferred as the framework
    // defers its own opening, so the event that opens the list cannot also dismiss it.
    if (mode == 1 && rightButton && isEnabled() && !isPopupActive())
        juce::MessageManager::callAsync (
            [safe = juce::Component::SafePointer<Selector> (this)]
            {
                if (safe != nullptr)
                    safe->showPopup();
            });
}

void Selector::paint (juce::Graphics& g)
{
    if (art != nullptr)
    {
        if (auto* set = art->find (artName); set != nullptr && set->hasImage())
        {
            const int frames = art->design.frames (artName, juce::jmax (1, getNumItems()));
            const int frame = juce::jmin (juce::jmax (getSelectedItemIndex(), 0), frames - 1);

            if (set->drawFrame (g, getLocalBounds().toFloat(), art->pixelScale (g), frame, frames))
                return;
        }
    }

    juce::ComboBox::paint (g);
}

} // namespace orv
