// libFuzzer target: one input is one host session with one GUI-side module
// of any loaded module file. The input picks the module and which host
// interfaces the host offers, then a sequence of host calls: storePinValue
// with any index, sub-index, byte count and bytes, firePinHandler, startUp,
// interface queries and, for drawing modules, placeIn, measureSize and
// paintInto into a canvas of any size. The module is destroyed when the
// input ends, at whatever point that is.
#include "canvas.h"
#include "fuzz_input.h"
#include "held_faces.h"
#include "gui_host.h"
#include "module_set.h"

#include <algorithm>
#include <limits>
#include <memory>

using namespace vxfuzz;

namespace {

ModuleSet* modules = nullptr;
std::vector<const RegisteredModule*> guiModules;

const float specialFloats[] = {
    0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 10.0f, -10.0f, 100.0f, 1e-30f, 1e30f,
    std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(), 2147483648.0f, -2147483904.0f, 0.999999f,
};

const int32_t specialInts[] = {
    0, 1, -1, 2, 7, 8, 9, 10, 99, 100, 255, 256, 1000, 65535,
    std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
    std::numeric_limits<int32_t>::min() + 1, -100,
};

class Session {
public:
    Session(FuzzInput& in, const RegisteredModule& m) : input(in), registered(m)
    {
        currentModule = m.name;
        // Now and then a host that lacks an interface a module may ask for.
        const uint8_t lacks = input.u8();
        vxhost::GuiHostFaces faces;
        if (lacks >= 0xF0) {
            faces.guiHost = (lacks & 1) == 0;
            faces.guiHost2 = (lacks & 2) == 0;
            faces.compositedHost = (lacks & 4) == 0;
        }
        host = std::make_unique<vxhost::GuiHost>(faces);
    }

    void run()
    {
        gdiplusObjects = vxhost::liveGdiplusObjects();
        gdiplusStartups = vxhost::liveGdiplusStartups();
        gmpi::IMpFactory2* factory = registered.file->factory();
        const int32_t subtype = registered.entry.subtype;
        void* object = nullptr;
        const int32_t made = factory->makeInstance(registered.entry.id.c_str(), subtype,
            static_cast<gmpi::IGuiHost*>(host.get()), &object);
        checkResult("makeInstance", made);
        if ((made == gmpi::MP_OK) != (object != nullptr))
            violated("makeInstance result and object disagree", made);
        if (made != gmpi::MP_OK) {
            // Only a host lacking an interface may see a registered module fail.
            if (host->faces.guiHost && host->faces.compositedHost)
                violated("a registered GUI module could not be made", made);
            checkHostReleased();
            return;
        }
        unknown = static_cast<gmpi::IMpUnknown*>(object);
        bool bound = true;
        if (subtype == gmpi::MP_SUB_TYPE_GUI2) {
            face2 = queryFace<gmpi::IMpUserInterface2B>(gmpi::MP_IID_GUI_PLUGIN2B);
            if (face2 == nullptr)
                violated("subtype-2 module without IMpUserInterface2B");
            const int32_t result = face2->bindHost(static_cast<gmpi::IGuiHost2*>(host.get()));
            checkResult("bindHost", result);
            if (result != gmpi::MP_OK && host->faces.guiHost2)
                violated("bindHost failed with the host's interfaces all there", result);
            bound = result == gmpi::MP_OK;
        } else {
            face = queryFace<gmpi::IMpUserInterface>(gmpi::MP_IID_GUI_PLUGIN);
            if (face == nullptr)
                violated("subtype-1 module without IMpUserInterface");
        }
        graphics = queryFace<ISeGraphicsComposited>(SE_IID_GRAPHICS_COMPOSITED);
        refreshLayout();

        if (bound) {
            // startUp comes first unless the input's next byte defers it.
            if (input.u8() != 0xA5)
                startUp();
            while (!input.empty())
                step();
        }

        if (face != nullptr)
            face->dropReference();
        if (face2 != nullptr)
            face2->dropReference();
        if (graphics != nullptr)
            graphics->dropReference();
        heldFaces.dropAll();
        const int32_t remaining = unknown->dropReference();
        if (remaining != 0)
            violated("module references left after the host dropped its last", remaining);
        checkHostReleased();
        if (vxhost::liveGdiplusObjects() != gdiplusObjects || vxhost::liveGdiplusStartups() != gdiplusStartups)
            violated("GDI+ objects or start-ups left after the module was destroyed",
                vxhost::liveGdiplusObjects() - gdiplusObjects + vxhost::liveGdiplusStartups() - gdiplusStartups);
    }

    void step()
    {
        switch (input.u8() % 12) {
        case 0:
        case 1:
        case 2: store(); break;
        case 3:
        case 4: fire(); break;
        case 5:
        case 6: store(); fire(); break;
        case 7:
            if (!started)
                startUp();
            break;
        case 8: heldFaces.query(input, unknown); break;
        case 9: heldFaces.dropOne(input); break;
        default: draw(); break;
        }
        checkRecords();
    }

private:
    template <class T>
    T* queryFace(const gmpi::MpGuid& iid)
    {
        void* found = nullptr;
        checkResult("findInterface", unknown->findInterface(iid, &found));
        return static_cast<T*>(found);
    }

    void checkHostReleased()
    {
        if (host->refCount != 1)
            violated("host references left after the module was destroyed", host->refCount - 1);
    }

    void refreshLayout()
    {
        layout = vxhost::pinLayout(unknown);
        for (const vxhost::PinInfo& p : layout)
            if (p.direction != gmpi::MP_DIR_NONE)
                violated("GUI pin with a direction", p.index);
    }

    int32_t anyPin()
    {
        const uint8_t how = input.u8();
        if (how < 200 && !layout.empty())
            return layout[how % layout.size()].index;
        const int32_t next = layout.empty() ? 0 : layout.back().index + 1;
        switch (how % 8) {
        case 0: return -1;
        case 1: return next;
        case 2: return next + static_cast<int32_t>(input.u8() % 8);
        case 3: return std::numeric_limits<int32_t>::min();
        case 4: return std::numeric_limits<int32_t>::max();
        case 5: return static_cast<int32_t>(input.u16() % 2048);
        default: return input.i32();
        }
    }

    int32_t anySubIndex()
    {
        const uint8_t how = input.u8();
        if (how < 200)
            return 0;
        return how < 230 ? static_cast<int32_t>(how % 4) - 1 : input.i32();
    }

    const vxhost::PinInfo* pinInfo(int32_t index) const
    {
        for (const vxhost::PinInfo& p : layout)
            if (p.index == index)
                return &p;
        return nullptr;
    }

    void store()
    {
        const int32_t pin = anyPin();
        const int32_t subIndex = anySubIndex();
        std::vector<uint8_t> bytes;
        int32_t byteCount = 0;
        bool nullData = false;
        const uint8_t how = input.u8();
        if (how < 100) {
            // A value of the pin's own type, often a telling one.
            const vxhost::PinInfo* info = pinInfo(pin);
            const int32_t type = info != nullptr ? info->dataType : gmpi::MP_INT;
            if (type == gmpi::MP_FLOAT) {
                bytes.resize(4);
                const float v = specialFloats[input.pick(std::size(specialFloats))];
                std::memcpy(bytes.data(), &v, 4);
            } else if (type == gmpi::MP_INT) {
                bytes.resize(4);
                const int32_t v = (how & 1) != 0 ? specialInts[input.pick(std::size(specialInts))] : input.i32();
                std::memcpy(bytes.data(), &v, 4);
            } else if (type == gmpi::MP_BOOL) {
                bytes.resize(1);
                bytes[0] = input.u8();
            } else {
                bytes.resize(input.u8() % 64);
                input.bytes(bytes.data(), bytes.size());
            }
            byteCount = static_cast<int32_t>(bytes.size());
        } else if (how < 200) {
            // Any byte count up to a few hundred, with that many bytes.
            bytes.resize(how < 180 ? input.u8() % 12 : input.u16() % 600);
            input.bytes(bytes.data(), bytes.size());
            byteCount = static_cast<int32_t>(bytes.size());
        } else if (how < 230) {
            // A negative count, with or without bytes behind it.
            byteCount = -1 - static_cast<int32_t>(input.u16());
            bytes.resize(4);
            nullData = (how & 1) != 0;
        } else {
            // Null data with a count.
            byteCount = static_cast<int32_t>(input.u8());
            nullData = true;
        }
        const void* data = nullData || bytes.empty() ? nullptr : bytes.data();
        const int32_t result = face != nullptr ? face->storePinValue(pin, subIndex, byteCount, data)
                                               : face2->storePinValue(pin, subIndex, byteCount, data);
        checkResult("storePinValue", result);
        refreshLayout();
        lastStored = pin;
    }

    void fire()
    {
        const int32_t pin = (input.u8() & 1) != 0 ? lastStored : anyPin();
        const int32_t subIndex = anySubIndex();
        const int32_t result = face != nullptr ? face->firePinHandler(pin, subIndex) : face2->firePinHandler(pin, subIndex);
        checkResult("firePinHandler", result);
        if (result == gmpi::MP_OK && pinInfo(pin) == nullptr) {
            refreshLayout();
            if (pinInfo(pin) == nullptr)
                violated("firePinHandler answered 0 for a pin the module lacks", pin);
        }
    }

    // A host starts a module once, here at any point of the session.
    void startUp()
    {
        started = true;
        checkResult("startUp", face != nullptr ? face->startUp() : face2->startUp());
        refreshLayout();
    }

    void draw()
    {
        if (graphics == nullptr)
            return;
        switch (input.u8() % 3) {
        case 0: {
            gmpi::MpRect rect{};
            for (int32_t* side : {&rect.r0, &rect.r1, &rect.r2, &rect.r3})
                *side = (input.u8() & 1) != 0 ? static_cast<int32_t>(input.u16() % 2048) - 256 : input.i32();
            checkResult("placeIn", graphics->placeIn(rect));
            break;
        }
        case 1: {
            // A paint frees every GDI+ object it makes before returning.
            const int32_t width = static_cast<int32_t>(input.u16() % 400) - 8;
            const int32_t height = static_cast<int32_t>(input.u16() % 400) - 8;
            vxhost::Canvas canvas(width, height);
            const int32_t before = vxhost::liveGdiplusObjects();
            checkResult("paintInto", graphics->paintInto(canvas.deviceContext()));
            if (vxhost::liveGdiplusObjects() != before)
                violated("GDI+ objects left alive by a paint", vxhost::liveGdiplusObjects() - before);
            break;
        }
        default: {
            gmpi::MpSize offered{input.i32(), input.i32()};
            if ((input.u8() & 1) != 0)
                offered = {static_cast<int32_t>(input.u16() % 4096), static_cast<int32_t>(input.u16() % 4096)};
            gmpi::MpSize desired{};
            checkResult("measureSize", graphics->measureSize(offered, &desired));
            break;
        }
        }
    }

    // Values the module sent: only for pins it has, at sub-index 0.
    void checkRecords()
    {
        if (host->records.empty())
            return;
        refreshLayout();
        for (const vxhost::GuiRecord& r : host->records) {
            if (r.kind != vxhost::GuiRecord::Value)
                continue;
            if (pinInfo(r.pin) == nullptr)
                violated("module sent a value for a pin it lacks", r.pin);
            if (r.subIndex != 0)
                violated("module sent a value with a sub-index", r.subIndex);
        }
        host->records.clear();
    }

    FuzzInput& input;
    const RegisteredModule& registered;
    std::unique_ptr<vxhost::GuiHost> host;
    gmpi::IMpUnknown* unknown = nullptr;
    gmpi::IMpUserInterface* face = nullptr;
    gmpi::IMpUserInterface2B* face2 = nullptr;
    ISeGraphicsComposited* graphics = nullptr;
    std::vector<vxhost::PinInfo> layout;
    HeldFaces heldFaces;
    int32_t lastStored = 0;
    bool started = false;
    int32_t gdiplusObjects = 0;
    int32_t gdiplusStartups = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    modules = new ModuleSet(VX_MODULE_DIR);
    for (int32_t subtype : {gmpi::MP_SUB_TYPE_GUI, gmpi::MP_SUB_TYPE_GUI2})
        for (const RegisteredModule* m : modules->ofSubtype(subtype))
            guiModules.push_back(m);
    if (guiModules.empty()) {
        std::fprintf(stderr, "no GUI-side modules registered\n");
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint16_t which = input.u16();
    Session session(input, *guiModules[which % guiModules.size()]);
    session.run();
    return 0;
}
