// Unit tests of the subtype-2 GUI base: its faces, the reference count,
// binding through IGuiHost2, and storing and notifying pins.
#include "mp_gui2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Tests the subtype-2 GUI base through Probe2, whose input handler writes input plus one to its
// output pin, and through two recording hosts. FaceHost offers either host face or both from one
// object and keeps each accepted pin value as a Sent record. SplitHost hands out separate IGuiHost
// and IGuiHost2 faces that share one reference count but record into different lists, so a test
// can tell which face the module sent through. Modules are made with new and released only by
// dropReference; hosts live on the stack, and their refCount shows whether the module took and
// gave back its reference. Tests bind a host, store a pin value, then fire its handler.
struct Sent {
    int32_t pin;
    int32_t subIndex;
    std::vector<uint8_t> bytes;
};

// A host that offers IGuiHost, IGuiHost2 or both, recording what arrives
// and counting its references.
class FaceHost final : public gmpi::IGuiHost, public gmpi::IGuiHost2 {
public:
    FaceHost(bool offerHost, bool offerHost2) : host(offerHost), host2(offerHost2) {}

    // Each successful lookup adds a reference; a refused one leaves the out pointer null and the
    // count unchanged. IMpUnknown is answered whatever the two flags say.
    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override
    {
        *returnInterface = nullptr;
        if (iid == gmpi::MP_IID_UNKNOWN)
            *returnInterface = static_cast<gmpi::IGuiHost*>(this);
        else if (iid == gmpi::MP_IID_GUI_HOST && host)
            *returnInterface = static_cast<gmpi::IGuiHost*>(this);
        else if (iid == gmpi::MP_IID_GUI_HOST2 && host2)
            *returnInterface = static_cast<gmpi::IGuiHost2*>(this);
        else
            return gmpi::MP_NOSUPPORT;
        ++refCount;
        return gmpi::MP_OK;
    }
    // The count never frees anything, since the host lives on the stack; tests read refCount,
    // where 1 means the module holds no reference.
    int32_t holdReference() override { return ++refCount; }
    int32_t dropReference() override { return --refCount; }

    // IGuiHost and IGuiHost2 alike.
    int32_t acceptPinValue(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data) override
    {
        // The bytes are copied, so a test can decode the sent value after the call has returned.
        auto* b = static_cast<const uint8_t*>(data);
        sent.push_back({pinIndex, subIndex, std::vector<uint8_t>(b, b + byteCount)});
        return gmpi::MP_OK;
    }

    bool host;
    bool host2;
    // The starting 1 is the test's own hold on the stack object.
    int32_t refCount = 1;
    std::vector<Sent> sent;
};

// A host whose IGuiHost2 face records apart from its IGuiHost face.
class SplitHost final : public gmpi::IMpUnknown {
public:
    // Lookups and references are forwarded to the owner, so a reference taken through either face
    // lands on the one refCount.
    struct Face : gmpi::IGuiHost2 {
        explicit Face(SplitHost& o) : owner(o) {}
        int32_t findInterface(const gmpi::MpGuid& iid, void** r) override { return owner.findInterface(iid, r); }
        int32_t holdReference() override { return owner.holdReference(); }
        int32_t dropReference() override { return owner.dropReference(); }
        int32_t acceptPinValue(int32_t pinIndex, int32_t, int32_t, const void*) override
        {
            owner.viaHost2.push_back(pinIndex);
            return gmpi::MP_OK;
        }
        SplitHost& owner;
    };
    struct OldFace : gmpi::IGuiHost {
        explicit OldFace(SplitHost& o) : owner(o) {}
        int32_t findInterface(const gmpi::MpGuid& iid, void** r) override { return owner.findInterface(iid, r); }
        int32_t holdReference() override { return owner.holdReference(); }
        int32_t dropReference() override { return owner.dropReference(); }
        int32_t acceptPinValue(int32_t pinIndex, int32_t, int32_t, const void*) override
        {
            owner.viaHost.push_back(pinIndex);
            return gmpi::MP_OK;
        }
        SplitHost& owner;
    };

    // IMpUnknown yields the SplitHost itself, while the two host interfaces are distinct
    // subobjects with their own pointers.
    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override
    {
        *returnInterface = nullptr;
        if (iid == gmpi::MP_IID_UNKNOWN)
            *returnInterface = static_cast<gmpi::IMpUnknown*>(this);
        else if (iid == gmpi::MP_IID_GUI_HOST)
            *returnInterface = static_cast<gmpi::IGuiHost*>(&oldFace);
        else if (iid == gmpi::MP_IID_GUI_HOST2)
            *returnInterface = static_cast<gmpi::IGuiHost2*>(&face);
        else
            return gmpi::MP_NOSUPPORT;
        ++refCount;
        return gmpi::MP_OK;
    }
    int32_t holdReference() override { return ++refCount; }
    int32_t dropReference() override { return --refCount; }

    Face face{*this};
    OldFace oldFace{*this};
    int32_t refCount = 1;
    std::vector<int32_t> viaHost;
    std::vector<int32_t> viaHost2;
};

class Probe2 : public SeGuiInvisibleBase {
public:
    // Pins take indices in order of registration: input is 0 and output is 1, which the tests
    // address by number.
    explicit Probe2(bool* destroyedFlag = nullptr) : destroyed(destroyedFlag)
    {
        registerPin(input, &Probe2::onInputChanged);
        registerPin(output);
    }
    ~Probe2() override
    {
        if (destroyed != nullptr)
            *destroyed = true;
    }
    // For example, an input of 2 assigns 3 and an input of 7 assigns 8.
    void onInputChanged()
    {
        ++notifications;
        output.assign(input.value() + 1);
    }

    MpGuiPin<int32_t> input;  // 0
    MpGuiPin<int32_t> output; // 1
    int notifications = 0;
    bool* destroyed;
};

TEST(GuiBase2, AnswersItsTwoFacesAndPinIntrospectionOnly)
{
    auto* module = new Probe2();
    // Going through IMpUserInterface2B picks one IMpUnknown base, the same pointer every face
    // lookup below must return.
    gmpi::IMpUnknown* unknown = static_cast<gmpi::IMpUserInterface2B*>(module);

    void* face = nullptr;
    for (const gmpi::MpGuid& iid : {gmpi::MP_IID_UNKNOWN, gmpi::MP_IID_GUI_PLUGIN2, gmpi::MP_IID_GUI_PLUGIN2B}) {
        ASSERT_EQ(unknown->findInterface(iid, &face), gmpi::MP_OK);
        EXPECT_EQ(face, static_cast<void*>(static_cast<gmpi::IMpUserInterface2B*>(module)));
        // Each lookup added a reference, so it is dropped at once to keep the count at 1 for the
        // final drop.
        static_cast<gmpi::IMpUnknown*>(face)->dropReference();
    }
    ASSERT_EQ(unknown->findInterface(MP_IID_PIN_INTROSPECTION, &face), gmpi::MP_OK);
    auto* pins = static_cast<IMpPinIntrospection*>(face);
    EXPECT_EQ(pins->pinCount(), 2);
    int32_t index = -1, type = -1, direction = 0;
    ASSERT_EQ(pins->describePin(1, &index, &type, &direction), gmpi::MP_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(type, gmpi::MP_INT);
    EXPECT_EQ(direction, gmpi::MP_DIR_NONE);
    pins->dropReference();

    // Not a subtype-1 module: the factory finds nothing to bind.
    for (const gmpi::MpGuid& iid : {gmpi::MP_IID_GUI_PLUGIN, MP_IID_OLD_SCHOOL_INIT, SE_IID_GRAPHICS_COMPOSITED}) {
        // The out pointer is set non-null first, so the check proves that a refused lookup writes
        // null.
        face = &face;
        EXPECT_EQ(unknown->findInterface(iid, &face), gmpi::MP_NOSUPPORT);
        EXPECT_EQ(face, nullptr);
    }
    EXPECT_EQ(unknown->findInterface(gmpi::MP_IID_UNKNOWN, nullptr), gmpi::MP_FAIL);
    // Returning 0 means the module deleted itself; it is not touched again.
    EXPECT_EQ(unknown->dropReference(), 0);
}

TEST(GuiBase2, ReferenceCountStartsAtOneAndDeletesAtZero)
{
    bool destroyed = false;
    auto* module = new Probe2(&destroyed);
    EXPECT_EQ(module->holdReference(), 2);
    EXPECT_EQ(module->dropReference(), 1);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(module->dropReference(), 0);
    EXPECT_TRUE(destroyed);
}

TEST(GuiBase2, BindsOnlyToAHostWithIGuiHost2)
{
    FaceHost oldHost(true, false);
    auto* module = new Probe2();
    EXPECT_EQ(module->bindHost(static_cast<gmpi::IGuiHost*>(&oldHost)), gmpi::MP_NOSUPPORT);
    // Neither refused binding took a reference, so oldHost's count stays at its starting 1.
    EXPECT_EQ(module->bindHost(nullptr), gmpi::MP_NOSUPPORT);
    EXPECT_EQ(oldHost.refCount, 1);
    // Unbound: a handler's assign stores but has no one to send to.
    EXPECT_EQ(module->storePinValue(0, 0, 4, "\x02\0\0\0"), gmpi::MP_OK);
    EXPECT_EQ(module->firePinHandler(0, 0), gmpi::MP_OK);
    EXPECT_EQ(module->output.value(), 3);
    EXPECT_TRUE(oldHost.sent.empty());

    // Bound: one reference held until destruction; a second binding
    // releases the first host.
    FaceHost first(false, true);
    FaceHost second(true, true);
    // The module finds IGuiHost2 by asking the host, so a host passed through its IGuiHost pointer
    // still binds when it offers both faces.
    EXPECT_EQ(module->bindHost(static_cast<gmpi::IGuiHost2*>(&first)), gmpi::MP_OK);
    EXPECT_EQ(first.refCount, 2);
    EXPECT_EQ(module->bindHost(static_cast<gmpi::IGuiHost*>(&second)), gmpi::MP_OK);
    EXPECT_EQ(first.refCount, 1);
    EXPECT_EQ(second.refCount, 2);
    // Deleting the module drops the reference it held on the host it is bound to.
    module->dropReference();
    EXPECT_EQ(second.refCount, 1);
}

TEST(GuiBase2, SendsThroughIGuiHost2AtSubIndexZero)
{
    SplitHost host;
    auto* module = new Probe2();
    ASSERT_EQ(module->bindHost(&host), gmpi::MP_OK);
    const int32_t seven = 7;
    EXPECT_EQ(module->storePinValue(0, 5, 4, &seven), gmpi::MP_OK);
    // The handler runs whatever subIndex is fired, and sends 8 for pin 1. The next fire runs it
    // again, but assigning the same value sends nothing, so viaHost2 stays {1} while notifications
    // reaches 2.
    EXPECT_EQ(module->firePinHandler(0, 9), gmpi::MP_OK);
    EXPECT_EQ(module->firePinHandler(0, 0), gmpi::MP_OK); // unchanged: nothing sent
    EXPECT_EQ(module->notifications, 2);
    EXPECT_EQ(host.viaHost2, std::vector<int32_t>{1});
    EXPECT_TRUE(host.viaHost.empty());
    // A pin without a binding answers 0; an unknown index -1.
    EXPECT_EQ(module->firePinHandler(1, 0), gmpi::MP_OK);
    // Only indices 0 and 1 exist, so 2 and -1 fail.
    EXPECT_EQ(module->storePinValue(2, 0, 4, &seven), gmpi::MP_FAIL);
    EXPECT_EQ(module->firePinHandler(-1, 0), gmpi::MP_FAIL);
    EXPECT_EQ(module->startUp(), gmpi::MP_OK);
    module->dropReference();
    // Back to 1: the module gave up its one reference on destruction, and every lookup it made was
    // balanced.
    EXPECT_EQ(host.refCount, 1);

    FaceHost recording(false, true);
    module = new Probe2();
    ASSERT_EQ(module->bindHost(static_cast<gmpi::IGuiHost2*>(&recording)), gmpi::MP_OK);
    module->storePinValue(0, 3, 4, &seven);
    module->firePinHandler(0, 3);
    ASSERT_EQ(recording.sent.size(), 1u);
    EXPECT_EQ(recording.sent[0].pin, 1);
    // The value was stored at subIndex 3, yet the output goes out at subIndex 0.
    EXPECT_EQ(recording.sent[0].subIndex, 0);
    int32_t value = 0;
    ASSERT_EQ(recording.sent[0].bytes.size(), 4u);
    std::memcpy(&value, recording.sent[0].bytes.data(), 4);
    // 8 is input 7 plus one, as written by onInputChanged.
    EXPECT_EQ(value, 8);
    module->dropReference();
}

} // namespace
