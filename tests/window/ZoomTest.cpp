// The window's zoom: the per-user setting, and the editor at each zoom.
#include "window/EmbeddedImages.h"
#include "window/PluginEditor.h"
#include "window/ZoomSetting.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <optional>

using namespace testing_support;

namespace
{
// createTempFile supplies a fresh, unused name; the constructor makes it a folder, and the
// destructor deletes it with everything in it.
struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::createTempFile ("ferrovox-zoom");
};

/** Sets an environment variable (or removes it) for one scope. */
class ScopedEnvironment
{
public:
    // Remembers the variable's current value, or that it was unset, before replacing it, so the
    // destructor can put back exactly what was there.
    ScopedEnvironment (const char* nameToSet, std::optional<std::string> value) : name (nameToSet)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        set (value);
    }

    ~ScopedEnvironment() { set (previous); }

private:
    // An empty string still sets the variable, which is different from removing it; the XDG cases
    // test both.
    void set (const std::optional<std::string>& value)
    {
        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;
};

// Counts every differing pixel rather than stopping at the first, so a failure reports how much of
// the area is wrong.
int differingPixels (const juce::Image& shot, juce::Rectangle<int> area, const juce::Image& picture, juce::Point<int> from)
{
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += shot.getPixelAt (x, y) != picture.getPixelAt (x - area.getX() + from.x, y - area.getY() + from.y) ? 1 : 0;
    return differing;
}
} // namespace

TEST (ZoomSetting, ReadsOnlyAChoiceAndOtherwiseTheDefault)
{
    const TemporaryFolder temporary;
    const auto file = temporary.folder.getChildFile ("window.settings");

    // Only a "zoom=" line holding one of the choices is read, with surrounding spaces, CRLF line
    // ends and comment lines allowed; 175, a percent sign, a sign, an empty value, an empty file
    // and a missing '=' all give 100, and 4294967446, which is 2^32 + 150, must not be read as
    // 150.
    const struct { const char* text; int zoom; } cases[] = {
        { "zoom=150\n", 150 },      { "# Ferrovox window\r\nzoom=200\r\n", 200 }, { "  zoom=125  \n", 125 },
        { "zoom=175\n", 100 },      { "zoom=150%\n", 100 },   { "zoom=-150\n", 100 }, { "zoom=\n", 100 },
        { "", 100 },                { "zoom 150\n", 100 },    { "zoom=4294967446\n", 100 },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.text));
        EXPECT_EQ (ZoomSetting (file).load(), c.zoom) << c.text;
    }

    // A missing file, a folder in the file's place and a default-constructed File all fall back to
    // 100.
    EXPECT_EQ (ZoomSetting (temporary.folder.getChildFile ("missing")).load(), 100);
    EXPECT_EQ (ZoomSetting (temporary.folder).load(), 100) << "a folder where the file should be";
    EXPECT_EQ (ZoomSetting (juce::File()).load(), 100);
}

TEST (ZoomSetting, SavesOnlyChoicesAndMakesItsFolder)
{
    const TemporaryFolder temporary;
    // Neither the ferrovox folder nor the file exists yet; a successful save must create both.
    const ZoomSetting setting (temporary.folder.getChildFile ("ferrovox").getChildFile ("window.settings"));

    EXPECT_TRUE (setting.save (150));
    EXPECT_EQ (setting.load(), 150);
    // A value that is not a choice is refused, and the earlier 150 stays in the file.
    EXPECT_FALSE (setting.save (175));
    EXPECT_EQ (setting.load(), 150);
    EXPECT_FALSE (ZoomSetting (juce::File()).save (150));
}

TEST (ZoomSetting, LivesInTheUsersXdgConfigFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto inHomeConfig = home.getChildFile (".config/ferrovox/window.settings");

    // Only an absolute XDG_CONFIG_HOME is used; a relative one, an empty one and an unset one all
    // fall back to ~/.config.
    const struct { std::optional<std::string> configHome; juce::File expected; } cases[] = {
        { "/srv/settings", juce::File ("/srv/settings/ferrovox/window.settings") },
        { "relative/settings", inHomeConfig },
        { "", inHomeConfig },
        { std::nullopt, inHomeConfig },
    };
    for (const auto& c : cases)
    {
        const ScopedEnvironment environment ("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ (ZoomSetting::userFile(), c.expected) << c.configHome.value_or ("(unset)");
    }
}

TEST (EditorZoom, EachChoiceScalesTheWindowAndTheNextWindowOpensAtIt)
{
    const TemporaryFolder temporary;
    const auto file = temporary.folder.getChildFile ("window.settings");
    FerrovoxAudioProcessor processor;

    // For each choice, one editor picks it and is destroyed, then a second editor on the same file
    // must open at that zoom.
    for (const auto percent : ZoomSetting::choices)
    {
        {
            FerrovoxAudioProcessorEditor editor (processor, juce::URL(), ZoomSetting (file));
            editor.chooseZoom (percent);
            // Integer arithmetic, for example 125% gives 780 × 125 / 100 = 975 by 500 × 125 / 100
            // = 625.
            EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (780 * percent / 100, 500 * percent / 100)) << percent;
            EXPECT_EQ (editor.getPanel().getBounds(), juce::Rectangle<int> (780, 500)) << "the panel keeps its own units";
            // The panel keeps 780 × 500 units and is scaled onto the editor, so mapping its full
            // area gives the editor's whole bounds.
            EXPECT_EQ (editor.getLocalArea (&editor.getPanel(), juce::Rectangle<int> (780, 500)), editor.getLocalBounds());
        }
        FerrovoxAudioProcessorEditor next (processor, juce::URL(), ZoomSetting (file));
        EXPECT_EQ (next.getZoom(), percent);
        EXPECT_EQ (next.getWidth(), 780 * percent / 100);
    }

    // The file still holds the loop's last choice, which the checks below expect to be 200.
    FerrovoxAudioProcessorEditor editor (processor, juce::URL(), ZoomSetting (file));
    editor.chooseZoom (175);
    EXPECT_EQ (editor.getZoom(), 200) << "not a choice: nothing changes";
    EXPECT_EQ (ZoomSetting (file).load(), 200);
}

TEST (EditorZoom, PaintsTheDensePicturesPixelForPixelAt200Percent)
{
    FerrovoxAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    runEmptyBlock (processor);
    auto editor = openWindowWithoutReleaseCheck<FerrovoxAudioProcessorEditor> (processor);

    // At 200% the snapshot, taken at scale 1, is 1560 px wide, so the window must draw the 2x
    // pictures one source pixel per screen pixel.
    const struct { int percent; int density; } cases[] = { { 100, 1 }, { 200, 2 } };
    for (const auto& c : cases)
    {
        editor->chooseZoom (c.percent);
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), false, 1.0f);
        ASSERT_EQ (shot.getWidth(), 780 * c.density);

        // Areas in window units: part of the top bar, the power button and the plate; each is
        // multiplied by the density to find it in the snapshot and the picture.
        const juce::Rectangle<int> topBar { 80, 18, 380, 40 }, power { 26, 23, 34, 34 }, plate { 618, 360, 110, 89 };
        EXPECT_EQ (differingPixels (shot, topBar * c.density, EmbeddedImages::background (c.density), topBar.getPosition() * c.density), 0);
        EXPECT_EQ (differingPixels (shot, power * c.density, EmbeddedImages::powerLit (c.density), {}), 0);
        // The cover starts at window y = 111, so plate y 360 lies at 249 inside the cover picture.
        EXPECT_EQ (differingPixels (shot, plate * c.density, EmbeddedImages::cover (c.density), { 618 * c.density, 249 * c.density }), 0);
    }
}
