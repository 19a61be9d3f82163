// The art button: which face frame it shows, words art against lettering, the lettering's colour,
// and its fallback to the framework's text button.
#include "widgets_fixtures.h"

#include "ArtButton.h"
#include "Palette.h"

using namespace widgets_test;

namespace
{

// Colours of the art below: button faces 0 and 1 (2 for a third frame), words frames 2..5 and
// glyph cells 6 ("A") and 7 ("B").
constexpr int kWordsFirst = 2;
constexpr int kGlyphA = 6;

juce::Image paintButtonFace (orv::ArtButton& button, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, highlighted, down);
    return image;
}

TEST (ArtButton, IsATextButtonNamedAfterItsWords)
{
    orv::ArtButton button ("Go");
    EXPECT_EQ (button.getName(), "Go");
    EXPECT_EQ (button.getButtonText(), "Go");
    EXPECT_EQ (button.getTitle(), "Go");
    EXPECT_EQ (button.getDescription(), "Go");
    EXPECT_EQ (button.art, nullptr);
    EXPECT_EQ (button.getWordsIndex(), -1);
    EXPECT_EQ (button.getWordsCount(), 0);

    button.setSize (80, 30);
    Host host (button);
    const int before = host.repaints();
    button.setWords (7, -2); // stored unchecked
    EXPECT_EQ (button.getWordsIndex(), 7);
    EXPECT_EQ (button.getWordsCount(), -2);
    EXPECT_EQ (host.repaints() - before, 1);
}

struct FaceCase
{
    const char* design; // null: no frame count in the design
    int stripFrames;
    bool highlighted, down, toggled;
    int frame;
};

TEST (ArtButton, ShowsTheFaceFrameOfItsState)
{
    const char* two = R"({"frames": {"button": 2}})";
    const char* three = R"({"frames": {"button": 3}})";
    const char* one = R"({"frames": {"button": 1}})";
    const std::vector<FaceCase> cases = {
        {two, 2, false, false, false, 0},
        {two, 2, true, false, false, 0}, // two frames: no highlight frame
        {two, 2, false, true, false, 1},
        {two, 2, false, false, true, 1},
        {two, 2, true, false, true, 1},
        {two, 2, true, true, false, 1},
        {three, 3, false, false, false, 0},
        {three, 3, true, false, false, 2}, // hover, neither down nor on
        {three, 3, true, true, false, 1},
        {three, 3, true, false, true, 1},
        {three, 3, false, true, false, 1},
        {three, 3, false, false, true, 1},
        {one, 1, true, true, true, 0},
        {one, 1, true, false, false, 0},
        {nullptr, 2, false, false, false, 0},
        {nullptr, 2, false, false, true, 1}, // two frames by default
        {nullptr, 2, true, false, false, 0},
    };

    for (const auto& c : cases)
    {
        TestArt art;
        art.image ("button", makeStrip (c.stripFrames));
        if (c.design != nullptr)
            art.design (c.design);

        orv::ArtButton button ("Go");
        button.setSize (100, 40);
        button.art = &art.build();
        button.setToggleState (c.toggled, juce::dontSendNotification);
        const auto image = paintButtonFace (button, c.highlighted, c.down);

        const auto label = juce::String (c.design ? c.design : "no design") +
                           (c.highlighted ? " highlighted" : "") + (c.down ? " down" : "") +
                           (c.toggled ? " on" : "");
        // Away from the lettering, which takes the middle 80 % x 40 %.
        EXPECT_EQ (frameOf (image.getPixelAt (50, 4)), c.frame) << label;
        EXPECT_EQ (frameOf (image.getPixelAt (1, 1)), c.frame) << label << ": the face fills the button";
        EXPECT_EQ (frameOf (image.getPixelAt (98, 38)), c.frame) << label;
    }
}

struct WordsCase
{
    bool wordsArt;
    int index, count;
    int centre; // colour at the centre: a words frame, or the glyph "A" of the lettering
};

TEST (ArtButton, DrawsAWordsFrameInsteadOfLetteringWhenItHasOne)
{
    const std::vector<WordsCase> cases = {
        {true, 0, 4, kWordsFirst},     {true, 2, 4, kWordsFirst + 2},
        {true, 9, 4, kWordsFirst + 3}, // beyond the strip: its last frame
        {true, -1, 4, kGlyphA},        // no index: lettering
        {true, 0, 0, kGlyphA},         // no count: lettering
        {false, 0, 4, kGlyphA},        // no words art: lettering
    };

    for (const auto& c : cases)
    {
        TestArt art;
        art.image ("button", makeStrip (2))
            .image ("glyphs", makeStrip (2, 10, 10, kGlyphA))
            .design (R"({"frames": {"button": 2}, "glyphs": {"order": "AB"}})");
        if (c.wordsArt)
            art.image ("words", makeStrip (4, 10, 10, kWordsFirst));

        orv::ArtButton button ("A");
        button.setSize (100, 40);
        button.art = &art.build();
        button.setWords (c.index, c.count);
        const auto image = paintButtonFace (button, false, false);

        const auto label = juce::String (c.wordsArt ? "words art" : "no words art") + ", index " +
                           juce::String (c.index) + " of " + juce::String (c.count);
        EXPECT_EQ (frameOf (image.getPixelAt (50, 20)), c.centre) << label;

        const bool lettering = c.centre == kGlyphA;
        // Words cover the whole button; lettering leaves the face around it (one glyph, 16 x 16,
        // centred in (10, 12, 80, 16)).
        EXPECT_EQ (frameOf (image.getPixelAt (50, 4)), lettering ? 0 : c.centre) << label;
        EXPECT_EQ (frameOf (image.getPixelAt (30, 20)), lettering ? 0 : c.centre) << label;
        EXPECT_EQ (frameOf (image.getPixelAt (43, 13)), lettering ? kGlyphA : c.centre) << label;
    }
}

TEST (ArtButton, AFaceThatCannotBeDrawnStillGetsItsWords)
{
    TestArt art; // two pixels cannot hold two frames
    art.image ("button", solidImage (kFrameColours[0], 1, 10))
        .image ("words", makeStrip (2, 10, 10, kWordsFirst));
    orv::ArtButton button ("Go");
    button.setSize (100, 40);
    button.art = &art.build();
    button.setWords (1, 2);

    const auto image = paintButtonFace (button, false, false);
    EXPECT_EQ (frameOf (image.getPixelAt (50, 20)), kWordsFirst + 1);
}

/** Pixels in the lettering area close to each of two colours. */
std::pair<int, int> countTextPixels (const juce::Image& image, juce::Colour a, juce::Colour b)
{
    int na = 0, nb = 0;
    for (int y = 30; y < 70; ++y)
        for (int x = 20; x < 180; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            na += near (p, a, 12) ? 1 : 0;
            nb += near (p, b, 12) ? 1 : 0;
        }
    return {na, nb};
}

TEST (ArtButton, LetteringIsInkOnlyWhileToggledOn)
{
    // No glyph sheet: the lettering falls back to the font, in ink or paper.
    TestArt art;
    art.image ("button", makeStrip (2));

    struct Case
    {
        bool down, toggled;
        juce::Colour expected, other;
    };
    const std::vector<Case> cases = {
        {false, true, orv::Palette::ink, orv::Palette::paper},
        {true, true, orv::Palette::ink, orv::Palette::paper},
        {true, false, orv::Palette::paper, orv::Palette::ink}, // pressed shows the on face, not ink
        {false, false, orv::Palette::paper, orv::Palette::ink},
    };

    for (const auto& c : cases)
    {
        orv::ArtButton button ("HHHH");
        button.setSize (200, 100);
        button.art = &art.build();
        button.setToggleState (c.toggled, juce::dontSendNotification);
        const auto image = paintButtonFace (button, false, c.down);
        const auto [expected, other] = countTextPixels (image, c.expected, c.other);

        if (expected == 0 && other == 0)
            GTEST_SKIP() << "this machine draws no text (no fonts installed)";
        EXPECT_GT (expected, 20) << (c.down ? "down " : "") << (c.toggled ? "on" : "off");
        EXPECT_EQ (other, 0) << (c.down ? "down " : "") << (c.toggled ? "on" : "off");
    }
}

TEST (ArtButton, WithoutButtonArtItIsTheFrameworksTextButton)
{
    TestArt wordsOnly; // words alone do not make an art button
    wordsOnly.image ("words", makeStrip (2, 10, 10, kWordsFirst));

    for (auto* art : {static_cast<orv::ArtSet*> (nullptr), &wordsOnly.build()})
        for (bool toggled : {false, true})
            for (bool highlighted : {false, true})
            {
                orv::ArtButton button ("Go");
                button.setSize (80, 30);
                button.art = art;
                button.setWords (0, 2);
                button.setToggleState (toggled, juce::dontSendNotification);

                juce::TextButton plain ("Go");
                plain.setSize (80, 30);
                plain.setToggleState (toggled, juce::dontSendNotification);

                juce::Image expected (juce::Image::ARGB, 80, 30, true);
                {
                    juce::Graphics g (expected);
                    plain.paintButton (g, highlighted, false);
                }
                const auto got = paintButtonFace (button, highlighted, false);

                int differing = 0;
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < 80; ++x)
                        differing += got.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
                EXPECT_EQ (differing, 0) << (art ? "words art" : "no art") << (toggled ? " on" : " off")
                                         << (highlighted ? " highlighted" : "");
            }
}

} // namespace
