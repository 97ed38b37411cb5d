// Where the page keeps the program's unwound call stack while it waits (Asyncify's data): the
// core's deepest wait is a few calls down, far less than this.
#include <stddef.h>
#include <stdint.h>

namespace {
const size_t ROOM = 16384;
alignas(16) uint8_t room[ROOM];
}  // namespace

extern "C" __attribute__((export_name("asyncify_room"))) uint8_t* asyncify_room(void) {
    return room;
}
extern "C" __attribute__((export_name("asyncify_room_size"))) size_t asyncify_room_size(void) {
    return ROOM;
}
