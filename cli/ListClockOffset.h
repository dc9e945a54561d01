#pragma once
// The camera clock offset the list modes (--list, --list trips) are asked to show the times
// with. Called on the command line's one thread. No Qt.
class ParsedCommand;

// The offset in minutes that --corrected-times (the one the viewer keeps for the card,
// device/ClockOffsetStore.h; none kept is 0 and said on stderr) or --clock-offset asks for; 0
// without either. False, with the reason on stderr, when the kept one cannot be read.
bool ListClockOffset(const ParsedCommand& p, int* minutes);
