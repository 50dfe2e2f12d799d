/*
 * Implements the host side of one GUI-side module. GuiModule creates the module through the file's
 * factory, handing it the embedded GuiHost, then queries it for the subtype-1 or subtype-2
 * interface and reads its pin layout. Calls from the module land in GuiHost, which appends a
 * GuiRecord and passes it to onRecord. takeRecords hands the gathered records to the caller and
 * empties the list. Store, fire and start-up calls go to whichever of face or face2 creation
 * filled.
 */
#include "gui_host.h"

#include <cstring>

namespace vxhost {

// Any size other than 4 bytes gives 0.0f rather than an error; asInt follows the same rule.
float GuiRecord::asFloat() const
{
    float value = 0.0f;
    if (bytes.size() == 4)
        std::memcpy(&value, bytes.data(), 4);
    return value;
}

int32_t GuiRecord::asInt() const
{
    int32_t value = 0;
    if (bytes.size() == 4)
        std::memcpy(&value, bytes.data(), 4);
    return value;
}

std::u16string GuiRecord::asText() const
{
    // The bytes are read as UTF-16 code units, and an odd trailing byte is dropped: 5 bytes give 2
    // characters.
    std::u16string text(bytes.size() / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

int32_t GuiHost::findInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    if (returnInterface == nullptr)
        return gmpi::MP_FAIL;
    *returnInterface = nullptr;
    // MP_IID_UNKNOWN is answered even when every flag in faces is off; each other interface is
    // answered only when its flag is set.
    if (iid == gmpi::MP_IID_UNKNOWN)
        *returnInterface = static_cast<gmpi::IGuiHost*>(this);
    else if (iid == gmpi::MP_IID_GUI_HOST && faces.guiHost)
        *returnInterface = static_cast<gmpi::IGuiHost*>(this);
    else if (iid == gmpi::MP_IID_GUI_HOST2 && faces.guiHost2)
        *returnInterface = static_cast<gmpi::IGuiHost2*>(this);
    else if (iid == gmpi::MP_IID_COMPOSITED_HOST && faces.compositedHost)
        *returnInterface = static_cast<gmpi::ICompositedHost*>(this);
    else
        return gmpi::MP_NOSUPPORT;
    // Each interface handed out takes a reference for the caller to drop; refCount only counts,
    // because GuiModule owns the host.
    holdReference();
    return gmpi::MP_OK;
}

void GuiHost::add(GuiRecord record)
{
    records.push_back(std::move(record));
    if (onRecord)
        onRecord(records.back());
}

int32_t GuiHost::acceptPinValue(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data)
{
    GuiRecord record{GuiRecord::Value, pinIndex, subIndex, {}};
    // A null pointer or a count of 0 or below still records a Value, with no bytes.
    if (data != nullptr && byteCount > 0) {
        auto* bytes = static_cast<const uint8_t*>(data);
        record.bytes.assign(bytes, bytes + byteCount);
    }
    add(std::move(record));
    return gmpi::MP_OK;
}

int32_t GuiHost::invalidateArea(const gmpi::MpRect* /*rect: the whole area when null*/)
{
    // The rectangle is ignored: every call records one Redraw with pin -1.
    add(GuiRecord{GuiRecord::Redraw, -1, 0, {}});
    return gmpi::MP_OK;
}

GuiModule::GuiModule(const ModuleFile& file, const std::u16string& id, GuiHostFaces faces)
    : guiHost(faces)
{
    const int32_t subtype = file.subtypeOf(id);
    // An ID that is not registered under either GUI subtype throws MP_NOSUPPORT before the factory
    // is called.
    if (subtype != gmpi::MP_SUB_TYPE_GUI && subtype != gmpi::MP_SUB_TYPE_GUI2)
        throw GuiCreationError("no GUI-side module of that ID", gmpi::MP_NOSUPPORT);
    const int32_t result = create(file, id, subtype);
    if (result != gmpi::MP_OK)
        throw GuiCreationError("creating the module failed with " + std::to_string(result), result);
}

GuiModule::GuiModule(const ModuleFile& file, const std::u16string& id, int32_t subtype, GuiHostFaces faces)
    : guiHost(faces)
{
    const int32_t result = create(file, id, subtype);
    if (result != gmpi::MP_OK)
        throw GuiCreationError("creating the module failed with " + std::to_string(result), result);
}

GuiModule::~GuiModule()
{
    // The last reference goes: the module is destroyed.
    face.reset();
    face2.reset();
    unknown.reset();
}

int32_t GuiModule::creationResult(const ModuleFile& file, const std::u16string& id, int32_t subtype, GuiHostFaces faces)
{
    try {
        // The module is built and destroyed within this scope; only GuiCreationError becomes a
        // code, and any other exception propagates.
        GuiModule module(file, id, subtype, faces);
        return gmpi::MP_OK;
    } catch (const GuiCreationError& e) {
        return e.result;
    }
}

int32_t GuiModule::create(const ModuleFile& file, const std::u16string& id, int32_t subtype)
{
    moduleSubtype = subtype;
    void* object = nullptr;
    const int32_t result = file.factory()->makeInstance(id.c_str(), subtype, static_cast<gmpi::IGuiHost*>(&guiHost), &object);
    if (result != gmpi::MP_OK)
        return result;
    // A factory that answers MP_OK but returns no object counts as a failure.
    if (object == nullptr)
        return gmpi::MP_FAIL;
    unknown = Ref<gmpi::IMpUnknown>(static_cast<gmpi::IMpUnknown*>(object));
    if (subtype == gmpi::MP_SUB_TYPE_GUI2) {
        // A subtype-2 module is bound by the host itself.
        face2 = query<gmpi::IMpUserInterface2B>(unknown.get(), gmpi::MP_IID_GUI_PLUGIN2B);
        if (!face2)
            return gmpi::MP_NOSUPPORT;
        const int32_t bound = face2->bindHost(static_cast<gmpi::IGuiHost2*>(&guiHost));
        if (bound != gmpi::MP_OK)
            return bound;
    } else {
        face = query<gmpi::IMpUserInterface>(unknown.get(), gmpi::MP_IID_GUI_PLUGIN);
        if (!face)
            return gmpi::MP_NOSUPPORT;
    }
    // The layout is read only after the interface query succeeds and, for subtype 2, bindHost
    // succeeds.
    layout = pinLayout(unknown.get());
    return gmpi::MP_OK;
}

const std::vector<PinInfo>& GuiModule::refreshPins()
{
    layout = pinLayout(unknown.get());
    return layout;
}

const PinInfo* GuiModule::pin(int32_t index) const
{
    for (const PinInfo& p : layout)
        if (p.index == index)
            return &p;
    return nullptr;
}

int32_t GuiModule::startUp()
{
    // Construction either fills face (subtype 2 fills face2 instead) or throws, so the branch
    // taken is never null.
    return face ? face->startUp() : face2->startUp();
}

int32_t GuiModule::storePinValue(int32_t pinIndex, const void* data, int32_t byteCount, int32_t subIndex)
{
    return face ? face->storePinValue(pinIndex, subIndex, byteCount, data)
                : face2->storePinValue(pinIndex, subIndex, byteCount, data);
}

int32_t GuiModule::firePinHandler(int32_t pinIndex, int32_t subIndex)
{
    return face ? face->firePinHandler(pinIndex, subIndex) : face2->firePinHandler(pinIndex, subIndex);
}

int32_t GuiModule::storeText(int32_t pinIndex, const std::u16string& text)
{
    return storePinValue(pinIndex, text.data(), static_cast<int32_t>(text.size() * 2));
}

int32_t GuiModule::storeBytes(int32_t pinIndex, const std::vector<uint8_t>& bytes)
{
    return storePinValue(pinIndex, bytes.data(), static_cast<int32_t>(bytes.size()));
}

int32_t GuiModule::storeThenNotify(int32_t pinIndex, int32_t storeResult)
{
    // The handler fires even when the store failed, and the store's error wins: a store result of
    // 3 with a fire result of 0 gives 3.
    const int32_t fired = firePinHandler(pinIndex);
    return storeResult != gmpi::MP_OK ? storeResult : fired;
}

std::vector<GuiRecord> GuiModule::takeRecords()
{
    std::vector<GuiRecord> taken;
    // Swapping leaves the host's list empty, so the next call returns only records that arrive
    // after this one.
    taken.swap(guiHost.records);
    return taken;
}

} // namespace vxhost
