#pragma once

class CObject;

// Work that another thread does on an object's mesh records (a shadow worker building a
// furniture's face neighbours). Code about to change, copy or delete those records waits here
// until no such work touches the object; the render system, which starts the workers, registers
// the waiter. Calls from a thread other than the waiter's own return at once: only objects the
// GUI thread shows get workers, and loader threads touch new objects only.
using ObjectWorkWaiter = void (*)(CObject* object);

void SetObjectWorkWaiter(ObjectWorkWaiter waiter);
// Waits for the work on the object, or on every object when it is null; nothing without a waiter.
void WaitForObjectWork(CObject* object);
