// The host's writers' lock: a std::mutex, made in the lock's room.
#include <mutex>
#include <new>

#include "pc/writers_lock.h"

namespace {

std::mutex& mutex_in(unsigned char* room) {
    return *std::launder(reinterpret_cast<std::mutex*>(room));
}

}  // namespace

WritersLock::WritersLock() {
    static_assert(sizeof(std::mutex) <= sizeof room_ && alignof(std::mutex) <= 16,
                  "a std::mutex fits the lock's room");
    new (room_) std::mutex;
}

WritersLock::~WritersLock() { mutex_in(room_).~mutex(); }

void WritersLock::lock() { mutex_in(room_).lock(); }

void WritersLock::unlock() { mutex_in(room_).unlock(); }
