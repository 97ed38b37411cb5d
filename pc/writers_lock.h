// The lock a PcSpeaker's writers take among themselves, as each target needs it: a real mutex
// on the host, whose writers (the main line, the tick thread) run on threads of their own, and
// nothing on the page, whose speaker is written and rendered on the audio worklet's one
// thread. One definition per target, bound at link time as the platform's are:
// writers_lock_threads.cpp (the host) and writers_lock_one_thread.cpp (the page).
#ifndef WAVOR_PC_WRITERS_LOCK_H
#define WAVOR_PC_WRITERS_LOCK_H

class WritersLock {
public:
    WritersLock();
    ~WritersLock();
    WritersLock(const WritersLock&) = delete;
    WritersLock& operator=(const WritersLock&) = delete;

    void lock();
    void unlock();

private:
    alignas(16) unsigned char room_[64];  // where the target's lock lives
};

// Holds a WritersLock for its scope.
class HeldWritersLock {
public:
    explicit HeldWritersLock(WritersLock& lock) : lock_(lock) { lock_.lock(); }
    ~HeldWritersLock() { lock_.unlock(); }
    HeldWritersLock(const HeldWritersLock&) = delete;
    HeldWritersLock& operator=(const HeldWritersLock&) = delete;

private:
    WritersLock& lock_;
};

#endif
