#pragma once

#include "ArtSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orv
{

/** A text button whose face is a frame of the "button" strip (off, on, highlighted) and whose
    text is glyph lettering or one frame of the "words" strip. Without button art the framework
    draws it through the look-and-feel in force. */
class ArtButton : public juce::TextButton
{
public:
    explicit ArtButton (const juce::String& name);

    /** Shows frame `index` of the `count`-frame "words" strip in place of lettering; a negative
        index or a count of 0 or less means lettering. */
    void setWords (int index, int count);

    int getWordsIndex() const noexcept { return wordsIndex; }
    int getWordsCount() const noexcept { return wordsCount; }

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    /** The editor's art; null leaves the drawing to the framework. Not owned. */
    ArtSet* art = nullptr;

private:
    int wordsIndex = -1;
    int wordsCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtButton)
};

} // namespace orv
