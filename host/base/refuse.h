// How a check says no: the message goes to `error`, and the answer is false.
#ifndef WAVOR_REFUSE_H
#define WAVOR_REFUSE_H

#include <string>
#include <utility>

inline bool refuse(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

#endif
