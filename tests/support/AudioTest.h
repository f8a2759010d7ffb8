#pragma once

#include <gtest/gtest.h>

#include <AL/alc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ember/platform/host/AudioOutput.h"
#include "ember/platform/host/AudioSession.h"
#include "ember/platform/host/ManualClock.h"
#include "ember/platform/host/RunLoop.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

namespace ember::test {

// Every audio test renders through a loopback device and runs the main loop on a clock it steps.
class AudioTest : public ::testing::Test {
protected:
    static constexpr int kRate = 44100;

    void SetUp() override {
        ASSERT_TRUE(host::AudioOutput::useLoopback(kRate));
        host::AudioSession::sharedInstance().reset();
        clock = std::make_shared<host::ManualClock>(1000.0);
        host::RunLoop::main().setClock(clock);
        host::RunLoop::main().drain();
    }
    void TearDown() override {
        host::RunLoop::main().drain();
        host::RunLoop::main().setClock(nullptr);
        host::AudioSession::sharedInstance().reset();
    }

    std::string tone(const std::string& name, SoundFileKind kind, const Tone& sound = Tone()) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeTone(path, kind, sound)) << path;
        return path;
    }

    // Renders `seconds` of output in 10 ms steps, stepping the clock and draining the main loop
    // between steps as the host's main loop would.
    std::vector<std::int16_t> run(ALCdevice* device, double seconds) {
        const int step = kRate / 100;
        const int steps = static_cast<int>(seconds * 100.0 + 0.5);
        std::vector<std::int16_t> out;
        std::vector<std::int16_t> chunk(static_cast<size_t>(step) * 2);
        for (int i = 0; i < steps; ++i) {
            host::AudioOutput::renderSamples(device, chunk.data(), step);
            out.insert(out.end(), chunk.begin(), chunk.end());
            clock->advance(0.01);
            host::RunLoop::main().drain();
        }
        return out;
    }

    std::shared_ptr<host::ManualClock> clock;
    TempDir dir;
};

}  // namespace ember::test
