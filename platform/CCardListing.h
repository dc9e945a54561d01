#pragma once
// The card library's listings, one per kind folder of the card, kept between calls so that a
// call does not read the whole folder again: counting, listing, each probe and each open by name
// look into the listing held. A listing is read again
//   - at its next use as a listing (count, list) after a card poll, so that what the browser
//     shows is never older than the last poll (sizes included: the folder's time alone cannot
//     tell a resized file, and FAT keeps times to 2 s), and
//   - at once when a call finds that one of its files differs from what the listing says (a
//     lookup checks its one file with one stat), or that a file it looks for is missing from it.
// Lookups by name or index use the listing held even when a poll came since, so list indexes
// stay those the caller was given and an open costs one stat, not a listing.
//
// Threads: one process-wide cache shared by every card library handle, whichever thread uses
// the handle. m_lock guards m_cards and m_polls and is held while a folder is read, so two
// threads never read the same listing at once. A listing, once published, is never changed:
// callers keep the shared pointer and read it without a lock. Lock order: a handle's own lock
// before this one.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CCardFolder.h"

class CCardListing {
public:
    struct Snapshot {
        std::string dir;                         // the kind folder ("" when the card has none)
        std::vector<CCardFolder::Entry> entries;  // listed recordings, sorted by name
        std::vector<CCardFolder::Entry> tooLong;  // recordings whose names do not fit a name text
                                                  // or hold a control character: left out
        uint64_t poll = 0;                       // the poll count when it was read

        // Index of a name: the exact name, else one that differs only in case; -1 when absent.
        int Find(const std::string& name) const;
        std::string PathOf(size_t index) const;
    };
    using Ptr = std::shared_ptr<const Snapshot>;

    // The process's one cache.
    static CCardListing& Shared();

    // The listing of one kind as of the last poll: read again when a poll came since it was read.
    Ptr Fresh(const CCardFolder& card, int kind);
    // The listing held however old, read only when there is none.
    Ptr Held(const CCardFolder& card, int kind);
    // Reads the folder again now: the caller found an entry of the listing out of date.
    Ptr Reread(const CCardFolder& card, int kind);
    // The listing held, or nullptr when none was read: never reads.
    Ptr Peek(const CCardFolder& card, int kind);
    // The card poll of root: each listing of root is read again at its next Fresh. Listings of
    // any other card are dropped (that card is gone or was never this process's card).
    void Polled(const std::string& root);

private:
    struct Card {
        Ptr kinds[4];
    };
    // Caller holds m_lock.
    Ptr ReadLocked(const CCardFolder& card, int kind);

    std::mutex m_lock;
    std::map<std::string, Card> m_cards;  // by card root
    uint64_t m_polls = 0;
};
