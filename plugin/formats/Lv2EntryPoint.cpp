// The LV2 module's entry point: JUCE's descriptor, renamed in the build, whose instantiate
// first sees the host's options in the form it reads. JUCE takes a number only when its
// declared size matches its declared type exactly; some hosts declare a 64-bit block
// length as atom:Int (Audacity 3.2), and JUCE then refuses to instantiate at all. Such a
// value is passed on as the 64-bit type its size says it is.
#undef lv2_descriptor

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" const LV2_Descriptor* juce_lv2_descriptor (uint32_t index);

namespace
{
const LV2_Descriptor& juceDescriptor()
{
    static const LV2_Descriptor* const descriptor = juce_lv2_descriptor (0);
    return *descriptor;
}

const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

/** The host's options, each numeric one typed as its size says; ends with the empty option. */
std::vector<LV2_Options_Option> optionsTypedBySize (const LV2_Options_Option* options, const LV2_URID_Map& map)
{
    const auto urid = [&map] (const char* uri) { return map.map (map.handle, uri); };
    const auto intType = urid (LV2_ATOM__Int), longType = urid (LV2_ATOM__Long);
    const auto floatType = urid (LV2_ATOM__Float), doubleType = urid (LV2_ATOM__Double);

    std::vector<LV2_Options_Option> result;

    for (auto* option = options; option->key != 0; ++option)
    {
        auto copy = *option;

        if (copy.type == intType && copy.size == sizeof (std::int64_t))
            copy.type = longType;
        else if (copy.type == floatType && copy.size == sizeof (double))
            copy.type = doubleType;

        result.push_back (copy);
    }

    result.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
    return result;
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    const auto& juce = juceDescriptor();
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));

    if (map == nullptr || options == nullptr)
        return juce.instantiate (&juce, sampleRate, bundlePath, features);

    // JUCE reads the options during instantiate only, so local copies suffice.
    auto typedOptions = optionsTypedBySize (options, *map);
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, typedOptions.data() };

    std::vector<const LV2_Feature*> typedFeatures;
    for (auto* const* f = features; *f != nullptr; ++f)
        typedFeatures.push_back (std::strcmp ((*f)->URI, LV2_OPTIONS__options) == 0 ? &optionsFeature : *f);
    typedFeatures.push_back (nullptr);

    return juce.instantiate (&juce, sampleRate, bundlePath, typedFeatures.data());
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor = []
    {
        auto ours = juceDescriptor();
        ours.instantiate = instantiate;
        return ours;
    }();

    return index == 0 ? &descriptor : nullptr;
}
