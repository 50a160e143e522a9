// The unfolding, the grip and the resting arc run once per animation frame: they must not
// allocate. Under AddressSanitizer (how the tests are built) every allocation, malloc and
// operator new alike, passes the sanitizer's hook; otherwise operator new is counted.

#include "app/notchgeometry/NotchStage.h"
#include "app/notchgeometry/RestingArc.h"
#include "tests/notchgeometry/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace perframeallocationtest {

// Only allocations made while watching is set are counted, so test setup and gtest's own
// allocations are left out.
bool watching = false;
int allocations = 0;

// Both allocation paths call this: the sanitizer's malloc hook and the replaced operator new
// below.
void countAllocation() {
    if (watching)
        ++allocations;
}

} // namespace perframeallocationtest

#if defined(__SANITIZE_ADDRESS__)

// Declared here by hand. Its result is taken as success when nonzero.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace perframeallocationtest {

// Runs during static initialisation, so the hook is in place before any test starts.
const bool hooked = [] {
    return __sanitizer_install_malloc_and_free_hooks(
               [](const volatile void*, std::size_t) { countAllocation(); },
               [](const volatile void*) {}) != 0;
}();

} // namespace perframeallocationtest

#else

namespace perframeallocationtest {

// Without the sanitizer only operator new and new[] are counted, not direct malloc calls. For this
// reason the QList check below runs only when hooked.
const bool hooked = false;

void* allocate(std::size_t size) {
    countAllocation();
    // A zero-byte request asks malloc for 1 byte, so operator new still returns a usable non-null
    // pointer instead of throwing when malloc(0) returns null.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace perframeallocationtest

void* operator new(std::size_t size) {
    return perframeallocationtest::allocate(size);
}
void* operator new[](std::size_t size) {
    return perframeallocationtest::allocate(size);
}
// Every delete form, sized or not, goes to free because allocate gets its memory from malloc.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

#endif

using namespace Qt::StringLiterals;
using namespace pellans;

namespace perframeallocationtest {

// Counts the allocations of `work`.
template <typename Work>
int allocationsOf(Work&& work) {
    // The count is reset before watching starts and watching stops before the return, so only
    // work() is measured.
    allocations = 0;
    watching = true;
    work();
    watching = false;
    return allocations;
}

TEST(PerFrame, UnfoldingGripAndArcAllocateNothing) {
    const NotchStage stage =
        NotchStage::make(test::geometryOn(test::plainScreen(), NotchEdge::left),
                         {u"a"_s, u"b"_s, u"c"_s}, CardHeights{});
    const RestingArc arc{NotchEdge::left, QPointF(20, 20), 8, 2, 2};
    qreal sink = 0;
    const int count = allocationsOf([&] {
        // There are 61 frames, with t running from 0 to 1 in steps of 1/60.
        for (int frame = 0; frame <= 60; ++frame) {
            const qreal t = frame / 60.0;
            sink += stage.unfoldingFrame(true, t).width();
            sink += stage.unfoldingJoin(false, t) + stage.unfoldingCorner(true, t);
            sink += stage.columnSlot(false, t).height();
            sink += stage.gripAnchor(t).x();
            // Iterating the beads is measured as well, so whatever gooBeads returns must not
            // allocate either.
            for (const GooBead& bead : stage.gooBeads(t, 0.5))
                sink += bead.radius;
            sink += arc.line(t, 0.9).width + arc.bead(t, 0.9).width;
        }
    });
    EXPECT_EQ(count, 0);
    // sink uses every result, so the calls cannot be dropped as unused.
    EXPECT_GT(sink, 0);
    // The counter itself works.
    EXPECT_GE(allocationsOf([] {
                  // The volatile pointer keeps the new/delete pair from being removed, so this
                  // proves that operator new reaches the counter.
                  int* volatile p = new int(1);
                  delete p;
              }),
              1);
    if (hooked) {
        // A QList's storage is counted only when the hook sees every allocation.
        EXPECT_GE(allocationsOf([] { QList<int> list(100); }), 1);
    }
}

} // namespace perframeallocationtest
