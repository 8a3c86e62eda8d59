// toolsupport.h - what the command-line tools share: the drive argument, the check that
// a backup drive can be read, and the texts of their one-line messages.
#pragma once

#include <string>

namespace tools {

// The drive number of a drive argument: a letter with a colon ("A:", "a:", "A:\") or
// the letter alone; -1 for anything else.
int parseDrive(const char* text);

// A short text for a DOS error code ("Drive Not Ready", ...), for messages.
const char* dosErrorText(int code);

// Checks the drive argument of a tool that reads a backup disk: a drive letter, a
// mapped drive, and a disk in it whose root can be read. 0 with *drive set; otherwise
// one line "<program>: <cause>" on standard error and -1.
int openBackupDrive(const char* program, const char* argument, int* drive);

// Writes one line "<program>: <message>" on standard error.
void complain(const char* program, const std::string& message);

}  // namespace tools
