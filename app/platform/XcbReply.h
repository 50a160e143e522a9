#pragma once

#include <cstdlib>
#include <memory>

namespace pellans {

// What xcb hands back allocated with malloc (a reply, an error, a list of key codes), freed
// with free once its owner goes.
struct XcbFree {
    void operator()(void* memory) const { std::free(memory); }
};
template <typename T>
using XcbOwned = std::unique_ptr<T, XcbFree>;

} // namespace pellans
