// A button's click as openal-soft's wave driver plays it: one press of a
// button with a click sound puts exactly one click into the capture.
// openal-soft reads its configuration once per process, so this suite is a
// program of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "nblib/window/button.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/wavedriver.h"
#include "window_fixture.h"

namespace {

using namespace std::chrono_literals;

uint32_t Le32(unsigned char const* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// The stereo 16-bit samples of the capture's data chunk, left and right
// interleaved.
std::vector<int16_t> ReadCapture(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    for (size_t at = 12; at + 8 <= file.size();) {
        uint32_t size = Le32(&file[at + 4]);
        if (!std::memcmp(&file[at], "data", 4)) {
            if (size == 0 || at + 8 + size > file.size()) size = uint32_t(file.size() - at - 8);
            for (uint32_t i = 0; i + 2 <= size; i += 2)
                samples.push_back(int16_t(file[at + 8 + i] | file[at + 9 + i] << 8));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

// Runs of sound separated by at least gap frames of silence.
int Bursts(std::vector<int16_t> const& samples, size_t gap) {
    int bursts = 0;
    size_t quiet = gap;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        bool const loud = std::abs(samples[i]) >= 200 || std::abs(samples[i + 1]) >= 200;
        if (loud && quiet >= gap) ++bursts;
        quiet = loud ? 0 : quiet + 1;
    }
    return bursts;
}

class ButtonWave : public soundtest::SoundEngine {};

TEST_F(ButtonWave, OnePressPlaysOneClick) {
    std::string const wav = (folders.root / "capture.wav").string();
    setenv("ALSOFT_CONF", testsupport::WriteWaveConfig(folders.root, wav).c_str(), 1);
    Start(kOpenAL);
    WriteAsset("click.ogg", soundtest::MakeOgg(soundtest::ToneDescription(0.1, 2, 880)));

    windowtest::FakeHost host;
    windowtest::RecordingRenderer renderer;
    {
        TWindowManager manager;
        manager.SetHost(&host);
        manager.SetRenderer(&renderer);
        manager.SetScreen(new TScreen());
        auto* modal = new TModalWindow();
        manager.PushModal(modal);
        auto* button = new TButton();
        modal->AdoptChild(button, true);
        button->SetWindowPos(10, 10);
        button->SetWindowSize(50, 20);
        button->SetSound(TButton::kPressed, str("click.ogg"));

        TEvent e;
        e.point = TPoint{20, 20};
        // Moving onto it and pressing play nothing; the release fires it.
        for (int type : {TEvent::kMouseMove, TEvent::kMouseDown, TEvent::kMouseUp}) {
            e.type = type;
            manager.HandleEvent(&e);
        }
        auto const end = std::chrono::steady_clock::now() + 600ms;
        while (std::chrono::steady_clock::now() < end) {
            Manager()->HandleNotifications();
            std::this_thread::sleep_for(5ms);
        }
    }
    Stop();
    std::vector<int16_t> const samples = ReadCapture(wav);
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(Bursts(samples, 4410), 1);
}

} // namespace
