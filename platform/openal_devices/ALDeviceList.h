#pragma once

// The list of OpenAL output devices the audio plug-in chooses from.
//
// Construction asks ALC for every output device name and keeps those that
// can actually be opened and given a context, together with their ALC
// version. It leaves the current context as it found it and closes every
// device it opened, so the caller may open the chosen device right after.

#include <cstddef>
#include <string>
#include <vector>

class ALDeviceList {
public:
    ALDeviceList();
    ~ALDeviceList();

    ALDeviceList(const ALDeviceList&) = delete;
    ALDeviceList& operator=(const ALDeviceList&) = delete;

    // Number of usable devices; 0 when none.
    int GetNumDevices() const;

    // Name of device `index`, to be given to alcOpenDevice; null when the
    // index is out of range. Valid while the list lives.
    const char* GetDeviceName(int index) const;

    // ALC major and minor version of device `index`; both 0 when the index
    // is out of range. Null out-pointers are skipped.
    void GetDeviceVersion(int index, int* major, int* minor) const;

    // Index of the system default device in the list; 0 when it is not in
    // the list (also when the list is empty).
    int GetDefaultDevice() const;

private:
    struct Device {
        std::string name;
        int major = 0;
        int minor = 0;
    };

    bool IsValidIndex(int index) const;

    std::vector<Device> devices;
    int defaultIndex = 0;
};

// ALC returns device names as one block of NUL-terminated names ended by an
// empty name. Splits such a block, reading at most `maxBytes` bytes: a name
// cut off by the bound is dropped. A null block gives no names.
std::vector<std::string> SplitDeviceSpecifierList(const char* list, std::size_t maxBytes);

// Upper bound on the size of a device-name block read from ALC.
constexpr std::size_t kMaxDeviceSpecifierListBytes = 64 * 1024;
