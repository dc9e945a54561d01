/*
 * Draws a bitmap button with one colour left out. Pointer moves and leaves keep a hover flag and
 * ask for a repaint; DrawItem then picks the hover or state bitmap and masks it just before
 * drawing.
 */
#include "skin/CBitmapButtonTrans.h"

#include <QMouseEvent>
#include <QPainter>

CBitmapButtonTrans::CBitmapButtonTrans(QWidget* parent) : CBitmapButton(parent) {}

void CBitmapButtonTrans::SetTransparentColor(COLORREF color)
{
    m_crTransparent = color & 0xFFFFFF;
    update();
}

void CBitmapButtonTrans::SetHoverBitmap(int resourceId)
{
    m_nHoverBitmapId = resourceId;
    if (resourceId != 0) {
        m_bmpHover.Delete();
        m_bmpHover.Load(resourceId);
    }
}

void CBitmapButtonTrans::mouseMoveEvent(QMouseEvent* e)
{
    if (m_bHover == 0) {
        // Qt reports the leave (leaveEvent) without a request.
        m_bHover = 1;
        update();
    }
    CBitmapButton::mouseMoveEvent(e);
}

void CBitmapButtonTrans::leaveEvent(QEvent*)
{
    m_bHover = 0;
    update();
}

// A mask is made only when missing or made for another colour, because PrepareMask drops the
// cached image and the next draw must load the bitmap again.
void CBitmapButtonTrans::DrawItem(QPainter& p, const QRect& r, unsigned itemState)
{
    CSkinBitmap* bmp = ChooseBitmap(itemState);
    if (m_bHover == 1 && m_bmpHover.IsLoaded())
        bmp = &m_bmpHover;
    if (!bmp)
        return;
    // The colour is read at drawing time: the mask follows SetTransparentColor.
    if (!bmp->HasMask() || bmp->KeyArgument() != m_crTransparent)
        bmp->PrepareMask(m_crTransparent);
    bmp->Draw(p, r.topLeft());
}
