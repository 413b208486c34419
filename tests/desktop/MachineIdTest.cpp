// The machine identification: the first physical disk's serial read from a
// sysfs and udev tree the test lays out, the processor part, and the random
// form when the machine tells nothing.
#include "app/ui/MachineId.h"

#include "support/TestEnvironment.h"

#include <QRegularExpression>
#include <QTest>

#include <fstream>

using namespace tessaro;
using app::ui::DiskSources;

namespace {

// One block device of the fake tree.
struct Device {
    // The directory name under sys/block; the reader goes through these in name order.
    std::string name;
    bool hardware = true;     // has a device entry
    std::string serialFile;   // device/serial, for hardware; none when empty
    std::string number;       // the dev file, MAJOR:MINOR
    std::string udevLines;    // the udev data file of that number
};

// Makes the parent directories first, so nested paths such as device/serial need no separate
// setup; the temporary stream closes at the end of the statement, which flushes the text before
// anything reads it.
void write(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Lays each data row out under a new temporary root, so rows share no files, and returns the two
// roots the reader takes.
DiskSources layOut(const std::vector<Device>& devices)
{
    const std::filesystem::path root = test::makeTempDir("tessaro-disks");
    const DiskSources sources{root / "sys/block", root / "run/udev/data"};
    std::filesystem::create_directories(sources.sysBlock);
    std::filesystem::create_directories(sources.udevData);
    for (const Device& device : devices) {
        const std::filesystem::path dir = sources.sysBlock / device.name;
        std::filesystem::create_directories(dir);
        // Only hardware devices get a device directory; one without it stands for a software
        // device that the reader must pass over.
        if (device.hardware)
            std::filesystem::create_directories(dir / "device");
        // An empty serialFile writes no serial file at all, so the reader has to turn to udev.
        if (device.hardware && !device.serialFile.empty())
            write(dir / "device/serial", device.serialFile);
        // Without a number, neither the dev file nor a udev file exists.
        if (!device.number.empty()) {
            write(dir / "dev", device.number + "\n");
            // udev names a block device's data file "b" plus MAJOR:MINOR, so number 8:0 gives
            // b8:0.
            write(sources.udevData / ("b" + device.number), device.udevLines);
        }
    }
    return sources;
}

} // namespace

// Qt's metatype registration lets a QTest data column hold a vector of devices.
Q_DECLARE_METATYPE(std::vector<Device>)

class MachineIdTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstDiskSerial_data();
    void firstDiskSerial();
    void composedFromProcessorAndDisk();
    void processorTextIsFourHexWords();
};

void MachineIdTest::firstDiskSerial_data()
{
    QTest::addColumn<std::vector<Device>>("devices");
    QTest::addColumn<QString>("serial");

    // The loop, dm, zram and ram devices have device directories and serials yet are skipped; the
    // sda serial loses its spaces and newline.
    QTest::newRow("virtual devices skipped, blanks trimmed")
        << std::vector<Device>{{"loop0", true, "LOOPSERIAL"}, {"dm-0", true, "DM"}, {"zram0", true, "Z"},
                               {"ram0", true, "R"}, {"sda", true, "  S3Z1NB0K  \n"}}
        << QStringLiteral("S3Z1NB0K");
    // nvme0n1 sorts before sdb, so its serial wins although sdb is listed first.
    QTest::newRow("first in name order")
        << std::vector<Device>{{"sdb", true, "SECOND"}, {"nvme0n1", true, "FIRST"}} << QStringLiteral("FIRST");
    QTest::newRow("a device without hardware is no disk")
        << std::vector<Device>{{"aaa", false, "SOFT"}, {"vda", true, "VDA1"}} << QStringLiteral("VDA1");
    // With no sysfs serial, the udev short serial is taken over the long one.
    QTest::newRow("udev's short serial when sysfs has none")
        << std::vector<Device>{{"sda", true, "", "8:0", "E:ID_SERIAL=Maker_Model_X123\nE:ID_SERIAL_SHORT=X123\n"}}
        << QStringLiteral("X123");
    QTest::newRow("udev's long serial when it has no short one")
        << std::vector<Device>{{"sda", true, "", "8:0", "S:disk/by-id/x\nE:ID_SERIAL=Maker_Model_X123\n"}}
        << QStringLiteral("Maker_Model_X123");
    // The first disk, vda, has neither serial nor number, so the result is empty even though vdb
    // has a serial: only the first disk counts.
    QTest::newRow("first disk unreadable") << std::vector<Device>{{"vda", true}, {"vdb", true, "B"}} << QString();
    QTest::newRow("no disk at all") << std::vector<Device>{{"loop0", true, "L"}} << QString();
}

void MachineIdTest::firstDiskSerial()
{
    QFETCH(std::vector<Device>, devices);
    QFETCH(QString, serial);
    QCOMPARE(QString::fromStdString(app::ui::firstDiskSerial(layOut(devices))), serial);
}

void MachineIdTest::composedFromProcessorAndDisk()
{
    // A fixed seed makes the random form repeatable.
    std::mt19937 random(42);
    const std::string processor = "BFEBFBFF-000906EA-00000000-00000000";
    // The processor part keeps its first two words and the disk serial follows after a dash; with
    // no serial the dash stays, and with no processor text the serial stands alone.
    QCOMPARE(app::ui::composeMachineId(processor, "S3Z1", random), std::string("BFEBFBFF-000906EA-S3Z1"));
    QCOMPARE(app::ui::composeMachineId(processor, "", random), std::string("BFEBFBFF-000906EA-"));
    QCOMPARE(app::ui::composeMachineId("", "S3Z1", random), std::string("S3Z1"));

    // Nothing readable: three numbers from 10000 to 80000, 15 digits.
    for (int i = 0; i < 200; ++i) {
        // With nothing readable, the id is three random numbers from 10000 to 80000, each five
        // digits wide, so 15 characters; 200 draws exercise the range.
        const std::string id = app::ui::composeMachineId("", "", random);
        QCOMPARE(id.size(), std::size_t{15});
        for (int part = 0; part < 3; ++part) {
            // Part n is the five characters starting at 5n, so part 1 spans characters 5 to 9.
            const int number = std::stoi(id.substr(static_cast<std::size_t>(part) * 5, 5));
            QVERIFY(number >= 10000 && number <= 80000);
        }
    }
}

void MachineIdTest::processorTextIsFourHexWords()
{
#if defined(__x86_64__) || defined(__i386__)
    const QString text = QString::fromStdString(app::ui::processorIdText());
    // Four groups of eight uppercase hex digits joined by dashes; the text is printed on failure.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{8}){3}$")).match(text).hasMatch(),
             qPrintable(text));
#else
    QSKIP("cpuid is an x86 instruction");
#endif
}

// This file has its own main from QTEST_MAIN rather than a registration in the test class table.
QTEST_MAIN(MachineIdTest)
#include "MachineIdTest.moc"
