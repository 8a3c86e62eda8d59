// catalogcodec.cpp - encoding and decoding the catalog file's bytes.
#include "catalog/catalogcodec.h"

#include <cstring>
#include <tuple>
#include <string>
#include <utility>

#include "catalog/catalogfile_format.h"

namespace catalog {
namespace {

// What the file may hold must fit the tables it is read into.
static_assert(CatalogMaxDisks <= std::tuple_size_v<decltype(media::DiskTable::diskFreeK)>);
// Every disk index that readDisks accepts is below CatalogMaxDisks, so each one must have a
// diskFreeK entry and a subdirSlots row. Otherwise the reads would land past the arrays.
static_assert(CatalogMaxDisks <= std::tuple_size_v<decltype(media::DiskTable::subdirSlots)>);
static_assert(CatalogSubdirsPerDisk <= std::tuple_size_v<decltype(media::DiskTable::subdirSlots)::value_type>);
// readSetup stores up to CatalogMaxSourceDrives entries into sourceDrives, so that array must hold
// at least that many.
static_assert(CatalogMaxSourceDrives <= std::tuple_size_v<decltype(SetupRecord::sourceDrives)>);

// ---- Writing ------------------------------------------------------------------------

struct Writer {
    // Appends to the caller's vector and never clears it. Every multi-byte value goes low byte
    // first.
    std::vector<uint8_t>* out;
    void u8(uint8_t v) { out->push_back(v); }
    // Takes an int32 so that signed and unsigned 16-bit fields can share it; only the low 16 bits
    // are kept. For example, 0x12345 writes 0x45 then 0x23, and -1 writes 0xFF 0xFF.
    void i16(int32_t v) {
        const uint16_t u = static_cast<uint16_t>(v);
        out->push_back(static_cast<uint8_t>(u & 0xFF));
        out->push_back(static_cast<uint8_t>(u >> 8));
    }
    // Four bytes, low first: 0x01020304 writes 04 03 02 01.
    void i32(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(u >> shift));
    }
    void bytes(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        out->insert(out->end(), p, p + n);
    }
};

// Layout: the count, then for each entry a 16-bit text length, the text bytes and a 16-bit kind.
// readSpecList reads the same layout.
void writeSpecList(Writer& w, const FileSpecList& list) {
    w.i16(list.count);
    for (int16_t i = 0; i < list.count; ++i) {
        w.i16(static_cast<int32_t>(list.specs[i].size()));
        w.bytes(list.specs[i].data(), list.specs[i].size());
        w.i16(list.kinds[i]);
    }
}

// ---- Reading ------------------------------------------------------------------------

struct Reader {
    // Each read checks the remaining length before touching bytes. On failure it leaves pos
    // unchanged and returns false.
    std::span<const uint8_t> in;
    size_t pos = 0;

    // pos only moves after has() succeeds, so it never passes in.size() and the subtraction cannot
    // wrap.
    bool has(size_t n) const { return in.size() - pos >= n; }
    bool u8(uint8_t* v) {
        if (!has(1)) return false;
        *v = in[pos++];
        return true;
    }
    bool i16(int16_t* v) {
        if (!has(2)) return false;
        *v = static_cast<int16_t>(static_cast<uint16_t>(in[pos] | (in[pos + 1] << 8)));
        pos += 2;
        return true;
    }
    // Reuses i16's bound check, then reads the same bits as unsigned, so 0xFF 0xFF gives 65535.
    bool u16(uint16_t* v) {
        int16_t s;
        if (!i16(&s)) return false;
        *v = static_cast<uint16_t>(s);
        return true;
    }
    bool i32(int32_t* v) {
        if (!has(4)) return false;
        uint32_t u = 0;
        for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(in[pos + k]) << (8 * k);
        *v = static_cast<int32_t>(u);
        pos += 4;
        return true;
    }
    // Copies n raw bytes, which may include NULs. Callers that need names or paths check for them.
    bool text(size_t n, std::string* s) {
        if (!has(n)) return false;
        s->assign(reinterpret_cast<const char*>(in.data() + pos), n);
        pos += n;
        return true;
    }
};

// Reads a list record by the reader's rules: a count above 12, a text length of 20 or
// more, or a failed append stops this list where the stream stands. DecodeOk or
// DecodeEndsEarly.
int16_t readSpecList(Reader& r, FileSpecList* list) {
    // Cleared first, so a list that stops early holds only the entries appended before the stop.
    clearSpecs(*list);
    int16_t count;
    if (!r.i16(&count)) return DecodeEndsEarly;
    // A negative count skips the loop and yields an empty list with DecodeOk.
    if (count > CatalogMaxSpecEntries) return DecodeOk;
    for (int16_t i = 0; i < count; ++i) {
        int16_t length;
        if (!r.i16(&length)) return DecodeEndsEarly;
        // Compared as unsigned so a negative length such as -1 becomes 65535 and also stops the
        // list.
        if (static_cast<uint16_t>(length) > static_cast<uint16_t>(CatalogMaxSpecTextRead)) {
            return DecodeOk;
        }
        std::string text;
        int16_t kind;
        if (!r.text(static_cast<size_t>(length), &text) || !r.i16(&kind)) return DecodeEndsEarly;
        // By this point the text and kind have already been consumed, so the next record starts
        // right after this entry.
        if (appendSpec(*list, text, kind) != 0) return DecodeOk;
    }
    return DecodeOk;
}

// Fields are read in the order encodeCatalog writes them, ending with the compression spec list.
int16_t readSetup(Reader& r, SetupRecord* s) {
    if (!r.i16(&s->sourceDriveCount)) return DecodeEndsEarly;
    // The count is checked before the loop so the loop's writes into sourceDrives stay within the
    // size the static_assert guarantees.
    if (s->sourceDriveCount < 0 || s->sourceDriveCount > CatalogMaxSourceDrives) {
        return DecodeBadDriveCount;
    }
    for (int16_t i = 0; i < s->sourceDriveCount; ++i) {
        if (!r.i16(&s->sourceDrives[i])) return DecodeEndsEarly;
    }
    // The pointer array fixes the read order. It must match the initializer list in encodeCatalog
    // entry for entry.
    int16_t* fields[] = {&s->destDrive, &s->updateArchiveFlag, &s->backupHiddenFiles,
                         &s->maxFiles,  &s->maxDirectories,    &s->soundOn,
                         &s->dosVerify, &s->saveAfterEachDisk};
    for (int16_t* field : fields) {
        if (!r.i16(field)) return DecodeEndsEarly;
    }
    // Negative values are rejected because decodeCatalog sizes the directory and file tables from
    // these when no override is given.
    if (s->maxFiles < 0 || s->maxDirectories < 0) return DecodeBadCapacity;
    return readSpecList(r, &s->compressionSpecs);
}

// First one free-space value per disk, then CatalogSubdirsPerDisk slot values per disk, disk by
// disk.
int16_t readDisks(Reader& r, media::DiskTable* d) {
    if (!r.i16(&d->diskCount)) return DecodeEndsEarly;
    if (d->diskCount < 0 || d->diskCount > CatalogMaxDisks) return DecodeBadDiskCount;
    for (int16_t i = 0; i < d->diskCount; ++i) {
        if (!r.i16(&d->diskFreeK[i])) return DecodeEndsEarly;
    }
    for (int16_t i = 0; i < d->diskCount; ++i) {
        for (int16_t s = 0; s < CatalogSubdirsPerDisk; ++s) {
            if (!r.i16(&d->subdirSlots[i][s])) return DecodeEndsEarly;
        }
    }
    return DecodeOk;
}

// The directory table must already be created, since count is checked against its capacity. The
// global spec list precedes the directories; each directory is a length-prefixed path followed by
// its own spec list.
int16_t readDirectories(Reader& r, DirectoryTable* t) {
    int16_t result = readSpecList(r, &t->globalSpecs);
    if (result != DecodeOk) return result;
    int16_t count;
    if (!r.i16(&count)) return DecodeEndsEarly;
    if (count < 0) return DecodeBadCount;
    if (count > t->capacity) return DecodeTooManyDirectories;
    for (int16_t i = 0; i < count; ++i) {
        int16_t length;
        if (!r.i16(&length)) return DecodeEndsEarly;
        if (length < 0 || length > CatalogMaxPathLength) return DecodeBadPath;
        std::string path;
        if (!r.text(static_cast<size_t>(length), &path)) return DecodeEndsEarly;
        if (path.find('\0') != std::string::npos) return DecodeBadPath;
        t->paths[i] = std::move(path);
        result = readSpecList(r, &t->localSpecs[i]);
        if (result != DecodeOk) return result;
        // count grows only after a whole entry (path and local list) has been read.
        t->count = static_cast<int16_t>(i + 1);
    }
    // Paths were placed directly by index rather than through addDirectory, so the table is
    // flagged for sorting.
    t->needsSort = true;
    return DecodeOk;
}

// dirCount and diskCount come from the tables already decoded, so this must run after readDisks
// and readDirectories. Each row starts with a one-byte name length from 1 to CatalogMaxNameLength.
int16_t readFiles(Reader& r, FileTable* t, int16_t dirCount, int16_t diskCount) {
    int16_t count;
    if (!r.i16(&count)) return DecodeEndsEarly;
    if (count < 0) return DecodeBadCount;
    if (count > t->capacity) return DecodeTooManyRows;
    if (!r.i32(&t->nextSerial)) return DecodeEndsEarly;
    for (int16_t i = 0; i < count; ++i) {
        uint8_t length;
        if (!r.u8(&length)) return DecodeEndsEarly;
        if (length == 0 || length > CatalogMaxNameLength) return DecodeBadName;
        std::string name;
        if (!r.text(length, &name)) return DecodeEndsEarly;
        if (name.find('\0') != std::string::npos) return DecodeBadName;
        FileRow row;
        // Only the name's bytes are copied; no terminator is written here.
        std::memcpy(row.name.data(), name.data(), name.size());
        uint8_t subdir;
        // Same field order as the row loop in encodeCatalog. The subdirectory is one unsigned byte
        // and state, time and date are unsigned 16-bit values.
        if (!r.i16(&row.blockOffsetK) || !r.i16(&row.blockSizeK) || !r.i16(&row.dirIndex) ||
            !r.i32(&row.blockSerial) || !r.i16(&row.diskIndex) || !r.u8(&subdir) ||
            !r.u16(&row.state) || !r.u16(&row.fileTime) || !r.u16(&row.fileDate)) {
            return DecodeEndsEarly;
        }
        if (row.dirIndex < 0 || row.dirIndex >= dirCount) return DecodeBadDirIndex;
        // -1 is accepted as it stands; any other value must be below diskCount. With 3 disks, -1
        // and 0 to 2 pass and 3 is rejected.
        if (row.diskIndex != -1 && (row.diskIndex < 0 || row.diskIndex >= diskCount)) {
            return DecodeBadDiskIndex;
        }
        // The int8 conversion undoes the writer's uint8 cast: an int8 of -1 is stored as 255 and
        // reads back as -1.
        if (subdir != CatalogNoSubdir && subdir >= CatalogSubdirsPerDisk) return DecodeBadSubdir;
        row.diskSubdir = static_cast<int8_t>(subdir);
        // count is raised before setRow, so index i is already within the table's count when the
        // row is stored.
        t->count = static_cast<int16_t>(i + 1);
        setRow(*t, i, row);
    }
    // Rows were stored directly, so cached totals are dropped and recomputed on the next ask. The
    // search hint restarts at row 0.
    invalidateCounters(*t);
    t->searchHint = 0;
    return DecodeOk;
}

const char* const kDamaged = "Data File Is Damaged";

}  // namespace

// Maps a decode result to three message lines. Any code not listed gets the generic damaged
// message.
DecodeMessage decodeMessage(int16_t result) {
    switch (result) {
        case DecodeOk: return {"", "", ""};
        case DecodeNotCatalog: return {"File Is Not A MORVANTA Plus Data File", "", ""};
        case DecodeOutOfDate:
            return {"Data File Is Out Of Date",
                    "This Data File Was Created By A Version Of MORVANTA Plus",
                    "That Is Not Compatible With This Version"};
        case DecodeEndsEarly: return {kDamaged, "", "The Data File Ends Too Early"};
        case DecodeBadDiskCount: return {kDamaged, "", "The Data File Holds Too Many Backup Disks"};
        case DecodeBadDriveCount:
            return {kDamaged, "", "The Data File Holds Too Many Source Drives"};
        case DecodeBadName: return {kDamaged, "", "A File Name In The Data File Is Damaged"};
        case DecodeBadPath: return {kDamaged, "", "A Directory Path In The Data File Is Damaged"};
        case DecodeBadDirIndex:
            return {kDamaged, "", "A File Refers To A Directory That Does Not Exist"};
        case DecodeBadDiskIndex:
            return {kDamaged, "", "A File Refers To A Backup Disk That Does Not Exist"};
        case DecodeBadSubdir:
            return {kDamaged, "", "A File Refers To A Sub-Directory That Does Not Exist"};
        case DecodeBadCount: return {kDamaged, "", "A Count In The Data File Is Negative"};
        case DecodeBadCapacity: return {kDamaged, "", "The Table Sizes In The Data File Are Wrong"};
        case DecodeHostDamaged: return {kDamaged, "", "The Host Record Beside The Data File Is Damaged"};
        case DecodeHostMismatch:
            return {kDamaged, "", "The Data File Has Changed Since It Was Saved: Its Checksum Fails"};
        case DecodeTooManyDirectories: return {"Not Enough Memory To Load Directory Data", "", ""};
        case DecodeTooManyRows: return {"Not Enough Memory To Load File Data", "", ""};
        default: return {kDamaged, "", ""};
    }
}

// Appends to out without clearing it. The reserve is only an estimate sized from the disk,
// directory and row counts.
void encodeCatalog(const Catalog& catalog, std::vector<uint8_t>* out) {
    // Room for the whole file at once: fixed parts, disks, directories, rows.
    out->reserve(out->size() + 1024 + 82u * static_cast<size_t>(catalog.disks.diskCount) +
                 128u * static_cast<size_t>(catalog.dirs.count) +
                 33u * static_cast<size_t>(catalog.files.count));
    Writer w{out};
    w.bytes(CatalogMagic, CatalogMagicSize);
    w.i16(CatalogWriteVersion);

    const SetupRecord& s = catalog.setup;
    w.i16(s.sourceDriveCount);
    for (int16_t i = 0; i < s.sourceDriveCount && i < MaxSourceDrives; ++i) w.i16(s.sourceDrives[i]);
    for (int16_t v : {s.destDrive, s.updateArchiveFlag, s.backupHiddenFiles, s.maxFiles,
                      s.maxDirectories, s.soundOn, s.dosVerify, s.saveAfterEachDisk}) {
        w.i16(v);
    }
    writeSpecList(w, s.compressionSpecs);

    const media::DiskTable& d = catalog.disks;
    w.i16(d.diskCount);
    for (int16_t i = 0; i < d.diskCount; ++i) w.i16(d.diskFreeK[i]);
    for (int16_t i = 0; i < d.diskCount; ++i) {
        for (int16_t slot : d.subdirSlots[i]) w.i16(slot);
    }

    const DirectoryTable& dirs = catalog.dirs;
    writeSpecList(w, dirs.globalSpecs);
    w.i16(dirs.count);
    for (int16_t i = 0; i < dirs.count; ++i) {
        w.i16(static_cast<int32_t>(dirs.paths[i].size()));
        w.bytes(dirs.paths[i].data(), dirs.paths[i].size());
        writeSpecList(w, dirs.localSpecs[i]);
    }

    const FileTable& f = catalog.files;
    // Rows whose blockOffsetK is -1 are not written, so rows after them move down on load. For
    // example, with five rows and row 2 at -1, four rows are written and row 3 loads as row 2.
    int16_t live = 0;
    for (int16_t i = 0; i < f.count; ++i) live += f.blockOffsetK[i] != -1;
    w.i16(live);
    w.i32(f.nextSerial);
    for (int16_t i = 0; i < f.count; ++i) {
        if (f.blockOffsetK[i] == -1) continue;
        const FileRow row = rowAt(f, i);
        // The name length is capped at NameBufferSize - 1 and stored in one byte, matching the u8
        // length that readFiles reads.
        const size_t length = strnlen(row.name.data(), NameBufferSize - 1);
        w.u8(static_cast<uint8_t>(length));
        w.bytes(row.name.data(), length);
        w.i16(row.blockOffsetK);
        w.i16(row.blockSizeK);
        w.i16(row.dirIndex);
        w.i32(row.blockSerial);
        w.i16(row.diskIndex);
        w.u8(static_cast<uint8_t>(row.diskSubdir));
        w.i16(row.state);
        w.i16(row.fileTime);
        w.i16(row.fileDate);
    }
}

// Decodes into a local Catalog, so out is only replaced when every part decodes; on any error out
// is left as it was. An override of 0 means use the sizes from the setup record.
int16_t decodeCatalog(std::span<const uint8_t> bytes, int16_t filesOverride,
                      int16_t dirsOverride, Catalog* out) {
    if (bytes.empty()) return DecodeEndsEarly;
    // Input shorter than the magic counts as ending early when it matches the magic's first bytes,
    // and as not a catalog otherwise.
    if (bytes.size() < CatalogMagicSize) {
        return std::memcmp(bytes.data(), CatalogMagic, bytes.size()) == 0 ? DecodeEndsEarly
                                                                           : DecodeNotCatalog;
    }
    if (std::memcmp(bytes.data(), CatalogMagic, CatalogMagicSize) != 0) return DecodeNotCatalog;
    Reader r{bytes, CatalogMagicSize};
    int16_t version;
    if (!r.i16(&version)) return DecodeEndsEarly;
    // Only older versions are rejected; any version at or above CatalogOldestVersion is read.
    if (version < CatalogOldestVersion) return DecodeOutOfDate;

    Catalog loaded;
    int16_t result = readSetup(r, &loaded.setup);
    if (result != DecodeOk) return result;
    createDirectoryTable(loaded.dirs,
                         dirsOverride != 0 ? dirsOverride : loaded.setup.maxDirectories);
    createFileTable(loaded.files, filesOverride != 0 ? filesOverride : loaded.setup.maxFiles);
    if ((result = readDisks(r, &loaded.disks)) != DecodeOk) return result;
    if ((result = readDirectories(r, &loaded.dirs)) != DecodeOk) return result;
    result = readFiles(r, &loaded.files, loaded.dirs.count, loaded.disks.diskCount);
    if (result != DecodeOk) return result;

    // These three values are not stored in the file. They are carried over from the current
    // catalog so the replace does not lose them.
    loaded.setup.catalogName = std::move(out->setup.catalogName);
    loaded.setup.dosVerifyAtStart = out->setup.dosVerifyAtStart;
    loaded.dirs.pickPosition = out->dirs.pickPosition;
    *out = std::move(loaded);
    return DecodeOk;
}

}  // namespace catalog
