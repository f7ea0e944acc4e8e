// std::threads that end the process through fatal_exit when the system makes none.
#pragma once

#include <system_error>
#include <thread>
#include <utility>

#include "platform/platform.h"

namespace plat {

// A std::thread running f(args...), or the end of the process at `place` where the system
// makes no thread (or refuse_thread_creation is set).
template <class F, class... Args>
std::thread start_std_thread(ExitPlace place, F&& f, Args&&... args) {
    if (!refuse_thread_creation) {
        try {
            return std::thread(std::forward<F>(f), std::forward<Args>(args)...);
        } catch (const std::system_error&) {
        }
    }
    fatal_exit(place);
}

}  // namespace plat
