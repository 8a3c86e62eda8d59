// catalogfile.cpp - copying, loading and saving the catalog file.
#include "catalog/catalogfile.h"

#include <vector>

#include "catalog/catalogcodec.h"
#include "catalog/hostrecord.h"
#include "media/blockfile.h"
#include "media/disklayout.h"
#include "platform/dos.h"

namespace catalog {
namespace {

// Capacities large enough that a check never refuses a file for its size.
constexpr int16_t CheckCapacity = 32767;

// The temporary name a file of the catalog is written under before it takes its own:
// <catalogName>.$$$ for the catalog file, .$HS for its host record, .$BK and .$HB for
// their safety copies.
std::string temporaryName(const SetupRecord& setup, const char* extension) {
    const std::string ext = extension;
    const char* temp = ext == ".DAT" ? ".$$$" : ext == ".HST" ? ".$HS" : ext == ".BAK" ? ".$BK" : ".$HB";
    return catalogFileName(setup, temp);
}

// Reads a whole file through a stream on the buffer. 0; -1 when there is no such file;
// -2 when it is there but cannot be opened or read (a drive not ready, no access).
int readWholeFile(const std::string& name, uint8_t* buffer, size_t bufferSize,
                  std::vector<uint8_t>* bytes) {
    bytes->clear();
    dos::Stream stream;
    if (dos::streamOpen(&stream, name.c_str(), "rb") != 0) {
        const int error = dos::lastError();
        return error == dos::ErrFileNotFound || error == dos::ErrPathNotFound ? -1 : -2;
    }
    dos::streamSetBuffer(&stream, buffer, bufferSize);
    uint8_t chunk[4096];
    while (size_t count = dos::streamRead(&stream, chunk, sizeof chunk))
        bytes->insert(bytes->end(), chunk, chunk + count);
    bool failed = dos::streamError(&stream);
    dos::streamClose(&stream);
    return failed ? -2 : 0;
}

// Writes the bytes to a new file of that name (replacing one there), flushed to the
// medium. 0; -1 when it cannot be created, -2 when it cannot be written whole (*why set,
// no file left either way).
int writeWholeFile(const std::string& name, const std::vector<uint8_t>& bytes, uint8_t* buffer, size_t bufferSize,
                   int* why) {
    dos::Stream stream;
    if (dos::streamOpen(&stream, name.c_str(), "wb") != 0) {
        *why = dos::lastError();
        return -1;
    }
    dos::streamSetBuffer(&stream, buffer, bufferSize);
    bool written = dos::streamWrite(&stream, bytes.data(), bytes.size()) == bytes.size() &&
                   dos::streamCommit(&stream) == 0;
    if (dos::streamClose(&stream) != 0) written = false;
    if (written) return 0;
    *why = dos::lastError();
    dos::removeFile(name.c_str());
    return -2;
}

// The catalog file and its host record as they are on the disk.
struct CatalogFiles {
    std::vector<uint8_t> data;
    std::vector<uint8_t> host;
    bool hasHost = false;
};

// Reads <catalogName>.DAT and .HST. 0; -1 when there is no catalog file; -2 when one of
// the two is there but cannot be read.
int readCatalogFiles(const SetupRecord& setup, uint8_t* buffer, size_t bufferSize, CatalogFiles* files) {
    const int data = readWholeFile(catalogFileName(setup, ".DAT"), buffer, bufferSize, &files->data);
    if (data != 0) return data;
    const int host = readWholeFile(catalogFileName(setup, ".HST"), buffer, bufferSize, &files->host);
    files->hasHost = host == 0;
    return host == -2 ? -2 : 0;
}

// Whether the pair may be loaded as far as the host record tells: DecodeOk with *record
// filled (left empty without a record), or the damage code.
int16_t checkHostRecord(const CatalogFiles& files, HostRecord* record) {
    if (!files.hasHost) return DecodeOk;
    if (decodeHostRecord(files.host, record) != HostRecordOk) return DecodeHostDamaged;
    return hostRecordMatches(*record, files.data) ? DecodeOk : DecodeHostMismatch;
}

// Whether the loader would take these files (its size limits aside).
bool wouldLoad(const CatalogFiles& files) {
    HostRecord record;
    Catalog scratch;
    return checkHostRecord(files, &record) == DecodeOk &&
           decodeCatalog(files.data, CheckCapacity, CheckCapacity, &scratch) == DecodeOk;
}

// Tells the user why the catalog file cannot be used and ends the program.
[[noreturn]] void refuseCatalogFile(int16_t result, ScreenServices& screen) {
    DecodeMessage message = decodeMessage(result);
    if (result == DecodeTooManyDirectories || result == DecodeTooManyRows)
        screen.exceptionBox(message.title);
    if (message.first[0] != '\0' || message.second[0] != '\0') screen.showMessage(message.first, message.second);
    screen.errorBox(message.title);
    screen.exitProgram(0);
}

// Creates empty tables of the run's capacities for a catalog that has no file yet.
void createEmptyTables(Catalog& catalog, int16_t filesOverride, int16_t dirsOverride) {
    createDirectoryTable(catalog.dirs, dirsOverride != 0 ? dirsOverride : catalog.setup.maxDirectories);
    createFileTable(catalog.files, filesOverride != 0 ? filesOverride : catalog.setup.maxFiles);
}

// Whether the file holds a host record that belongs to the catalog bytes.
bool recordOf(const std::string& hostName, const std::vector<uint8_t>& data, uint8_t* buffer, size_t bufferSize) {
    std::vector<uint8_t> host;
    HostRecord record;
    return readWholeFile(hostName, buffer, bufferSize, &host) == 0 && decodeHostRecord(host, &record) == HostRecordOk &&
           hostRecordMatches(record, data);
}

}  // namespace

std::string catalogFileName(const SetupRecord& setup, const char* extension) {
    return setup.catalogName + extension;
}

void recoverInterruptedSave(const SetupRecord& setup, uint8_t* buffer, size_t bufferSize) {
    const std::string dataName = catalogFileName(setup, ".DAT");
    const std::string hostName = catalogFileName(setup, ".HST");
    const std::string dataTemp = temporaryName(setup, ".DAT");
    const std::string hostTemp = temporaryName(setup, ".HST");
    std::vector<uint8_t> newData;
    std::vector<uint8_t> data;
    if (readWholeFile(dataTemp, buffer, bufferSize, &newData) == 0) {
        // A new catalog file whose record is whole beside it, or already in place.
        if (recordOf(hostTemp, newData, buffer, bufferSize)) {
            if (dos::renameFile(dataTemp.c_str(), dataName.c_str()) == 0)
                dos::renameFile(hostTemp.c_str(), hostName.c_str());
        } else if (recordOf(hostName, newData, buffer, bufferSize)) {
            dos::renameFile(dataTemp.c_str(), dataName.c_str());
        }
    } else if (readWholeFile(dataName, buffer, bufferSize, &data) == 0 && recordOf(hostTemp, data, buffer, bufferSize)) {
        // The catalog file took its place, its record not yet.
        dos::renameFile(hostTemp.c_str(), hostName.c_str());
    }
    // Whatever is left was never whole.
    dos::removeFile(dataTemp.c_str());
    dos::removeFile(hostTemp.c_str());
}

void backupCatalogFile(const Catalog& catalog, ScreenServices& screen, uint8_t* buffer, size_t bufferSize) {
    CatalogFiles files;
    if (readCatalogFiles(catalog.setup, buffer, bufferSize, &files) != 0) return;
    // A file the loader will refuse must not replace the last good copy.
    if (!wouldLoad(files)) return;
    // The copies are written from the bytes just read and checked, the record first:
    // each under a temporary name, then renamed over the old copy.
    const std::string backupName = catalogFileName(catalog.setup, ".BAK");
    const std::string hostCopy = catalogFileName(catalog.setup, ".HBK");
    int why = 0;
    if (files.hasHost) {
        const std::string temp = temporaryName(catalog.setup, ".HBK");
        if (writeWholeFile(temp, files.host, buffer, bufferSize, &why) != 0 ||
            dos::renameFile(temp.c_str(), hostCopy.c_str()) != 0) {
            dos::removeFile(temp.c_str());
            screen.exceptionBox(("Error Copying Backup Data File: " + hostCopy).c_str());
        }
    } else {
        dos::removeFile(hostCopy.c_str());  // a record of an older copy would not match
    }
    const std::string temp = temporaryName(catalog.setup, ".BAK");
    const int written = writeWholeFile(temp, files.data, buffer, bufferSize, &why);
    if (written == -1) screen.exceptionBox(("Unable To Create Backup Data File: " + backupName).c_str());
    if (written != 0 || dos::renameFile(temp.c_str(), backupName.c_str()) != 0) {
        dos::removeFile(temp.c_str());
        screen.exceptionBox(("Error Copying Backup Data File: " + backupName).c_str());
    }
}

int16_t loadCatalog(Catalog& catalog, int16_t filesOverride, int16_t dirsOverride,
                    ScreenServices& screen, uint8_t* buffer, size_t bufferSize) {
    screen.showMessage("", "Loading Data File");
    recoverInterruptedSave(catalog.setup, buffer, bufferSize);
    CatalogFiles files;
    const int read = readCatalogFiles(catalog.setup, buffer, bufferSize, &files);
    if (read == -1) {
        createEmptyTables(catalog, filesOverride, dirsOverride);
        return -1;
    }
    if (read != 0) {
        // A catalog that is there but unreadable is not "no catalog": going on empty
        // would save an empty catalog over it at exit.
        screen.showMessage("", "There Is A Problem Reading Your Hard Disk");
        screen.errorBox("Unable To Open Data File");
        screen.exitProgram(0);
    }
    HostRecord record;
    int16_t result = checkHostRecord(files, &record);
    if (result == DecodeOk) result = decodeCatalog(files.data, filesOverride, dirsOverride, &catalog);
    if (result != DecodeOk) refuseCatalogFile(result, screen);
    applyHostRecord(record, catalog);
    setDosVerify(catalog.setup, catalog.setup.dosVerify);
    screen.clearMessageLine();
    return 0;
}

int16_t writeCatalogFile(const Catalog& catalog, bool replace, uint8_t* buffer, size_t bufferSize, int* why) {
    int ignored = 0;
    if (why == nullptr) why = &ignored;
    const std::string dataName = catalogFileName(catalog.setup, ".DAT");
    const std::string hostName = catalogFileName(catalog.setup, ".HST");
    const std::string dataTemp = temporaryName(catalog.setup, ".DAT");
    const std::string hostTemp = temporaryName(catalog.setup, ".HST");
    dos::FindData found;
    if (!replace && dos::findFirst(dataName.c_str(), dos::AttrHidden | dos::AttrSystem | dos::AttrDirectory, &found) == 0)
        return CatalogFileExists;
    std::vector<uint8_t> data;
    encodeCatalog(catalog, &data);
    std::vector<uint8_t> host;
    encodeHostRecord(catalog, data, &host);
    if (writeWholeFile(dataTemp, data, buffer, bufferSize, why) != 0) return -1;
    if (writeWholeFile(hostTemp, host, buffer, bufferSize, why) != 0) {
        dos::removeFile(dataTemp.c_str());
        return -1;
    }
    // Both are whole under their temporary names. The catalog file takes its place first
    // (never over one there when it must not replace one), then its record; loading
    // completes a save cut short between the two.
    const int renamed = replace ? dos::renameFile(dataTemp.c_str(), dataName.c_str())
                                : dos::renameFileNoReplace(dataTemp.c_str(), dataName.c_str());
    if (renamed != 0) {
        *why = dos::lastError();
        dos::removeFile(dataTemp.c_str());
        dos::removeFile(hostTemp.c_str());
        return !replace && *why == dos::ErrFileExists ? CatalogFileExists : -1;
    }
    if (dos::renameFile(hostTemp.c_str(), hostName.c_str()) != 0) {
        // An old record that cannot be replaced (read-only) is put aside: a catalog file
        // without its record still loads, one with a stale record would not.
        dos::setAttributes(hostName.c_str(), dos::AttrNormal);
        if (dos::renameFile(hostTemp.c_str(), hostName.c_str()) != 0) {
            dos::removeFile(hostTemp.c_str());
            dos::removeFile(hostName.c_str());
        }
    }
    return 0;
}

int16_t saveCatalog(const Catalog& catalog, int startDrive, const std::string& startDirectory,
                    ScreenServices& screen, uint8_t* buffer, size_t bufferSize, int* why) {
    int ignored = 0;
    if (why == nullptr) why = &ignored;
    // The catalog belongs in the start directory: never write it wherever the run left
    // the drive.
    if (dos::setCurrentDrive(startDrive) != 0 || dos::changeDirectory(startDirectory.c_str()) != 0) {
        *why = dos::lastError();
        return -1;
    }
    screen.showMessage("", "Saving Data File");
    if (writeCatalogFile(catalog, true, buffer, bufferSize, why) != 0) return -1;
    screen.clearMessageLine();
    return 0;
}

int16_t saveCatalogOrAsk(const Catalog& catalog, int startDrive, const std::string& startDirectory,
                         ScreenServices& screen, uint8_t* buffer, size_t bufferSize) {
    int why = 0;
    while (saveCatalog(catalog, startDrive, startDirectory, screen, buffer, bufferSize, &why) != 0) {
        const std::string reason = dos::childPath(startDirectory, catalogFileName(catalog.setup, ".DAT")) +
                                   " Cannot Be Written: " + dos::errorText(why);
        screen.showMessage("", reason.c_str());
        const int16_t answer = screen.hardwareErrorBox("Unable To Save Data File");
        screen.clearMessageLine();
        if (answer != 0) return -1;
    }
    return 0;
}

void copyCatalogToMaster(const Catalog& catalog, ScreenServices& screen, uint8_t* buffer,
                         size_t bufferSize) {
    screen.showMessage("MORVANTA Plus Will Copy The Data File To Your Master Disk",
                       "You Can Press <ESCAPE> To Avoid This Operation, Though It Is Inadvisable");
    if (screen.promptBox("Please Insert Master Disk And Press <ENTER>", 0) != 0) return;
    const std::string root = media::driveRoot(catalog.setup.destDrive);
    const std::string target = root + catalogFileName(catalog.setup, ".DAT");
    dos::FindData found;
    if (dos::findFirst(target.c_str(), dos::AttrNormal, &found) != 0) {
        screen.showMessage("This Warning Means That The Disk In The Drive Does Not Already",
                           "Contain A Copy Of The Data File. Check That It Is The Correct Disk");
        screen.warningBox("Make Sure You Have Inserted The Correct Disk");
        screen.clearMessageLine();
    }
    CatalogFiles files;
    if (readCatalogFiles(catalog.setup, buffer, bufferSize, &files) != 0) {
        screen.showMessage("", "There Is A Problem Reading Your Hard Disk");
        screen.errorBox("Unable To Open Data File");
        return;
    }
    // Both files go under temporary names first and then take the place of the old
    // copies, the record first: a copy that fails leaves the old master copy whole.
    const std::string dataTemp = root + temporaryName(catalog.setup, ".DAT");
    const std::string hostTemp = root + temporaryName(catalog.setup, ".HST");
    const std::string hostTarget = root + catalogFileName(catalog.setup, ".HST");
    int why = 0;
    const int data = writeWholeFile(dataTemp, files.data, buffer, bufferSize, &why);
    if (data == -1) {
        screen.showMessage("There Is Either No Room On The Master Disk Or It Is Write-Protected",
                           "Please Check And Rectify The Problem");
        screen.errorBox("Unable To Create Data File On Master Disk");
        return;
    }
    screen.noticeBox("Copying Data File To Master Disk");
    bool copied = data == 0 && (!files.hasHost || writeWholeFile(hostTemp, files.host, buffer, bufferSize, &why) == 0);
    if (copied && files.hasHost) copied = dos::renameFile(hostTemp.c_str(), hostTarget.c_str()) == 0;
    if (copied && !files.hasHost) dos::removeFile(hostTarget.c_str());  // it would not match
    if (copied) copied = dos::renameFile(dataTemp.c_str(), target.c_str()) == 0;
    dos::removeFile(dataTemp.c_str());
    dos::removeFile(hostTemp.c_str());
    if (!copied) {
        screen.showMessage("The Copy Already On The Master Disk Was Left As It Was",
                           "Check That There Is Enough Space On The Master Disk");
        screen.errorBox("Error Copying Data File");
    }
    screen.closeBox();
}

}  // namespace catalog
