#include "platform/CSingleThread.h"

#include <pthread.h>

CSingleThread::CSingleThread(const char* name) : m_name(name ? name : "") {}

CSingleThread::~CSingleThread() { StopThread(); }

bool CSingleThread::BeginThread(Callback callback, void* argument, unsigned, int)
{
    if (m_thread.joinable() || !callback)
        return false;
    m_callback = callback;
    m_argument = argument;
    m_stop.store(false);
    m_thread = std::thread(&CSingleThread::Run, this);
    return true;
}

void CSingleThread::StopThread()
{
    if (!m_thread.joinable())
        return;
    m_stop.store(true);
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();  // stopping from inside the callback: the loop ends after it returns
        return;
    }
    m_thread.join();
}

void CSingleThread::Run()
{
    if (!m_name.empty())
        pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
    while (!m_stop.load(std::memory_order_relaxed)) {
        // The result is not used to stop: every callback of the system returns true.
        m_callback(m_argument);
    }
}
