#include "ember/audio/FloatInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ember/audio/AudioInterruptTargetGroup.h"
#include "ember/audio/Faders.h"
#include "ember/audio/LongAudioSource.h"
#include "ember/audio/PropertyModifier.h"

namespace ember::audio {
namespace {

TEST(InterpolatorTest, Curves) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int type;
        float start, end, t, expected, tolerance;
    };
    // Smooth follows 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625, and from 2 to 4 at
    // 0.75 it is 2 + 2 * 0.84375. A t above 1 or a NaN gives the end value. An unknown type, 7
    // here, gives 0 until t reaches 1 and then the end value.
    const Case cases[] = {
        {SEFloatInterpolator::kLinear, 0, 10, 0.25f, 2.5f, 0},
        {SEFloatInterpolator::kLinear, 10, 0, 0.25f, 7.5f, 0},
        {SEFloatInterpolator::kLinear, 0, 10, 1.0f, 10, 0},
        {SEFloatInterpolator::kLinear, 0, 10, 7.0f, 10, 0},
        {SEFloatInterpolator::kLinear, 0, 10, nan, 10, 0},
        {SEFloatInterpolator::kSmooth, 0, 1, 0.5f, 0.5f, 0},
        {SEFloatInterpolator::kSmooth, 0, 1, 0.25f, 0.15625f, 0},
        {SEFloatInterpolator::kSmooth, 2, 4, 0.75f, 2 + 2 * 0.84375f, 0},
        {SEFloatInterpolator::kExponential, 0, 1, 0.0f, 0, 0},
        {SEFloatInterpolator::kExponential, 0, 1, 0.1f, 0.00095f, 0.00001f},
        {SEFloatInterpolator::kExponential, 0, 1, 0.5f, 0.030f, 0.0003f},
        {SEFloatInterpolator::kExponential, 0, 1, 1.0f, 1, 0},
        {SEFloatInterpolator::kExponential, 1, 0, 0.5f, 0.031f, 0.0003f},
        {SEFloatInterpolator::kExponential, 1, 0, 0.0f, 1, 0},
        {SEFloatInterpolator::kExponential, 1, 1, 0.5f, 1, 0},
        {7, 3, 9, 0.5f, 0, 0},
        {7, 3, 9, 1.0f, 9, 0},
    };
    for (const Case& c : cases) {
        SEFloatInterpolator interpolator(c.type, c.start, c.end);
        const float value = interpolator.interpolate(c.t);
        // Zero tolerance means equal within float rounding; the exponential cases between the ends
        // carry approximate values and need a margin.
        if (c.tolerance == 0) {
            EXPECT_FLOAT_EQ(value, c.expected) << c.type << " " << c.start << "->" << c.end << " at " << c.t;
        } else {
            EXPECT_NEAR(value, c.expected, c.tolerance) << c.type << " at " << c.t;
        }
    }
}

// A modifier over a plain value, counting stops.
struct Knob {
    // No modifier here writes -1, so a property that was never set stands out.
    float value = -1;
    int stops = 0;
};
class KnobModifier : public SEPropertyModifier {
public:
    KnobModifier(std::shared_ptr<Knob> knob, int type, float start, float end)
        : SEPropertyModifier(knob, type, start, end), _knob(knob.get()) {}
    void setTargetProperty(float v) override { _knob->value = v; }
    float getTargetProperty() override { return _knob->value; }
    void stopTarget() override { ++_knob->stops; }

private:
    // Adds no reference of its own; the shared pointer handed to the base class keeps the knob
    // alive.
    Knob* _knob;
};

TEST(PropertyModifierTest, DrivesThePropertyAndStopsAtTheEndWhenAsked) {
    auto knob = std::make_shared<Knob>();
    KnobModifier modifier(knob, SEFloatInterpolator::kLinear, 0, 1);
    EXPECT_FALSE(modifier.stopTargetWhenComplete());
    modifier.modify(0.5f);
    EXPECT_FLOAT_EQ(knob->value, 0.5f);
    // A new end value counts from the next modify(): halfway from 0 to 2 is 1.
    modifier.setEndValue(2);
    modifier.modify(0.5f);
    EXPECT_FLOAT_EQ(knob->value, 1.0f);
    modifier.modify(1.0f);
    EXPECT_FLOAT_EQ(knob->value, 2.0f);
    EXPECT_EQ(knob->stops, 0);
    modifier.setStopTargetWhenComplete(true);
    // The range is now 1 to 2, and the smooth curve gives 0.5 at the midpoint, hence 1.5 below.
    modifier.setStartValue(1);
    modifier.setInterpolationType(SEFloatInterpolator::kSmooth);
    EXPECT_EQ(modifier.interpolationType(), SEFloatInterpolator::kSmooth);
    modifier.modify(0.5f);
    EXPECT_FLOAT_EQ(knob->value, 1.5f);
    EXPECT_EQ(knob->stops, 0);
    // A position past the end counts as the end: the value stays at 2 and the target is stopped,
    // once.
    modifier.modify(3.0f);
    EXPECT_FLOAT_EQ(knob->value, 2.0f);
    EXPECT_EQ(knob->stops, 1);
    // One reference is the local knob, the other is held inside the modifier.
    EXPECT_EQ(knob.use_count(), 2);  // the modifier keeps its target

    SEPropertyModifier plain(knob, SEFloatInterpolator::kLinear, 0, 1);
    plain.modify(0.5f);
    EXPECT_FLOAT_EQ(knob->value, 2.0f);  // the base changes nothing
    EXPECT_FLOAT_EQ(plain.getTargetProperty(), 0.0f);
    EXPECT_EQ(plain.allowableType(), typeid(void));
}

TEST(PropertyModifierTest, TheLongAudioSourceFaderMovesTheVolumeAndPausesAtTheEnd) {
    auto source = std::make_shared<SELongAudioSource>();
    SELongAudioSourceFader fader(source, SEFloatInterpolator::kLinear, 1.0f, 0.0f);
    fader.setStopTargetWhenComplete(true);
    // A quarter of the way from 1 down to 0 leaves a volume of 0.75, and the fader reads the same
    // value back from the source.
    fader.modify(0.25f);
    EXPECT_FLOAT_EQ(source->volume(), 0.75f);
    EXPECT_FLOAT_EQ(fader.getTargetProperty(), 0.75f);
    fader.modify(1.0f);
    EXPECT_FLOAT_EQ(source->volume(), 0.0f);
    EXPECT_EQ(fader.allowableType(), typeid(SELongAudioSource));
}

// Both setters add to one counter, even when the value is the same, so a repeated call from the
// group can be detected.
struct Switch : SEAudioInterruptProtocol {
    bool mute() const override { return muted; }
    void setMute(bool m) override {
        muted = m;
        ++calls;
    }
    bool enabled() const override { return on; }
    void setEnabled(bool e) override {
        on = e;
        ++calls;
    }
    bool muted = false, on = true;
    int calls = 0;
};

TEST(AudioInterruptTargetGroupTest, PassesMuteAndEnabledToEveryTarget) {
    SEAudioInterruptTargetGroup group;
    auto a = std::make_shared<Switch>();
    auto b = std::make_shared<Switch>();
    group.addAudioInterruptTarget(a);
    group.setMute(true);
    EXPECT_TRUE(a->muted);
    group.addAudioInterruptTarget(b);  // takes the group's values
    EXPECT_TRUE(b->muted);
    EXPECT_TRUE(b->on);
    group.setEnabled(false);
    EXPECT_FALSE(a->on);
    EXPECT_FALSE(b->on);
    const int calls = a->calls;
    group.setEnabled(false);  // unchanged: not sent again
    EXPECT_EQ(a->calls, calls);
    // Removal goes by address. From here on a keeps its last values, which is why it stays muted
    // when the group unmutes b.
    group.removeAudioInterruptTarget(a.get());
    EXPECT_EQ(group.targetCount(), 1u);
    group.setMute(false);
    EXPECT_TRUE(a->muted);
    EXPECT_FALSE(b->muted);
}

}  // namespace
}  // namespace ember::audio
