/*
 * Implements the value types and pin registry behind the GUI bases: MpBlob's copying and
 * comparison, StringGuiPin's sending and decoding of UTF-16 text, and GuiPinRegistry's entering,
 * removal, storing and notifying by index. Exceptions from pins and handlers are caught there, so
 * the host sees -1 instead. MpGuiBase_base answers interface queries and binds the GUI host.
 */
#include "mp_gui.h"

#include <stdexcept>

// ---- Values ------------------------------------------------------------------

bool MpBlob::operator==(const MpBlob& other) const
{
    if (count != other.count)
        return false;
    // Two empty blobs compare equal without memcmp being given their null arrays.
    return count == 0 || std::memcmp(bytes.get(), other.bytes.get(), static_cast<size_t>(count)) == 0;
}

void MpBlob::setValueRaw(int64_t byteCount, const void* data)
{
    // A negative count or null data gives an empty blob.
    const int64_t newCount = (byteCount > 0 && data != nullptr) ? byteCount : 0;
    if (newCount != count) {
        // Another count: a new array (made before the old one goes, so the
        // source may lie in it).
        std::unique_ptr<uint8_t[]> replacement;
        if (newCount > 0) {
            // If new[] throws, bytes and count are not yet touched, so the blob keeps its earlier
            // value.
            replacement.reset(new uint8_t[static_cast<size_t>(newCount)]);
            std::memcpy(replacement.get(), data, static_cast<size_t>(newCount));
        }
        bytes = std::move(replacement);
        count = newCount;
    } else if (count > 0) {
        // With the same count the array is reused; memmove is used because the source may overlap
        // it.
        std::memmove(bytes.get(), data, static_cast<size_t>(count));
    }
}

int32_t StringGuiPin::sendByteCount(size_t units)
{
    // The limit keeps units times two within int32: 1073741823 units give 2147483646 bytes.
    if (units > maxSendableUnits)
        throw std::length_error("text too long for its byte count");
    return static_cast<int32_t>(units * sizeof(char16_t));
}

void StringGuiPin::assign(const std::u16string& newValue)
{
    if (current == newValue)
        return;
    // The byte count is computed first, so a throw leaves the stored text unchanged and nothing is
    // sent.
    const int32_t byteCount = sendByteCount(newValue.size());
    current = newValue;
    forwardValue(byteCount, current.data());
}

void StringGuiPin::storeRawValue(int32_t /*subIndex*/, int32_t byteCount, const void* data)
{
    current = decodeValue(byteCount, data);
}

std::u16string StringGuiPin::decodeValue(int32_t byteCount, const void* data)
{
    // An odd count loses its last byte: 5 bytes give 2 units.
    const size_t units = (data != nullptr && byteCount > 0) ? static_cast<size_t>(byteCount) / 2 : 0;
    std::u16string text(units, u'\0');
    if (units > 0)
        std::memcpy(text.data(), data, units * sizeof(char16_t));
    return text;
}

// ---- Pin registry ----------------------------------------------------------

void GuiPinRegistry::enterPin(int32_t index, MpGuiPinBase& pin, std::unique_ptr<IGuiPinCallback> binding)
{
    // A duplicate or negative index is refused before attach, so the pin already registered under
    // that index keeps its binding.
    if (index < 0 || pins.count(index) != 0)
        throw std::invalid_argument("pin index taken");
    // The pin takes ownership of the binding here.
    pin.attach(index, this, std::move(binding));
    pins.emplace(index, &pin);
}

void GuiPinRegistry::unregisterPin(int32_t index) noexcept
{
    const auto it = pins.find(index);
    if (it == pins.end())
        return;
    // Detaching drops the binding and owner, so the module may then destroy the pin.
    it->second->detach();
    pins.erase(it);
}

MpGuiPinBase* GuiPinRegistry::pinAt(int32_t index) const
{
    auto it = pins.find(index);
    return it == pins.end() ? nullptr : it->second;
}

int32_t GuiPinRegistry::storeIntoPin(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data)
{
    MpGuiPinBase* pin = pinAt(pinIndex);
    if (pin == nullptr)
        return gmpi::MP_FAIL;
    // Nothing is thrown across the interface: a text or blob that cannot be
    // allocated answers -1. Every pin builds its new value before it
    // replaces the old one, so the pin still holds its earlier value.
    try {
        pin->storeRawValue(subIndex, byteCount, data);
    } catch (...) {
        return gmpi::MP_FAIL;
    }
    return gmpi::MP_OK;
}

int32_t GuiPinRegistry::runPinHandler(int32_t pinIndex, int32_t subIndex)
{
    MpGuiPinBase* pin = pinAt(pinIndex);
    if (pin == nullptr)
        return gmpi::MP_FAIL;
    // A pin without a binding counts as notified successfully, with nothing run.
    if (IGuiPinCallback* binding = pin->handlerBinding()) {
        // Nothing is thrown across the interface: a handler that runs out
        // of memory, or would send a text too long to send, answers -1.
        try {
            binding->invoke(subIndex);
        } catch (...) {
            return gmpi::MP_FAIL;
        }
    }
    return gmpi::MP_OK;
}

int32_t GuiPinRegistry::describeRegisteredPin(int32_t n, int32_t* returnIndex, int32_t* returnDataType, int32_t* returnDirection) const
{
    return describeMappedPin(pins, n, returnIndex, returnDataType, returnDirection);
}

// ---- MpGuiBase_base ----------------------------------------------------------

int32_t MpGuiBase_base::findInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    // One main-face pointer answers both the unknown and GUI plugin IIDs.
    gmpi::IMpUnknown* main = static_cast<gmpi::IMpUserInterface*>(this);
    return handOutFace(iid, returnInterface,
        {
            {gmpi::MP_IID_UNKNOWN, main},
            {gmpi::MP_IID_GUI_PLUGIN, main},
            {MP_IID_OLD_SCHOOL_INIT, static_cast<IoldSchoolInitialisation*>(this)},
            {MP_IID_PIN_INTROSPECTION, static_cast<IMpPinIntrospection*>(this)},
        });
}

int32_t MpGuiBase_base::bindHost(gmpi::IMpUnknown* hostUnknown)
{
    // The result of the GUI host query is returned unchanged.
    return bindGuiHost(hostUnknown, gmpi::MP_IID_GUI_HOST);
}
