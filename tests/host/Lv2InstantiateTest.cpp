// The LV2 instantiated through lilv with the host options each host passes, then run on
// audio. Audacity 3.2 declares its 64-bit block length as atom:Int: a plug-in that reads
// only exact type and size pairs refuses to load there, and Audacity lists it as
// "Incompatible".
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr const char* pluginUri = "https://ferrovox.audio/plugins/ferrovox";
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 512;

/** The host's side of URIDs: each URI gets the next number. */
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) i + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };

private:
    std::vector<std::string> uris;
};

/** How one host declares the block lengths. */
struct BlockLengthOption
{
    const char* host;
    const char* type;
    uint32_t size;
};

const BlockLengthOption hosts[] = {
    { "Audacity 3.2 (atom:Int of 8 bytes)", LV2_ATOM__Int, 8 },
    { "atom:Long", LV2_ATOM__Long, 8 },
    { "atom:Int", LV2_ATOM__Int, 4 },
};

/** One plug-in instance with every port connected, as a host runs it. */
class RunningInstance
{
public:
    RunningInstance (const LilvPlugin* plugin, const BlockLengthOption& option)
    {
        const auto type = urids.map (option.type);
        const void* blockLength = option.size == 8 ? static_cast<const void*> (&blockLength64) : &blockLength32;
        const float rate = (float) sampleRate;
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), option.size, type, blockLength },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), option.size, type, blockLength },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), urids.map (LV2_ATOM__Float), &rate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
        const LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &bounded, nullptr };

        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance == nullptr)
            return;

        connectPorts (plugin);
        lilv_instance_activate (instance);
    }

    ~RunningInstance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool loaded() const { return instance != nullptr; }

    /** Runs a stereo sine through the plug-in; returns the left input and output. */
    std::pair<std::vector<float>, std::vector<float>> run (int blocks)
    {
        std::vector<float> in, out;
        for (int b = 0; b < blocks; ++b)
        {
            for (uint32_t i = 0; i < blockSize; ++i, ++phase)
                audio[0][i] = audio[1][i] = (float) (0.5 * std::sin (phase * 2.0 * M_PI * 440.0 / sampleRate));
            in.insert (in.end(), audio[0].begin(), audio[0].end());
            resetSequences();
            lilv_instance_run (instance, blockSize);
            out.insert (out.end(), audio[2].begin(), audio[2].end());
        }
        return { in, out };
    }

private:
    /** Audio and atom ports to buffers of their own, control ports to their defaults (so
        the plug-in is enabled, not bypassed). */
    void connectPorts (const LilvPlugin* plugin)
    {
        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        controls.assign (numPorts, 0.0f);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, controls.data());
        for (auto& value : controls)
            value = std::isnan (value) ? 0.0f : value;

        for (uint32_t port = 0; port < numPorts; ++port)
        {
            if (port < 4)
                lilv_instance_connect_port (instance, port, audio[port].data());
            else if (port == 4 || port == 5)
                lilv_instance_connect_port (instance, port, sequences[port - 4].data());
            else
                lilv_instance_connect_port (instance, port, &controls[port]);
        }
    }

    void resetSequences()
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (sequences[0].data());
        in->atom = { sizeof (LV2_Atom_Sequence_Body), urids.map (LV2_ATOM__Sequence) };
        in->body = { 0, 0 };
        auto* out = reinterpret_cast<LV2_Atom*> (sequences[1].data());
        *out = { (uint32_t) (sequences[1].size() * sizeof (uint64_t) - sizeof (LV2_Atom)), urids.map (LV2_ATOM__Chunk) };
    }

    UridMap urids;
    const int64_t blockLength64 = blockSize;
    const int32_t blockLength32 = blockSize;
    std::vector<LV2_Options_Option> options;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audio { 4, std::vector<float> (blockSize) };
    std::vector<std::vector<uint64_t>> sequences { 2, std::vector<uint64_t> (2048) };
    std::vector<float> controls;
    int phase = 0;
};
} // namespace

TEST (Lv2Instantiate, LoadsAndProcessesWithEachHostsBlockLengthOption)
{
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, pluginUri);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    ASSERT_NE (plugin, nullptr) << "no " << pluginUri << " on LV2_PATH";

    std::vector<float> reference;
    for (const auto& host : hosts)
    {
        RunningInstance instance (plugin, host);
        ASSERT_TRUE (instance.loaded()) << host.host << ": the plug-in refused to instantiate";

        const auto [input, output] = instance.run (40);
        double peak = 0.0, change = 0.0;
        for (size_t i = 0; i < output.size(); ++i)
        {
            peak = std::max (peak, (double) std::abs (output[i]));
            change = std::max (change, (double) std::abs (output[i] - input[i]));
        }
        EXPECT_GT (peak, 0.05) << host.host << ": silent";
        EXPECT_GT (change, 0.01) << host.host << ": passed through unprocessed";

        if (reference.empty())
            reference = output;
        EXPECT_EQ (output, reference) << host.host << ": processed differently";
    }

    lilv_node_free (uri);
    lilv_world_free (world);
}
