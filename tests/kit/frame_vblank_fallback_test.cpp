// The editor clock's guard against windows whose vertical blanks never come: pending repaints are
// painted once the blanks have stayed away for a few ticks, and never while they keep coming.

#include "VBlankFallback.h"
#include "headless_window.h"

#include <gtest/gtest.h>

namespace
{
/** A window-less peer whose vertical blanks the test sends, and which counts forced paints. */
class BlankingPeer : public orv::kittest::HeadlessPeer
{
public:
    using HeadlessPeer::HeadlessPeer;

    void performAnyPendingRepaintsNow() override { ++forcedPaints; }
    void blank()
    {
        vBlankListeners.call ([] (auto& l) { l.onVBlank(); });
    }

    int forcedPaints = 0;
};

class BlankingWindow : public juce::Component
{
public:
    BlankingWindow()
    {
        setSize (100, 100);
        addToDesktop (0);
    }
    ~BlankingWindow() override { removeFromDesktop(); }

    BlankingPeer& peer() const { return *static_cast<BlankingPeer*> (getPeer()); }
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override
    {
        return new BlankingPeer (*this, styleFlags);
    }
};
} // namespace

TEST (VBlankFallback, PaintsPendingRepaintsOnlyWhenBlanksStayAway)
{
    BlankingWindow window;
    orv::VBlankFallback fallback;
    // The framework may paint on its own while the window is set up; count from here.
    const int setUp = window.peer().forcedPaints;
    const auto forced = [&] { return window.peer().forcedPaints - setUp; };

    // Blanks at the display's rate: the framework paints, the fallback never does.
    for (int i = 0; i < 20; ++i)
    {
        fallback.tick (window);
        window.peer().blank();
    }
    EXPECT_EQ (forced(), 0);

    // No blank any more: the first ticks wait, then every tick paints.
    for (int i = 0; i < orv::VBlankFallback::patience; ++i)
        fallback.tick (window);
    EXPECT_EQ (forced(), 1);
    fallback.tick (window);
    fallback.tick (window);
    EXPECT_EQ (forced(), 3);

    // A blank that comes back ends it.
    window.peer().blank();
    fallback.tick (window);
    fallback.tick (window);
    EXPECT_EQ (forced(), 3);
    EXPECT_EQ (fallback.getFlushes(), 3);
}

TEST (VBlankFallback, FollowsTheWindowAndOutlivesIt)
{
    orv::VBlankFallback fallback;
    juce::Component loose;
    for (int i = 0; i < 10; ++i)
        fallback.tick (loose); // no window yet: nothing to do
    EXPECT_EQ (fallback.getFlushes(), 0);

    {
        BlankingWindow window;
        for (int i = 0; i < 10; ++i)
            fallback.tick (window);
        EXPECT_GT (fallback.getFlushes(), 0);
    }
    // The window went first; the fallback lets it go without touching it and listens to the next.
    BlankingWindow another;
    fallback.tick (another);
    const int before = another.peer().forcedPaints;
    another.peer().blank();
    for (int i = 0; i < orv::VBlankFallback::patience - 1; ++i)
        fallback.tick (another);
    EXPECT_EQ (another.peer().forcedPaints, before);
}
