// The living scene: the clock's step lengths, the loudness envelope behind the sway, the reversals
// on onsets, the distance glide, and which parts of the window each step repaints.

#include "EditorFixtures.h"

#include <gtest/gtest.h>

using namespace vardle::test;

namespace
{
constexpr float frame = 1.0f / 30.0f;

// An output RMS in dBFS as the processor would report it.
float rms (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

class Animation : public ::testing::Test
{
protected:
    /** One step with a block of audio at `db` having gone through the processor since the last. */
    void stepWithAudio (float db, float dt = frame)
    {
        rig.processor.outputPeak.store (rms (db));
        rig.processor.blockCounter.fetch_add (1);
        editor.advanceAnimation (dt);
    }

    void stepSilently (float dt = frame) { editor.advanceAnimation (dt); }

    std::vector<juce::Rectangle<int>> repaintsOfOneStep (float dt = frame)
    {
        window.peer().areas.clear();
        editor.advanceAnimation (dt);
        return window.peer().areas;
    }

    EditorRig rig;
    VardleEditor& editor = rig.open();
    RecordingWindow window{editor};
};
} // namespace

TEST_F (Animation, StepLengthFollowsTheClockWithinItsLimits)
{
    struct Case
    {
        double gapMs;
        float dt;
    };
    // The first tick has no previous one to measure from.
    editor.tickAt (5000.0);
    EXPECT_FLOAT_EQ ((float)editor.getElapsed(), 0.033333335f);

    const std::vector<Case> cases{{250.0, 0.1f}, {0.2, 0.001f}, {40.0, 0.04f}, {1.0e7, 0.1f}};
    double now = 5000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gapMs);
        const double before = editor.getElapsed();
        now += c.gapMs;
        editor.tickAt (now);
        EXPECT_NEAR (editor.getElapsed() - before, c.dt, 1e-7);
    }
}

TEST_F (Animation, SmoothingLandsOnItsTarget)
{
    EXPECT_FLOAT_EQ (VardleEditor::smoothToward (0.0f, 1.0f, 0.15f, 0.15f), 1.0f - std::exp (-1.0f));
    EXPECT_EQ (VardleEditor::smoothToward (0.9995f, 1.0f, 0.001f, 0.15f), 1.0f); // within 0.001: snaps
    EXPECT_EQ (VardleEditor::smoothToward (0.5f, 0.5f, frame, 0.1f), 0.5f);
}

TEST_F (Animation, LoudnessMapsToActivity)
{
    // A long run of steady blocks settles the envelope on its target.
    const std::vector<std::pair<float, float>> cases{
        {0.0f, 1.0f}, {-12.0f, 1.0f}, {-27.0f, 0.5f}, {-42.0f, 0.0f}, {-60.0f, 0.0f}};
    for (auto [db, target] : cases)
    {
        SCOPED_TRACE (db);
        for (int i = 0; i < 90; ++i)
            stepWithAudio (db);
        EXPECT_NEAR (editor.getActivity(), target, 1e-3f);
    }
}

TEST_F (Animation, SteadyLoudOutputLeansHimByTheDesignsAmplitude)
{
    for (int i = 0; i < 90; ++i)
        stepWithAudio (-6.0f);
    EXPECT_NEAR (std::abs (editor.getShownBob()), 1.5f, 0.02f);
    EXPECT_EQ (editor.getShownBob() > 0.0f, editor.getBobSign() > 0.0f);
}

TEST_F (Animation, OnsetsReverseTheSwayAtMostOnceInAnInterval)
{
    // Quiet enough that each loud block is an onset against the slow average.
    const auto onsetsApart = [] (float gap)
    {
        EditorRig rig;
        auto& editor = rig.open();
        const float start = editor.getBobSign();
        int flips = 0;
        float sign = start;
        auto loudStep = [&] (float dt)
        {
            rig.processor.outputPeak.store (rms (-6.0f));
            rig.processor.blockCounter.fetch_add (1);
            editor.advanceAnimation (dt);
            flips += editor.getBobSign() != sign ? 1 : 0;
            sign = editor.getBobSign();
        };
        loudStep (frame);
        // Silence resets the slow average at once, so the next loud block is an onset again.
        rig.processor.blockCounter.fetch_add (1);
        editor.advanceAnimation (gap - 0.01f);
        loudStep (0.01f);
        return flips;
    };
    EXPECT_EQ (onsetsApart (0.1f), 1);
    EXPECT_EQ (onsetsApart (0.2f), 2);
}

TEST_F (Animation, SwayDiesAwayOnceBlocksStop)
{
    for (int i = 0; i < 30; ++i)
        stepWithAudio (-6.0f);
    ASSERT_GT (std::abs (editor.getShownBob()), 1.0f);

    // The last level stays high, but no new block arrives: after seven steps the target is 0.
    rig.processor.outputPeak.store (rms (-6.0f));
    for (int i = 0; i < 6; ++i)
    {
        rig.processor.outputPeak.store (rms (-6.0f));
        stepSilently();
    }
    EXPECT_GT (editor.getActivity(), 0.9f);
    rig.processor.outputPeak.store (rms (-6.0f));
    stepSilently();
    EXPECT_LT (editor.getActivity(), 0.9f);

    // It then comes to rest exactly upright.
    for (int i = 0; i < 60; ++i)
        stepSilently();
    EXPECT_EQ (editor.getShownBob(), 0.0f);
    EXPECT_EQ (editor.getActivity(), 0.0f);
    EXPECT_EQ (editor.getStaleTicks(), 67);
}

TEST_F (Animation, TheDistanceGlidesAndRepaintsBothRegionsAtEveryStep)
{
    rig.setMetres (8.0f);
    for (int i = 0; i < 40; ++i)
        stepSilently();
    rig.setMetres (80.0f);

    std::vector<float> glide;
    for (int step = 1; step <= 33; ++step)
    {
        const auto oldMusician = editor.musicianBounds (editor.getShownValue(), 0.0f);
        const auto oldTab = editor.tabBounds (editor.getShownValue());
        const auto areas = repaintsOfOneStep();
        glide.push_back (editor.getSmoothedValue());
        if (step <= 32)
        {
            SCOPED_TRACE (step);
            ASSERT_EQ (areas.size(), 2u);
            const auto newMusician = editor.musicianBounds (editor.getShownValue(), 0.0f);
            EXPECT_EQ (areas[0], editor.toComponentRect (oldMusician.getUnion (newMusician)));
            EXPECT_EQ (areas[1],
                       editor.toComponentRect (oldTab.getUnion (editor.tabBounds (editor.getShownValue()))));
        }
        else
        {
            EXPECT_TRUE (areas.empty()); // landed: nothing more to draw
        }
    }
    EXPECT_NEAR (glide[0], 0.199f, 1e-3f);
    EXPECT_NEAR (glide[3], 0.589f, 1e-3f);
    EXPECT_NEAR (glide[30], 0.9990f, 1e-4f);
    EXPECT_LT (glide[30], 1.0f);
    EXPECT_EQ (glide[31], 1.0f);
    EXPECT_EQ (editor.getShownValue(), 1.0f);
}

TEST_F (Animation, NothingChangesNothingIsRepainted)
{
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (repaintsOfOneStep().empty());
    // Audio below the activity floor moves nothing either.
    window.peer().areas.clear();
    for (int i = 0; i < 10; ++i)
        stepWithAudio (-60.0f);
    EXPECT_TRUE (window.peer().areas.empty());
}

TEST_F (Animation, SwayingRepaintsOnlyTheMusician)
{
    for (int i = 0; i < 3; ++i)
        stepWithAudio (-6.0f);
    window.peer().areas.clear();
    const auto oldBounds = editor.musicianBounds (editor.getShownValue(), editor.getShownBob());
    stepWithAudio (-6.0f);
    const auto& areas = window.peer().areas;
    ASSERT_EQ (areas.size(), 1u);
    EXPECT_EQ (areas[0], editor.toComponentRect (oldBounds.getUnion (
                             editor.musicianBounds (editor.getShownValue(), editor.getShownBob()))));
}

TEST_F (Animation, SceneRegionCoversBothLeansAndTheTab)
{
    const auto region = editor.sceneRegion();
    for (float bob : {-1.5f, 0.0f, 1.5f})
        EXPECT_TRUE (
            region.contains (editor.toComponentRect (editor.musicianBounds (editor.getShownValue(), bob))));
    EXPECT_TRUE (region.contains (editor.toComponentRect (editor.tabBounds (editor.getShownValue()))));
    EXPECT_TRUE (editor.designArea().contains (region));
}

TEST_F (Animation, StepAnimationStopsTheClock)
{
    EditorRig other;
    auto editorWithClock = std::make_unique<VardleEditor> (other.processor);
    ASSERT_TRUE (editorWithClock->getAnimationClock().isTimerRunning());
    EXPECT_EQ (editorWithClock->getAnimationClock().getTimerInterval(), 33);
    editorWithClock->stepAnimation (frame);
    EXPECT_FALSE (editorWithClock->getAnimationClock().isTimerRunning());
    EXPECT_FLOAT_EQ ((float)editorWithClock->getElapsed(), frame);
}
