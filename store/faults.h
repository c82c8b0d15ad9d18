// A seam in the store's file I/O through which tests make the disk fail.
//
// Every read, write and truncation of a table or index file goes through
// store::fileio; while a fault is armed, the calls of the chosen kind are counted
// and the Nth one (and, for a sticky fault, every later one) fails the way a
// failing disk does: an EIO error, a full disk, or a write that stores only its
// first half and then reports the disk full. Reads through the memory map of a
// table cannot be seen here, so the map is not used while a fault is armed.
// Programs never arm a fault; the seam costs one relaxed load per call.
#pragma once

namespace store::faults {

enum class Call { Read, Write };
enum class Failure { Eio, DiskFull, ShortWrite };

// Arms a fault: the nth call of that kind from now on (1-based) fails; with
// sticky, every later call of that kind fails too. Counting starts again at 0.
void arm(Call call, int nth, Failure failure, bool sticky = false);
// Lets every call through again.
void disarm();
bool armed();
// Calls of that kind seen since the last arm() or countFrom(); counting runs
// only while counting or armed.
int calls(Call call);
// Starts counting calls without failing any (to learn how many an operation makes).
void countFrom();
// How many calls have failed since the last arm().
int failures();

}  // namespace store::faults
