// openal-soft's wave driver for the suites that listen to what was played:
// its configuration file, which writes everything played to one WAV file.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

// Writes folder/alsoft.conf for the driver given ("wave" unless a suite
// tries another) writing 16-bit stereo at 44100 Hz to wav, with a period of
// 256 frames when asked; the configuration's path. The caller points
// ALSOFT_CONF at it.
inline std::string WriteWaveConfig(std::filesystem::path const& folder, std::string const& wav,
                                   std::string const& driver = "wave", bool period = true)
{
    std::string const conf = (folder / "alsoft.conf").string();
    std::ofstream(conf) << "[general]\ndrivers = " << driver << "\nsample-type = int16\nchannels = stereo\n"
                        << "frequency = 44100\n"
                        << (period ? "period_size = 256\n" : "") << "[wave]\nfile = " << wav << "\n";
    return conf;
}

}  // namespace testsupport
