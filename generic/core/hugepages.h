/*
 * hugepages.h --
 *
 *	The one policy for transparent huge pages: element blocks and FFT
 *	tables of 4 MB and more ask the kernel for them.  An array of a million
 *	doubles spans 2,000 small pages, as many as the second-level TLB holds:
 *	a loop over it and another array pays a page walk every few cache
 *	lines, and a fresh block takes a fault per small page, where huge pages
 *	need four entries and four faults.  Linux gives huge pages to such
 *	requests when transparent huge pages are set to "madvise" (the usual
 *	setting) or "always"; elsewhere, or when refused, nothing changes.
 *
 *	Needs nothing of Tcl: the Fourier transform kit includes it too.
 */

#ifndef OMBRIX_HUGEPAGES_H
#define OMBRIX_HUGEPAGES_H

#include <cstddef>
#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ombrix {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr bool HUGE_PAGE_HINTS = true;
#else
constexpr bool HUGE_PAGE_HINTS = false;
#endif
/* The size of one huge page, and the smallest block that asks for them. */
constexpr size_t HUGE_PAGE_SIZE = (size_t) 2 << 20;
constexpr size_t HUGE_PAGE_BLOCK = 2 * HUGE_PAGE_SIZE;

/* Marks the whole small pages of a block of HUGE_PAGE_BLOCK bytes or more. */
inline void adviseHugePages(void *data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size < HUGE_PAGE_BLOCK) return;
    const uintptr_t page = 4096;
    const uintptr_t start = ((uintptr_t) data + page - 1) & ~(page - 1);
    const uintptr_t end = ((uintptr_t) data + size) & ~(page - 1);
    if (end > start) madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    (void) data;
    (void) size;
#endif
}

} // namespace ombrix

#endif /* OMBRIX_HUGEPAGES_H */
