#pragma once

// Loading a project allocates and frees tens of megabytes in the loader threads' heaps, and the
// software GL driver as much in every frame. By default those heaps hand freed memory back to
// the system at once, so every later load or frame pays the page faults again; and with a fixed
// trim threshold, large arrays would be mapped afresh each time. Called once at start-up, before
// any thread starts.
void KeepFreedMemoryForReuse();
