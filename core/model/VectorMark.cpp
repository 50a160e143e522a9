#include "core/model/VectorMark.h"

using namespace Qt::StringLiterals;

namespace pellans {

// Both marks are our own simple drawings, not the services' published artwork.

const VectorMark& VectorMark::github() {
    // A cat's head with two pointed ears: one closed outline.
    static const VectorMark mark{
        16, 16,
        u"M1.5 0.5L5.2 3A7 7 0 0 1 10.8 3L14.5 0.5L15 6.5A7.2 7.2 0 0 1 8 16"
        "A7.2 7.2 0 0 1 1 6.5Z"_s};
    return mark;
}

const VectorMark& VectorMark::linear() {
    // A disc cut into four diagonal bands by three parallel gaps.
    static const VectorMark mark{
        100, 100,
        u"M0.69 58.29A50 50 0 0 1 58.29 0.69Z"
        "M2.34 65.13L65.13 2.34A50 50 0 0 1 83.17 12.59L12.59 83.17A50 50 0 0 1 2.34 65.13Z"
        "M16.83 87.41L87.41 16.83A50 50 0 0 1 97.66 34.87L34.87 97.66A50 50 0 0 1 16.83 87.41Z"
        "M41.71 99.31L99.31 41.71A50 50 0 0 1 41.71 99.31Z"_s};
    return mark;
}

} // namespace pellans
