#include "skin/CBitmapButton.h"

#include <QPainter>

CBitmapButton::CBitmapButton(QWidget* parent) : CButton(parent) {}

bool CBitmapButton::LoadBitmaps(int normalId, int selectedId, int focusId, int disabledId)
{
    m_bitmap.Delete();
    m_bitmapSel.Delete();
    m_bitmapFocus.Delete();
    m_bitmapDisabled.Delete();
    if (!m_bitmap.Load(normalId))
        return false;
    bool ok = true;
    if (selectedId != 0)
        ok = m_bitmapSel.Load(selectedId) && ok;
    if (focusId != 0)
        ok = m_bitmapFocus.Load(focusId) && ok;
    if (disabledId != 0)
        ok = m_bitmapDisabled.Load(disabledId) && ok;
    update();
    return ok;
}

void CBitmapButton::SizeToContent()
{
    if (m_bitmap.IsLoaded())
        resize(m_bitmap.Size());
}

CSkinBitmap* CBitmapButton::ChooseBitmap(unsigned itemState)
{
    if ((itemState & ODS_SELECTED) && m_bitmapSel.IsLoaded())
        return &m_bitmapSel;
    if ((itemState & ODS_FOCUS) && m_bitmapFocus.IsLoaded())
        return &m_bitmapFocus;
    if ((itemState & ODS_DISABLED) && m_bitmapDisabled.IsLoaded())
        return &m_bitmapDisabled;
    return m_bitmap.IsLoaded() ? &m_bitmap : nullptr;
}

void CBitmapButton::DrawItem(QPainter& p, const QRect& r, unsigned itemState)
{
    if (CSkinBitmap* bmp = ChooseBitmap(itemState)) {
        bmp->ClearMask();
        bmp->Draw(p, r.topLeft());
    }
}
