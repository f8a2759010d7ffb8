// A machine without a sound device: the audio engine starts as the game starts it, in a program of its
// own (this one, run again), and what it writes is read back.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ember/audio/AudioManager.h"
#include "ember/audio/SimpleAudioEngine.h"
#include "ember/audio/SoundEngine.h"
#include "ember/platform/host/AudioOutput.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace ember {
namespace {

constexpr const char* kChildVariable = "EMBER_TEST_AUDIO_WITHOUT_DEVICE";
constexpr const char* kDeviceOpened = "the default sound device opened";

struct ChildRun {
    int status = -1;
    std::string output;  // standard output and standard error, in order
};

// This test program again, running only the current test, with the environment given (the sound
// libraries' own settings taken out of the test's first).
ChildRun runAgain(const std::vector<std::string>& environment) {
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string variable = *e;
        if (variable.rfind("ALSOFT_", 0) == 0 || variable.rfind("ALSA_", 0) == 0 ||
            variable.rfind("GTEST_", 0) == 0)
            continue;
        variables.push_back(variable);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    variables.push_back(std::string(kChildVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::string brief = "--gtest_brief=1";
    char* argv[] = {self, filter.data(), brief.data(), nullptr};

    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, self, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    ChildRun run;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    if (spawned != 0) return run;
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

size_t linesWith(const std::string& output, const std::string& words) {
    std::istringstream lines(output);
    size_t count = 0;
    for (std::string line; std::getline(lines, line);) count += line.find(words) != std::string::npos;
    return count;
}

// What the child does: starts the audio on the system's default device, as the game does at launch.
void startAudioAsTheGameDoes() {
    host::AudioOutput::useDefaultDevice();
    test::TempDir dir;
    const std::string music = dir.file("music.mp3");
    const std::string effect = dir.file("effect.wav");
    ASSERT_TRUE(test::writeTone(music, test::SoundFileKind::Mp3, {}));
    ASSERT_TRUE(test::writeTone(effect, test::SoundFileKind::Wav16, {}));
    EmberAudio::SimpleAudioEngine* front = EmberAudio::SimpleAudioEngine::getInstance();
    front->preloadBackgroundMusic(music.c_str());
    front->preloadEffect(effect.c_str());
    front->playBackgroundMusic(music.c_str(), true);
    front->playEffect(effect.c_str(), false, 1, 0, 1);
    audio::SEAudioManager* manager = audio::SEAudioManager::existingManager();
    if (manager && manager->soundEngine()->functioning()) std::printf("%s\n", kDeviceOpened);
    std::fflush(stdout);
}

// No card by that name: ALSA finds none, as on a machine without a sound card.
const std::vector<std::string> kNoCard = {"ALSOFT_DRIVERS=alsa", "ALSA_CARD=ember-no-such-card"};

// This program again, on a machine with no sound card, with the settings given.
ChildRun runWithoutCard(const std::vector<std::string>& settings) {
    std::vector<std::string> environment = kNoCard;
    environment.insert(environment.end(), settings.begin(), settings.end());
    return runAgain(environment);
}

struct QuietCase {
    const char* name;
    std::vector<std::string> settings;
};

class AudioWithoutDeviceQuietTest : public ::testing::TestWithParam<QuietCase> {};

TEST_P(AudioWithoutDeviceQuietTest, TheSoundLibrariesStayQuietAndTheRunSaysSoOnce) {
    if (std::getenv(kChildVariable)) {
        startAudioAsTheGameDoes();
        return;
    }
    const ChildRun run = runWithoutCard(GetParam().settings);
    ASSERT_EQ(run.status, 0) << run.output;
    if (run.output.find(kDeviceOpened) != std::string::npos)
        GTEST_SKIP() << "this machine's ALSA opens a default device without a card";
    EXPECT_EQ(linesWith(run.output, "ALSA lib"), 0u) << run.output;
    EXPECT_EQ(linesWith(run.output, "AL lib"), 0u) << run.output;
    EXPECT_EQ(linesWith(run.output, "no OpenAL device could be opened"), 1u) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioWithoutDeviceQuietTest,
    ::testing::Values(QuietCase{"NothingSet", {}},
                      // What a program of ours leaves in the environment of the programs it starts.
                      QuietCase{"StartedByOneOfOurs", {"ALSOFT_LOGLEVEL=0"}}),
    [](const ::testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

TEST(AudioWithoutDeviceTest, ALogLevelTheUserSetIsKept) {
    if (std::getenv(kChildVariable)) {
        startAudioAsTheGameDoes();
        return;
    }
    const ChildRun run = runWithoutCard({"ALSOFT_LOGLEVEL=1"});
    ASSERT_EQ(run.status, 0) << run.output;
    if (run.output.find(kDeviceOpened) != std::string::npos)
        GTEST_SKIP() << "this machine's ALSA opens a default device without a card";
    EXPECT_GE(linesWith(run.output, "AL lib: (EE)"), 1u) << run.output;
    EXPECT_EQ(linesWith(run.output, "no OpenAL device could be opened"), 1u) << run.output;
}

}  // namespace
}  // namespace ember
