#include "platform/openal_devices/ALDeviceList.h"

#include <AL/alc.h>

#include <cstring>
#include <utility>

namespace {

// Opens the device, proves it can carry a context and reads its ALC version.
// The context is never made current: the version is a device query, and the
// caller's current context (usually none) stays untouched.
bool ProbeDevice(const char* name, int* major, int* minor) {
    ALCdevice* device = alcOpenDevice(name);
    if (!device) {
        return false;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        alcCloseDevice(device);
        return false;
    }
    ALCint majorVersion = 0;
    ALCint minorVersion = 0;
    alcGetIntegerv(device, ALC_MAJOR_VERSION, 1, &majorVersion);
    alcGetIntegerv(device, ALC_MINOR_VERSION, 1, &minorVersion);
    if (alcGetError(device) != ALC_NO_ERROR) {
        majorVersion = 0;
        minorVersion = 0;
    }
    alcDestroyContext(context);
    alcCloseDevice(device);
    *major = majorVersion;
    *minor = minorVersion;
    return true;
}

}  // namespace

std::vector<std::string> SplitDeviceSpecifierList(const char* list, std::size_t maxBytes) {
    std::vector<std::string> names;
    if (!list) {
        return names;
    }
    std::size_t offset = 0;
    while (offset < maxBytes) {
        const char* name = list + offset;
        std::size_t length = strnlen(name, maxBytes - offset);
        if (length == 0 || length == maxBytes - offset) {
            break;  // the closing empty name, or a name cut off by the bound
        }
        names.emplace_back(name, length);
        offset += length + 1;
    }
    return names;
}

ALDeviceList::ALDeviceList() {
    // The "all devices" list names every output of every backend; the plain
    // list is the fallback on implementations without it.
    const char* list = nullptr;
    const char* defaultName = nullptr;
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE) {
        list = alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
        defaultName = alcGetString(nullptr, ALC_DEFAULT_ALL_DEVICES_SPECIFIER);
    } else if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT") == ALC_TRUE) {
        list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
        defaultName = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    }
    // Copy the default name first: later ALC calls may reuse its storage.
    const std::string defaultDevice = defaultName ? defaultName : "";

    for (std::string& name : SplitDeviceSpecifierList(list, kMaxDeviceSpecifierListBytes)) {
        Device device;
        if (!ProbeDevice(name.c_str(), &device.major, &device.minor)) {
            continue;
        }
        if (name == defaultDevice) {
            defaultIndex = static_cast<int>(devices.size());
        }
        device.name = std::move(name);
        devices.push_back(std::move(device));
    }
}

ALDeviceList::~ALDeviceList() = default;

int ALDeviceList::GetNumDevices() const {
    return static_cast<int>(devices.size());
}

bool ALDeviceList::IsValidIndex(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < devices.size();
}

const char* ALDeviceList::GetDeviceName(int index) const {
    return IsValidIndex(index) ? devices[static_cast<std::size_t>(index)].name.c_str() : nullptr;
}

void ALDeviceList::GetDeviceVersion(int index, int* major, int* minor) const {
    const Device* device = IsValidIndex(index) ? &devices[static_cast<std::size_t>(index)] : nullptr;
    if (major) {
        *major = device ? device->major : 0;
    }
    if (minor) {
        *minor = device ? device->minor : 0;
    }
}

int ALDeviceList::GetDefaultDevice() const {
    return defaultIndex;
}
