// What the street editor costs the host's message thread: a full paint of the window at its design
// size and at twice it, and one animation step while the musician sways, with the partial repaint
// it asks for. The counters say how much of the window a swaying step repaints.
#include "EditorFixtures.h"

#include <benchmark/benchmark.h>

using namespace vardle::test;

namespace
{
constexpr float frame = 1.0f / 30.0f;

// A beat: three loud steps, then six quiet ones (0.3 s a bar), so every bar starts with an onset
// that reverses the sway and the musician never comes to rest.
void feedLoudBlock (VardleProcessor& processor, int step)
{
    processor.outputPeak.store (step % 9 < 3 ? 0.3f : 0.01f);
    processor.blockCounter.fetch_add (1);
}

void fullPaint (benchmark::State& state)
{
    const int width = (int)state.range (0);
    const int height = (int)state.range (1);
    EditorRig rig;
    auto& editor = rig.open();
    editor.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true); // decodes the images this size needs
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = (double)width * height;
}
BENCHMARK (fullPaint)->Args ({720, 540})->Args ({1440, 1080})->Unit (benchmark::kMicrosecond);

// One tick of the swaying scene: the step itself, then painting exactly the areas it asked for.
void swayingStep (benchmark::State& state)
{
    const int width = (int)state.range (0);
    const int height = (int)state.range (1);
    EditorRig rig;
    auto& editor = rig.open();
    editor.setSize (width, height);
    RecordingWindow window (editor);
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }
    for (int i = 0; i < 30; ++i) // into the sway
    {
        feedLoudBlock (rig.processor, i);
        editor.advanceAnimation (frame);
    }

    double repainted = 0.0;
    std::int64_t steps = 0, repaintingSteps = 0;
    int step = 0;
    for (auto _ : state)
    {
        auto& areas = window.peer().areas;
        areas.clear();
        feedLoudBlock (rig.processor, ++step);
        editor.advanceAnimation (frame);
        juce::RectangleList<int> dirty;
        for (const auto& area : areas)
            dirty.add (area);
        for (const auto& area : dirty)
        {
            juce::Graphics g (image);
            g.reduceClipRegion (area);
            editor.paintEntireComponent (g, true);
        }
        for (const auto& area : dirty)
            repainted += (double)area.getWidth() * area.getHeight();
        ++steps;
        repaintingSteps += dirty.isEmpty() ? 0 : 1;
    }
    const double windowPixels = (double)width * height;
    // Per step on average, and per step that repainted anything.
    state.counters["repainted_share"] = repainted / (double)steps / windowPixels;
    state.counters["share_when_moving"] =
        repainted / (double)juce::jmax<std::int64_t> (1, repaintingSteps) / windowPixels;
    state.counters["moving_steps"] = (double)repaintingSteps / (double)steps;
}
BENCHMARK (swayingStep)->Args ({720, 540})->Args ({1440, 1080})->Unit (benchmark::kMicrosecond);

// The step alone, without painting: the editor's own bookkeeping on each tick.
void stepOnly (benchmark::State& state)
{
    EditorRig rig;
    auto& editor = rig.open();
    RecordingWindow window (editor);
    int step = 0;
    for (auto _ : state)
    {
        window.peer().areas.clear();
        feedLoudBlock (rig.processor, ++step);
        editor.advanceAnimation (frame);
    }
}
BENCHMARK (stepOnly)->Unit (benchmark::kMicrosecond);
} // namespace
