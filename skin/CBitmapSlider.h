#pragma once
// A horizontal slider drawn from skin bitmaps: a channel, an optional active channel for the part
// left of the thumb, a thumb and an optional active thumb shown while dragging; each optionally
// drawn with one colour transparent. Keeps an integer range, value and page step, follows the
// mouse and the keys, and posts to its parent (the dialog) with wParam = its control id and
// lParam = its value:
//   WM_SLIDER_MOVING (0x28D1)  during a drag, each time the value changes
//   WM_SLIDER_CHANGED (0x28D2) on button release (changed or not) and after each handled key
// Set up like this (key colour from the bitmap's pixel (0, 0), no focus frame):
//   s->SetChannelBitmaps(443, 444, true, CSkinBitmap::kKeyFromPixel, 0, 0);
//   s->SetThumbBitmaps(420, 420, true, CSkinBitmap::kKeyFromPixel, 0, 0);
//   s->ShowFocusFrame(false, false);  s->SetValueRange(0, 99, false);  s->SetPageStep(25);
//   dialog->AddControl(1004, s);
// Value and pixel (W control width from the channel, T thumb width, T/2 in integers):
//   pixel = trunc((v - min) / (max - min) * (W - T)) + T/2
//   value = trunc((p - T/2) / (W - T) * (max - min) + min)
// A range with min == max shows the thumb at the left end and every pixel maps to min.
// UI thread only.
#include <QWidget>
#include <vector>

#include "platform/ui/WinDefs.h"
#include "skin/CSkinBitmap.h"

constexpr UINT WM_SLIDER_MOVING = 0x28D1;
constexpr UINT WM_SLIDER_CHANGED = 0x28D2;

class CBitmapSlider : public QWidget {
    Q_OBJECT
public:
    explicit CBitmapSlider(QWidget* parent = nullptr);

    bool SetChannelBitmaps(int channelId, int activeId, bool transparent, COLORREF key, int keyX, int keyY);
    bool SetThumbBitmaps(int thumbId, int activeId, bool transparent, COLORREF key, int keyX, int keyY);
    void SetValueRange(int minValue, int maxValue, bool redraw);
    void SetValue(int value);
    int SetPageStep(int step);  // returns the previous step
    void ShowFocusFrame(bool show, bool redraw);
    // Enables or disables the slider's reactions and thumb (also follows setEnabled).
    void Enable(bool enable);

    int GetValue() const { return m_nValue; }
    int GetRangeMin() const { return m_nMinValue; }
    int GetRangeMax() const { return m_nMaxValue; }
    int GetPageStep() const { return m_nPageStep; }
    bool IsDragging() const { return m_bDragging; }
    bool IsEnabled() const { return m_bEnabled; }
    int ChannelWidth() const { return m_nWidth; }
    int ThumbWidth() const { return m_nThumbWidth; }

    // Small marks on the channel at these values (moments worth a look), drawn under the thumb.
    // They change nothing else: not the value, the thumb or the notices. Out-of-range values
    // are not drawn.
    void SetMarks(std::vector<int> values);
    const std::vector<int>& Marks() const { return m_marks; }
    // The colour of a mark.
    static QColor MarkColor() { return QColor(255, 170, 0); }

    // A stretch of the channel the user marked (a clip to cut), in the slider's units: a bracket
    // at each end that is set (negative: not set) and a tinted band between, which runs to the
    // range's own end on a side without a bracket; nothing while neither is set. Like the
    // marks, it changes nothing else and lies under the thumb.
    void SetSpan(double start, double end);
    double SpanStart() const { return m_spanStart; }
    double SpanEnd() const { return m_spanEnd; }
    static QColor SpanColor() { return QColor(150, 230, 60); }

    int ValueToPixel(int value) const;
    // The same for a value between two whole ones (a span's end in finer steps than the range).
    int ValueToPixelF(double value) const;
    int PixelToValue(int pixel) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void MoveTo(int x);  // the drag step for pointer position x
    void Notify(UINT message);

    int m_nMaxValue = 100;
    int m_nMinValue = 0;
    int m_nValue = 0;
    int m_nPageStep = 20;
    QRect m_rcClient;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nThumbWidth = 0, m_nThumbHeight = 0;
    int m_nDragOffset = 0;
    bool m_bHasActiveChannel = false, m_bHasActiveThumb = false;
    bool m_bChannelTransparent = false, m_bThumbTransparent = false;
    bool m_bHasChannel = false, m_bHasThumb = false;
    bool m_bDragging = false;
    bool m_bFocused = false;
    bool m_bShowFocusFrame = true;
    bool m_bEnabled = true;
    std::vector<int> m_marks;
    double m_spanStart = -1, m_spanEnd = -1;
    CSkinBitmap m_bmpChannel, m_bmpChannelActive, m_bmpThumb, m_bmpThumbActive;
};
