/*
 * Ties a card's root to its identity and, through that, to the stored offset and to the one
 * proposal allowed per run, which TakeProposal records by identity, so it holds when the card
 * returns.
 */
#include "mainwnd/CCardClock.h"

#include "device/CardIdentity.h"

void CCardClock::Follow(const std::string& root)
{
    // A root whose identity came out empty is looked up again at each call.
    if (root == m_root && !m_identity.empty())
        return;
    m_root = root;
    m_identity = root.empty() ? std::string() : CardIdentityOf(root);
    m_proposal = ClockProposal();
    Reload();
}

void CCardClock::Reload()
{
    m_problem.clear();
    m_stored = m_identity.empty() ? StoredClockOffset::None : ReadCardClockOffset(m_identity, &m_minutes, &m_problem);
}

bool CCardClock::Set(int minutes, std::string* problem)
{
    if (!WriteCardClockOffset(m_identity, minutes, problem))
        return false;
    // Reached only after the write succeeded, so a failure leaves the offset in use unchanged.
    m_stored = StoredClockOffset::Set;
    m_minutes = minutes;
    m_problem.clear();
    return true;
}

bool CCardClock::TakeProposal(const TelemetryScanResult& scan, RecordingClockCheck* out)
{
    if (m_identity.empty() || m_stored == StoredClockOffset::Set || m_proposedFor.count(m_identity))
        return false;
    const RecordingClockCheck check = CheckRecordingClock(scan);
    if (!check.compared)
        return false;  // the next recording may have a fix
    // Entered before the result is judged: a clock that agrees uses up the card's turn too.
    m_proposedFor.insert(m_identity);
    if (!check.proposal.proposed)
        return false;  // the clock agrees with GPS time: nothing to say for this card
    m_proposal = check.proposal;
    *out = check;
    return true;
}
