// The machine identification: the first physical disk's serial read from a
// sysfs and udev tree the test lays out, the processor part, and the random
// form when the machine tells nothing.
#include "platform/MachineId.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <vector>

namespace tessaro::platform::machine_id_test {
namespace {

// One block device of the fake tree.
struct Device {
    // The folder name under sys/block; the cases list devices out of name order to check the
    // sorting.
    std::string name;
    bool hardware = true;   // has a device entry
    std::string serialFile; // device/serial, for hardware; none when empty
    std::string number;     // the dev file, MAJOR:MINOR
    std::string udevLines;  // the udev data file of that number
};

// Creates the parent folders first, so one call can write a file at any depth of the tree.
void write(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Builds a fresh tree on each call: sys/block/<name>, with device/ for hardware, device/serial
// when one is given, and a dev file whose number also names the udev data file "b<number>". A
// device without a number has no udev data.
DiskSources layOut(const std::vector<Device>& devices)
{
    const std::filesystem::path root = test::makeTempDir("tessaro-disks");
    const DiskSources sources{root / "sys/block", root / "run/udev/data"};
    std::filesystem::create_directories(sources.sysBlock);
    std::filesystem::create_directories(sources.udevData);
    for (const Device& device : devices) {
        const std::filesystem::path dir = sources.sysBlock / device.name;
        std::filesystem::create_directories(dir);
        if (device.hardware)
            std::filesystem::create_directories(dir / "device");
        if (device.hardware && !device.serialFile.empty())
            write(dir / "device/serial", device.serialFile);
        if (!device.number.empty()) {
            // The dev file ends in a newline ("8:0\n"), while the udev file is named from the bare
            // number ("b8:0"), so the code under test must trim it.
            write(dir / "dev", device.number + "\n");
            write(sources.udevData / ("b" + device.number), device.udevLines);
        }
    }
    return sources;
}

struct DiskCase {
    const char* name;
    std::vector<Device> devices;
    std::string serial;
};

class FirstDiskSerial : public ::testing::TestWithParam<DiskCase> {};

TEST_P(FirstDiskSerial, ReadsTheFirstPhysicalDisk)
{
    EXPECT_EQ(firstDiskSerial(layOut(GetParam().devices)), GetParam().serial);
}

// The loop, dm, zram and ram devices are skipped even though they have serials. nvme0n1 sorts
// before sdb, and a device without a device entry is no disk. The udev ID_SERIAL_SHORT is
// preferred over ID_SERIAL. In FirstDiskUnreadable the result is empty even though vdb has a
// serial: only the first disk is read.
INSTANTIATE_TEST_SUITE_P(
    Trees, FirstDiskSerial,
    ::testing::Values(
        DiskCase{"VirtualDevicesSkippedBlanksTrimmed",
                 {{"loop0", true, "LOOPSERIAL"},
                  {"dm-0", true, "DM"},
                  {"zram0", true, "Z"},
                  {"ram0", true, "R"},
                  {"sda", true, "  S3Z1NB0K  \n"}},
                 "S3Z1NB0K"},
        DiskCase{"FirstInNameOrder", {{"sdb", true, "SECOND"}, {"nvme0n1", true, "FIRST"}}, "FIRST"},
        DiskCase{"ADeviceWithoutHardwareIsNoDisk", {{"aaa", false, "SOFT"}, {"vda", true, "VDA1"}}, "VDA1"},
        DiskCase{"UdevShortSerialWhenSysfsHasNone",
                 {{"sda", true, "", "8:0", "E:ID_SERIAL=Maker_Model_X123\nE:ID_SERIAL_SHORT=X123\n"}},
                 "X123"},
        DiskCase{"UdevLongSerialWhenItHasNoShortOne",
                 {{"sda", true, "", "8:0", "S:disk/by-id/x\nE:ID_SERIAL=Maker_Model_X123\n"}},
                 "Maker_Model_X123"},
        DiskCase{"FirstDiskUnreadable", {{"vda", true}, {"vdb", true, "B"}}, ""},
        DiskCase{"NoDiskAtAll", {{"loop0", true, "L"}}, ""}),
    [](const ::testing::TestParamInfo<DiskCase>& info) { return std::string(info.param.name); });

TEST(MachineId, ComposedFromProcessorAndDisk)
{
    // A fixed seed makes the random form repeatable; the same generator is passed to every call.
    std::mt19937 random(42);
    const std::string processor = "BFEBFBFF-000906EA-00000000-00000000";
    // The processor text keeps its first two words, followed by the disk serial. An empty serial
    // keeps the trailing dash, and an empty processor text gives the serial alone.
    EXPECT_EQ(composeMachineId(processor, "S3Z1", random), "BFEBFBFF-000906EA-S3Z1");
    EXPECT_EQ(composeMachineId(processor, "", random), "BFEBFBFF-000906EA-");
    EXPECT_EQ(composeMachineId("", "S3Z1", random), "S3Z1");

    // Nothing readable: three numbers from 10000 to 80000, 15 digits.
    for (int i = 0; i < 200; ++i) {
        const std::string id = composeMachineId("", "", random);
        ASSERT_EQ(id.size(), std::size_t{15});
        for (std::size_t part = 0; part < 3; ++part) {
            // Each five-character slice is parsed on its own, so a number that is not five digits
            // would shift the later slices and fail the check.
            const int number = std::stoi(id.substr(part * 5, 5));
            EXPECT_TRUE(number >= 10000 && number <= 80000) << id;
        }
    }
}

TEST(MachineId, ProcessorTextIsFourHexWords)
{
#if defined(__x86_64__) || defined(__i386__)
    // Four eight-digit uppercase hex words joined by dashes; on other architectures the test is
    // skipped.
    const std::string text = processorIdText();
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9A-F]{8}(-[0-9A-F]{8}){3}"))) << text;
#else
    GTEST_SKIP() << "cpuid is an x86 instruction";
#endif
}

} // namespace
} // namespace tessaro::platform::machine_id_test
