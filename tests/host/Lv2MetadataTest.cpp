// The LV2 bundle as lilv-based hosts read it: the plug-in's class, the voicing's scale
// points (the labels in order, each with the plain value a host sends back), and presets.
#include <lilv/lilv.h>
#include <lv2/presets/presets.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The URI lilv looks the plug-in up by, and the prefix of the voicing parameter's own URI
// (pluginUri followed by ":preset").
constexpr const char* pluginUri = "https://ferrovox.audio/plugins/ferrovox";

// Gives Node ownership of nodes lilv hands back, so each is freed with lilv_node_free once it goes
// out of scope; a null Node frees nothing.
struct NodeDeleter
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

/** Every bundle on LV2_PATH (ours and the LV2 specifications), loaded as a host loads them. */
class Lv2Bundle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lilv_world_load_all (world);
        // The temporary Node made by uri lives until the end of this statement, which is long
        // enough for the lookup.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri (pluginUri).get());
        ASSERT_NE (plugin, nullptr) << "no " << pluginUri << " on LV2_PATH";

        // lilv reads a plug-in's data files when something of it is first asked for.
        Node (lilv_plugin_get_name (plugin));
    }

    // The plugin pointer belongs to the world, so it is invalid once the world is freed.
    void TearDown() override { lilv_world_free (world); }

    // Returns an owned node, so callers keep it alive for as long as they use its get() pointer.
    Node uri (const std::string& text) const { return Node (lilv_new_uri (world, text.c_str())); }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
};
} // namespace

TEST_F (Lv2Bundle, IsFiledAsADistortionPlugin)
{
    const auto* pluginClass = lilv_plugin_get_class (plugin);
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (pluginClass)), LV2_CORE__DistortionPlugin);
}

TEST_F (Lv2Bundle, VoicingScalePointsCarryPlainValuesInOrder)
{
    const auto preset = uri (std::string (pluginUri) + ":preset");
    const auto scalePoint = uri (LV2_CORE__scalePoint);
    const auto label = uri (LILV_NS_RDFS "label");
    const auto value = uri (LILV_NS_RDF "value");

    std::vector<std::pair<float, std::string>> points;
    // A null object matches every scalePoint that the voicing parameter declares.
    LilvNodes* found = lilv_world_find_nodes (world, preset.get(), scalePoint.get(), nullptr);
    LILV_FOREACH (nodes, i, found)
    {
        const auto* point = lilv_nodes_get (found, i);
        Node name (lilv_world_get (world, point, label.get(), nullptr));
        Node number (lilv_world_get (world, point, value.get(), nullptr));
        ASSERT_TRUE (name != nullptr && number != nullptr);
        points.emplace_back (lilv_node_as_float (number.get()), lilv_node_as_string (name.get()));
    }
    lilv_nodes_free (found);

    // Sorting by plain value first makes the comparison independent of the order lilv returns the
    // points in.
    std::sort (points.begin(), points.end());
    const std::vector<std::pair<float, std::string>> expected {
        { 0.0f, "Line Iron" }, { 1.0f, "Line Nickel" }, { 2.0f, "Mic In" }, { 3.0f, "DI" }, { 4.0f, "Vintage" }, { 5.0f, "Saturator" },
    };
    EXPECT_EQ (points, expected);
}

TEST_F (Lv2Bundle, PresetsAreTheSixVoicingsByName)
{
    const auto presetClass = uri (LV2_PRESETS__Preset);
    const auto label = uri (LILV_NS_RDFS "label");

    std::vector<std::string> names;
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass.get());
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        // Loads the preset's own file, so that its label can be found.
        lilv_world_load_resource (world, preset);
        Node name (lilv_world_get (world, preset, label.get(), nullptr));
        // A preset with no label is kept as an empty name, which then fails the comparison below.
        names.push_back (name != nullptr ? lilv_node_as_string (name.get()) : "");
    }
    lilv_nodes_free (presets);

    // Sorted because lilv does not fix the order of related resources.
    std::sort (names.begin(), names.end());
    const std::vector<std::string> voicings { "DI", "Line Iron", "Line Nickel", "Mic In", "Saturator", "Vintage" };
    EXPECT_EQ (names, voicings);
}
