/*
 * Decodes the window's embedded pictures through the image cache, choosing a 1x or a 2x data block
 * by density. drawPart picks the density from the graphics context's physical pixel scale and
 * scales window-unit source rectangles to that picture. When the scale lies between the two
 * densities, it switches to smooth resampling for that one draw.
 */
#include "EmbeddedImages.h"

#include "FerrovoxImageData.h"

namespace EmbeddedImages
{
namespace
{
// Any density above 1 takes the 2x block; 1, 0 or a negative density takes the 1x block.
juce::Image decoded (int density, const unsigned char* at1x, int at1xSize, const unsigned char* at2x, int at2xSize)
{
    return density > 1 ? juce::ImageCache::getFromMemory (at2x, at2xSize) : juce::ImageCache::getFromMemory (at1x, at1xSize);
}
} // namespace

// Each picture pairs one 1x and one 2x embedded block, each with its size.
juce::Image background (int density) { return decoded (density, temp1, temp1Size, temp7, temp7Size); }
juce::Image cover (int density) { return decoded (density, temp2, temp2Size, temp8, temp8Size); }
juce::Image knobStrip (int density) { return decoded (density, temp3, temp3Size, temp9, temp9Size); }
juce::Image powerLit (int density) { return decoded (density, temp4, temp4Size, temp10, temp10Size); }
juce::Image presetStrip (int density) { return decoded (density, temp5, temp5Size, temp11, temp11Size); }
juce::Image oversamplingStrip (int density) { return decoded (density, temp6, temp6Size, temp12, temp12Size); }

int densityFor (const juce::Graphics& g)
{
    // The 1.01 margin keeps a scale a hair above 1 at density 1; a 1.25 zoom gets density 2.
    return g.getInternalContext().getPhysicalPixelScaleFactor() > 1.01f ? 2 : 1;
}

void drawPart (juce::Graphics& g, Picture picture, juce::Rectangle<int> target, juce::Rectangle<int> source)
{
    const int density = densityFor (g);
    // Source rectangles are in window units: (10, 20, 34, 34) becomes (20, 40, 68, 68) at density
    // 2.
    const auto from = source * density;

    // Between the two densities (a 125 % or 150 % zoom) the picture is resampled: smoothly,
    // whatever quality the caller chose for drawing pixel for pixel.
    const juce::Graphics::ScopedSaveState keep (g);
    // The saved state puts the caller's resampling quality back when this function returns.
    if (! juce::approximatelyEqual (g.getInternalContext().getPhysicalPixelScaleFactor(), (float) density))
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    g.drawImage (picture (density), target.getX(), target.getY(), target.getWidth(), target.getHeight(),
                 from.getX(), from.getY(), from.getWidth(), from.getHeight());
}
} // namespace EmbeddedImages
