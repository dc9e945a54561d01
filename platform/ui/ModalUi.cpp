#include "platform/ui/ModalUi.h"

#include <atomic>

#include "platform/ui/CQtModalUi.h"

namespace {
std::atomic<IModalUi*> g_modalUi{nullptr};  // explicit instance; null = the toolkit's dialogs
}

IModalUi& GetModalUi()
{
    if (IModalUi* ui = g_modalUi.load())
        return *ui;
    static CQtModalUi toolkit;
    return toolkit;
}

IModalUi* SetModalUi(IModalUi* ui)
{
    return g_modalUi.exchange(ui);
}
