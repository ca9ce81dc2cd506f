// The device list against the real OpenAL library. The tests run with
// ALSOFT_DRIVERS=null, so OpenAL Soft offers exactly its null output,
// "No Output", as on a machine without sound. Other outputs are tried in
// child processes, because OpenAL reads its driver choice once per process.

#include "platform/openal_devices/ALDeviceList.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kNullOutputName = "No Output";

// OpenAL reads its driver choice at its first call. Choose the null output
// before any test runs unless the test runner chose already.
const bool kNullOutputChosen = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

int IndexOfName(const ALDeviceList& list, const char* wanted) {
    for (int i = 0; i < list.GetNumDevices(); ++i) {
        const char* name = list.GetDeviceName(i);
        if (name && std::strcmp(name, wanted) == 0) {
            return i;
        }
    }
    return -1;
}

class NullOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kNullOutputChosen);
        const char* drivers = std::getenv("ALSOFT_DRIVERS");
        ASSERT_TRUE(drivers && std::strcmp(drivers, "null") == 0)
            << "these tests expect OpenAL's null output (ALSOFT_DRIVERS=null)";
    }
};

TEST_F(NullOutputTest, ListsTheNullOutputWithTheVersionItsDeviceReports) {
    ALDeviceList list;
    ASSERT_EQ(list.GetNumDevices(), 1);
    ASSERT_EQ(IndexOfName(list, kNullOutputName), 0);

    int major = -1;
    int minor = -1;
    list.GetDeviceVersion(0, &major, &minor);

    ALCdevice* device = alcOpenDevice(kNullOutputName);
    ASSERT_NE(device, nullptr);
    ALCint deviceMajor = -1;
    ALCint deviceMinor = -1;
    alcGetIntegerv(device, ALC_MAJOR_VERSION, 1, &deviceMajor);
    alcGetIntegerv(device, ALC_MINOR_VERSION, 1, &deviceMinor);
    alcCloseDevice(device);

    EXPECT_GE(major, 1);
    EXPECT_EQ(major, deviceMajor);
    EXPECT_EQ(minor, deviceMinor);
}

TEST_F(NullOutputTest, DefaultIndexNamesTheSystemDefaultAndThatNameOpens) {
    ALDeviceList list;
    const int index = list.GetDefaultDevice();
    ASSERT_GE(index, 0);
    ASSERT_LT(index, list.GetNumDevices());

    const char* name = list.GetDeviceName(index);
    ASSERT_NE(name, nullptr);
    const char* systemDefault = alcGetString(nullptr, ALC_DEFAULT_ALL_DEVICES_SPECIFIER);
    ASSERT_NE(systemDefault, nullptr);
    EXPECT_STREQ(name, systemDefault);

    // The plug-in opens the chosen name right after listing.
    ALCdevice* device = alcOpenDevice(name);
    EXPECT_NE(device, nullptr);
    if (device) {
        alcCloseDevice(device);
    }
}

TEST_F(NullOutputTest, IndicesOutOfRangeGiveNoNameAndVersionZero) {
    ALDeviceList list;
    const int count = list.GetNumDevices();
    for (int index : {-1, count, count + 1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(list.GetDeviceName(index), nullptr);
        int major = -1;
        int minor = -1;
        list.GetDeviceVersion(index, &major, &minor);
        EXPECT_EQ(major, 0);
        EXPECT_EQ(minor, 0);
    }
}

TEST_F(NullOutputTest, VersionSkipsNullOutputs) {
    ALDeviceList list;
    ASSERT_GE(list.GetNumDevices(), 1);
    int major = -1;
    int minor = -1;
    list.GetDeviceVersion(0, &major, nullptr);
    list.GetDeviceVersion(0, nullptr, &minor);
    list.GetDeviceVersion(0, nullptr, nullptr);
    int expectedMajor = -2;
    int expectedMinor = -2;
    list.GetDeviceVersion(0, &expectedMajor, &expectedMinor);
    EXPECT_EQ(major, expectedMajor);
    EXPECT_EQ(minor, expectedMinor);
}

TEST_F(NullOutputTest, LeavesNoContextCurrent) {
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    {
        ALDeviceList list;
        ASSERT_GE(list.GetNumDevices(), 1);
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
    }
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST_F(NullOutputTest, KeepsTheCallersCurrentContext) {
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(alcMakeContextCurrent(context), ALC_TRUE);

    {
        ALDeviceList list;
        EXPECT_GE(list.GetNumDevices(), 1);
    }
    EXPECT_EQ(alcGetCurrentContext(), context);

    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

// ---- Other outputs, each in a child process -------------------------------

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class TempDir {
public:
    TempDir() {
        std::string pattern = ::testing::TempDir() + "aldevices_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) {
            path_ = buffer.data();
        }
    }
    ~TempDir() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Runs in the child: builds the list and reports what ALC listed, what the
// list kept and whether the wave writer created its file, for the parent to
// match. The child made its own temporary folder and removes it here, as
// exit skips the destructors of the test's locals.
[[noreturn]] void ReportListAndExit(const std::string& dir, const std::string& waveFile) {
    const char* listed = alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
    std::fprintf(stderr, "listed by ALC: [%s]\n", listed ? listed : "");
    bool written = false;
    {
        ALDeviceList list;
        written = std::filesystem::exists(waveFile);
        int major = -1;
        int minor = -1;
        list.GetDeviceVersion(0, &major, &minor);
        const char* first = list.GetDeviceName(0);
        std::fprintf(stderr, "kept: %d default: %d first: [%s] version: %d.%d\n",
                     list.GetNumDevices(), list.GetDefaultDevice(), first ? first : "(none)",
                     major, minor);
    }
    std::fprintf(stderr, "wave file written: %s\n", written ? "yes" : "no");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::exit(0);
}

class WaveOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_FALSE(dir.path().empty());
    }

    // Runs the list in a child whose wave output goes to `waveFile`.
    void ExpectChildReport(const std::string& waveFile, const char* expected) {
        const std::string config = dir.path() + "/alsoft.conf";
        {
            std::ofstream out(config);
            out << "[wave]\nfile = " << waveFile << "\n";
            ASSERT_TRUE(out.good());
        }
        ScopedEnv drivers("ALSOFT_DRIVERS", "wave");
        ScopedEnv conf("ALSOFT_CONF", config);
        EXPECT_EXIT(ReportListAndExit(dir.path(), waveFile), ::testing::ExitedWithCode(0),
                    expected);
    }

    TempDir dir;
};

TEST_F(WaveOutputTest, ListedDeviceThatCannotOpenIsDropped) {
    // The writer is listed, but its file cannot be created in a missing folder.
    ExpectChildReport(dir.path() + "/missing/out.wav",
                      "listed by ALC: \\[Wave File Writer\\].*"
                      "kept: 0 default: 0 first: \\[\\(none\\)\\] version: 0\\.0.*"
                      "wave file written: no");
}

TEST_F(WaveOutputTest, DeviceThatOpensIsKeptAsTheDefault) {
    ExpectChildReport(dir.path() + "/out.wav",
                      "listed by ALC: \\[Wave File Writer\\].*"
                      "kept: 1 default: 0 first: \\[Wave File Writer\\] "
                      "version: [1-9][0-9]*\\.[0-9]+.*"
                      "wave file written: yes");
}

// ---- Splitting ALC's block of names ----------------------------------------

struct SplitCase {
    const char* label;
    std::string block;
    std::size_t bound;
    std::vector<std::string> expected;
};

TEST(SplitDeviceSpecifierList, SplitsNamesWithinTheBound) {
    using namespace std::string_literals;
    const std::string two = "Alpha\0Beta\0\0"s;
    const SplitCase cases[] = {
        {"two names", two, 64, {"Alpha", "Beta"}},
        {"bound at the closing empty name", two, 11, {"Alpha", "Beta"}},
        {"empty block", "\0"s, 64, {}},
        {"names keep their spaces", "ALSA Default\0\0"s, 64, {"ALSA Default"}},
        {"bound right after the first name", two, 6, {"Alpha"}},
        {"bound cuts the second name", two, 9, {"Alpha"}},
        {"bound cuts the first name's terminator", two, 5, {}},
        {"bound cuts the first name", two, 3, {}},
        {"zero bound", two, 0, {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A heap block of exactly `bound` bytes: reading past it is caught.
        const std::size_t size = std::min(c.bound, c.block.size());
        std::unique_ptr<char[]> block(new char[size == 0 ? 1 : size]);
        std::memcpy(block.get(), c.block.data(), size);
        if (size == 0) {
            block[0] = 'X';
        }
        EXPECT_EQ(SplitDeviceSpecifierList(block.get(), c.bound), c.expected);
    }
}

TEST(SplitDeviceSpecifierList, NullBlockGivesNoNames) {
    EXPECT_TRUE(SplitDeviceSpecifierList(nullptr, kMaxDeviceSpecifierListBytes).empty());
}

}  // namespace
