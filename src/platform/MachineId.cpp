/*
 * Builds a machine identification from the processor's cpuid words and the serial number of the
 * first physical disk. When both are empty, three random numbers are used instead. The disk lookup
 * reads /sys/block, and it falls back to udev's property file when a device has no serial file of
 * its own.
 */
#include "platform/MachineId.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace tessaro::platform {

namespace {

// Eighteen characters cover the first two eight-digit groups and the dash after each (8+1+8+1), so
// the part kept is leaf 1 EDX and EAX.
constexpr std::size_t ProcessorPartLength = 18;

std::string hex8(unsigned value)
{
    // Nine bytes hold the eight digits and the terminator; %08X pads with zeros, so 0x1F gives
    // "0000001F".
    std::array<char, 9> digits{};
    std::snprintf(digits.data(), digits.size(), "%08X", value);
    return digits.data();
}

std::string trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::string firstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Block devices that are no disk of their own.
bool isVirtualDevice(std::string_view name)
{
    static constexpr std::array<std::string_view, 8> prefixes{"loop", "ram", "zram", "dm-", "md", "nbd", "sr", "fd"};
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [name](std::string_view prefix) { return name.starts_with(prefix); });
}

// udev keeps the properties of block device MAJOR:MINOR in b<MAJOR>:<MINOR>.
std::string udevSerial(const DiskSources& sources, const std::filesystem::path& device)
{
    // The device's dev file holds MAJOR:MINOR, for example "8:0", which names udev's file "b8:0".
    const std::string number = trimmed(firstLine(device / "dev"));
    if (number.empty())
        return {};
    std::ifstream in(sources.udevData / ("b" + number));
    std::string shortSerial;
    std::string serial;
    for (std::string line; std::getline(in, line);) {
        // 18 and 12 are the lengths of the two prefixes, so only the value is kept; a later line
        // with the same key replaces an earlier one.
        if (line.starts_with("E:ID_SERIAL_SHORT="))
            shortSerial = trimmed(std::string_view(line).substr(18));
        else if (line.starts_with("E:ID_SERIAL="))
            serial = trimmed(std::string_view(line).substr(12));
    }
    // The short form is the drive's own serial; the long one has the model in front.
    return shortSerial.empty() ? serial : shortSerial;
}

} // namespace

std::string processorIdText()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax1 = 0, ebx1 = 0, ecx1 = 0, edx1 = 0;
    if (__get_cpuid(1, &eax1, &ebx1, &ecx1, &edx1) == 0)
        return {};
    // Leaf 3 (the serial number of old processors) reads as zeros where the
    // processor does not offer it.
    unsigned eax3 = 0, ebx3 = 0, ecx3 = 0, edx3 = 0;
    // The result is ignored: the registers start at zero, so a leaf that cannot be read gives
    // "00000000" twice.
    __get_cpuid(3, &eax3, &ebx3, &ecx3, &edx3);
    return hex8(edx1) + "-" + hex8(eax1) + "-" + hex8(edx3) + "-" + hex8(ecx3);
#else
    return {};
#endif
}

std::string firstDiskSerial(const DiskSources& sources)
{
    std::error_code error;
    std::vector<std::filesystem::path> disks;
    // With the error_code overload, a missing sysBlock loops no times and ends in an empty serial.
    for (const auto& entry : std::filesystem::directory_iterator(sources.sysBlock, error)) {
        const std::string name = entry.path().filename().string();
        // Only a device backed by hardware has a device entry.
        if (!isVirtualDevice(name) && std::filesystem::exists(entry.path() / "device", error))
            disks.push_back(entry.path());
    }
    if (disks.empty())
        return {};
    // Sorting the paths makes "first" mean name order, so sda comes before sdb whatever order the
    // directory lists them in.
    std::sort(disks.begin(), disks.end());
    const std::filesystem::path& first = disks.front();
    std::string serial = trimmed(firstLine(first / "device" / "serial"));
    if (serial.empty())
        serial = udevSerial(sources, first);
    return serial;
}

std::string randomMachineId(std::mt19937& random)
{
    // Every draw has five digits, so the result is always 15 digits, for example
    // "123454000179999".
    std::uniform_int_distribution<int> number(10000, 80000);
    std::string id;
    for (int i = 0; i < 3; ++i)
        id += std::to_string(number(random));
    return id;
}

std::string composeMachineId(const std::string& processorText, const std::string& diskSerial, std::mt19937& random)
{
    // Either part may be empty on its own; only when both are does the random form take their
    // place.
    std::string id = processorText.substr(0, std::min(processorText.size(), ProcessorPartLength)) + diskSerial;
    if (id.empty())
        id = randomMachineId(random);
    return id;
}

std::string makeMachineId(const DiskSources& sources)
{
    std::random_device device;
    std::mt19937 random(device());
    return composeMachineId(processorIdText(), firstDiskSerial(sources), random);
}

} // namespace tessaro::platform
