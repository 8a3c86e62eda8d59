// toolsupport.cpp - drive arguments and messages of the command-line tools.
#include "tools/common/toolsupport.h"

#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "platform/version.h"

namespace tools {

// Accepts "C", "C:" or "C:\" and nothing longer. Clearing bit 0x20 turns a lowercase letter into
// uppercase, so "c:\" gives 2. An empty text or a character other than a letter gives -1.
int parseDrive(const char* text) {
    const size_t length = std::strlen(text);
    if (length < 1 || length > 3 || (length >= 2 && text[1] != ':') || (length == 3 && text[2] != '\\')) return -1;
    const char letter = static_cast<char>(text[0] & ~0x20);
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

void printUsage(const char* title, const char* usage, const char* example) {
    std::fprintf(stderr, "%s\nPart Of The MORVANTA Plus Hard Disk Backup System\nVersion %s\n\n", title,
                 dos::ProductVersion);
    std::fprintf(stderr, "Usage: %s\n\nFor Example: %s\n", usage, example);
}

void complain(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
}

int openBackupDrive(const char* program, const char* argument, int* drive) {
    *drive = parseDrive(argument);
    if (*drive < 0) {
        complain(program, std::string("Not A Drive: ") + argument + " (Give A Letter And A Colon, Like A:)");
        return -1;
    }
    const std::string name = std::string(1, static_cast<char>('A' + *drive)) + ":";
    if (!dos::driveMapped(*drive)) {
        complain(program, "Drive " + name + " Is Not Mapped (See MORVANTA_DRIVES)");
        return -1;
    }
    dos::FindData entry;
    const std::string root = name + "\\*.*";
    // A root with no entries ("file not found" or "no more files") still counts as a readable
    // drive; only other errors refuse it.
    if (dos::findFirst(root.c_str(), dos::AttrDirectory | dos::AttrHidden | dos::AttrSystem, &entry) != 0 &&
        dos::lastError() != dos::ErrFileNotFound && dos::lastError() != dos::ErrNoMoreFiles) {
        complain(program, "Drive " + name + " Cannot Be Read: " + dos::errorText(dos::lastError()));
        return -1;
    }
    return 0;
}

}  // namespace tools
