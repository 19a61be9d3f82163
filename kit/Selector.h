#pragma once

#include "ArtSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orv
{

/** A combo box whose face is one frame of an art strip (frame i shows item i).

    In mode 1 a left click steps to the next item instead of opening the list, and a right click
    opens the list. Without art for its name it is the framework's combo box, drawn by the
    look-and-feel in force. */
class Selector : public juce::ComboBox
{
public:
    /** `mode` 1: click to cycle; anything else: an ordinary combo box. */
    Selector (const juce::String& name, int mode);

    /** Points the selector at the editor's art (not owned) and the art name of its strip.
        With images under that name the box's own text is hidden so that only the art shows. */
    void setArt (ArtSet* newArt, const juce::String& newArtName);

    /** True when the art set holds images under the selector's art name. */
    bool hasArt() const;

    int getMode() const noexcept { return mode; }
    const juce::String& getArtName() const noexcept { return artName; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    ArtSet* art = nullptr;
    juce::String artName{"selector"};
    int mode = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Selector)
};

} // namespace orv
