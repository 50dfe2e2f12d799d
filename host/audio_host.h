// The host side of one audio-side module: creates it through the factory,
// owns its buffers, sends timed events and runs blocks, and records what the
// module tells the host.
#pragma once

#include "module_file.h"

#include <functional>
#include <string>
#include <vector>

namespace vxhost {

// What the module told the host, in order.
struct HostRecord {
    enum Kind { Streaming, Sleep, Value } kind;
    int64_t block;   // index of the block being run
    int32_t pin;
    int32_t frame;   // within the block; a sleep's is the block's end, its frame count
    bool streaming;
    std::vector<uint8_t> bytes;
};

class AudioHost final : public gmpi::IAudioHost {
public:
    AudioHost(float sampleRate, int32_t blockLength) : rate(sampleRate), length(blockLength), blockFrames(blockLength) {}

    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override;
    int32_t holdReference() override { return ++refCount; }
    int32_t dropReference() override { return --refCount; } // owned by AudioModule

    int32_t acceptPinValue(int32_t pinIndex, int32_t frame, int32_t byteCount, const void* data) override;
    int32_t acceptPinStreaming(int32_t pinIndex, int32_t frame, bool isStreaming) override;
    int32_t putToSleep() override;
    int32_t queryBlockLength(int32_t* returnLength) override;
    int32_t querySampleRate(float* returnRate) override;

    std::vector<HostRecord> records;
    bool sleepRequested = false;
    int64_t currentBlock = 0;
    int32_t refCount = 1;
    float rate;
    int32_t length;
    // Called for every record as it arrives (for tracing).
    std::function<void(const HostRecord&)> onRecord;

private:
    friend class AudioModule;
    int32_t blockFrames; // of the block being run, set by AudioModule (a whole block for another driver)
};

class AudioModule {
public:
    // Creates the module by ID (subtype 0) and gives every audio pin a
    // buffer of blockLength frames; throws std::runtime_error.
    AudioModule(const ModuleFile& file, const std::u16string& id, float sampleRate = 44100.0f, int32_t blockLength = 64);
    ~AudioModule();
    AudioModule(const AudioModule&) = delete;
    AudioModule& operator=(const AudioModule&) = delete;

    const std::vector<PinInfo>& pins() const { return layout; }
    const PinInfo* pin(int32_t index) const;
    gmpi::IMpPlugin2* plugin() const { return face.get(); }
    AudioHost& host() { return audioHost; }
    int32_t blockLength() const { return audioHost.length; }

    int32_t startUp() { return face->startUp(); }

    // Events for the next block, at a frame within it.
    void sendValue(int32_t pin, int32_t frame, const void* bytes, int32_t byteCount);
    void sendFloat(int32_t pin, int32_t frame, float value) { sendValue(pin, frame, &value, 4); }
    void sendInt(int32_t pin, int32_t frame, int32_t value) { sendValue(pin, frame, &value, 4); }
    void sendBool(int32_t pin, int32_t frame, bool value);
    void sendStreaming(int32_t pin, int32_t frame, bool streaming);
    void sendEvent(int32_t frame, int32_t type, int32_t pin);

    // The buffer of an audio pin (blockLength frames).
    std::vector<float>& buffer(int32_t pin);
    // Points an audio pin at another pin's buffer (in-place processing).
    void shareBuffer(int32_t pin, int32_t withPin);

    // Runs one block of `frames` frames with the queued events, sorted by
    // frame (stable). A sleeping module is not run unless events wake it.
    void runBlock(int32_t frames);
    void runBlock() { runBlock(audioHost.length); }
    bool asleep() const { return sleeping; }
    // Whether the next runBlock runs the module: it is awake, or events
    // queued for the block wake it.
    bool willRun() const { return !sleeping || !pending.empty(); }

private:
    struct PendingEvent {
        int32_t frame;
        int32_t type;
        int32_t pin;
        std::vector<uint8_t> bytes;
    };

    AudioHost audioHost;
    Ref<gmpi::IMpPlugin2> face;
    std::vector<PinInfo> layout;
    std::vector<std::vector<float>> buffers; // indexed by pin index
    std::vector<PendingEvent> pending;
    bool sleeping = false;
};

} // namespace vxhost
