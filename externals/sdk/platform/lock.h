// The lock of a wait record: a POSIX mutex, or an unnamed Windows mutex in the Windows form.
#pragma once

struct XJLock;

// None when the system cannot make one.
XJLock* XJLockCreate();
void XJLockDestroy(XJLock* lock);
void XJLockAcquire(XJLock* lock);
void XJLockRelease(XJLock* lock);
