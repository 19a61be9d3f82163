#include "StreetEngine.h"

// Bodies follow; these keep the interface linkable meanwhile.
void StreetEngine::prepare (double newSampleRate) { sampleRate = newSampleRate; }
void StreetEngine::setDistance (double metres) { targetDistance = clampDistance (metres); }
void StreetEngine::reset() {}
void StreetEngine::process (float* const*, int, int) {}
void StreetEngine::controlStep() {}
void StreetEngine::processSample (float, float, float, float* const*, int) {}
float StreetEngine::readCubic (const float*, std::uint32_t, std::uint32_t, float) { return 0.0f; }
double StreetEngine::clampDistance (double metres)
{
    return metres != metres ? defaultDistance : (metres < minDistance ? minDistance : (metres > maxDistance ? maxDistance : metres));
}
StreetEngine::Paths StreetEngine::computePaths (double) { return {}; }
StreetEngine::Params StreetEngine::computeParams (double) const { return {}; }
double StreetEngine::airAbsorptionPole (double, double) { return 0.0; }
void StreetEngine::updateCoefficients (const Params&) {}
void StreetEngine::makeGaussianKernel (std::vector<float>&, double, int, double) {}
StreetEngine::LoopFilter StreetEngine::designLoopFilter (double, double) { return {}; }
double StreetEngine::glideFactor (double) { return 0.0; }
