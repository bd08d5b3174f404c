#pragma once
// Threads that compute in the background of a window give way to the window's thread: the
// calling thread is moved below the others of the process in the system's scheduling, so
// that painting and input are served first when every processor is busy.

// Lowers the calling thread's priority by Steps (on Linux its nice value; where the system
// refuses, nothing changes). Returns whether it was lowered.
bool LowerCurrentThreadPriority(int Steps = 5);
