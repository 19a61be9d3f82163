// The kit's art path on the product's embedded resources: what opening the first editor costs
// (parsing the design files, registering the images), what a first paint costs per density
// (decoding), and what the per-paint lookups and draws cost afterwards.
#include "ArtStore.h"
#include "Lettering.h"

#include <BinaryData.h>
#include <benchmark/benchmark.h>

namespace
{
orv::ArtSource productSource()
{
    return {BinaryData::namedResourceList, BinaryData::namedResourceListSize, BinaryData::getNamedResource};
}

void loadStore (benchmark::State& state)
{
    for (auto _ : state)
    {
        orv::ArtStore store (productSource());
        benchmark::DoNotOptimize (store.find ("panel"));
    }
}
BENCHMARK (loadStore)->Unit (benchmark::kMicrosecond);

// A fresh store each time, so every iteration decodes: the first paint at each density.
void decodePanel (benchmark::State& state)
{
    const auto density = (float)state.range (0);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto store = std::make_unique<orv::ArtStore> (productSource());
        state.ResumeTiming();
        benchmark::DoNotOptimize (store->find ("panel")->imageFor (density).getWidth());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (decodePanel)->Arg (1)->Arg (2)->Arg (3)->Unit (benchmark::kMillisecond);

void designLookups (benchmark::State& state)
{
    orv::ArtStore store (productSource());
    const auto& design = store.getDesign();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (design.frames ("lamp", 3));
        benchmark::DoNotOptimize (design.rect ("logo", {}));
        benchmark::DoNotOptimize (design.glyphOrder ({}));
    }
}
BENCHMARK (designLookups);

// Painting the decoded panel stretched into a 720 x 540 area, as the editor frame does each paint.
void drawPanel (benchmark::State& state)
{
    orv::ArtStore store (productSource());
    auto* panel = store.find ("panel");
    juce::Image canvas (juce::Image::ARGB, 720, 540, true);
    juce::Graphics g (canvas);
    panel->imageFor (1.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize (
            panel->draw (g, {0, 0, 720, 540}, 1.0f, juce::RectanglePlacement::stretchToFit));
}
BENCHMARK (drawPanel)->Unit (benchmark::kMicrosecond);

// Lettering of a value from a 41-cell glyph strip at 2x density into a 60 x 14 area.
void letteringLine (benchmark::State& state)
{
    juce::Image strip (juce::Image::ARGB, 41 * 16, 28, true);
    strip.clear (strip.getBounds(), juce::Colours::white);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (strip, png);

    orv::ImageSet glyphs;
    glyphs.add (2, png.getData(), (int)png.getDataSize());
    orv::ArtSet art;
    art.glyphs = &glyphs;
    const char order[] = R"({ "glyphs": { "order": "0123456789.-+% ABCDEFGHIJKLMNOPQRSTUVWXYZ" } })";
    art.design.addJson (order, (int)sizeof (order) - 1);

    juce::Image canvas (juce::Image::ARGB, 120, 28, true);
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    for (auto _ : state)
        benchmark::DoNotOptimize (orv::drawLettering (
            g, art, "-12.5 DB", {0, 0, 60, 14}, juce::Justification::centred, 2.0f, juce::Colours::white));
}
BENCHMARK (letteringLine)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
