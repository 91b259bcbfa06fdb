#pragma once

#include <functional>

// Threads kept until the end of main (StopKeptThreads), a set for each kind of work a project
// open repeats.
// glibc gives a thread its own heap at its first allocation and hands the heap of a thread that
// ended to the next new one; with fresh threads on every open, the reading and the loaders took
// each other's heaps in turn, and since heaps keep what is freed in them (KeepFreedMemoryForReuse),
// each grew to the largest work it ever served: the process grew on every reopen of one project.
// Work of a kind runs on the first thread of its set whenever that one is free, so it allocates
// from the same heap on every open; work that overlaps earlier work of its kind gets the next
// thread of the set (made when needed and kept too) rather than waiting.
enum class KeptThreadWork {
    ProjectRead, // reading, parsing and checking a project file
    ProjectHalfParse, // parsing the furniture half of a split project text
    WallsLoad,
    FurnitureLoad,
    TexturePictures, // reading texture pictures and making their levels for the texture pass
};
constexpr int kKeptThreadWorkKinds = 5;

// Starts work on a thread of the kind and returns at once. Throws std::logic_error once the
// threads are stopped.
void StartOnKeptThread(KeptThreadWork kind, std::function<void()> work);

// Runs work on a thread of the kind and returns once it is done, what it wrote visible to the
// caller. Throws std::logic_error once the threads are stopped.
void RunOnKeptThread(KeptThreadWork kind, const std::function<void()>& work);

// Lets every kept thread finish the work it has, ends it and waits until it is gone from the
// process; work started later is refused. For the end of main, before the application object
// goes: threads that end only with the process's static objects could end while the leak checker
// stops every thread at exit, and that crashes it. Doing it twice does nothing more.
void StopKeptThreads();
