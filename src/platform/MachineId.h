#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace tessaro::platform {

/// Where the serial number of the first physical disk is looked for; tests
/// point both at a tree of their own.
struct DiskSources {
    std::filesystem::path sysBlock = "/sys/block";
    std::filesystem::path udevData = "/run/udev/data";
};

/// The processor identification text: leaf 1 EDX, leaf 1 EAX, leaf 3 EDX and
/// leaf 3 ECX of cpuid, each as eight upper-case hexadecimal digits, joined
/// by "-". Empty where cpuid is not available.
std::string processorIdText();

/// The serial number of the first physical disk (block devices in name
/// order, virtual ones such as loop, ram, zram and dm devices skipped), with
/// blanks at both ends removed; empty when it cannot be read.
std::string firstDiskSerial(const DiskSources& sources = {});

/// Three random whole numbers from 10000 to 80000, written one after the
/// other: the identification of a machine that tells nothing about itself.
std::string randomMachineId(std::mt19937& random);

/// The first 18 characters of `processorText` followed by `diskSerial`; the
/// random form when both are empty.
std::string composeMachineId(const std::string& processorText, const std::string& diskSerial, std::mt19937& random);

/// The identification of this machine, made from its processor and disk.
std::string makeMachineId(const DiskSources& sources = {});

} // namespace tessaro::platform
