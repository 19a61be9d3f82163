// Editors come and go while the host's audio thread keeps running blocks through the processor.

#include "EditorFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vardle::test;

namespace
{
/** A host's audio thread: noise blocks through the processor until stopped. */
class AudioThread
{
public:
    explicit AudioThread (VardleProcessor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, 256);
        worker = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        worker.join();
        processor.releaseResources();
    }

    int blocks() const { return processed.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
            processor.processBlock (buffer, midi);
            processed.fetch_add (1);
            std::this_thread::yield();
        }
    }

    VardleProcessor& processor;
    std::atomic<bool> running{true};
    std::atomic<int> processed{0};
    std::thread worker;
};
} // namespace

TEST (EditorLifetime, OpeningAndClosingWhileAudioRunsIsSafe)
{
    VardleProcessor processor;
    auto& distance = *processor.apvts.getParameter ("distance");
    AudioThread audio (processor);

    juce::Random random (3);
    for (int round = 0; round < 60; ++round)
    {
        // Each editor starts from the parameter as it is now, whatever the last one left.
        const float value = random.nextFloat();
        distance.setValueNotifyingHost (value);
        auto editor = std::make_unique<VardleEditor> (processor);
        EXPECT_EQ (editor->getShownValue(), distance.getValue());
        EXPECT_EQ (editor->getSmoothedValue(), distance.getValue());

        // Live a little: ticks of the real clock, a paint, a drag.
        for (int i = 0; i < 3; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (12);
        editor->advanceAnimation (1.0f / 30.0f);
        picture (*editor);
        if (round % 10 == 0)
            Mouse{editor->getPullTab()}.drag (editor->getPullTab().getLocalBounds().getCentre().toFloat(),
                                              30.0f, 3);
        if (round % 2 == 1)
            editor->setSize (900 + round, 700);
        editor.reset();
    }

    // The audio ran all along, and what it produced stayed sound.
    EXPECT_GT (audio.blocks(), 60);
    EXPECT_TRUE (std::isfinite (processor.outputPeak.load()));
}

TEST (EditorLifetime, SeveralEditorsShareTheArtAndOutliveEachOtherInAnyOrder)
{
    VardleProcessor first, second;
    auto a = std::make_unique<VardleEditor> (first);
    auto b = std::make_unique<VardleEditor> (second);
    auto c = std::make_unique<VardleEditor> (first);
    ASSERT_TRUE (a->hasSceneArt() && b->hasSceneArt() && c->hasSceneArt());
    a.reset();
    // The art stays loaded for the others.
    EXPECT_TRUE (b->hasSceneArt());
    EXPECT_EQ (differingPixels (picture (*b), picture (*c), {0, 0, 720, 540}), 0);
    c.reset();
    b.reset();
    // The last one closed freed the art; the next one loads it again.
    VardleEditor again (second);
    EXPECT_TRUE (again.hasSceneArt());
}
