#pragma once
// A skinned push button, check box or radio button drawn from up to five bitmaps (normal,
// pressed/checked, hover, disabled, focus), with its own check state, an optional 3-D border,
// focus rectangle and caption.
//   chk->SetButtonStyle(BS_AUTOCHECKBOX);     // what kind it is (the template's style)
//   chk->LoadSkin(495, 494, 0, 0, 0, 0, 0, 1, 0);
//   dialog->AddControl(1023, chk);
// A check box toggles its own check when released over it (or on Space) before the parent's
// OnCommand(id, BN_CLICKED) runs, so the handler reads the new state with GetCheck().
// Radio buttons of one group (SetGroup, same parent) uncheck each other with the posted message
// WM_SKIN_UNCHECK (0x500). BM_SETCHECK (SetCheck) sends no notification.
// Masks are not supported (the mask id is ignored). UI thread only.
#include <QColor>

#include "skin/CButton.h"
#include "skin/CSkinBitmap.h"

constexpr UINT WM_SKIN_UNCHECK = 0x500;

class CxSkinButton : public CButton {
    Q_OBJECT
public:
    explicit CxSkinButton(QWidget* parent = nullptr);

    // The subclassing hook: reads the style. (style & 3) == 3: check box; else (style & 9) == 9:
    // radio button; else push button.
    void SetButtonStyle(unsigned style);
    int GetKind() const { return m_nKind; }  // 0 push button, 2 check box, 4 radio button
    // Radio group number among the parent's CxSkinButton children (default 0).
    void SetGroup(int group) { m_nGroup = group; }
    int GetGroup() const { return m_nGroup; }

    void LoadSkin(int normalId, int pressedId, int hoverId, int disabledId, int focusId, int maskId,
                  int drawMode, int border, int focusMargin);
    void SetTextColor(QColor color) { m_crText = color; update(); }

    int DrawMode() const { return m_nDrawMode; }
    // The normal bitmap's id of the last LoadSkin (0 none).
    int NormalBitmapId() const { return m_nNormalId; }
    bool IsHover() const { return m_bHover; }
    bool IsLButtonDown() const { return m_bLButtonDown; }

protected:
    void DrawItem(QPainter& p, const QRect& r, unsigned itemState) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void DrawBitmap(QPainter& p, CSkinBitmap& bmp, const QRect& r);
    void ToggleFromUser();  // the check change of a release over the button / Space

    int m_nCheck = 0;
    int m_nNormalId = 0;
    int m_nKind = 0;
    int m_nGroup = 0;
    bool m_bHover = false;
    bool m_bLButtonDown = false;
    QPoint m_lastPos{-1, -1};  // pointer position of the last mouse event (client pixels)
    CSkinBitmap m_bmpNormal, m_bmpPressed, m_bmpDisabled, m_bmpMask, m_bmpHover, m_bmpFocus;
    short m_nFocusMargin = 0;
    QColor m_crText;
    short m_bBorder = 0;
    short m_nDrawMode = 1;  // 0 own size, 1 stretched, 2 tiled
};
