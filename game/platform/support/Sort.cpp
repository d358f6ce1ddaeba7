/*
 * Sorts arrays in place through a caller's compare function, moving elements as raw bytes, so they
 * must be bitwise movable. QuickSort partitions around a middle pivot, recurses into the smaller
 * part, loops on the larger and hands what is short enough to BubbleSort.
 */
#include "game/platform/support/Sort.h"

namespace {

// Swaps two elements byte by byte.
void SwapElements(unsigned char* a, unsigned char* b, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

} // namespace

void BubbleSort(void* base, std::size_t elementSize, std::size_t count, TCompareFunc compare) {
    if (count < 2 || !base || !compare)
        return;
    unsigned char* data = static_cast<unsigned char*>(base);
    std::size_t end = count; // elements the current pass looks at
    bool swapped = true;
    while (swapped && end > 1) {
        swapped = false;
        for (std::size_t i = 0; i + 1 < end; ++i) {
            unsigned char* a = data + i * elementSize;
            unsigned char* b = a + elementSize;
            // Only a strictly greater element moves, which keeps equal ones in their order.
            if (compare(a, b) > 0) {
                SwapElements(a, b, elementSize);
                swapped = true;
            }
        }
        // The largest element of this pass now sits at the end.
        --end;
    }
}

void QuickSort(void* base, std::size_t elementSize, std::size_t count, TCompareFunc compare) {
    if (!base || !compare)
        return;
    unsigned char* data = static_cast<unsigned char*>(base);
    auto at = [&](std::size_t i) { return data + i * elementSize; };
    while (count > 7) {
        std::size_t pivot = count / 2;
        std::size_t left = 0;
        std::size_t right = count - 1;
        for (;;) {
            // Both scans stop at the pivot, so they stay inside the array without sentinels.
            while (left < pivot && compare(at(left), at(pivot)) <= 0)
                ++left;
            while (right > pivot && compare(at(pivot), at(right)) <= 0)
                --right;
            if (left >= right)
                break;
            SwapElements(at(left), at(right), elementSize);
            // The pivot element may have been one of the two: follow it.
            if (left == pivot)
                pivot = right;
            else if (right == pivot)
                pivot = left;
        }
        std::size_t leftCount = pivot;
        std::size_t rightCount = count - pivot - 1;
        // Recursing into the smaller part keeps the depth logarithmic: with 20 elements and the
        // pivot at 4, it sorts 4 and loops on 15.
        if (leftCount < rightCount) {
            QuickSort(data, elementSize, leftCount, compare);
            // The lambda reads data by reference, so indices count from the new start after this.
            data = at(pivot + 1);
            count = rightCount;
        } else {
            QuickSort(at(pivot + 1), elementSize, rightCount, compare);
            count = leftCount;
        }
    }
    BubbleSort(data, elementSize, count, compare);
}
