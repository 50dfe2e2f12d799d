#include "mp_audio.h"

#include <algorithm>
#include <stdexcept>

float AudioInPin::sampleAt(int32_t frame) const
{
    if (samples == nullptr)
        return 0.0f;
    const int32_t at = frame < 0 ? (owner != nullptr ? owner->blockOffset() : 0) : frame;
    return samples[at];
}

void AudioOutPin::declareStreaming(bool streaming, int32_t frame)
{
    isStreaming = streaming;
    if (owner != nullptr)
        owner->outputDeclared(*this, streaming, frame);
}

MpPluginBase::~MpPluginBase()
{
    // Pins are members of the module and are taken down with it; the map
    // only refers to them. The host interface is let go after it.
    pins.clear();
}

int32_t MpPluginBase::findInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    gmpi::IMpUnknown* main = static_cast<gmpi::IMpPlugin*>(this);
    return handOutFace(iid, returnInterface,
        {
            {gmpi::MP_IID_UNKNOWN, main},
            {gmpi::MP_IID_PLUGIN, main},
            {gmpi::MP_IID_PLUGIN2, static_cast<gmpi::IMpPlugin2*>(this)},
            {MP_IID_OLD_SCHOOL_INIT, static_cast<IoldSchoolInitialisation*>(this)},
            {MP_IID_PIN_INTROSPECTION, static_cast<IMpPinIntrospection*>(this)},
        });
}

int32_t MpPluginBase::startUp()
{
    return gmpi::MP_OK;
}

int32_t MpPluginBase::bindHost(gmpi::IMpUnknown* hostUnknown)
{
    if (host.query(hostUnknown, gmpi::MP_IID_AUDIO_HOST) != gmpi::MP_OK)
        return gmpi::MP_NOSUPPORT;
    sleepCountdown = hostBlockLength();
    return gmpi::MP_OK;
}

float MpPluginBase::hostSampleRate()
{
    float rate = 0.0f;
    if (host.get() != nullptr)
        host->querySampleRate(&rate);
    return rate;
}

int32_t MpPluginBase::hostBlockLength()
{
    int32_t length = 0;
    if (host.get() != nullptr)
        host->queryBlockLength(&length);
    return length;
}

int32_t MpPluginBase::auxiliaryCall(int32_t, int32_t, const void*)
{
    return gmpi::MP_NOSUPPORT;
}

void MpPluginBase::routeMidiFromPin(int32_t, int32_t, const uint8_t*) {}

void MpPluginBase::onMidiBytes(int32_t, int32_t, const uint8_t*) {}

void MpPluginBase::announceAllOutputs()
{
    for (auto& [index, pin] : pins) {
        if (pin->isAudio() && pin->direction() == gmpi::MP_OUT)
            static_cast<AudioOutPin*>(pin)->declareStreaming(true, -1);
    }
}

void MpPluginBase::registerPin(int32_t index, MpPinBase& pin)
{
    if (index < 0 || !pins.emplace(index, &pin).second)
        throw std::invalid_argument("pin index taken");
    pin.pinIndex = index;
    pin.owner = this;
    updateBuffersReady();
    updateAnyAudioStreaming();
}

void MpPluginBase::registerPin(MpPinBase& pin)
{
    registerPin(pins.empty() ? 0 : pins.rbegin()->first + 1, pin);
}

int32_t MpPluginBase::pinCount()
{
    return static_cast<int32_t>(pins.size());
}

int32_t MpPluginBase::describePin(int32_t n, int32_t* returnIndex, int32_t* returnDataType, int32_t* returnDirection)
{
    return describeMappedPin(pins, n, returnIndex, returnDataType, returnDirection);
}

int32_t MpPluginBase::attachBuffer(int32_t pinIndex, float* buffer)
{
    auto it = pins.find(pinIndex);
    if (it == pins.end() || !it->second->isAudio())
        return gmpi::MP_FAIL;
    static_cast<AudioPinBase*>(it->second)->samples = buffer;
    updateBuffersReady();
    return gmpi::MP_OK;
}

void MpPluginBase::updateBuffersReady()
{
    buffersReady = std::all_of(pins.begin(), pins.end(), [](const auto& entry) {
        return !entry.second->isAudio() || static_cast<AudioPinBase*>(entry.second)->samples != nullptr;
    });
}

void MpPluginBase::outputDeclared(const AudioOutPin& pin, bool streaming, int32_t frame)
{
    updateAnyAudioStreaming();
    if (!streaming) {
        // A static output: the module may sleep once the countdown is spent.
        // The host is asked afresh: its block length may have changed.
        sleepCountdown = hostBlockLength();
        sleepDue = false;
    }
    if (host.get() != nullptr)
        host->acceptPinStreaming(pin.index(), frame < 0 ? currentOffset : frame, streaming);
}

bool MpPluginBase::sleepPossible() const
{
    if (sleepMode != gmpi::SLEEP_AUTO)
        return sleepMode == gmpi::SLEEP_ENABLE;
    return !anyAudioStreaming;
}

// Kept up to date wherever a pin's streaming flag can change (an input's
// streaming event, an output's declaration), so that the per-block sleep
// test does not walk the pins.
void MpPluginBase::updateAnyAudioStreaming()
{
    anyAudioStreaming = std::any_of(pins.begin(), pins.end(), [](const auto& entry) {
        return entry.second->isAudio() && static_cast<AudioPinBase*>(entry.second)->streaming();
    });
}

// Runs the chosen routine while sleep is possible, for at most the
// remaining countdown; once it is spent the rest of the block stays unwritten.
void MpPluginBase::sleepCheckRoutine(int32_t offset, int32_t frames)
{
    const int32_t run = std::min(frames, std::max(sleepCountdown, 0));
    if (sleepCountdown > 0)
        runChosenRoutine(offset, run);
    sleepCountdown -= run;
    if (sleepCountdown <= 0)
        sleepDue = true;
}

// Runs the routine from the current offset up to a frame. The routine is
// called also for an empty stretch (an event at the block start, a block of
// no frames): routines that count their calls see every one.
inline void MpPluginBase::runUntil(int32_t frame)
{
    if (frame < currentOffset)
        return;
    const int32_t frames = frame - currentOffset;
    if (buffersReady && !sleepDue) {
        if (sleepPossible())
            sleepCheckRoutine(currentOffset, frames);
        else
            runChosenRoutine(currentOffset, frames);
    }
    currentOffset = frame;
}

bool MpPluginBase::takeEvent(const gmpi::MpEvent& event)
{
    if (event.eventType == gmpi::EVENT_ANNOUNCE_OUTPUTS) {
        announceAllOutputs();
        return false;
    }
    auto it = pins.find(event.pinIndex);
    if (it == pins.end())
        return false;
    MpPinBase& pin = *it->second;
    switch (event.eventType) {
    case gmpi::EVENT_PIN_SET: {
        const uint8_t* data = event.extraData;
        if (data == nullptr) {
            if (event.byteCount < 0 || event.byteCount > static_cast<int32_t>(sizeof(event.inlineData)))
                return false;
            data = event.inlineData;
        }
        return pin.takeValue(event.byteCount, data);
    }
    case gmpi::EVENT_PIN_STREAMING_START:
    case gmpi::EVENT_PIN_STREAMING_STOP: {
        const bool took = pin.takeStreaming(event.eventType == gmpi::EVENT_PIN_STREAMING_START);
        updateAnyAudioStreaming();
        return took;
    }
    default:
        return false; // 103 and unknown types: no pin interprets them
    }
}

// Hands out the block's events in time order, running the routine up to
// each event time. Kept out of runBlock so that a block without events takes
// a short path.
void MpPluginBase::takeBlockEvents(int32_t frames, const gmpi::MpEvent* events)
{
    const gmpi::MpEvent* event = events;
    while (event != nullptr) {
        // Events are in time order; one out of range is taken at the nearest
        // frame still ahead within the block.
        const int32_t lastFrame = std::max(frames - 1, 0);
        const int32_t time = std::clamp(event->timeDelta, currentOffset, std::max(lastFrame, currentOffset));
        runUntil(time);

        bool pinsTookEvents = false;
        while (event != nullptr && std::clamp(event->timeDelta, currentOffset, std::max(lastFrame, currentOffset)) == time) {
            pinsTookEvents |= takeEvent(*event);
            event = event->next;
        }
        if (pinsTookEvents)
            onPinsChanged();
        for (auto& entry : pins)
            entry.second->clearEventFlags();
        if (sleepDue && !sleepPossible())
            sleepDue = false;
    }
}

void MpPluginBase::runBlock(int32_t sampleFrames, const gmpi::MpEvent* events)
{
    const int32_t frames = std::max(sampleFrames, 0);
    if (asleep) {
        // The host runs a sleeping module again only to wake it.
        asleep = false;
        sleepCountdown = hostBlockLength();
    }
    sleepDue = false;
    currentOffset = 0;

    if (events != nullptr)
        takeBlockEvents(frames, events);
    runUntil(frames);

    if (sleepDue && host.get() != nullptr) {
        asleep = true;
        host->putToSleep();
    }
    sleepDue = false;
}
