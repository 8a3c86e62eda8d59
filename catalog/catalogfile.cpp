// catalogfile.cpp - copying, loading and saving the catalog file.
#include "catalog/catalogfile.h"

#include <vector>

#include "catalog/catalogcodec.h"
#include "media/blockfile.h"
#include "media/disklayout.h"
#include "platform/dos.h"

namespace catalog {
namespace {

// Capacities large enough that a check never refuses a file for its size.
constexpr int16_t CheckCapacity = 32767;

// Reads a whole file through a stream on the buffer. 0; -1 when there is no such file;
// -2 when it is there but cannot be opened or read (a drive not ready, no access).
int readWholeFile(const std::string& name, uint8_t* buffer, size_t bufferSize,
                  std::vector<uint8_t>* bytes) {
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

// Whether the loader would take these bytes (its size limits aside).
bool wouldLoad(const std::vector<uint8_t>& bytes) {
    Catalog scratch;
    return decodeCatalog(bytes, CheckCapacity, CheckCapacity, &scratch) == DecodeOk;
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

}  // namespace

std::string catalogFileName(const SetupRecord& setup, const char* extension) {
    return setup.catalogName + extension;
}

void backupCatalogFile(const Catalog& catalog, ScreenServices& screen, uint8_t* buffer,
                       size_t bufferSize) {
    std::string dataName = catalogFileName(catalog.setup, ".DAT");
    std::string backupName = catalogFileName(catalog.setup, ".BAK");
    std::vector<uint8_t> bytes;
    if (readWholeFile(dataName, buffer, bufferSize, &bytes) != 0) return;
    // A file the loader will refuse must not replace the last good copy.
    if (!wouldLoad(bytes)) return;
    // The copy is written from the bytes just read and checked.
    dos::Handle target;
    if (dos::createHandle(backupName.c_str(), dos::AttrNormal, &target) != 0)
        screen.exceptionBox(("Unable To Create Backup Data File: " + backupName).c_str());
    bool copied = dos::writeHandle(target, bytes.data(), static_cast<uint32_t>(bytes.size())) ==
                  static_cast<int32_t>(bytes.size());
    if (dos::closeHandle(target) != 0) copied = false;
    if (!copied) screen.exceptionBox(("Error Copying Backup Data File: " + backupName).c_str());
}

int16_t loadCatalog(Catalog& catalog, int16_t filesOverride, int16_t dirsOverride,
                    ScreenServices& screen, uint8_t* buffer, size_t bufferSize) {
    screen.showMessage("", "Loading Data File");
    std::vector<uint8_t> bytes;
    const int read = readWholeFile(catalogFileName(catalog.setup, ".DAT"), buffer, bufferSize, &bytes);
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
    int16_t result = decodeCatalog(bytes, filesOverride, dirsOverride, &catalog);
    if (result != DecodeOk) refuseCatalogFile(result, screen);
    setDosVerify(catalog.setup, catalog.setup.dosVerify);
    screen.clearMessageLine();
    return 0;
}

int16_t writeCatalogFile(const Catalog& catalog, bool replace, uint8_t* buffer, size_t bufferSize, int* why) {
    int ignored = 0;
    if (why == nullptr) why = &ignored;
    const std::string dataName = catalogFileName(catalog.setup, ".DAT");
    const std::string tempName = catalogFileName(catalog.setup, ".$$$");
    dos::FindData found;
    if (!replace && dos::findFirst(dataName.c_str(), dos::AttrHidden | dos::AttrSystem | dos::AttrDirectory, &found) == 0)
        return CatalogFileExists;
    std::vector<uint8_t> bytes;
    encodeCatalog(catalog, &bytes);
    dos::Stream stream;
    if (dos::streamOpen(&stream, tempName.c_str(), "wb") != 0) {
        *why = dos::lastError();
        return -1;
    }
    dos::streamSetBuffer(&stream, buffer, bufferSize);
    bool written = dos::streamWrite(&stream, bytes.data(), bytes.size()) == bytes.size() &&
                   dos::streamCommit(&stream) == 0;
    if (dos::streamClose(&stream) != 0) written = false;
    *why = dos::lastError();
    int renamed = -1;
    if (written) {
        renamed = replace ? dos::renameFile(tempName.c_str(), dataName.c_str())
                          : dos::renameFileNoReplace(tempName.c_str(), dataName.c_str());
        *why = dos::lastError();
    }
    if (renamed != 0) {
        const bool exists = written && !replace && *why == dos::ErrFileExists;
        dos::removeFile(tempName.c_str());
        return exists ? CatalogFileExists : -1;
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
    std::string dataName = catalogFileName(catalog.setup, ".DAT");
    std::string target = media::driveRoot(catalog.setup.destDrive) + dataName;
    dos::FindData found;
    if (dos::findFirst(target.c_str(), dos::AttrNormal, &found) != 0) {
        screen.showMessage("This Warning Means That The Disk In The Drive Does Not Already",
                           "Contain A Copy Of The Data File. Check That It Is The Correct Disk");
        screen.warningBox("Make Sure You Have Inserted The Correct Disk");
        screen.clearMessageLine();
    }
    dos::Handle source;
    if (dos::openHandle(dataName.c_str(), dos::OpenRead, &source) != 0) {
        screen.showMessage("", "There Is A Problem Reading Your Hard Disk");
        screen.errorBox("Unable To Open Data File");
        return;
    }
    dos::Handle copy;
    if (dos::createHandle(target.c_str(), dos::AttrNormal, &copy) != 0) {
        dos::closeHandle(source);
        screen.showMessage("There Is Either No Room On The Master Disk Or It Is Write-Protected",
                           "Please Check And Rectify The Problem");
        screen.errorBox("Unable To Create Data File On Master Disk");
        return;
    }
    screen.noticeBox("Copying Data File To Master Disk");
    int16_t copied = media::copyRange(source, copy, 0, dos::handleLength(source), buffer, bufferSize);
    dos::closeHandle(source);
    if (dos::closeHandle(copy) != 0 && copied == 0) copied = -3;
    if (copied != 0) {
        screen.showMessage("", "Check That There Is Enough Space On The Master Disk");
        screen.errorBox("Error Copying Data File");
    }
    screen.closeBox();
}

}  // namespace catalog
