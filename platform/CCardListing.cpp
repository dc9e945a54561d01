/*
 * Keeps the last listing read for each card root and kind, stamped with the poll count at that
 * moment. Fresh, Held and Reread differ in when they accept the stored one, and share ReadLocked
 * for reading and storing. A new read replaces the stored pointer, so a caller still holding the
 * older snapshot keeps its indexes valid.
 */
#include "platform/CCardListing.h"

#include <strings.h>

#include <algorithm>

#include "platform/CardRecordSizes.h"

int CCardListing::Snapshot::Find(const std::string& name) const
{
    // The binary search relies on the byte order in which ReadLocked leaves the entries.
    const auto it = std::lower_bound(entries.begin(), entries.end(), name,
                                     [](const CCardFolder::Entry& e, const std::string& n) { return e.name < n; });
    if (it != entries.end() && it->name == name)
        return static_cast<int>(it - entries.begin());
    // Byte order is no help when case is ignored ("B.avi" sorts before "a.avi"), so this goes
    // through them one by one.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (::strcasecmp(entries[i].name.c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::string CCardListing::Snapshot::PathOf(size_t index) const
{
    // Find's -1 passed on as size_t becomes the largest value and ends here as "".
    if (index >= entries.size() || dir.empty())
        return std::string();
    return dir.back() == '/' ? dir + entries[index].name : dir + "/" + entries[index].name;
}

CCardListing& CCardListing::Shared()
{
    static CCardListing cache;
    return cache;
}

CCardListing::Ptr CCardListing::ReadLocked(const CCardFolder& card, int kind)
{
    auto s = std::make_shared<Snapshot>();
    s->dir = card.KindFolder(kind);
    s->entries = card.List(kind, kCardNameSize, &s->tooLong);
    // A name holding a control character (a newline, a tab) is no card name either: it would
    // forge a line of any listing that prints it. Left out with the names too long, so that the
    // window, --list and --check all name it as one they cannot take.
    const auto control = [](const CCardFolder::Entry& e) {
        // Without the cast, bytes of 0x80 and up would be negative where char is signed, and UTF-8
        // names would count as control characters.
        return std::any_of(e.name.begin(), e.name.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    };
    // Copied before the erase below, since remove_if overwrites the entries it drops.
    for (const CCardFolder::Entry& e : s->entries)
        if (control(e))
            s->tooLong.push_back(e);
    if (s->tooLong.size() > 0) {
        s->entries.erase(std::remove_if(s->entries.begin(), s->entries.end(), control), s->entries.end());
        std::sort(s->tooLong.begin(), s->tooLong.end(),
                  [](const CCardFolder::Entry& a, const CCardFolder::Entry& b) { return a.name < b.name; });
    }
    s->poll = m_polls;
    Ptr p = std::move(s);
    m_cards[card.Root()].kinds[kind] = p;
    return p;
}

CCardListing::Ptr CCardListing::Fresh(const CCardFolder& card, int kind)
{
    // Also guards the index into kinds[4]. The caller gets an empty listing, not a null pointer,
    // and nothing is stored.
    if (kind < 0 || kind > 3 || card.Empty())
        return std::make_shared<Snapshot>();
    std::lock_guard<std::mutex> g(m_lock);
    const Ptr& held = m_cards[card.Root()].kinds[kind];
    // A listing stamped 2 is returned while m_polls is 2; after Polled makes it 3, the next call
    // reads the folder and stamps 3.
    if (held && held->poll == m_polls)
        return held;
    return ReadLocked(card, kind);
}

CCardListing::Ptr CCardListing::Held(const CCardFolder& card, int kind)
{
    if (kind < 0 || kind > 3 || card.Empty())
        return std::make_shared<Snapshot>();
    std::lock_guard<std::mutex> g(m_lock);
    const Ptr& held = m_cards[card.Root()].kinds[kind];
    return held ? held : ReadLocked(card, kind);
}

CCardListing::Ptr CCardListing::Reread(const CCardFolder& card, int kind)
{
    if (kind < 0 || kind > 3 || card.Empty())
        return std::make_shared<Snapshot>();
    std::lock_guard<std::mutex> g(m_lock);
    return ReadLocked(card, kind);
}

CCardListing::Ptr CCardListing::Peek(const CCardFolder& card, int kind)
{
    if (kind < 0 || kind > 3 || card.Empty())
        return nullptr;
    std::lock_guard<std::mutex> g(m_lock);
    // find, unlike operator[], adds no record for a card not yet seen.
    const auto it = m_cards.find(card.Root());
    return it == m_cards.end() ? nullptr : it->second.kinds[kind];
}

void CCardListing::Polled(const std::string& root)
{
    std::lock_guard<std::mutex> g(m_lock);
    // No folder is read here: raising the count is enough to make the stored stamps old.
    ++m_polls;
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (it->first != root)
            it = m_cards.erase(it);
        else
            ++it;
    }
}
