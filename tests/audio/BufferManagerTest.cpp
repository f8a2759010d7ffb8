/*
 * Checks how sound files are mapped to small integer buffer ids, and when an id is reused. Each
 * test asks the manager for ids, then asks the engine whether the id really has a buffer behind
 * it. The flag passed to bufferForFile decides whether an unknown file is loaded or only looked
 * up.
 */
#include "ember/audio/BufferManager.h"

#include "ember/audio/SoundEngine.h"
#include "tests/support/AudioTest.h"

namespace ember::audio {
namespace {

class BufferManagerTest : public test::AudioTest {
protected:
    void SetUp() override {
        test::AudioTest::SetUp();
        engine = std::make_unique<SESoundEngine>();
        manager = std::make_unique<SEBufferManager>(engine.get());
    }
    // The manager was given a raw pointer to the engine, so it is destroyed while the engine still
    // exists.
    void TearDown() override {
        manager.reset();
        engine.reset();
        test::AudioTest::TearDown();
    }
    std::unique_ptr<SESoundEngine> engine;
    std::unique_ptr<SEBufferManager> manager;
};

TEST_F(BufferManagerTest, AMissingFileFailsAndIsTriedAgainWithTheSameId) {
    const std::string path = dir.file("late.wav");
    EXPECT_EQ(manager->bufferForFile(path, true), -1);
    EXPECT_FALSE(engine->validateBufferId(0));
    EXPECT_EQ(manager->bufferForFile(path, true), -1);
    tone("late.wav", test::SoundFileKind::Wav16);
    // Two failed loads used up no id: the first success still gets 0.
    EXPECT_EQ(manager->bufferForFile(path, true), 0);
    EXPECT_TRUE(engine->validateBufferId(0));
    EXPECT_EQ(manager->bufferForFile(path, false), 0);
}

TEST_F(BufferManagerTest, AReleasedIdGoesToTheNextNewFile) {
    const std::string a = tone("a.wav", test::SoundFileKind::Wav16);
    const std::string b = tone("b.mp3", test::SoundFileKind::Mp3);
    const std::string c = tone("c.wav", test::SoundFileKind::Wav8);
    // A lookup without loading gives -1 for an unknown file and reserves nothing, so the load that
    // follows gets 0.
    EXPECT_EQ(manager->bufferForFile(a, false), -1);
    EXPECT_EQ(manager->bufferForFile(a, true), 0);
    EXPECT_EQ(manager->bufferForFile(b, true), 1);
    EXPECT_EQ(manager->bufferForFile(a, true), 0);
    manager->releaseBufferForFile(a);
    EXPECT_FALSE(engine->validateBufferId(0));
    EXPECT_EQ(manager->bufferForFile(a, false), -1);
    EXPECT_EQ(manager->bufferForFile(c, true), 0);
    // The 8-bit format proves that id 0 now holds the data of c, not the 16-bit data of a.
    EXPECT_EQ(engine->bufferInfo(0).format, AL_FORMAT_MONO8);
    manager->releaseBufferForFile(dir.file("unknown.wav"));  // nothing to release
    // Its old id 0 belongs to c and 1 to b, so a gets a new one, 2.
    EXPECT_EQ(manager->bufferForFile(a, true), 2);
}

}  // namespace
}  // namespace ember::audio
