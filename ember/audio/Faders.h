/*
 * Declares five modifiers that differ only in the class they act on and in the property and stop
 * call they use. Timing, curve and end handling stay in the base class, which reaches these
 * classes through virtual calls. Constructing one only stores its values, so the sound does not
 * change until the first modify(). For example, a linear gain fade from 1 to 0 calls setGain(0.75)
 * on modify(0.25).
 */
#pragma once

#include <memory>

#include "ember/audio/PropertyModifier.h"

namespace ember::audio {

// Forward declarations are enough for the pointers held here. The .cpp file needs the full
// classes, for the setter calls and for typeid.
class SESoundSource;
class SESoundEngine;
class SELongAudioSource;

// The property modifiers that name their property:
//   SESoundSourceFader        gain        stop
//   SESoundSourcePanner       pan         stop
//   SESoundSourcePitchBender  pitch       stop
//   SESoundEngineFader        masterGain  stopAllSounds
//   SELongAudioSourceFader    volume      pause

class SESoundSourceFader : public SEPropertyModifier {
public:
    SESoundSourceFader(std::shared_ptr<SESoundSource> target, int interpolationType, float startVal,
                       float endVal);
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
    // The base keeps the target as shared_ptr<void>, which no longer shows its class; this tells a
    // caller which class the modifier works on.
    const std::type_info& allowableType() const override;

private:
    // Typed view of the object the base's target() owns. It is set once in the constructor and
    // must not be deleted here.
    SESoundSource* _source;
};

class SESoundSourcePanner : public SEPropertyModifier {
public:
    SESoundSourcePanner(std::shared_ptr<SESoundSource> target, int interpolationType, float startVal,
                        float endVal);
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
    const std::type_info& allowableType() const override;

private:
    SESoundSource* _source;
};

class SESoundSourcePitchBender : public SEPropertyModifier {
public:
    SESoundSourcePitchBender(std::shared_ptr<SESoundSource> target, int interpolationType, float startVal,
                             float endVal);
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
    const std::type_info& allowableType() const override;

private:
    SESoundSource* _source;
};

class SESoundEngineFader : public SEPropertyModifier {
public:
    SESoundEngineFader(std::shared_ptr<SESoundEngine> target, int interpolationType, float startVal,
                       float endVal);
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
    const std::type_info& allowableType() const override;

private:
    SESoundEngine* _engine;
};

class SELongAudioSourceFader : public SEPropertyModifier {
public:
    SELongAudioSourceFader(std::shared_ptr<SELongAudioSource> target, int interpolationType, float startVal,
                           float endVal);
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
    const std::type_info& allowableType() const override;

private:
    SELongAudioSource* _source;
};

}  // namespace ember::audio
