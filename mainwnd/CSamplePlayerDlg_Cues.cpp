// What the window shows a person of its own state beyond the controls' pictures: tooltips in
// the user's language, the kind button of the listed kind drawn as chosen, and the recording
// in the player marked in the list. UI thread only.
#include <QWidget>

#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/WindowTexts.h"
#include "resources/SkinBitmaps.h"
#include "skin/CBitmapButtonTrans.h"

void CSamplePlayerDlg::ApplyControlTips()
{
    for (QWidget* w : findChildren<QWidget*>()) {
        const int id = GetDlgCtrlID(w);
        if (id == 0)
            continue;
        const QString tip = ControlTip(id, g_wLang);
        if (!tip.isEmpty())
            w->setToolTip(tip);
    }
}

void CSamplePlayerDlg::ShowListedKind(int kind)
{
    m_nListedKind = kind;
    const struct {
        CBitmapButtonTrans* button;
        int kind, normal, down;
    } kinds[] = {
        {m_btnDriving, CARD_KIND_REGULAR, IDB_DRIVING, IDB_DRIVING_DOWN},
        {m_btnEvent, CARD_KIND_EVENT, IDB_EVENT, IDB_EVENT_DOWN},
        {m_btnParking, CARD_KIND_PARKING, IDB_PARKING, IDB_PARKING_DOWN},
        {m_btnUser, CARD_KIND_MANUAL, IDB_USER, IDB_USER_DOWN},
        {m_btnAll, 4, IDB_ALL, IDB_ALL_DOWN},
    };
    // The chosen one is drawn pushed in every state; the others as the skin loads them.
    for (const auto& k : kinds) {
        const bool chosen = k.kind == kind;
        k.button->LoadBitmaps(chosen ? k.down : k.normal, k.down, chosen ? k.down : k.normal, 0);
        k.button->update();
    }
}
