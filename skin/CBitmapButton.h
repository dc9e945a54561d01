#pragma once
// A push button drawn from up to four bitmaps: normal (required), selected (pushed), focus and
// disabled, loaded by resource id (0 = none). Picks, in this order: selected while pushed,
// focus with the keyboard focus, disabled when disabled, else normal; draws it opaque at the
// top-left corner at its own size. UI thread only.
#include "skin/CButton.h"
#include "skin/CSkinBitmap.h"

class CBitmapButton : public CButton {
    Q_OBJECT
public:
    explicit CBitmapButton(QWidget* parent = nullptr);

    // False when the normal bitmap cannot be loaded (the others are then left unloaded).
    bool LoadBitmaps(int normalId, int selectedId = 0, int focusId = 0, int disabledId = 0);
    // Resizes the button to the normal bitmap's size.
    void SizeToContent();

protected:
    void DrawItem(QPainter& p, const QRect& r, unsigned itemState) override;
    // The bitmap DrawItem would draw for this item state (null when none is loaded).
    CSkinBitmap* ChooseBitmap(unsigned itemState);

    CSkinBitmap m_bitmap;          // normal
    CSkinBitmap m_bitmapSel;       // selected
    CSkinBitmap m_bitmapFocus;
    CSkinBitmap m_bitmapDisabled;
};
