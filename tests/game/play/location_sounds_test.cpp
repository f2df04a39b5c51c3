// A location written by an author with its optional sound keys left out
// (no voices, no scene or area sounds, no sounds started by events or
// animations) starts and plays its first lines with nothing on standard
// error; a voice named but not in the sound list is reported once, naming
// the script and the key, as the load check reports it.
#include "tests/game/location_play_fixture.h"
#include "tests/game/overlay_assets.h"

namespace {

using locationplay::LocationPlay;

// Appended to location 1: every optional sound key taken out again.
char const kWithoutSounds[] = R"(
for _, line in pairs( dialogs ) do line.sound = nil end
for _, name in ipairs( scenes ) do
  local scene = _G[name]
  scene.sounds = nil
  for _, area in ipairs( scene.areas or {} ) do area.sounds = nil end
end
for _, event in ipairs( events ) do
  event.activatesounds = nil
  event.deactivatesounds = nil
end
for _, animation in ipairs( animations ) do
  animation.activatesounds = nil
  animation.deactivatesounds = nil
end
)";

class AuthorsLocation : public LocationPlay {
protected:
    AuthorsLocation() : overlay(work / "game", std::filesystem::path(NB_BIN_DIR))
    {
        harness.reset();
        harness = std::make_unique<GameHarness>(work / "game");
    }
    // Starts the location, reads its opening lines and plays on a little;
    // what the game wrote to standard error meanwhile.
    std::string Start()
    {
        testing::internal::CaptureStderr();
        harness->Run([&](GameHarness& game) {
            MakePlayer("Tester");
            ASSERT_NE(Screen(), nullptr);
            EXPECT_TRUE(Settle(game));
            EXPECT_GT(dialogsSeen, 0) << "the keeper's opening line was shown and read";
            game.Step(60);
        });
        return testing::internal::GetCapturedStderr();
    }
    static int Count(std::string const& text, std::string const& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    gametest::OverlayAssets overlay;
};

TEST_F(AuthorsLocation, WithoutItsOptionalSoundsNothingIsSaid)
{
    overlay.Write("scripts/locations/1.lua", overlay.Staged("scripts/locations/1.lua") + kWithoutSounds);
    // The program's own version line is all a clean start prints.
    std::string const said = Start();
    EXPECT_EQ(said, "emberwick, version 1.0.\n");
}

TEST_F(AuthorsLocation, AnUnknownVoiceIsReportedOnceWithItsScriptAndKey)
{
    overlay.Write("scripts/locations/1.lua", overlay.Staged("scripts/locations/1.lua") + kWithoutSounds +
                                                 "dialogs.intro.sound = 'nosuchvoice'\n");
    std::string const said = Start();
    EXPECT_EQ(Count(said, "nosuchvoice"), 1) << said;
    size_t const at = said.find("nosuchvoice");
    ASSERT_NE(at, std::string::npos) << said;
    size_t const before = said.rfind('\n', at);
    size_t const begin = before == std::string::npos ? 0 : before + 1;
    size_t const end = said.find('\n', at);
    std::string const report = said.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    EXPECT_NE(report.find("locations/1.lua"), std::string::npos) << said;
    EXPECT_NE(report.find("intro"), std::string::npos) << said;
    EXPECT_NE(report.find("sound"), std::string::npos) << said;
}

}  // namespace
