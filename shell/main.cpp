// Placeholder until the shell lands: checks the drive table like every program.
#include "platform/dos.h"

int main() { return dos::startPlatform("tarnwick") != 0 ? 1 : 0; }
