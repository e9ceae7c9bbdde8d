// Prints where the window's controls are, in its own units, as shell assignments
// ("power='43 40'"), so that scripts which click through the window take the positions
// from the layout the code uses instead of writing them again.
#include "shell/ParameterTable.h"
#include "oversampling/ModelOversampler.h"
#include "window/WindowLayout.h"

#include <iostream>
#include <string>

namespace
{
void print (const std::string& name, juce::Point<int> p)
{
    std::cout << name << "='" << p.x << ' ' << p.y << "'\n";
}

/** The knob cell of parameter `id`, as the panel lays the knobs out in the host's order. */
WindowLayout::KnobCell knobOf (const std::string& id)
{
    for (std::size_t i = 0; i < kModelParameters.size(); ++i)
        if (id == inHostOrder (i).id)
            return WindowLayout::knobCell ((int) i, (int) kModelParameters.size());

    return {};
}
} // namespace

int main()
{
    using namespace WindowLayout;
    std::cout << "width=" << width << "\nheight=" << height << '\n';
    print ("power", powerArea.getCentre());
    print ("cover", coverArea.getCentre());
    print ("close", closeArea.getCentre());

    const int numVoicings = (int) kFactoryPresets.size();
    for (int i = 0; i < numVoicings; ++i)
        print ("voicing_" + std::to_string (i), presetButtonCell (i, numVoicings).getCentre());

    for (int i = 0; i < ModelOversampler::kNumChoices; ++i)
        print ("factor_" + std::to_string (i), oversamplingButtonCell (i, ModelOversampler::kNumChoices).getCentre());

    for (const auto& p : kModelParameters)
    {
        const auto cell = knobOf (p.id);
        print (std::string ("knob_") + p.id, knobCentre (cell).toInt());
        print (std::string ("value_") + p.id, cell.knob.withTrimmedTop (cell.knob.getHeight() - knobTextBoxHeight).getCentre());
    }
    return 0;
}
