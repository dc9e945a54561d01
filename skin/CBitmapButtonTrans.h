#pragma once
// A bitmap push button drawn with one colour transparent, so its shape sits on the window's
// background picture, with an optional hover bitmap that replaces the state bitmap in every state
// while the pointer is over the button.
// Set the transparent colour before loading the bitmaps (it is used at drawing time):
//   btn->SetTransparentColor(0);               // black: the skin's key for buttons
//   btn->LoadBitmaps(469, 470, 469, 0);        // normal, selected, focus, disabled
//   btn->SizeToContent();
//   dialog->AddControl(1006, btn);             // clicks arrive as OnCommand(1006, BN_CLICKED)
// UI thread only.
#include "skin/CBitmapButton.h"

class CBitmapButtonTrans : public CBitmapButton {
    Q_OBJECT
public:
    explicit CBitmapButtonTrans(QWidget* parent = nullptr);

    virtual void SetTransparentColor(COLORREF color);
    virtual void SetHoverBitmap(int resourceId);

    COLORREF GetTransparentColor() const { return m_crTransparent; }
    bool IsHover() const { return m_bHover != 0; }

protected:
    void DrawItem(QPainter& p, const QRect& r, unsigned itemState) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    COLORREF m_crTransparent = RGB(0xFF, 0x00, 0xFF);  // magenta until set
    int m_bHover = 0;
    int m_nHoverBitmapId = 0;
    CSkinBitmap m_bmpHover;
};
