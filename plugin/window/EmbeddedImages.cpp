#include "EmbeddedImages.h"

#include "FerrovoxImageData.h"

namespace EmbeddedImages
{
juce::Image background() { return juce::ImageCache::getFromMemory (temp1, temp1Size); }
juce::Image cover() { return juce::ImageCache::getFromMemory (temp2, temp2Size); }
juce::Image knobStrip() { return juce::ImageCache::getFromMemory (temp3, temp3Size); }
juce::Image powerLit() { return juce::ImageCache::getFromMemory (temp4, temp4Size); }
juce::Image presetStrip() { return juce::ImageCache::getFromMemory (temp5, temp5Size); }
juce::Image oversamplingStrip() { return juce::ImageCache::getFromMemory (temp6, temp6Size); }
} // namespace EmbeddedImages
