#pragma once
// The plug-in's audio processor: the "distance" parameter, the street engine and a small output
// meter that the editor reads. The same processor sits inside the VST3 and the LV2 file.
#include <juce_audio_processors/juce_audio_processors.h>

#include "StreetEngine.h"

#include <atomic>

class VardleProcessor : public juce::AudioProcessor
{
public:
    VardleProcessor();
    ~VardleProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The parameter tree ("STATE", one parameter "distance"); the editor binds to it.
    juce::AudioProcessorValueTreeState apvts;
    // Largest per-block output RMS (louder of the two output channels) since the editor last
    // exchanged it for 0. The audio thread only ever raises it.
    std::atomic<float> outputPeak{0.0f};
    // Counts the blocks that went through either audio path, so the editor can tell audio is running.
    std::atomic<int> blockCounter{0};

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void updateOutputMeter (float level);
    static float blockLevel (const juce::AudioBuffer<float>& buffer, int numSamples);
    void announceParametersToLv2Host();
    // What a bypassed block does: the input passed on as it came (a mono input on both outputs), surplus
    // channels cleared, the meter fed.
    void passInputThrough (juce::AudioBuffer<float>& buffer);

    std::atomic<float>* distanceParam = nullptr;
    StreetEngine engine;
    // Set by prepareToPlay: the first processed block starts at its own distance instead of gliding
    // from the one that was current when the engine was prepared (no audio has been rendered yet).
    bool startAtTarget = false;
    // Set by prepareToPlay when the rate is outside the supported range or preparing failed: every block
    // then passes through unprocessed. Before the first prepareToPlay the unprepared engine writes silence.
    bool passThrough = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VardleProcessor)
};
