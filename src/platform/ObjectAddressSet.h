#pragma once
// A set of object addresses kept as one bit per 8-byte slot of each 4 KB
// page that holds any of them: the archive's record of the objects it has
// written, asked once for every object of a save. Objects of one kind lie
// close together in memory (they come from pools, or from one size class of
// the heap), so a page's 64 bytes of bits serve dozens of objects and one
// lookup of the page serves a run of neighbours; a table keyed by every
// object would cost a cache miss and 16 bytes for each.
//
// Only for addresses of distinct objects with a virtual table: such objects
// are 8-byte aligned and at least 8 bytes long, so no two share a slot.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/FlatPointerMap.h"

class CObjectAddressSet {
public:
    // Adds the address; false (and nothing changed) when it is in the set.
    bool Insert(const void* address) {
        const uintptr_t page = PageOf(address);
        if (page != m_lastPage) SelectPage(page);
        uint64_t& word = m_bits[m_lastBase + WordInPage(address)];
        const uint64_t bit = BitOf(address);
        if ((word & bit) != 0) return false;
        word |= bit;
        ++m_count;
        return true;
    }

    bool Contains(const void* address) const {
        const uintptr_t page = PageOf(address);
        size_t base = 0;
        if (page == m_lastPage) {
            base = m_lastBase;
        } else {
            const uint32_t* found = m_pages.Find(KeyOf(page));
            if (found == nullptr) return false;
            base = *found;
        }
        return (m_bits[base + WordInPage(address)] & BitOf(address)) != 0;
    }

    size_t Size() const { return m_count; }

private:
    static constexpr uintptr_t kPageSize = 4096;
    static constexpr size_t kWordsPerPage = kPageSize / 8 / 64;

    static uintptr_t PageOf(const void* address) {
        return reinterpret_cast<uintptr_t>(address) & ~(kPageSize - 1);
    }
    static size_t WordInPage(const void* address) {
        return (reinterpret_cast<uintptr_t>(address) & (kPageSize - 1)) >> 9;
    }
    static uint64_t BitOf(const void* address) {
        return uint64_t{1} << ((reinterpret_cast<uintptr_t>(address) >> 3) & 63);
    }

    // The page's key in the table: its address plus one, never null.
    static const void* KeyOf(uintptr_t page) { return reinterpret_cast<const void*>(page + 1); }

    // Makes page the current one, giving it bits when it has none yet.
    void SelectPage(uintptr_t page) {
        const void* key = KeyOf(page);
        if (const uint32_t* found = m_pages.Find(key)) {
            m_lastBase = *found;
        } else {
            m_lastBase = m_bits.size();
            m_pages.Insert(key, static_cast<uint32_t>(m_lastBase));
            m_bits.resize(m_bits.size() + kWordsPerPage, 0);
        }
        m_lastPage = page;
    }

    CFlatPointerMap<uint32_t> m_pages;  // page address -> its first word in m_bits
    std::vector<uint64_t> m_bits;
    uintptr_t m_lastPage = 1;  // no page has this address
    size_t m_lastBase = 0;
    size_t m_count = 0;
};
