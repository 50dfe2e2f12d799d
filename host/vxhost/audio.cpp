#include "audio_host.h"
#include "module_file.h"
#include "text.h"
#include "vxhost.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace vxhost {
namespace {

struct InputSource {
    enum Kind { Constant, Streamed, Sine, File } kind = Constant;
    float value = 0.0f;
    double hz = 0.0;
    double amplitude = 1.0;
    std::vector<float> samples;

    bool streaming() const { return kind != Constant; }
    float at(int64_t frame, double rate) const
    {
        switch (kind) {
        case Sine:
            return static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(frame) / rate));
        case File:
            return frame < static_cast<int64_t>(samples.size()) ? samples[static_cast<size_t>(frame)] : 0.0f;
        default:
            return value;
        }
    }
};

struct ValueEvent {
    int64_t frame;
    int32_t pin;
    std::vector<uint8_t> bytes;
};

std::pair<std::string, std::string> splitAt(const std::string& text, char separator, const std::string& what)
{
    const size_t at = text.find(separator);
    if (at == std::string::npos)
        throw UsageError("malformed " + what + ": '" + text + "'");
    return {text.substr(0, at), text.substr(at + 1)};
}

InputSource parseSource(const std::string& text)
{
    InputSource source;
    if (text.rfind("stream:", 0) == 0) {
        source.kind = InputSource::Streamed;
        source.value = parseFloat(text.substr(7), "--in stream");
    } else if (text.rfind("sine:", 0) == 0) {
        source.kind = InputSource::Sine;
        const std::string rest = text.substr(5);
        const size_t colon = rest.find(':');
        source.hz = parseFloat(rest.substr(0, colon), "--in sine frequency");
        if (colon != std::string::npos)
            source.amplitude = parseFloat(rest.substr(colon + 1), "--in sine amplitude");
    } else if (text.rfind('@', 0) == 0) {
        source.kind = InputSource::File;
        std::ifstream in(text.substr(1));
        if (!in)
            throw UsageError("cannot read input file '" + text.substr(1) + "'");
        std::string word;
        while (in >> word)
            source.samples.push_back(parseFloat(word, "input file " + text.substr(1)));
    } else {
        source.value = parseFloat(text, "--in");
    }
    return source;
}

std::string hexBytes(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char digits[3];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}

} // namespace

int runAudio(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    double rate = 44100.0;
    int32_t block = 64;
    int64_t frames = -1;
    float fill = 0.0f;
    bool startUp = true;
    bool trace = false;
    std::vector<std::pair<std::string, std::string>> sets; // (frame:pin, value) text, parsed once the layout is known
    std::vector<std::pair<int32_t, std::string>> inputs;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto next = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError("option " + a + " needs a value");
            return args[++i];
        };
        if (a == "--rate") {
            rate = parseFloat(next(), "--rate");
            if (!(rate > 0.0))
                throw UsageError("--rate must be positive");
        } else if (a == "--block") {
            block = parseInt32(next(), "--block");
            if (block <= 0)
                throw UsageError("--block must be positive");
        } else if (a == "--frames") {
            frames = parseLong(next(), "--frames");
            if (frames < 0)
                throw UsageError("--frames must not be negative");
        } else if (a == "--fill") {
            fill = parseFloat(next(), "--fill");
        } else if (a == "--no-startup") {
            startUp = false;
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "--set") {
            auto [pin, value] = splitAt(next(), '=', "--set");
            sets.push_back({"0:" + pin, value});
        } else if (a == "--event") {
            auto [where, value] = splitAt(next(), '=', "--event");
            sets.push_back({where, value});
        } else if (a == "--in") {
            auto [pin, source] = splitAt(next(), '=', "--in");
            inputs.push_back({parseInt32(pin, "--in pin"), source});
        } else if (a.rfind("--", 0) == 0) {
            throw UsageError("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2)
        throw UsageError("usage: vxhost audio FILE ID [options]");
    if (frames < 0)
        frames = block;

    std::unique_ptr<ModuleFile> file;
    try {
        file = std::make_unique<ModuleFile>(positional[0]);
    } catch (const std::runtime_error& e) {
        throw UsageError(e.what());
    }
    const std::u16string id = utf8ToUtf16(positional[1]);
    if (file->subtypeOf(id) != gmpi::MP_SUB_TYPE_AUDIO)
        throw UsageError("no audio-side module '" + positional[1] + "' in " + positional[0]);
    AudioModule module(*file, id, static_cast<float>(rate), block);

    // Control values, typed by the pin layout.
    std::vector<ValueEvent> values;
    for (const auto& [where, text] : sets) {
        auto [frameText, pinText] = splitAt(where, ':', "--event");
        const int64_t frame = parseLong(frameText, "event frame");
        if (frame < 0)
            throw UsageError("event frame must not be negative: " + frameText);
        const int32_t pinIndex = parseInt32(pinText, "pin");
        const PinInfo* pin = module.pin(pinIndex);
        if (pin == nullptr)
            throw UsageError("the module has no pin " + pinText);
        ValueEvent event{frame, pinIndex, {}};
        if (pin->dataType == gmpi::MP_FLOAT) {
            const float v = parseFloat(text, "pin " + pinText);
            event.bytes.resize(4);
            std::memcpy(event.bytes.data(), &v, 4);
        } else if (pin->dataType == gmpi::MP_INT) {
            const int32_t v = parseInt32(text, "pin " + pinText);
            event.bytes.resize(4);
            std::memcpy(event.bytes.data(), &v, 4);
        } else if (pin->dataType == gmpi::MP_BOOL) {
            if (text != "0" && text != "1")
                throw UsageError("bool value for pin " + pinText + " must be 0 or 1");
            event.bytes.push_back(text == "1" ? 1 : 0);
        } else {
            throw UsageError("pin " + pinText + " is not a control pin");
        }
        values.push_back(std::move(event));
    }

    std::vector<std::pair<int32_t, InputSource>> sources;
    for (const PinInfo& pin : module.pins())
        if (pin.dataType == gmpi::MP_AUDIO && pin.direction == gmpi::MP_IN)
            sources.push_back({pin.index, InputSource{}});
    for (const auto& [pinIndex, text] : inputs) {
        const PinInfo* pin = module.pin(pinIndex);
        if (pin == nullptr)
            throw UsageError("the module has no pin " + std::to_string(pinIndex));
        if (pin->dataType != gmpi::MP_AUDIO || pin->direction != gmpi::MP_IN)
            throw UsageError("pin " + std::to_string(pinIndex) + " is not an audio input");
        for (auto& [index, source] : sources)
            if (index == pinIndex)
                source = parseSource(text);
    }
    std::vector<int32_t> outputs;
    for (const PinInfo& pin : module.pins())
        if (pin.dataType == gmpi::MP_AUDIO && pin.direction == gmpi::MP_OUT)
            outputs.push_back(pin.index);

    if (trace) {
        module.host().onRecord = [&module](const HostRecord& r) {
            const int64_t base = r.block * module.blockLength();
            switch (r.kind) {
            case HostRecord::Streaming:
                std::fprintf(stderr, "streaming pin=%d frame=%lld %s\n", r.pin, static_cast<long long>(base + r.frame), r.streaming ? "on" : "off");
                break;
            case HostRecord::Sleep:
                std::fprintf(stderr, "sleep frame=%lld\n", static_cast<long long>(base + module.blockLength()));
                break;
            case HostRecord::Value:
                std::fprintf(stderr, "value pin=%d frame=%lld bytes=%s\n", r.pin, static_cast<long long>(base + r.frame), hexBytes(r.bytes).c_str());
                break;
            }
        };
    }

    if (startUp)
        module.startUp();

    std::printf("frame");
    for (int32_t pin : outputs)
        std::printf(",pin%d", pin);
    std::printf("\n");

    for (int64_t start = 0; start < frames; start += block) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(block, frames - start));
        if (start == 0)
            for (const auto& [pinIndex, source] : sources)
                module.sendStreaming(pinIndex, 0, source.streaming());
        for (const ValueEvent& v : values)
            if (v.frame >= start && v.frame < start + count)
                module.sendValue(v.pin, static_cast<int32_t>(v.frame - start), v.bytes.data(), static_cast<int32_t>(v.bytes.size()));

        const bool willRun = !module.asleep() || start == 0 ||
            std::any_of(values.begin(), values.end(), [&](const ValueEvent& v) { return v.frame >= start && v.frame < start + count; });
        if (willRun) {
            for (auto& [pinIndex, source] : sources) {
                std::vector<float>& buffer = module.buffer(pinIndex);
                for (int32_t i = 0; i < count; ++i)
                    buffer[i] = source.at(start + i, rate);
            }
            for (int32_t pin : outputs)
                std::fill(module.buffer(pin).begin(), module.buffer(pin).end(), fill);
        } else if (trace) {
            std::fprintf(stderr, "asleep frame=%lld\n", static_cast<long long>(start));
        }
        module.runBlock(count);

        for (int32_t i = 0; i < count; ++i) {
            std::printf("%lld", static_cast<long long>(start + i));
            for (int32_t pin : outputs)
                std::printf(",%.9g", static_cast<double>(module.buffer(pin)[i]));
            std::printf("\n");
        }
    }
    return 0;
}

} // namespace vxhost
