#include "audio_host.h"
#include "input_file.h"
#include "module_file.h"
#include "system_message.h"
#include "vxhost.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vxhost {

const char* const audioHelp =
    "vxhost audio FILE ID [options]\n"
    "    Runs one audio-side module and prints a CSV: frame,pinN,... for every\n"
    "    audio output, one row per frame, values as %.9g.\n"
    "    --rate HZ             sample rate, 1 to 768000 (default 44100)\n"
    "    --block N             host block length, 1 to 65536 (default 64)\n"
    "    --frames N            frames to run, 0 to 2147483647 (default one block)\n"
    "    --fill V              fill every output buffer with V before each block\n"
    "                          that runs (default 0): frames a module leaves\n"
    "                          unwritten show V, and a module that reads its\n"
    "                          output buffer before writing it reads V\n"
    "    --no-startup          do not call startUp (called once by default)\n"
    "    --set PIN=VALUE       control value at frame 0 (bools 0/1)\n"
    "    --event FRAME:PIN=VALUE  control value at an absolute frame (0 to\n"
    "                          2147483647; one beyond the run is not sent: warning)\n"
    "    --in PIN=SOURCE       audio input, once per pin: a number (constant, not\n"
    "                          streaming), stream:V, sine:HZ[:AMP] (HZ 0 to 768000,\n"
    "                          AMP finite), or @FILE (numbers from a text file,\n"
    "                          read as the run goes and as words arrive,\n"
    "                          streaming; 0 beyond its end; a UTF-8 byte-order\n"
    "                          mark at its start is skipped; a word longer than\n"
    "                          64 bytes is malformed)\n"
    "    --trace               what the module tells the host, on standard error\n"
    "    An integer is an optional sign and decimal digits. A sample (--fill, --in,\n"
    "    a word of a file) or a float VALUE is an optional sign and then: decimal\n"
    "    digits with an optional point and e exponent (1.5e-3); 0x and hex digits\n"
    "    with an optional point and p exponent (0x1.8p-3); inf or infinity; nan or\n"
    "    nan(CHARS), CHARS letters, digits or _. Letters in either case; -0 and\n"
    "    denormals too, but not a number too large for a float. An int VALUE is\n"
    "    32-bit. A control pin that no --set or --event reaches gets no value, and\n"
    "    a note on standard error says so (none with --frames 0).\n"
    "    Examples:\n"
    "      vxhost audio build/modules/VX-DSP-SDK3.sem VX-WaveShaper2SDK3 --in 0=0.5 --in 1=0.1 --frames 2\n"
    "      vxhost audio build/modules/VX-DSP-SDK3.sem VX-BoosterSDK3 --set 0=1 --in 1=sine:1000:0.8 --trace\n";

namespace {

constexpr int64_t highestRate = 768000;
constexpr int64_t longestBlock = 65536;
constexpr int64_t mostFrames = INT32_MAX;

// The longest word an input file may hold: longer than any number needs.
constexpr size_t longestWord = 64;

// The numbers of a text file, read one word at a time as the run needs
// them: words are separated by white space, and memory stays within one
// buffer and one word whatever the file holds. A read takes what has
// arrived, so from a pipe each word is read once it has ended (white space
// or the end of the file after it), and never more than the run needs.
class SampleFile {
public:
    explicit SampleFile(const std::string& path)
        : path(path), in(path)
    {
        const std::filesystem::path location(std::u8string(path.begin(), path.end()));
        std::error_code error;
        if (std::filesystem::is_directory(location, error))
            throw RunError("input file " + quote(path) + " is a directory");
        if (!in.isOpen())
            throw RunError("cannot read input file " + quote(path) + ": " + errnoMessage(in.openError()));
    }

    // The next number, 0 once the file has ended; throws UsageError for a
    // word that is not one (the file's bytes are not echoed: they may not
    // be text) and RunError when reading fails.
    float next()
    {
        if (!begun) {
            begun = true;
            skipByteOrderMark();
        }
        char c = 0;
        do {
            if (!nextByte(c))
                return 0.0f;
        } while (isSpace(c));
        ++words;
        word.assign(1, c);
        while (nextByte(c) && !isSpace(c)) {
            if (word.size() == longestWord)
                throw malformed("is longer than " + std::to_string(longestWord) + " bytes");
            word.push_back(c);
        }
        float value = 0.0f;
        switch (readFloat(word, value)) {
        case FloatText::NotANumber:
            throw malformed("is not a number");
        case FloatText::TooLarge:
            throw malformed("is too large for a float");
        case FloatText::Number:
            break;
        }
        return value;
    }

private:
    static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    // Appends what has arrived to the buffer; false at the end of the file.
    // The rows printed so far go out first: the read may wait.
    bool readMore()
    {
        checkOutput(true);
        const int64_t count = in.readSome(buffer.data() + filled, buffer.size() - filled);
        if (count < 0) {
            const int error = errno;
            throw RunError("cannot read input file " + quote(path) + ": " + errnoMessage(error));
        }
        if (count == 0) {
            ended = true;
            return false;
        }
        filled += static_cast<size_t>(count);
        return true;
    }

    bool nextByte(char& c)
    {
        if (at == filled) {
            at = filled = 0;
            if (ended || !readMore())
                return false;
        }
        c = buffer[at++];
        return true;
    }

    // A UTF-8 byte-order mark at the start of the file is not part of the
    // first word. Reads on only while the bytes so far begin one.
    void skipByteOrderMark()
    {
        static constexpr char mark[] = "\xEF\xBB\xBF";
        while (filled < 3 && !ended && std::memcmp(buffer.data(), mark, filled) == 0 && readMore()) {
        }
        if (filled >= 3 && std::memcmp(buffer.data(), mark, 3) == 0)
            at = 3;
    }

    UsageError malformed(const std::string& what) const
    {
        return UsageError("input file " + quote(path) + ": word " + std::to_string(words) + " " + what);
    }

    std::string path;
    InputFile in;
    std::vector<char> buffer = std::vector<char>(65536);
    std::string word = std::string(longestWord, '\0');
    size_t at = 0;
    size_t filled = 0;
    bool begun = false;
    bool ended = false;
    int64_t words = 0;
};

struct InputSource {
    enum Kind { Constant, Streamed, Sine, File } kind = Constant;
    float value = 0.0f;
    double hz = 0.0;
    double amplitude = 1.0;
    std::string path;                 // of a file, opened once the module's pins are known
    std::unique_ptr<SampleFile> file; // the file open

    bool streaming() const { return kind != Constant; }
    // The samples of frames start to start + count.
    void fill(float* out, int64_t start, int32_t count, double rate)
    {
        for (int32_t i = 0; i < count; ++i) {
            switch (kind) {
            case Sine:
                out[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(start + i) / rate));
                break;
            case File:
                out[i] = file->next();
                break;
            default:
                out[i] = value;
                break;
            }
        }
    }
};

// A control value as given: its frame and pin read, its text typed once
// the pin's type is known.
struct ValueText {
    int64_t frame;
    int32_t pin;
    std::string text;
};

struct ValueEvent {
    int64_t frame;
    int32_t pin;
    std::vector<uint8_t> bytes;
};

struct AudioOptions {
    std::string file;
    std::string id;
    double rate = 44100.0;
    int32_t block = 64;
    int64_t frames = -1; // one block
    float fill = 0.0f;
    bool startUp = true;
    bool trace = false;
    std::vector<ValueText> values;
    std::vector<std::pair<int32_t, InputSource>> inputs;
};

std::pair<std::string, std::string> splitAt(const std::string& text, char separator, const std::string& what)
{
    const size_t at = text.find(separator);
    if (at == std::string::npos)
        throw UsageError("malformed " + what + ": " + quote(text));
    return {text.substr(0, at), text.substr(at + 1)};
}

// A SOURCE as given; an input file is opened later.
InputSource parseSource(const std::string& text)
{
    InputSource source;
    if (text.rfind("stream:", 0) == 0) {
        source.kind = InputSource::Streamed;
        source.value = parseFloatValue(text.substr(7), "--in stream");
    } else if (text.rfind("sine:", 0) == 0) {
        source.kind = InputSource::Sine;
        const std::string rest = text.substr(5);
        const size_t colon = rest.find(':');
        source.hz = parseNumber(rest.substr(0, colon), "--in sine frequency", 0.0, static_cast<double>(highestRate));
        if (colon != std::string::npos)
            source.amplitude = parseFiniteFloat(rest.substr(colon + 1), "--in sine amplitude");
    } else if (text.rfind('@', 0) == 0) {
        source.kind = InputSource::File;
        source.path = text.substr(1);
        if (source.path.empty())
            throw UsageError("--in @ needs a file name");
    } else {
        source.value = parseFloatValue(text, "--in");
    }
    return source;
}

// The options; false when help was asked for. Everything that does not
// depend on the module is read here, before the module file is loaded.
bool parseAudioOptions(const std::vector<std::string>& args, AudioOptions& o)
{
    std::vector<std::string> positional;
    const std::vector<Option> options = {
        {"--rate", true, [&](const std::string& v) { o.rate = static_cast<double>(parseInteger(v, "--rate", 1, highestRate)); }},
        {"--block", true, [&](const std::string& v) { o.block = static_cast<int32_t>(parseInteger(v, "--block", 1, longestBlock)); }},
        {"--frames", true, [&](const std::string& v) { o.frames = parseInteger(v, "--frames", 0, mostFrames); }},
        {"--fill", true, [&](const std::string& v) { o.fill = parseFloatValue(v, "--fill"); }},
        {"--no-startup", false, [&](const std::string&) { o.startUp = false; }},
        {"--trace", false, [&](const std::string&) { o.trace = true; }},
        {"--set", true, [&](const std::string& v) {
             auto [pin, value] = splitAt(v, '=', "--set (PIN=VALUE)");
             o.values.push_back({0, parseInt32(pin, "pin"), value});
         }},
        {"--event", true, [&](const std::string& v) {
             const std::string what = "--event (FRAME:PIN=VALUE)";
             auto [where, value] = splitAt(v, '=', what);
             if (where.find(':') == std::string::npos)
                 throw UsageError("malformed " + what + ": " + quote(v));
             auto [frame, pin] = splitAt(where, ':', what);
             o.values.push_back({parseInteger(frame, "event frame", 0, mostFrames), parseInt32(pin, "pin"), value});
         }},
        {"--in", true, [&](const std::string& v) {
             auto [pinText, source] = splitAt(v, '=', "--in (PIN=SOURCE)");
             const int32_t pin = parseInt32(pinText, "--in pin");
             for (const auto& input : o.inputs)
                 if (input.first == pin)
                     throw UsageError("--in given twice for pin " + std::to_string(pin));
             o.inputs.push_back({pin, parseSource(source)});
         }},
    };
    if (!parseArguments(args, options, [&](const std::string& a) { positional.push_back(a); }))
        return false;
    if (positional.size() != 2)
        throw UsageError("usage: vxhost audio FILE ID [options] (see vxhost audio --help)");
    o.file = positional[0];
    o.id = positional[1];
    if (o.frames < 0)
        o.frames = o.block;
    return true;
}

std::unique_ptr<AudioModule> createAudioModule(const ModuleFile& file, const std::u16string& id, const AudioOptions& o)
{
    try {
        return std::make_unique<AudioModule>(file, id, static_cast<float>(o.rate), o.block);
    } catch (const std::runtime_error& e) {
        throw RunError("module " + quote(o.id) + " refuses to be created: " + e.what());
    }
}

// The control values as events typed by the pin layout, in frame order
// (values at one frame in the order given). Those beyond the run are
// dropped with a warning.
std::vector<ValueEvent> typeValueEvents(const AudioModule& module, const AudioOptions& o)
{
    std::vector<ValueEvent> events;
    for (const auto& [frame, pinIndex, text] : o.values) {
        const PinInfo* pin = module.pin(pinIndex);
        if (pin == nullptr)
            throw UsageError("the module has no pin " + std::to_string(pinIndex));
        const std::string what = "pin " + std::to_string(pinIndex);
        ValueEvent event{frame, pinIndex, {}};
        if (pin->dataType == gmpi::MP_FLOAT) {
            const float v = parseFloatValue(text, what);
            event.bytes.resize(4);
            std::memcpy(event.bytes.data(), &v, 4);
        } else if (pin->dataType == gmpi::MP_INT) {
            const int32_t v = parseInt32(text, what);
            event.bytes.resize(4);
            std::memcpy(event.bytes.data(), &v, 4);
        } else if (pin->dataType == gmpi::MP_BOOL) {
            if (text != "0" && text != "1")
                throw UsageError("bool value for " + what + " must be 0 or 1, not " + quote(text));
            event.bytes.push_back(text == "1" ? 1 : 0);
        } else {
            throw UsageError(what + " is not a control pin");
        }
        events.push_back(std::move(event));
    }
    std::erase_if(events, [&](const ValueEvent& e) {
        if (e.frame < o.frames)
            return false;
        std::fprintf(stderr, "vxhost: warning: the value for pin %d at frame %lld is not sent: the run has %lld frame%s\n",
            e.pin, static_cast<long long>(e.frame), static_cast<long long>(o.frames), o.frames == 1 ? "" : "s");
        return true;
    });
    std::stable_sort(events.begin(), events.end(), [](const ValueEvent& a, const ValueEvent& b) { return a.frame < b.frame; });
    return events;
}

// A source for every audio input, silence where none was given; the files
// are opened once every pin given is known to be an audio input.
std::vector<std::pair<int32_t, InputSource>> connectInputs(const AudioModule& module, AudioOptions& o)
{
    std::vector<std::pair<int32_t, InputSource>> sources;
    for (const PinInfo& pin : module.pins())
        if (pin.dataType == gmpi::MP_AUDIO && pin.direction == gmpi::MP_IN)
            sources.push_back({pin.index, InputSource{}});
    for (const auto& input : o.inputs) {
        const PinInfo* pin = module.pin(input.first);
        if (pin == nullptr)
            throw UsageError("the module has no pin " + std::to_string(input.first));
        if (pin->dataType != gmpi::MP_AUDIO || pin->direction != gmpi::MP_IN)
            throw UsageError("pin " + std::to_string(input.first) + " is not an audio input");
    }
    for (auto& [pinIndex, given] : o.inputs) {
        if (given.kind == InputSource::File)
            given.file = std::make_unique<SampleFile>(given.path);
        for (auto& [index, source] : sources)
            if (index == pinIndex)
                source = std::move(given);
    }
    return sources;
}

// Writes out the rows printed so far before a trace line, so that the two
// keep their order where standard output and error share a pipe or a file.
// A failed write shows at the check after the block's rows: this may run
// within the module's call of the host.
void flushRowsBeforeTrace()
{
    std::fflush(stdout);
}

void traceToStandardError(AudioModule& module)
{
    module.host().onRecord = [&module](const HostRecord& r) {
        const int64_t base = r.block * module.blockLength();
        flushRowsBeforeTrace();
        switch (r.kind) {
        case HostRecord::Streaming:
            std::fprintf(stderr, "streaming pin=%d frame=%lld %s\n", r.pin, static_cast<long long>(base + r.frame), r.streaming ? "on" : "off");
            break;
        case HostRecord::Sleep:
            // After the block it is asked in, which may be shorter than the others.
            std::fprintf(stderr, "sleep frame=%lld\n", static_cast<long long>(base + r.frame));
            break;
        case HostRecord::Value:
            std::fprintf(stderr, "value pin=%d frame=%lld bytes=%s\n", r.pin, static_cast<long long>(base + r.frame), hexOf(r.bytes).c_str());
            break;
        }
    };
}

// A note for every control pin that no value event reaches: the module
// sees no value there (a host would send every pin's value first).
void noteControlPinsWithoutValue(const AudioModule& module, const std::vector<ValueEvent>& events)
{
    for (const PinInfo& pin : module.pins()) {
        const char* type = pin.dataType == gmpi::MP_FLOAT ? "float"
                           : pin.dataType == gmpi::MP_INT ? "int"
                           : pin.dataType == gmpi::MP_BOOL ? "bool"
                                                           : nullptr;
        if (type == nullptr || std::any_of(events.begin(), events.end(), [&](const ValueEvent& e) { return e.pin == pin.index; }))
            continue;
        std::fprintf(stderr, "vxhost: note: control pin %d (%s) gets no value; --set %d=VALUE gives it one\n", pin.index,
            type, pin.index);
    }
}

// Runs the blocks and prints every output frame. Input files are read as
// the blocks need them, the first block's before anything is printed.
void runAndPrint(AudioModule& module, const AudioOptions& o, const std::vector<ValueEvent>& events,
    std::vector<std::pair<int32_t, InputSource>>& sources)
{
    std::vector<int32_t> outputs;
    for (const PinInfo& pin : module.pins())
        if (pin.dataType == gmpi::MP_AUDIO && pin.direction == gmpi::MP_OUT)
            outputs.push_back(pin.index);
    auto printHeader = [&] {
        std::printf("frame");
        for (int32_t pin : outputs)
            std::printf(",pin%d", pin);
        std::printf("\n");
    };

    auto event = events.begin();
    for (int64_t start = 0; start < o.frames; start += o.block) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(o.block, o.frames - start));
        // Every source moves on by the block, whether or not the module runs.
        for (auto& [pinIndex, source] : sources)
            source.fill(module.buffer(pinIndex).data(), start, count, o.rate);
        if (start == 0) {
            printHeader();
            for (const auto& [pinIndex, source] : sources)
                module.sendStreaming(pinIndex, 0, source.streaming());
        }
        for (; event != events.end() && event->frame < start + count; ++event)
            module.sendValue(event->pin, static_cast<int32_t>(event->frame - start), event->bytes.data(), static_cast<int32_t>(event->bytes.size()));

        if (module.willRun()) {
            for (int32_t pin : outputs)
                std::fill(module.buffer(pin).begin(), module.buffer(pin).end(), o.fill);
        } else if (o.trace) {
            flushRowsBeforeTrace();
            std::fprintf(stderr, "asleep frame=%lld\n", static_cast<long long>(start));
        }
        module.runBlock(count);

        for (int32_t i = 0; i < count; ++i) {
            std::printf("%lld", static_cast<long long>(start + i));
            for (int32_t pin : outputs)
                std::printf(",%.9g", static_cast<double>(module.buffer(pin)[i]));
            std::printf("\n");
        }
        checkOutput();
    }
    if (o.frames == 0)
        printHeader();
}

} // namespace

int runAudio(const std::vector<std::string>& args)
{
    AudioOptions options;
    if (!parseAudioOptions(args, options))
        return printHelp(audioHelp);
    const std::unique_ptr<ModuleFile> file = openModuleFile(options.file);
    const std::u16string id = requireModule(*file, options.file, options.id, Side::Audio);
    const std::unique_ptr<AudioModule> module = createAudioModule(*file, id, options);
    // Every pin is checked before an input file is opened: opening may
    // wait (a FIFO without a writer) or fail.
    const std::vector<ValueEvent> events = typeValueEvents(*module, options);
    std::vector<std::pair<int32_t, InputSource>> sources = connectInputs(*module, options);
    if (options.frames > 0) // a run without frames sends no value at all
        noteControlPinsWithoutValue(*module, events);
    if (options.trace)
        traceToStandardError(*module);
    if (options.startUp)
        module->startUp();
    runAndPrint(*module, options, events, sources);
    return 0;
}

} // namespace vxhost
