// Every registered module of every built module file, created the way a host
// creates it and destroyed again: the host's references come back, the last
// reference destroys the module, and (in the sanitizer build) nothing leaks.
// New module files and IDs are picked up from the module folder.
#include "audio_host.h"
#include "gui_host.h"
#include "module_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every interface ID a module might be asked for. Each module must answer each one with either OK
// or NOSUPPORT.
const gmpi::MpGuid everyInterface[] = {
    gmpi::MP_IID_UNKNOWN, gmpi::MP_IID_FACTORY, gmpi::MP_IID_FACTORY2, gmpi::MP_IID_PLUGIN,
    gmpi::MP_IID_PLUGIN2, gmpi::MP_IID_AUDIO_HOST, gmpi::MP_IID_GUI_PLUGIN, gmpi::MP_IID_GUI_PLUGIN2,
    gmpi::MP_IID_GUI_PLUGIN2B, gmpi::MP_IID_GUI_HOST, gmpi::MP_IID_GUI_HOST2, gmpi::MP_IID_COMPOSITED_HOST,
    MP_IID_OLD_SCHOOL_INIT, SE_IID_GRAPHICS_COMPOSITED, MP_IID_PIN_INTROSPECTION,
};

std::string narrow(const std::u16string& text)
{
    // Cuts each unit to a char. Used only for the trace label.
    return std::string(text.begin(), text.end());
}

// Asks the module for every interface there is, giving each back at once.
void queryEveryInterface(gmpi::IMpUnknown* module)
{
    for (const gmpi::MpGuid& iid : everyInterface) {
        void* face = nullptr;
        const int32_t result = module->findInterface(iid, &face);
        EXPECT_TRUE(result == gmpi::MP_OK || result == gmpi::MP_NOSUPPORT) << result;
        // OK must come with a pointer and a refusal without one. Each granted reference is dropped
        // at once, so the final drop can reach 0.
        EXPECT_EQ(result == gmpi::MP_OK, face != nullptr);
        if (face != nullptr)
            static_cast<gmpi::IMpUnknown*>(face)->dropReference();
    }
}

// Creates, starts and runs one audio-side module, then drops it.
void liveAudioModule(const vxhost::ModuleFile& file, const std::u16string& id)
{
    // A host running 16-frame blocks. The buffers and runBlock below use that same 16.
    vxhost::AudioHost host(48000.0f, 16);
    void* object = nullptr;
    ASSERT_EQ(file.factory()->makeInstance(id.c_str(), gmpi::MP_SUB_TYPE_AUDIO, &host, &object), gmpi::MP_OK);
    auto* module = static_cast<gmpi::IMpUnknown*>(object);
    queryEveryInterface(module);
    void* face = nullptr;
    ASSERT_EQ(module->findInterface(gmpi::MP_IID_PLUGIN2, &face), gmpi::MP_OK);
    auto* plugin = static_cast<gmpi::IMpPlugin2*>(face);
    // Keeps the sample storage alive until the module is dropped. When the outer vector grows, the
    // inner vectors move, and their data pointers stay valid.
    std::vector<std::vector<float>> buffers;
    for (const vxhost::PinInfo& pin : vxhost::pinLayout(module)) {
        if (pin.dataType == gmpi::MP_AUDIO) {
            buffers.emplace_back(16, 0.25f);
            plugin->attachBuffer(pin.index, buffers.back().data());
        }
    }
    EXPECT_EQ(plugin->startUp(), gmpi::MP_OK);
    // A zero-initialised event with only its type set, handed to the single block run.
    gmpi::MpEvent announce{};
    announce.eventType = gmpi::EVENT_ANNOUNCE_OUTPUTS;
    plugin->runBlock(16, &announce);
    // The plugin's reference from findInterface is released first, so the module's own drop can
    // return 0.
    plugin->dropReference();
    EXPECT_EQ(module->dropReference(), 0) << "the host's last reference did not destroy the module";
    EXPECT_EQ(host.refCount, 1) << "the module kept a reference to its host";
}

// Creates, binds and starts one GUI-side module, then drops it.
void liveGuiModule(const vxhost::ModuleFile& file, const std::u16string& id, int32_t subtype)
{
    vxhost::GuiHost host;
    void* object = nullptr;
    ASSERT_EQ(file.factory()->makeInstance(id.c_str(), subtype, static_cast<gmpi::IGuiHost*>(&host), &object), gmpi::MP_OK);
    auto* module = static_cast<gmpi::IMpUnknown*>(object);
    queryEveryInterface(module);
    // GUI2 modules are bound through IGuiHost2 before startUp. Others go straight to startUp,
    // having been handed the host at creation.
    if (subtype == gmpi::MP_SUB_TYPE_GUI2) {
        void* face = nullptr;
        ASSERT_EQ(module->findInterface(gmpi::MP_IID_GUI_PLUGIN2B, &face), gmpi::MP_OK);
        auto* ui = static_cast<gmpi::IMpUserInterface2B*>(face);
        EXPECT_EQ(ui->bindHost(static_cast<gmpi::IGuiHost2*>(&host)), gmpi::MP_OK);
        EXPECT_EQ(ui->startUp(), gmpi::MP_OK);
        ui->dropReference();
    } else {
        void* face = nullptr;
        ASSERT_EQ(module->findInterface(gmpi::MP_IID_GUI_PLUGIN, &face), gmpi::MP_OK);
        auto* ui = static_cast<gmpi::IMpUserInterface*>(face);
        EXPECT_EQ(ui->startUp(), gmpi::MP_OK);
        ui->dropReference();
    }
    EXPECT_EQ(module->dropReference(), 0) << "the host's last reference did not destroy the module";
    EXPECT_EQ(host.refCount, 1) << "the module kept a reference to its host";
}

TEST(ModuleLifetime, EveryRegisteredModuleIsFreedWithTheHostsLastReference)
{
    const std::vector<std::string> files = vxtest::moduleFileNames();
    ASSERT_FALSE(files.empty());
    for (const std::string& name : files) {
        vxhost::ModuleFile file(vxtest::modulePath(name));
        const auto entries = file.modules();
        EXPECT_FALSE(entries.empty()) << name;
        for (const vxhost::ModuleEntry& entry : entries) {
            SCOPED_TRACE(name + " " + narrow(entry.id));
            // The entry's subtype decides whether the module runs on the audio path or the GUI
            // path.
            if (entry.subtype == gmpi::MP_SUB_TYPE_AUDIO)
                liveAudioModule(file, entry.id);
            else
                liveGuiModule(file, entry.id, entry.subtype);
        }
    }
}

// A host that lacks interfaces a module asks for: whether creation and
// binding succeed or fail, the module takes no host reference with it.
TEST(ModuleLifetime, HostLackingInterfacesGetsEveryReferenceBack)
{
    // Host variants, each offering a different set of its interfaces. The one field tested by
    // name, guiHost2, decides whether binding may succeed.
    const vxhost::GuiHostFaces faceSets[] = {
        {false, false, false}, {true, false, false}, {false, true, false}, {true, true, false}, {false, false, true},
    };
    for (const std::string& name : vxtest::moduleFileNames()) {
        vxhost::ModuleFile file(vxtest::modulePath(name));
        for (const vxhost::ModuleEntry& entry : file.modules()) {
            SCOPED_TRACE(name + " " + narrow(entry.id));
            for (const vxhost::GuiHostFaces& faces : faceSets) {
                // An audio-side module is offered a GUI host, which lacks IAudioHost.
                vxhost::GuiHost host(faces);
                void* object = nullptr;
                const int32_t made = file.factory()->makeInstance(entry.id.c_str(), entry.subtype,
                    static_cast<gmpi::IGuiHost*>(&host), &object);
                // Any answer other than these three is an error, and only OK may hand back an
                // object.
                EXPECT_TRUE(made == gmpi::MP_OK || made == gmpi::MP_FAIL || made == gmpi::MP_NOSUPPORT) << made;
                EXPECT_EQ(made == gmpi::MP_OK, object != nullptr);
                if (entry.subtype == gmpi::MP_SUB_TYPE_AUDIO) {
                    EXPECT_NE(made, gmpi::MP_OK);
                }
                if (object == nullptr) {
                    // Failed creation must leave the host holding only its own reference.
                    EXPECT_EQ(host.refCount, 1);
                    continue;
                }
                auto* module = static_cast<gmpi::IMpUnknown*>(object);
                if (entry.subtype == gmpi::MP_SUB_TYPE_GUI2) {
                    void* face = nullptr;
                    ASSERT_EQ(module->findInterface(gmpi::MP_IID_GUI_PLUGIN2B, &face), gmpi::MP_OK);
                    auto* ui = static_cast<gmpi::IMpUserInterface2B*>(face);
                    const int32_t bound = ui->bindHost(static_cast<gmpi::IGuiHost2*>(&host));
                    // Binding succeeds exactly when the host offers IGuiHost2. Otherwise it
                    // answers MP_NOSUPPORT.
                    EXPECT_EQ(bound, faces.guiHost2 ? gmpi::MP_OK : gmpi::MP_NOSUPPORT);
                    ui->dropReference();
                }
                EXPECT_EQ(module->dropReference(), 0);
                // Whether binding succeeded or not, the last drop destroys the module and gives
                // the host back its reference.
                EXPECT_EQ(host.refCount, 1);
            }
        }
    }
}

} // namespace
