/*
 * Links the curve-driven modify() of the base class to real audio properties by turning a computed
 * value into one setter call on the target. modify() calls setTargetProperty() with the
 * interpolated value; once t reaches 1 it sets the end value and then, if asked, calls
 * stopTarget(). Access goes through a raw pointer taken at construction, and when that is null,
 * setting and stopping do nothing and reading gives 0.
 */
#include "ember/audio/Faders.h"

#include "ember/audio/LongAudioSource.h"
#include "ember/audio/SoundEngine.h"
#include "ember/audio/SoundSource.h"

namespace ember::audio {

// The base is built first and gets a copy of target, so target.get() still has the pointer here.
// Moving target into the base would leave _source null and the fader without effect.
SESoundSourceFader::SESoundSourceFader(std::shared_ptr<SESoundSource> target, int interpolationType,
                                       float startVal, float endVal)
    : SEPropertyModifier(target, interpolationType, startVal, endVal), _source(target.get()) {}
void SESoundSourceFader::setTargetProperty(float value) {
    if (_source) _source->setGain(value);
}
float SESoundSourceFader::getTargetProperty() {
    return _source ? _source->gain() : 0.0f;
}
void SESoundSourceFader::stopTarget() {
    if (_source) _source->stop();
}
const std::type_info& SESoundSourceFader::allowableType() const {
    return typeid(SESoundSource);
}

SESoundSourcePanner::SESoundSourcePanner(std::shared_ptr<SESoundSource> target, int interpolationType,
                                         float startVal, float endVal)
    : SEPropertyModifier(target, interpolationType, startVal, endVal), _source(target.get()) {}
void SESoundSourcePanner::setTargetProperty(float value) {
    if (_source) _source->setPan(value);
}
float SESoundSourcePanner::getTargetProperty() {
    return _source ? _source->pan() : 0.0f;
}
void SESoundSourcePanner::stopTarget() {
    if (_source) _source->stop();
}
const std::type_info& SESoundSourcePanner::allowableType() const {
    return typeid(SESoundSource);
}

SESoundSourcePitchBender::SESoundSourcePitchBender(std::shared_ptr<SESoundSource> target,
                                                   int interpolationType, float startVal, float endVal)
    : SEPropertyModifier(target, interpolationType, startVal, endVal), _source(target.get()) {}
void SESoundSourcePitchBender::setTargetProperty(float value) {
    if (_source) _source->setPitch(value);
}
float SESoundSourcePitchBender::getTargetProperty() {
    return _source ? _source->pitch() : 0.0f;
}
void SESoundSourcePitchBender::stopTarget() {
    if (_source) _source->stop();
}
const std::type_info& SESoundSourcePitchBender::allowableType() const {
    return typeid(SESoundSource);
}

SESoundEngineFader::SESoundEngineFader(std::shared_ptr<SESoundEngine> target, int interpolationType,
                                       float startVal, float endVal)
    : SEPropertyModifier(target, interpolationType, startVal, endVal), _engine(target.get()) {}
void SESoundEngineFader::setTargetProperty(float value) {
    if (_engine) _engine->setMasterGain(value);
}
float SESoundEngineFader::getTargetProperty() {
    return _engine ? _engine->masterGain() : 0.0f;
}
// Reaches further than the source faders, because it stops the engine's sounds together. The
// master gain stays at the end value afterwards; nothing here puts the earlier gain back.
void SESoundEngineFader::stopTarget() {
    if (_engine) _engine->stopAllSounds();
}
const std::type_info& SESoundEngineFader::allowableType() const {
    return typeid(SESoundEngine);
}

SELongAudioSourceFader::SELongAudioSourceFader(std::shared_ptr<SELongAudioSource> target,
                                               int interpolationType, float startVal, float endVal)
    : SEPropertyModifier(target, interpolationType, startVal, endVal), _source(target.get()) {}
// While the source is muted, setVolume() only records the value. The fade therefore runs on
// silently, and unmuting lands on the volume it has reached by then.
void SELongAudioSourceFader::setTargetProperty(float value) {
    if (_source) _source->setVolume(value);
}
float SELongAudioSourceFader::getTargetProperty() {
    return _source ? _source->volume() : 0.0f;
}
// Pausing rather than stopping leaves _stopped alone, so resume() can still continue the sound
// after a completed fade.
void SELongAudioSourceFader::stopTarget() {
    if (_source) _source->pause();
}
const std::type_info& SELongAudioSourceFader::allowableType() const {
    return typeid(SELongAudioSource);
}

}  // namespace ember::audio
