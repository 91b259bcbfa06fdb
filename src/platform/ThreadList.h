#pragma once

#include <vector>

// The threads the system lists for this process. A thread that was joined is still listed while
// the kernel takes the rest of it down.
std::vector<long> ListedThreads();
bool IsThreadListed(long id);
long ThisThreadsId();

// Threads that static objects end at exit (Qt's D-Bus thread among them) may still be going down
// when the leak checker stops every thread at exit, and one caught half gone crashes the checker.
// Called at the start of main, before any such object exists: the handler it registers runs after
// their destructors and waits until no other thread is listed (a few seconds at most, for a
// thread nobody ends). Does nothing in a process without the leak checker.
void WaitAtExitForEndingThreads();
