// The LV2 instantiated through lilv with the host options each host passes, then run on
// audio. Audacity 3.2 declares its 64-bit block length as atom:Int: a plug-in that reads
// only exact type and size pairs refuses to load there, and Audacity lists it as
// "Incompatible".
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include "shell/ParameterTable.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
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

    const std::string& uriOf (LV2_URID urid) const { return uris[urid - 1]; }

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

    /** Sets a parameter's plain value with the next block, as a host's patch:Set message. */
    void set (const std::string& id, float value) { pendingSets.emplace_back (urids.map ((std::string (pluginUri) + ":" + id).c_str()), value); }

    /** The plain value of every parameter the plug-in reported in its last block, by ID. */
    std::map<std::string, float> reported() const { return lastReported; }

    /** The plug-in's state, as its state interface stores it. */
    std::map<LV2_URID, std::string> saveState()
    {
        std::map<LV2_URID, std::string> stored;
        const auto store = [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
        {
            (*static_cast<std::map<LV2_URID, std::string>*> (h))[key].assign (static_cast<const char*> (value), size);
            return LV2_STATE_SUCCESS;
        };
        stateInterface()->save (lilv_instance_get_handle (instance), store, &stored, LV2_STATE_IS_POD, nullptr);
        return stored;
    }

    void restoreState (const std::map<LV2_URID, std::string>& stored)
    {
        struct Source { const std::map<LV2_URID, std::string>* values; LV2_URID string; };
        Source source { &stored, urids.map (LV2_ATOM__String) };
        const auto retrieve = [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
        {
            const auto& from = *static_cast<Source*> (h);
            const auto found = from.values->find (key);
            if (found == from.values->end())
                return nullptr;
            *size = found->second.size();
            *type = from.string;
            *flags = LV2_STATE_IS_POD;
            return found->second.data();
        };
        stateInterface()->restore (lilv_instance_get_handle (instance), retrieve, &source, LV2_STATE_IS_POD, nullptr);
    }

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
            readReports();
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

    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    /** The input sequence, with a patch:Set object for every value set since the last block. */
    void resetSequences()
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.feature);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (sequences[0].data()), sequences[0].size() * sizeof (uint64_t));
        LV2_Atom_Forge_Frame sequence, object;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [property, value] : pendingSets)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, property);
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);
        pendingSets.clear();

        auto* out = reinterpret_cast<LV2_Atom*> (sequences[1].data());
        *out = { (uint32_t) (sequences[1].size() * sizeof (uint64_t) - sizeof (LV2_Atom)), urids.map (LV2_ATOM__Chunk) };
    }

    /** The patch:Set messages of the block just run, by parameter ID. */
    void readReports()
    {
        lastReported.clear();
        const auto prefix = std::string (pluginUri) + ":";
        const auto* out = reinterpret_cast<const LV2_Atom_Sequence*> (sequences[1].data());
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->atom.type != urids.map (LV2_ATOM__Object) || object->body.otype != urids.map (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);
            if (property != nullptr && value != nullptr && value->type == urids.map (LV2_ATOM__Float))
                lastReported[urids.uriOf (((const LV2_Atom_URID*) property)->body).substr (prefix.size())] = ((const LV2_Atom_Float*) value)->body;
        }
    }

    UridMap urids;
    std::vector<std::pair<LV2_URID, float>> pendingSets;
    std::map<std::string, float> lastReported;
    const int64_t blockLength64 = blockSize;
    const int32_t blockLength32 = blockSize;
    std::vector<LV2_Options_Option> options;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audio { 4, std::vector<float> (blockSize) };
    std::vector<std::vector<uint64_t>> sequences { 2, std::vector<uint64_t> (2048) };
    std::vector<float> controls;
    int phase = 0;
};

/** The plug-in as lilv finds it on LV2_PATH. */
class Lv2Plugin : public testing::Test
{
protected:
    void SetUp() override
    {
        lilv_world_load_all (world);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        ASSERT_NE (plugin, nullptr) << "no " << pluginUri << " on LV2_PATH";
    }

    void TearDown() override
    {
        lilv_node_free (uri);
        lilv_world_free (world);
    }

    LilvWorld* world = lilv_world_new();
    LilvNode* uri = lilv_new_uri (world, pluginUri);
    const LilvPlugin* plugin = nullptr;
};
} // namespace

TEST_F (Lv2Plugin, LoadsAndProcessesWithEachHostsBlockLengthOption)
{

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
}

namespace
{
struct Range
{
    std::string id;
    float minimum, maximum;
};

/** Every parameter's plain range: the voicing, the switch, the factor and the table's seventeen. */
std::vector<Range> parameterRanges()
{
    std::vector<Range> ranges { { "preset", 0.0f, 5.0f }, { "power", 0.0f, 1.0f }, { "oversampling", 0.0f, 3.0f } };
    for (const auto& p : kModelParameters)
        ranges.push_back ({ p.id, p.minimum, p.maximum });
    return ranges;
}
} // namespace

// A validator's state test through the LV2 state interface: whatever state was saved, and
// whichever parameter moved since, a restore is reported back (as hosts read the values)
// exactly as the same state restored into a fresh instance. A factor saved at 1x kept the
// factor in use instead.
TEST_F (Lv2Plugin, RestoringAStateGivesBackEveryValueItWasSavedWith)
{
    const auto ranges = parameterRanges();

    // Seed 0 saves a fresh instance as it is and moves each value to the top of its range;
    // the others first set every value at random, the switch last (a voicing chosen while
    // the unit is off is saved with the values it will write).
    for (const unsigned seed : { 0u, 1u, 2u, 3u, 4u, 5u })
    {
        std::mt19937 random (seed);
        const auto anyIn = [&random] (const Range& r) { return std::uniform_real_distribution<float> (r.minimum, r.maximum) (random); };

        RunningInstance source (plugin, hosts[1]);
        ASSERT_TRUE (source.loaded());
        if (seed > 0)
        {
            for (const auto& r : ranges)
                source.set (r.id, r.id == "power" ? 1.0f : anyIn (r));
            source.run (2);
            source.set ("power", anyIn (ranges[1]));
        }
        source.run (2);
        const auto saved = source.saveState();

        RunningInstance fresh (plugin, hosts[1]);
        fresh.restoreState (saved);
        fresh.run (1);
        const auto expected = fresh.reported();
        ASSERT_EQ (expected.size(), ranges.size()) << "seed " << seed << ": a restore reports every value";

        for (const auto& moved : ranges)
        {
            source.set (moved.id, seed == 0 ? moved.maximum : anyIn (moved));
            source.run (1);
            source.restoreState (saved);
            source.run (1);

            for (const auto& [id, value] : expected)
                ASSERT_EQ (source.reported()[id], value) << "seed " << seed << ", " << id << " after moving " << moved.id;
        }
    }
}
