// Audio-side module bases and pins. A module derives from MpBase (routines
// get a buffer offset and a frame count) or MpBase2 (routines get a frame
// count and read blockOffset()), registers its pins in its constructor and
// chooses its per-block routine in onPinsChanged.
#pragma once

#include "mp_interfaces.h"
#include "mp_object.h"

#include <map>

class MpPluginBase;

// Common part of every audio-side pin.
class MpPinBase {
public:
    virtual ~MpPinBase() = default;
    MpPinBase() = default;
    MpPinBase(const MpPinBase&) = delete;
    MpPinBase& operator=(const MpPinBase&) = delete;

    virtual int32_t dataType() const = 0;
    virtual int32_t direction() const = 0;
    int32_t index() const { return pinIndex; }

    // Called by the SDK while it hands out a block's events. Each answers
    // whether the pin took the event (only then does onPinsChanged run).
    virtual bool takeValue(int32_t /*byteCount*/, const uint8_t* /*data*/) { return false; }
    virtual bool takeStreaming(bool /*isStreaming*/) { return false; }
    virtual void clearEventFlags() {}
    virtual bool isAudio() const { return false; }

protected:
    friend class MpPluginBase;
    int32_t pinIndex = -1;
    MpPluginBase* owner = nullptr;
};

// Common part of the two audio pin kinds: a host-owned buffer and a
// streaming flag.
class AudioPinBase : public MpPinBase {
public:
    int32_t dataType() const override { return gmpi::MP_AUDIO; }
    bool isAudio() const override { return true; }
    float* buffer() const { return samples; }
    bool streaming() const { return isStreaming; }

protected:
    friend class MpPluginBase;
    float* samples = nullptr;
    bool isStreaming = false;
};

class AudioInPin : public AudioPinBase {
public:
    int32_t direction() const override { return gmpi::MP_IN; }
    bool takeStreaming(bool streaming) override
    {
        isStreaming = streaming;
        return true;
    }
    // The buffer's sample at a frame; -1 stands for the current block offset.
    float sampleAt(int32_t frame) const;
};

class AudioOutPin : public AudioPinBase {
public:
    int32_t direction() const override { return gmpi::MP_OUT; }
    // Tells the host whether this output streams, from a frame of the
    // current block (-1: the current block offset).
    void declareStreaming(bool streaming, int32_t frame = -1);
};

// Control input pin; Direction is 0 (input), DataType the type code.
template <typename T, int Direction, int DataType>
class MpControlPin : public MpPinBase {
    static_assert(sizeof(T) == 4 || sizeof(T) == 1, "control pins hold int, float or bool");

public:
    int32_t dataType() const override { return DataType; }
    int32_t direction() const override { return Direction; }
    const T& value() const { return current; }
    // True only during the onPinsChanged call of the event time at which
    // the host sent this pin a value.
    bool changed() const { return wasChanged; }

    bool takeValue(int32_t byteCount, const uint8_t* data) override
    {
        if constexpr (sizeof(T) == 1) {
            if (byteCount == 1) {
                current = data[0] != 0;
            } else if (byteCount == 4) {
                int32_t word;
                std::memcpy(&word, data, 4);
                current = word != 0;
            } else {
                return false;
            }
        } else {
            if (byteCount != static_cast<int32_t>(sizeof(T)))
                return false;
            std::memcpy(&current, data, sizeof(T));
        }
        wasChanged = true;
        return true;
    }
    void clearEventFlags() override { wasChanged = false; }

private:
    T current{};
    bool wasChanged = false;
};

class MpPluginBase : public gmpi::IMpPlugin,
                     public gmpi::IMpPlugin2,
                     public IoldSchoolInitialisation,
                     public IMpPinIntrospection {
public:
    MpPluginBase() = default;
    MpPluginBase(const MpPluginBase&) = delete;
    MpPluginBase& operator=(const MpPluginBase&) = delete;

    // gmpi::IMpUnknown
    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override;
    int32_t holdReference() override { return references.hold(); }
    int32_t dropReference() override { return references.drop(this); }

    // gmpi::IMpPlugin and gmpi::IMpPlugin2 (one implementation serves both)
    int32_t startUp() override;
    int32_t attachBuffer(int32_t pinIndex, float* buffer) override;
    void runBlock(int32_t sampleFrames, const gmpi::MpEvent* events) override;
    int32_t auxiliaryCall(int32_t id, int32_t size, const void* data) override;

    virtual ~MpPluginBase();

    // IoldSchoolInitialisation: called by the factory after creation.
    int32_t bindHost(gmpi::IMpUnknown* host) override;

    virtual void routeMidiFromPin(int32_t pinIndex, int32_t byteCount, const uint8_t* bytes);
    virtual void onMidiBytes(int32_t pinIndex, int32_t byteCount, const uint8_t* bytes);
    // Called once per event time at which a pin took a value or streaming event.
    virtual void onPinsChanged() {}
    virtual void onStreamingChanged() {}
    // Event 104: declares every audio output streaming, without onPinsChanged.
    virtual void announceAllOutputs();

    // IMpPinIntrospection
    int32_t pinCount() override;
    int32_t describePin(int32_t n, int32_t* returnIndex, int32_t* returnDataType, int32_t* returnDirection) override;

    // ---- For modules ----
    void registerPin(int32_t index, MpPinBase& pin);
    // Index one more than the highest registered so far (0 for the first).
    void registerPin(MpPinBase& pin);
    // 1: sleep permitted now, 0: never; the SDK starts in automatic (-1).
    void permitSleep(bool permitted) { sleepMode = permitted ? gmpi::SLEEP_ENABLE : gmpi::SLEEP_DISABLE; }
    int32_t blockOffset() const { return currentOffset; }
    float hostSampleRate();
    int32_t hostBlockLength();

    // ---- For pins and tests ----
    int32_t sleepModeNow() const { return sleepMode; }
    void outputDeclared(const AudioOutPin& pin, bool streaming, int32_t frame);

protected:
    // The chosen per-block routine, held here in one of the two forms so that
    // a block reaches it without a further virtual call.
    using OffsetRoutine = void (MpPluginBase::*)(int32_t offset, int32_t frames);
    using FramesRoutine = void (MpPluginBase::*)(int32_t frames);
    void setChosenRoutine(OffsetRoutine routine)
    {
        chosenWithOffset = routine;
        chosenFrames = nullptr;
    }
    void setChosenRoutine(FramesRoutine routine)
    {
        chosenFrames = routine;
        chosenWithOffset = nullptr;
    }

private:
    bool sleepPossible() const;
    void updateAnyAudioStreaming();
    void runUntil(int32_t frame);
    void takeBlockEvents(int32_t frames, const gmpi::MpEvent* events);
    void sleepCheckRoutine(int32_t offset, int32_t frames);
    bool takeEvent(const gmpi::MpEvent& event);
    void updateBuffersReady();

    ReferenceCount references;
    HostLink<gmpi::IAudioHost> host;
    std::map<int32_t, MpPinBase*> pins;
    int32_t currentOffset = 0;
    int32_t sleepMode = gmpi::SLEEP_AUTO;
    int32_t sleepCountdown = 0; // reloaded with the host's block length
    bool sleepDue = false;     // countdown spent: rest of the block unwritten
    bool asleep = false;       // putToSleep sent; the next runBlock wakes
    bool buffersReady = true;  // every audio pin has a buffer
    bool anyAudioStreaming = false;
    // Until a module chooses, the idle routine: writes nothing.
    void idleRoutine(int32_t, int32_t) {}
    OffsetRoutine chosenWithOffset = &MpPluginBase::idleRoutine;
    FramesRoutine chosenFrames = nullptr;
    void runChosenRoutine(int32_t offset, int32_t frames)
    {
        if (chosenFrames != nullptr)
            (this->*chosenFrames)(frames);
        else
            (this->*chosenWithOffset)(offset, frames);
    }
};

// Base whose routines take (bufferOffset, sampleFrames).
class MpBase : public MpPluginBase {
public:
    template <class Module>
    void chooseBlockRoutine(void (Module::*routine)(int32_t, int32_t))
    {
        setChosenRoutine(static_cast<OffsetRoutine>(routine));
    }
};

// Base whose routines take (sampleFrames) and read blockOffset().
class MpBase2 : public MpPluginBase {
public:
    template <class Module>
    void chooseBlockRoutine(void (Module::*routine)(int32_t))
    {
        setChosenRoutine(static_cast<FramesRoutine>(routine));
    }
};
