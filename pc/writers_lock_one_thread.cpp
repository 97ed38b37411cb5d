// The page's writers' lock: its speaker is written and rendered on one thread, so there is
// nothing to take turns at.
#include "pc/writers_lock.h"

WritersLock::WritersLock() { (void)room_; }

WritersLock::~WritersLock() {}

void WritersLock::lock() {}

void WritersLock::unlock() {}
