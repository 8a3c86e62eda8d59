// devices_test.cpp - a full disk and a read-only medium on a real (small) file system.
// Needs the right to mount a tmpfs (root in a container); skipped otherwise.
#include <sys/mount.h>

#include "tests/platform/platform_fixture.h"

namespace {

class DeviceTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        disk = folder("small");
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        mounted = true;
        load("C=" + disk, disk);
    }
    void TearDown() override {
        // MNT_DETACH detaches the tmpfs lazily, so the unmount still goes through if something on
        // it is open; it runs before the base TearDown.
        if (mounted) umount2(disk.c_str(), MNT_DETACH);
        PlatformTest::TearDown();
    }
    std::string disk;
    // Stays false when the mount fails and SetUp skips the test, so TearDown unmounts only what
    // SetUp actually mounted.
    bool mounted = false;
};

TEST_F(DeviceTest, FullDiskWritesShortWithoutACriticalError) {
    int asked = 0;
    // The handler counts every call and answers Fail; the test expects no call at all, because a
    // full disk must show up as a short write and not as a critical error.
    dos::setCriticalErrorHandler([&](int, int) {
        ++asked;
        return dos::CriticalAnswer::Fail;
    });
    std::vector<char> data(200 * 1024, 'x');
    dos::Handle h;
    ASSERT_EQ(dos::createHandle("BIG.BIN", 0, &h), 0);
    // 200 KiB cannot fit on the 64 KiB tmpfs, so the expected count is more than zero and less
    // than the full request.
    int32_t written = dos::writeHandle(h, data.data(), data.size());
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<int32_t>(data.size()));
    // Once the disk is full, a further write accepts nothing and returns 0 rather than failing.
    EXPECT_EQ(dos::writeHandle(h, data.data(), 1000), 0);
    // The length matches the short count, so that count reports exactly what reached the disk.
    EXPECT_EQ(dos::handleLength(h), written);
    EXPECT_EQ(dos::closeHandle(h), 0);
    EXPECT_EQ(asked, 0);

    ASSERT_EQ(dos::removeFile("BIG.BIN"), 0);
    // The same check through a stream with a 16 KiB buffer: the loop stops at the first stream
    // error, and 20 writes of 10000 bytes would total 200000, so a smaller total shows that writes
    // fell short.
    std::vector<uint8_t> buffer(16384);
    dos::Stream s;
    ASSERT_EQ(dos::streamOpen(&s, "BIG.BIN", "wb"), 0);
    dos::streamSetBuffer(&s, buffer.data(), buffer.size());
    size_t accepted = 0;
    for (int i = 0; i < 20 && !dos::streamError(&s); ++i)
        accepted += dos::streamWrite(&s, data.data(), 10000);
    EXPECT_TRUE(dos::streamError(&s));
    EXPECT_LT(accepted, 200000u);
    dos::streamClose(&s);
    EXPECT_EQ(asked, 0);
}

TEST_F(DeviceTest, ReadOnlyMediumIsWriteProtectedUntilRetried) {
    file("small/KEEP.TXT", "keep");
    // KEEP.TXT is written first, so the later read and remove have a file to work on after the
    // medium turns read-only.
    ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    std::vector<std::pair<int, int>> calls;
    // The handler records each code and drive, remounts the medium writable and answers Retry; the
    // test expects exactly one call, CritWriteProtect for drive 2 (C:), and the retried create to
    // succeed.
    dos::setCriticalErrorHandler([&](int code, int drive) {
        calls.emplace_back(code, drive);
        mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT, nullptr);  // the tab is moved
        return dos::CriticalAnswer::Retry;
    });
    dos::Handle h;
    ASSERT_EQ(dos::createHandle("NEW.TXT", 0, &h), 0);
    dos::closeHandle(h);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(dos::CritWriteProtect, 2));

    // Read-only again, and this time the answer is Fail: removing a file and making a directory
    // must both return -1 with ErrWriteProtect.
    ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    dos::setCriticalErrorHandler([](int code, int) {
        EXPECT_EQ(code, dos::CritWriteProtect);
        return dos::CriticalAnswer::Fail;
    });
    EXPECT_EQ(dos::removeFile("KEEP.TXT"), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrWriteProtect);
    EXPECT_EQ(dos::makeDirectory("DIR"), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrWriteProtect);
    // Reading a read-only medium is no error at all.
    ASSERT_EQ(dos::openHandle("KEEP.TXT", dos::OpenRead, &h), 0);
    dos::closeHandle(h);
}

TEST_F(DeviceTest, ArchiveBitOnAReadOnlyMediumFailsAsWriteProtected) {
    file("small/KEEP.TXT", "keep");
    uint8_t value = 0;
    ASSERT_EQ(dos::getAttributes("KEEP.TXT", &value), 0);
    // A new file shows the archive bit only where user extended attributes work, so without it the
    // test is skipped.
    if ((value & dos::AttrArchive) == 0) GTEST_SKIP() << "no user extended attributes here";
    ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    int asked = 0;
    dos::setCriticalErrorHandler([&](int code, int) {
        EXPECT_EQ(code, dos::CritWriteProtect);
        ++asked;
        return dos::CriticalAnswer::Fail;
    });
    // Clearing the bit cannot be recorded: a failure, not a quiet success.
    EXPECT_EQ(dos::setAttributes("KEEP.TXT", dos::AttrNormal), -1);
    // With a Fail answer the call returns -1 with ErrWriteProtect, and the handler has been asked
    // exactly once.
    EXPECT_EQ(dos::lastError(), dos::ErrWriteProtect);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(dos::getAttributes("KEEP.TXT", &value), 0);
    // The bit is still set, because the clearing could not be recorded on the read-only medium.
    EXPECT_EQ(value, dos::AttrArchive);

    // Setting it again once archived cannot be recorded either.
    ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT, nullptr), 0);
    // The bit is cleared while the medium is writable, so the next call has a real change to
    // record.
    ASSERT_EQ(dos::setAttributes("KEEP.TXT", dos::AttrNormal), 0);
    ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    EXPECT_EQ(dos::setAttributes("KEEP.TXT", dos::AttrArchive), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrWriteProtect);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(dos::getAttributes("KEEP.TXT", &value), 0);
    // The bit is still clear after the failed set.
    EXPECT_EQ(value, dos::AttrNormal);
}

}  // namespace
