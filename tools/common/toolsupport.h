// toolsupport.h - what the command-line tools share: the drive argument, the check that
// a backup drive can be read, and the texts of their one-line messages.
#pragma once

#include <string>

namespace tools {

// The drive number of a drive argument: a letter with a colon ("A:", "a:", "A:\") or
// the letter alone; -1 for anything else.
int parseDrive(const char* text);

// Checks the drive argument of a tool that reads a backup disk: a drive letter, a
// mapped drive, and a disk in it whose root can be read. 0 with *drive set; otherwise
// one line "<program>: <cause>" on standard error and -1.
int openBackupDrive(const char* program, const char* argument, int* drive);

// Writes a tool's usage on standard error: its title, the product and version lines,
// "Usage: <usage>" and "For Example: <example>".
void printUsage(const char* title, const char* usage, const char* example);

// Writes one line "<program>: <message>" on standard error.
void complain(const char* program, const std::string& message);

}  // namespace tools
