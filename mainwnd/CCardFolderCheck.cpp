#include "mainwnd/CCardFolderCheck.h"

#include <QMetaObject>
#include <cerrno>
#include <sys/stat.h>
#include <thread>

#include "platform/CCardFolder.h"

CCardFolderCheck::CCardFolderCheck(QObject* receiver)
    : m_receiver(receiver), m_shared(std::make_shared<Shared>())
{
}

CCardFolderCheck::~CCardFolderCheck()
{
    std::lock_guard<std::mutex> g(m_shared->lock);
    m_shared->alive = false;
    m_shared->current = 0;
}

CCardFolderCheck::Result CCardFolderCheck::Check(const std::string& folder)
{
    Result r;
    r.folder = folder;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        r.verdict = Verdict::kMissing;
        r.error = errno;
    } else if (!S_ISDIR(st.st_mode)) {
        r.verdict = Verdict::kNotAFolder;
    } else {
        r.verdict = CCardFolder::HoldsCameraFolders(folder) ? Verdict::kCard : Verdict::kNoCameraFolders;
    }
    return r;
}

void CCardFolderCheck::Start(const std::string& folder, Done done)
{
    const uint64_t generation = ++m_nextGeneration;
    {
        std::lock_guard<std::mutex> g(m_shared->lock);
        m_shared->current = generation;
    }
    m_running = true;
    // Detached: a folder whose look blocks must not hold the window, nor its closing.
    std::thread([shared = m_shared, receiver = m_receiver, this, generation, folder, done = std::move(done)] {
        const Result result = Check(folder);
        std::lock_guard<std::mutex> g(shared->lock);
        if (!shared->alive || shared->current != generation)
            return;
        // Posted under the lock: the receiver outlives every post (the destructor, which runs
        // before the receiver goes, takes the lock), and a call still queued when it goes is
        // dropped with it.
        QMetaObject::invokeMethod(
            receiver,
            [shared, this, generation, result, done] {
                {
                    std::lock_guard<std::mutex> g2(shared->lock);
                    if (!shared->alive || shared->current != generation)
                        return;
                    shared->current = 0;
                }
                m_running = false;
                done(result);
            },
            Qt::QueuedConnection);
    }).detach();
}

void CCardFolderCheck::Cancel()
{
    std::lock_guard<std::mutex> g(m_shared->lock);
    m_shared->current = 0;
    m_running = false;
}
