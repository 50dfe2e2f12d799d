// Unit tests of the drawing base SeGuiCompositedGfxBase: its faces, binding
// to the host's IGuiHost and ICompositedHost, the redraw request, the kept
// rectangle and the default size.
#include "mp_gui_gfx.h"

#include <gtest/gtest.h>
#include "test_support.h"

#include <climits>
#include <vector>

namespace {

// A host whose faces can be withheld; records invalidateArea calls.
class DrawingHost final : public gmpi::IGuiHost, public gmpi::ICompositedHost {
public:
    // The two flags decide which host faces findInterface hands out, so each test can withhold
    // either the IGuiHost or the ICompositedHost face.
    DrawingHost(bool offerGuiHost, bool offerCompositedHost) : gui(offerGuiHost), composited(offerCompositedHost) {}

    // The out pointer is cleared first, so a refused face leaves null behind. MP_IID_UNKNOWN is
    // answered with the IGuiHost face even when gui is false. Each successful lookup adds one to
    // refCount, so a module that drops every face it took brings the count back to its starting 1.
    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override
    {
        *returnInterface = nullptr;
        if ((iid == gmpi::MP_IID_GUI_HOST && gui) || iid == gmpi::MP_IID_UNKNOWN)
            *returnInterface = static_cast<gmpi::IGuiHost*>(this);
        else if (iid == gmpi::MP_IID_COMPOSITED_HOST && composited)
            *returnInterface = static_cast<gmpi::ICompositedHost*>(this);
        else
            return gmpi::MP_NOSUPPORT;
        ++refCount;
        return gmpi::MP_OK;
    }
    // The reference calls only count. The host lives on the test's stack and is never deleted by
    // them.
    int32_t holdReference() override { return ++refCount; }
    int32_t dropReference() override { return --refCount; }
    int32_t acceptPinValue(int32_t, int32_t, int32_t, const void*) override { return gmpi::MP_OK; }
    // Only whether a rectangle came with the call is kept: true means the whole area was asked
    // for.
    int32_t invalidateArea(const gmpi::MpRect* rect) override
    {
        invalidated.push_back(rect == nullptr);
        return gmpi::MP_OK;
    }

    bool gui;
    bool composited;
    // Starts at 1 for the test's own hold; a count back at 1 after the module is gone means the
    // references balanced.
    int32_t refCount = 1;
    std::vector<bool> invalidated; // true: the whole area (no rectangle)
};

class Painter : public SeGuiCompositedGfxBase {
public:
    // Ties pin 0 to level, so that firing the handler of pin 0 runs onLevelChanged and asks the
    // host for a redraw.
    Painter() { registerPin(0, level, &Painter::onLevelChanged); }
    void onLevelChanged() { requestRedraw(); }

    using SeGuiCompositedGfxBase::areaHeight;
    using SeGuiCompositedGfxBase::areaWidth;
    using SeGuiCompositedGfxBase::drawingArea;

    MpGuiPin<int32_t> level;
};

// findInterface adds a reference, which is dropped at once because the Painter lives on the
// caller's stack. The returned face stays usable only as long as that Painter does.
ISeGraphicsComposited* drawingFaceOf(Painter& painter)
{
    void* face = nullptr;
    EXPECT_EQ(painter.findInterface(SE_IID_GRAPHICS_COMPOSITED, &face), gmpi::MP_OK);
    painter.dropReference(); // the test keeps the object alive itself
    return static_cast<ISeGraphicsComposited*>(face);
}

TEST(DrawingBase, BindingNeedsBothHostFaces)
{
    struct Case {
        bool guiHost;
        bool compositedHost;
        int32_t result;
    };
    // Only the case with both host faces binds. Missing either face makes bindHost return MP_FAIL.
    const Case cases[] = {{true, true, gmpi::MP_OK}, {false, true, gmpi::MP_FAIL}, {true, false, gmpi::MP_FAIL},
        {false, false, gmpi::MP_FAIL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "IGuiHost " << c.guiHost << " ICompositedHost " << c.compositedHost);
        DrawingHost host(c.guiHost, c.compositedHost);
        {
            Painter painter;
            EXPECT_EQ(painter.bindHost(static_cast<gmpi::IGuiHost*>(&host)), c.result);
        }
        EXPECT_EQ(host.refCount, 1) << "every face the module took is given back";
    }
    Painter painter;
    EXPECT_EQ(painter.bindHost(nullptr), gmpi::MP_FAIL);
}

TEST(DrawingBase, EveryFaceSharesOneReferenceCount)
{
    // Made with new because the last dropReference deletes the object.
    auto* painter = new Painter;
    ISeGraphicsComposited* drawing = nullptr;
    ASSERT_EQ(painter->findInterface(SE_IID_GRAPHICS_COMPOSITED, reinterpret_cast<void**>(&drawing)), gmpi::MP_OK);
    // The face found is the object's own ISeGraphicsComposited base, not a separate object.
    EXPECT_EQ(static_cast<void*>(drawing), static_cast<void*>(static_cast<ISeGraphicsComposited*>(painter)));
    gmpi::IMpUserInterface* gui = nullptr;
    ASSERT_EQ(drawing->findInterface(gmpi::MP_IID_GUI_PLUGIN, reinterpret_cast<void**>(&gui)), gmpi::MP_OK);
    EXPECT_EQ(gui, static_cast<gmpi::IMpUserInterface*>(painter));
    // The count was 3: one from creation and one per findInterface. Dropping through either face
    // lowers that one shared count, giving 2, then 1, then 0.
    EXPECT_EQ(drawing->dropReference(), 2);
    EXPECT_EQ(gui->dropReference(), 1);
    EXPECT_EQ(drawing->dropReference(), 0); // deleted
}

TEST(DrawingBase, EveryHandlerRunAsksForTheWholeArea)
{
    DrawingHost host(true, true);
    Painter painter;
    ASSERT_EQ(painter.bindHost(static_cast<gmpi::IGuiHost*>(&host)), gmpi::MP_OK);
    int32_t value = 3;
    // The handler is fired twice with the same value, and each run is recorded. The redraw request
    // does not depend on the value changing.
    for (int run = 0; run < 2; ++run) { // the same value again asks again
        ASSERT_EQ(painter.storePinValue(0, 0, 4, &value), gmpi::MP_OK);
        ASSERT_EQ(painter.firePinHandler(0, 0), gmpi::MP_OK);
    }
    EXPECT_EQ(host.invalidated, (std::vector<bool>{true, true}));
}

TEST(DrawingBase, PlaceInKeepsTheFourInts)
{
    Painter painter;
    ISeGraphicsComposited* face = drawingFaceOf(painter);
    // Before any placeIn, the kept rectangle gives a size of 0 by 0.
    EXPECT_EQ(painter.areaWidth(), 0);
    EXPECT_EQ(painter.areaHeight(), 0);
    struct Case {
        gmpi::MpRect rect;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {{10, 30, 5, 45}, 40, 20},    // width r3 - r2, height r1 - r0; no offset
        {{0, 20, 50, 10}, -40, 20},   // fourth below third: negative width
        {{7, 7, 7, 7}, 0, 0},
        {{INT_MIN, INT_MAX, -1, INT_MAX}, INT_MIN, -1}, // 32-bit differences wrap
    };
    for (const Case& c : cases) {
        EXPECT_EQ(face->placeIn(c.rect), gmpi::MP_OK);
        EXPECT_EQ(painter.drawingArea().r0, c.rect.r0);
        EXPECT_EQ(painter.drawingArea().r1, c.rect.r1);
        EXPECT_EQ(painter.drawingArea().r2, c.rect.r2);
        EXPECT_EQ(painter.drawingArea().r3, c.rect.r3);
        EXPECT_EQ(painter.areaWidth(), c.width);
        EXPECT_EQ(painter.areaHeight(), c.height);
    }
}

TEST(DrawingBase, DefaultSizeClampsEachSideTo15Through100)
{
    Painter painter;
    ISeGraphicsComposited* face = drawingFaceOf(painter);
    struct Case {
        gmpi::MpSize offered;
        gmpi::MpSize desired;
    };
    // Each side is clamped on its own: 14 becomes 15, 101 becomes 100, 500 becomes 100, 0 becomes
    // 15 and -20 becomes 15.
    const Case cases[] = {{{50, 60}, {50, 60}}, {{15, 100}, {15, 100}}, {{14, 101}, {15, 100}},
        {{500, 0}, {100, 15}}, {{INT_MIN, INT_MAX}, {15, 100}}, {{-20, 40}, {15, 40}}};
    for (const Case& c : cases) {
        // Pre-filled with -1, so a side that measureSize leaves unwritten fails the comparison.
        gmpi::MpSize desired{-1, -1};
        EXPECT_EQ(face->measureSize(c.offered, &desired), gmpi::MP_OK);
        EXPECT_EQ(desired.width, c.desired.width) << c.offered.width;
        EXPECT_EQ(desired.height, c.desired.height) << c.offered.height;
    }
}

TEST(DrawingBase, DefaultPaintAndSpareSlotsDoNothing)
{
    Painter painter;
    ISeGraphicsComposited* face = drawingFaceOf(painter);
    // The default paint returns MP_OK even with a null drawing context, and the reserved slots
    // answer MP_NOSUPPORT.
    EXPECT_EQ(face->paintInto(nullptr), gmpi::MP_OK);
    EXPECT_EQ(face->reservedSlot0(), gmpi::MP_NOSUPPORT);
    EXPECT_EQ(face->reservedSlot4(), gmpi::MP_NOSUPPORT);
}

} // namespace
