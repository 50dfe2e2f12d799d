/*
 * Runs one audio module built from a module file and records what it reports back. AudioModule
 * makes the instance with its own AudioHost as the host, gives every audio pin a zeroed buffer of
 * the block length, and queues pin events sent by the caller until runBlock passes them on in
 * frame order. AudioHost answers the module's queries and adds each value, streaming change or
 * sleep request to records, tagged with the current block number. runBlock reads the sleep flag
 * after each run, and while asleep it skips the module.
 */
#include "audio_host.h"

#include <algorithm>
#include <stdexcept>

namespace vxhost {

int32_t AudioHost::findInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    if (returnInterface == nullptr)
        return gmpi::MP_FAIL;
    *returnInterface = nullptr;
    if (iid == gmpi::MP_IID_UNKNOWN || iid == gmpi::MP_IID_AUDIO_HOST) {
        *returnInterface = static_cast<gmpi::IAudioHost*>(this);
        // The caller receives a counted reference and must release it.
        holdReference();
        return gmpi::MP_OK;
    }
    return gmpi::MP_NOSUPPORT;
}

int32_t AudioHost::acceptPinValue(int32_t pinIndex, int32_t frame, int32_t byteCount, const void* data)
{
    HostRecord record{HostRecord::Value, currentBlock, pinIndex, frame, false, {}};
    // With null data or a byte count of zero or less, the record keeps an empty byte list.
    if (data != nullptr && byteCount > 0) {
        auto* bytes = static_cast<const uint8_t*>(data);
        record.bytes.assign(bytes, bytes + byteCount);
    }
    records.push_back(record);
    // The callback gets the entry already stored in records, not the local copy.
    if (onRecord)
        onRecord(records.back());
    return gmpi::MP_OK;
}

int32_t AudioHost::acceptPinStreaming(int32_t pinIndex, int32_t frame, bool isStreaming)
{
    records.push_back({HostRecord::Streaming, currentBlock, pinIndex, frame, isStreaming, {}});
    if (onRecord)
        onRecord(records.back());
    return gmpi::MP_OK;
}

int32_t AudioHost::putToSleep()
{
    sleepRequested = true;
    // The frame is the frame count of the block being run, and the pin is -1 because no pin is
    // involved.
    records.push_back({HostRecord::Sleep, currentBlock, -1, blockFrames, false, {}});
    if (onRecord)
        onRecord(records.back());
    return gmpi::MP_OK;
}

int32_t AudioHost::queryBlockLength(int32_t* returnLength)
{
    if (returnLength == nullptr)
        return gmpi::MP_FAIL;
    *returnLength = length;
    return gmpi::MP_OK;
}

int32_t AudioHost::querySampleRate(float* returnRate)
{
    if (returnRate == nullptr)
        return gmpi::MP_FAIL;
    *returnRate = rate;
    return gmpi::MP_OK;
}

AudioModule::AudioModule(const ModuleFile& file, const std::u16string& id, float sampleRate, int32_t blockLength)
    : audioHost(sampleRate, blockLength)
{
    // The check comes after audioHost is built, so a non-positive length still reaches that
    // constructor first.
    if (blockLength <= 0)
        throw std::runtime_error("block length must be positive");
    void* object = nullptr;
    const int32_t result = file.factory()->makeInstance(id.c_str(), gmpi::MP_SUB_TYPE_AUDIO, &audioHost, &object);
    if (result != gmpi::MP_OK || object == nullptr)
        throw std::runtime_error("makeInstance failed with " + std::to_string(result));
    Ref<gmpi::IMpUnknown> unknown(static_cast<gmpi::IMpUnknown*>(object));
    face = query<gmpi::IMpPlugin2>(unknown.get(), gmpi::MP_IID_PLUGIN2);
    if (!face)
        throw std::runtime_error("module lacks IMpPlugin2");
    layout = pinLayout(unknown.get());
    int32_t highest = -1;
    for (const PinInfo& p : layout)
        highest = std::max(highest, p.index);
    // Buffers are indexed by pin number, so gaps in the layout leave empty vectors. An empty
    // layout gives none.
    buffers.resize(static_cast<size_t>(highest + 1));
    for (const PinInfo& p : layout) {
        if (p.dataType == gmpi::MP_AUDIO) {
            buffers[p.index].assign(static_cast<size_t>(blockLength), 0.0f);
            face->attachBuffer(p.index, buffers[p.index].data());
        }
    }
}

AudioModule::~AudioModule()
{
    face.reset(); // the last reference: the module is destroyed
}

const PinInfo* AudioModule::pin(int32_t index) const
{
    for (const PinInfo& p : layout)
        if (p.index == index)
            return &p;
    return nullptr;
}

void AudioModule::sendValue(int32_t pinIndex, int32_t frame, const void* bytes, int32_t byteCount)
{
    auto* b = static_cast<const uint8_t*>(bytes);
    pending.push_back({frame, gmpi::EVENT_PIN_SET, pinIndex, std::vector<uint8_t>(b, b + byteCount)});
}

void AudioModule::sendBool(int32_t pinIndex, int32_t frame, bool value)
{
    const uint8_t byte = value ? 1 : 0;
    sendValue(pinIndex, frame, &byte, 1);
}

void AudioModule::sendStreaming(int32_t pinIndex, int32_t frame, bool streaming)
{
    sendEvent(frame, streaming ? gmpi::EVENT_PIN_STREAMING_START : gmpi::EVENT_PIN_STREAMING_STOP, pinIndex);
}

void AudioModule::sendEvent(int32_t frame, int32_t type, int32_t pinIndex)
{
    pending.push_back({frame, type, pinIndex, {}});
}

std::vector<float>& AudioModule::buffer(int32_t pinIndex)
{
    const PinInfo* p = pin(pinIndex);
    if (p == nullptr || p->dataType != gmpi::MP_AUDIO)
        throw std::out_of_range("no audio pin " + std::to_string(pinIndex));
    return buffers[pinIndex];
}

void AudioModule::shareBuffer(int32_t pinIndex, int32_t withPin)
{
    // This call only checks pinIndex; it throws unless it is an audio pin.
    buffer(pinIndex);
    face->attachBuffer(pinIndex, buffer(withPin).data());
}

void AudioModule::runBlock(int32_t frames)
{
    // The pending events stay queued and are delivered when a block next runs.
    if (!willRun()) {
        ++audioHost.currentBlock;
        return; // asleep: not run, buffers left as they were
    }
    sleeping = false;
    // The sort is stable, so events at the same frame keep their send order: A at 5, B at 0, C at
    // 5 go as B, A, C.
    std::stable_sort(pending.begin(), pending.end(), [](const PendingEvent& a, const PendingEvent& b) { return a.frame < b.frame; });
    std::vector<gmpi::MpEvent> events(pending.size());
    for (size_t i = 0; i < pending.size(); ++i) {
        gmpi::MpEvent& e = events[i];
        e = {};
        e.timeDelta = pending[i].frame;
        e.eventType = pending[i].type;
        e.pinIndex = pending[i].pin;
        e.byteCount = static_cast<int32_t>(pending[i].bytes.size());
        // Larger payloads point into pending's storage, which is why pending is cleared only after
        // the module has run.
        if (pending[i].bytes.size() <= sizeof(e.inlineData))
            std::copy(pending[i].bytes.begin(), pending[i].bytes.end(), e.inlineData);
        else
            e.extraData = pending[i].bytes.data();
        e.next = i + 1 < pending.size() ? &events[i + 1] : nullptr;
    }
    // This is reset before the run, so only a putToSleep during this block puts the module to
    // sleep.
    audioHost.sleepRequested = false;
    audioHost.blockFrames = frames;
    face->runBlock(frames, events.empty() ? nullptr : events.data());
    pending.clear();
    sleeping = audioHost.sleepRequested;
    // The increment comes last, so records made during the run carry this block's number.
    ++audioHost.currentBlock;
}

} // namespace vxhost
